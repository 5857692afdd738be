#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/xi/classes/test_controls.h"
#include "xi/classes/event_records.h"

namespace {

using xi_test::TestControl;
using xi_test::TestInterface;

// An owner that logs which operation reached it and for which control, and
// answers as it is told.
class Listener : public TestControl {
    XI_TYPE_KIND(Listener, TestControl)

public:
    explicit Listener(int32_t id) : TestControl(id) {}

    bool OnLoseFocus(XiFocusEvent& r) override { return Log("LoseFocus", r.control); }
    bool OnGetFocus(const XiHandle<XiControlImp>& c) override { return Log("GetFocus", c); }
    void OnSelect(const XiHandle<XiControlImp>& c) override { Log("Select", c); }
    void OnActivate(const XiHandle<XiControlImp>& c) override { Log("Activate", c); }
    bool OnChar(const XiHandle<XiControlImp>& c, XiKeyEvent& r) override {
        r.key = 'B'; // a handler may change the key
        return Log("Char", c);
    }
    void OnChange(const XiHandle<XiControlImp>& c) override { Log("Change", c); }
    bool OnRowEvent(const XiHandle<XiControlImp>& c, XiRowEventRecord&) override { return Log("Row", c); }
    bool OnEvent40(const XiHandle<XiControlImp>& c, XiEvent40Record&) override { return Log("40", c); }
    bool OnEvent39(const XiHandle<XiControlImp>& c, XiEvent39Record&) override { return Log("39", c); }
    bool OnEvent38(const XiHandle<XiControlImp>& c, XiEvent38Record&) override { return Log("38", c); }
    bool OnRecordRequest19(const XiHandle<XiControlImp>& c, XiRecordRequest&) override {
        return Log("19", c);
    }
    bool OnRecordRequest20(const XiHandle<XiControlImp>& c, XiRecordRequest&) override {
        return Log("20", c);
    }
    bool OnRecordRequest21(const XiHandle<XiControlImp>& c, XiRecordRequest&) override {
        return Log("21", c);
    }
    bool OnRecordRequest23(const XiHandle<XiControlImp>& c, XiRecordRequest&) override {
        return Log("23", c);
    }
    void OnEvent22(const XiHandle<XiControlImp>& c, XiEvent22Record& r) override {
        r.result = 7;
        Log("22", c);
    }
    void OnCellRequest(const XiHandle<XiControlImp>& c, XiCellRequest&) override { Log("Cell", c); }
    void OnEvent34(const XiHandle<XiControlImp>& c, XiEvent34Record&) override { Log("34", c); }
    bool OnTabChange(XiNotifyEvent& r) override {
        log.push_back("Tab:" + std::to_string(r.control_id));
        return answer;
    }
    void OnEvent41(const XiHandle<XiControlImp>& c, XiEvent41Record&) override { Log("41", c); }
    void OnEvent42(XiEvent42Record& r) override { log.push_back("42:" + std::to_string(r.point.horizontal)); }
    void UpdateBinding() override { log.push_back("Binding"); }
    void OnEvent10_41() override { log.push_back("10_41"); }

    std::vector<std::string> log;
    bool answer = false;

private:
    // Logs the operation with the id of the control it names.
    bool Log(const char* op, const XiHandle<XiControlImp>& control) {
        log.push_back(std::string(op) + ":" + (control.IsSet() ? std::to_string(control->GetId()) : "none"));
        return answer;
    }
};

// One call of each operation that may pass to the owner: its name, the
// entry the owner logs, what it answers without an owner (-1: no answer)
// and with an owner that refuses (false).
struct Forwarded {
    const char* name;
    std::function<int(XiControlImp& part, const XiHandle<XiControlImp>& other)> call;
    std::string logged;
    int alone;
};

std::vector<Forwarded> ForwardedCases() {
    auto answer = [](bool b) { return b ? 1 : 0; };
    return {
        {"OnLoseFocus",
         [=](XiControlImp& p, const XiHandle<XiControlImp>& o) {
             XiFocusEvent r{o, 2};
             return answer(p.OnLoseFocus(r));
         },
         "LoseFocus:9", 1},
        {"OnGetFocus", [=](XiControlImp& p, auto& o) { return answer(p.OnGetFocus(o)); }, "GetFocus:5", 1},
        {"OnSelect",
         [](XiControlImp& p, auto& o) {
             p.OnSelect(o);
             return -1;
         },
         "Select:5", -1},
        {"OnActivate",
         [](XiControlImp& p, auto& o) {
             p.OnActivate(o);
             return -1;
         },
         "Activate:5", -1},
        {"OnChar",
         [=](XiControlImp& p, auto& o) {
             XiKeyEvent r{'A'};
             return answer(p.OnChar(o, r));
         },
         "Char:5", 1},
        {"OnChange",
         [](XiControlImp& p, auto& o) {
             p.OnChange(o);
             return -1;
         },
         "Change:5", -1},
        {"OnRowEvent",
         [=](XiControlImp& p, auto& o) {
             XiRowEventRecord r;
             return answer(p.OnRowEvent(o, r));
         },
         "Row:5", 1},
        {"OnEvent40",
         [=](XiControlImp& p, auto& o) {
             XiEvent40Record r;
             return answer(p.OnEvent40(o, r));
         },
         "40:5", 1},
        {"OnEvent39",
         [=](XiControlImp& p, auto& o) {
             XiEvent39Record r;
             return answer(p.OnEvent39(o, r));
         },
         "39:5", 1},
        {"OnEvent38",
         [=](XiControlImp& p, auto& o) {
             XiEvent38Record r;
             return answer(p.OnEvent38(o, r));
         },
         "38:5", 1},
        {"OnRecordRequest19",
         [=](XiControlImp& p, auto& o) {
             XiRecordRequest r;
             return answer(p.OnRecordRequest19(o, r));
         },
         "19:5", 0},
        {"OnRecordRequest20",
         [=](XiControlImp& p, auto& o) {
             XiRecordRequest r;
             return answer(p.OnRecordRequest20(o, r));
         },
         "20:5", 0},
        {"OnRecordRequest21",
         [=](XiControlImp& p, auto& o) {
             XiRecordRequest r;
             return answer(p.OnRecordRequest21(o, r));
         },
         "21:5", 0},
        {"OnRecordRequest23",
         [=](XiControlImp& p, auto& o) {
             XiRecordRequest r;
             return answer(p.OnRecordRequest23(o, r));
         },
         "23:5", 0},
        {"OnEvent22: the result word",
         [](XiControlImp& p, auto& o) {
             XiEvent22Record r;
             r.result = 0;
             p.OnEvent22(o, r);
             return int{r.result};
         },
         "22:5", 50},
        {"OnCellRequest",
         [](XiControlImp& p, auto& o) {
             XiCellRequest r;
             p.OnCellRequest(o, r);
             return -1;
         },
         "Cell:5", -1},
        {"OnEvent34",
         [](XiControlImp& p, auto& o) {
             XiEvent34Record r;
             p.OnEvent34(o, r);
             return -1;
         },
         "34:5", -1},
        {"OnTabChange",
         [=](XiControlImp& p, auto&) {
             XiNotifyEvent r;
             r.control_id = 31;
             return answer(p.OnTabChange(r));
         },
         "Tab:31", 1},
        {"OnEvent41",
         [](XiControlImp& p, auto& o) {
             XiEvent41Record r;
             p.OnEvent41(o, r);
             return -1;
         },
         "41:5", -1},
    };
}

// Without owner each operation answers its default; with one, the owner
// hears it about the part (not the control the call named) and its answer
// is the answer, while the focus-lost and tab records pass unchanged.
TEST(XiControlEvents, OperationsPassToTheOwnerOrAnswerTheirDefault) {
    XiHandle<Listener> owner = XiMake<Listener>(1);
    XiHandle<TestControl> part = XiMake<TestControl>(5);
    XiHandle<XiControlImp> other = XiMake<TestControl>(9);
    for (const Forwarded& c : ForwardedCases()) {
        SCOPED_TRACE(c.name);
        part->SetOwner(XiHandle<XiControlImp>());
        EXPECT_EQ(c.call(*part, other), c.alone);

        part->SetOwner(owner);
        owner->log.clear();
        const int answered = c.call(*part, other);
        EXPECT_EQ(owner->log, std::vector<std::string>{c.logged});
        if (c.alone == 50) {
            EXPECT_EQ(answered, 7) << "the owner's result word";
        } else if (c.alone >= 0) {
            EXPECT_EQ(answered, 0) << "the owner's refusal";
        }
        EXPECT_EQ(part->GetRefCount(), 1) << "the handle made for the call is gone";
    }
    EXPECT_EQ(owner->GetRefCount(), 1) << "the owner link takes no reference";
    XiHandle<XiControlImp> linked;
    part->GetOwner(linked);
    EXPECT_EQ(linked.Get(), owner.Get());
}

// A key handler's change reaches the caller through the record.
TEST(XiControlEvents, TheOwnerMayChangeTheKey) {
    XiHandle<Listener> owner = XiMake<Listener>(1);
    owner->answer = true;
    XiHandle<TestControl> part = XiMake<TestControl>(5);
    part->SetOwner(owner);
    XiKeyEvent key{'A'};
    EXPECT_TRUE(part->OnChar(part, key));
    EXPECT_EQ(key.key, 'B');
}

TEST(XiControlEvents, FixedAnswersOfTheBase) {
    XiHandle<TestControl> c = XiMake<TestControl>(5);
    XiMouseEvent mouse({1, 1}, false, false, 0, 0);
    XiDropEvent drop;
    XiEvent45Record e45;
    XiNotify37Record n37;
    XiTimerEvent timer;
    struct Case {
        const char* name;
        bool got, want;
    } cases[] = {
        {"not self-drawn", c->IsSelfDrawn(), false},
        {"not modified", c->IsModified(), false},
        {"mouse down not taken", c->OnMouseDown(mouse), false},
        {"mouse up not taken", c->OnMouseUp(mouse), false},
        {"double click not taken", c->OnMouseDoubleClick(mouse), false},
        {"mouse move not taken", c->OnMouseMove(mouse), false},
        {"wheel not taken", c->OnMouseWheel(mouse), false},
        {"hover not taken", c->OnHoverElapsed({1, 1}), false},
        {"cannot take a drop", c->CanDrop(drop), false},
        {"drop not taken", c->Drop(drop), false},
        {"event 45 accepted", c->OnEvent45(e45), true},
        {"notification 36 not taken", c->OnNotify36(3), false},
        {"notification 37 not taken", c->OnNotify37(n37), false},
        {"no help", c->OnHelp(), false},
        {"timer not taken", c->OnTimer(timer), false},
        {"may close", c->CanClose(), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.got, k.want);
    }
}

// A context menu over a control is the interface's business; the interface
// asked directly does nothing (it is its own interface).
TEST(XiControlEvents, ContextMenuGoesToTheInterface) {
    class MenuInterface : public TestInterface {
    public:
        void OnEvent42(XiEvent42Record& r) override {
            points.push_back(r.point.horizontal);
            TestInterface::OnEvent42(r); // the base must not call back here
        }
        std::vector<int32_t> points;
    };
    XiHandle<MenuInterface> itf = XiMake<MenuInterface>();
    XiHandle<TestControl> field = XiMake<TestControl>(5);
    itf->Add(field);
    XiEvent42Record at{{3, 40}};
    field->OnEvent42(at);
    EXPECT_EQ(itf->points, std::vector<int32_t>{40});

    XiHandle<TestControl> loose = XiMake<TestControl>(6);
    loose->OnEvent42(at); // no interface: nothing
    field->SetDetached(true);
    field->OnEvent42(at); // detached: no interface either
    EXPECT_EQ(itf->points, std::vector<int32_t>{40});
}

TEST(XiControlEvents, BindingUpdatesAndEvent41ReachEveryChild) {
    XiHandle<TestInterface> itf = XiMake<TestInterface>();
    XiHandle<Listener> a = XiMake<Listener>(1);
    XiHandle<Listener> b = XiMake<Listener>(2);
    itf->Add(a);
    itf->Add(XiMake<TestControl>(3));
    itf->Add(b);
    itf->UpdateBinding();
    itf->OnEvent10_41();
    EXPECT_EQ(a->log, (std::vector<std::string>{"Binding", "10_41"}));
    EXPECT_EQ(b->log, (std::vector<std::string>{"Binding", "10_41"}));
}

} // namespace
