/*
 * Checks how events travel through the hooks of a control tree, and what answers come back. Each
 * test builds nodes whose CreateHook answer is chosen per node, sends events with SendHookEvent or
 * straight through a hook from MakeCvHook, and compares one shared text log with the expected
 * order. A plain node gets the base hook, which hands tree events on to the children, while a
 * recording node logs the event and ends that branch. The nodes keep only a bare pointer to the
 * log, so the log has to outlive them.
 */
#include "runtime/windows/hook.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "xi/lib/xi_event.h"

namespace {

using Log = std::vector<std::string>;

// How a test control answers CreateHook.
enum class HookKind { None, Plain, Recording, Foreign };

// A control with a name and children of its own (held as a parent holds
// them), whose hook is chosen per control.
class Node : public XiControlImp {
    XI_TYPE_OWN(Node)

public:
    Node(std::string name, HookKind kind, Log* log) : name_(std::move(name)), kind_(kind), log_(log) {}

    XiHandle<Node> Add(std::string name, HookKind kind) {
        // The child takes over this node's log pointer, so a whole tree writes into one log and
        // the order between branches can be compared.
        auto child = XiMake<Node>(std::move(name), kind, log_);
        child->SetParent(XiHandle<XiControlImp>(this));
        children_.push_back(child);
        return child;
    }
    // Gives up the parent's reference, which may destroy the child.
    void Drop(const XiControlImp* child) {
        // Matches by address and never looks into the child. Later children move down one index,
        // which matters when a walk over the children is under way.
        std::erase_if(children_, [&](const XiHandle<Node>& held) { return held.Get() == child; });
    }
    int32_t GetChildCount() const override { return static_cast<int32_t>(children_.size()); }
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override {
        // An index outside 0 to count - 1 empties the handle, so a caller that reuses one handle
        // never keeps the previous child.
        if (index >= 0 && index < GetChildCount())
            out = children_[static_cast<size_t>(index)];
        else
            out.Reset();
    }
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;

    const std::string& Name() const { return name_; }
    Log& GetLog() { return *log_; }
    bool rowAnswer = false;
    // Run by the recording hook after it logged an event.
    std::function<void(Node&)> onEvent;

private:
    std::string name_;
    HookKind kind_;
    Log* log_;
    // These are owning references; a child stays alive through them until Drop, unless somebody
    // else holds it too.
    std::vector<XiHandle<Node>> children_;
};

// A kind hook that answers every event itself: it logs "<control>:<event>"
// and does not forward.
class RecordingHook : public XiCvHookImp {
    XI_TYPE_KIND(RecordingHook, XiCvHookImp)

public:
    explicit RecordingHook(Node* node) : XiCvHookImp(node), node_(node) {}

    void BindNames(const XiHandle<XiResVariableContextImp>&) override { Note("BindNames"); }
    void Refresh() override { Note("Refresh"); }
    void Reserved() override { Note("Reserved"); }
    void ObjectChanged(const XiHandleArray&) override { Note("ObjectChanged"); }
    bool RowChanged(const XiDbRow&, const XiDbRow&, const XiDbRow&) override {
        Note("RowChanged");
        // Read after Note has run, so an onEvent callback could still change the answer for the
        // current event.
        return node_->rowAnswer;
    }
    void WriteLayout(XiResNodeBuilder&) override { Note("WriteLayout"); }
    void ApplyLayout(XiResourceImp&, const XiCvLayoutOptions&) override { Note("ApplyLayout"); }
    void FormatChanged(const XiHandleArray&) override { Note("FormatChanged"); }
    void WriteState(XiResNodeBuilder&) override { Note("WriteState"); }
    void WindowBuilt(const XiHandle<XiCvContextImp>&) override { Note("WindowBuilt"); }

private:
    void Note(const char* event) {
        // Logged before the callback runs, so whatever the callback adds comes after the event's
        // own entry.
        node_->GetLog().push_back(node_->Name() + ":" + event);
        if (node_->onEvent)
            node_->onEvent(*node_);
    }
    Node* node_;
};

// A hook of the class layer that is no runtime hook.
class ForeignHook : public XiHookImp {};

void Node::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    // Any other type id, and every node of kind None, is left to the base class, which answers
    // with an empty handle. The switch below therefore only sees requests for the runtime hook
    // type.
    if (hookType != XiCvHookImp::StaticTypeId() || kind_ == HookKind::None) {
        XiControlImp::CreateHook(out, hookType);
        return;
    }
    switch (kind_) {
    case HookKind::Plain:
        out = XiMake<XiCvHookImp>(this);
        break;
    case HookKind::Recording:
        out = XiMake<RecordingHook>(this);
        break;
    default:
        // Only Foreign gets here, because None has already returned. This hook is valid for the
        // class layer but is not an XiCvHookImp, so callers have to check the type of what they
        // receive.
        out = XiMake<ForeignHook>();
        break;
    }
}

// Arguments for every event, built once.
struct EventArguments {
    XiHandleArray list{10};
    XiDbRow row;
    XiResNodeBuilder builder{XiMake<XiResCompositePropertyImp>(XiString("Layout"), -1)};
    XiError errors = XiMake<XiErrorImp>();
    // Built from builder and errors, so it must stay declared after both: members are initialised
    // in the order of their declaration.
    XiResourceImp reader{builder.Root(), errors};
    XiEvent event{};
};

// Gives each test a fresh tree that holds every kind of hook: one that answers directly below the
// root, one behind a plain node, one behind a node without a hook, and one foreign hook.
class HookTest : public testing::Test {
protected:
    // root (plain) -> a (recording), b (no hook) -> c (recording),
    //                 d (plain) -> e (recording), f (foreign hook)
    void SetUp() override {
        root = XiMake<Node>("root", HookKind::Plain, &log);
        a = root->Add("a", HookKind::Recording);
        b = root->Add("b", HookKind::None);
        b->Add("c", HookKind::Recording);
        d = root->Add("d", HookKind::Plain);
        e = d->Add("e", HookKind::Recording);
        root->Add("f", HookKind::Foreign);
    }

    // Declared before the node handles and so destroyed after them, which keeps the nodes' log
    // pointers valid to the end.
    Log log;
    EventArguments args;
    // Extra references beside those of the parents. A node named here survives Drop until its
    // handle is reset as well.
    XiHandle<Node> root, a, b, d, e;
};

TEST_F(HookTest, TreeEventsReachEveryControlBelowPlainHooksInChildOrder) {
    struct Case {
        const char* event;
        std::function<void(XiCvHookImp&, EventArguments&)> send;
    };
    const Case cases[] = {
        {"BindNames", [](XiCvHookImp& h, EventArguments&) { h.BindNames({}); }},
        {"Refresh", [](XiCvHookImp& h, EventArguments&) { h.Refresh(); }},
        {"Reserved", [](XiCvHookImp& h, EventArguments&) { h.Reserved(); }},
        {"ObjectChanged", [](XiCvHookImp& h, EventArguments& x) { h.ObjectChanged(x.list); }},
        {"RowChanged", [](XiCvHookImp& h, EventArguments& x) { h.RowChanged(x.row, x.row, x.row); }},
        {"WriteLayout", [](XiCvHookImp& h, EventArguments& x) { h.WriteLayout(x.builder); }},
        {"ApplyLayout",
         [](XiCvHookImp& h, EventArguments& x) {
             h.ApplyLayout(x.reader, {true, false});
         }},
        {"FormatChanged", [](XiCvHookImp& h, EventArguments& x) { h.FormatChanged(x.list); }},
        {"WriteState", [](XiCvHookImp& h, EventArguments& x) { h.WriteState(x.builder); }},
        {"WindowBuilt", [](XiCvHookImp& h, EventArguments&) { h.WindowBuilt({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // All cases share the tree and the log, so entries of the previous event have to go first.
        log.clear();
        SendHookEvent(*root, [&](XiCvHookImp& hook) { c.send(hook, args); });
        // c sits below a control without a hook and is never reached; the
        // foreign hook is no runtime hook and is skipped.
        EXPECT_EQ(log, (Log{std::string("a:") + c.event, std::string("e:") + c.event}));
    }
}

TEST_F(HookTest, QueriesAndSingleControlEventsStayWithTheBase) {
    XiHandle<XiCvHookImp> hook = MakeCvHook(*root);
    ASSERT_TRUE(hook.IsSet());
    EXPECT_EQ(hook->GetControl(), root.Get());

    // Starts with a value, so that finding it empty afterwards proves the base hook cleared it.
    // The handle below starts with the root for the same reason.
    XiValue value = XiValue(int32_t{4});
    hook->GetChoiceValue(value);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(hook->NeedsFocusValidation());
    XiHandleBase found(root.Get());
    // The root does have a child of this name, yet the base answers with nothing: it does not
    // search the children.
    hook->FindNamedObject(found, XiString("a"));
    EXPECT_TRUE(found.IsEmpty());
    hook->ChoiceMade(XiValue(int32_t{1}));
    hook->ResumeFocus({});
    hook->NotifyAfterFormat();
    hook->PassWindowEvent(args.event);
    EXPECT_TRUE(log.empty()) << "none of these is passed to the children";
}

TEST_F(HookTest, RowChangedAsksEveryChildAndAnswersWhetherAnyDid) {
    struct Case {
        bool a, e;
        bool expected;
    };
    // The case with a true and e false is the one that would show an early stop: e must still be
    // asked although the answer is already settled.
    for (const Case& c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
        log.clear();
        a->rowAnswer = c.a;
        e->rowAnswer = c.e;
        const bool answer = SendHookEvent(
            *root, [&](XiCvHookImp& hook) { return hook.RowChanged(args.row, args.row, args.row); });
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(log, (Log{"a:RowChanged", "e:RowChanged"})) << "no early stop";
    }
}

TEST(HookFlatTest, RowChangedOverFalseTrueFalseAsksAllThree) {
    Log log;
    auto root = XiMake<Node>("root", HookKind::Plain, &log);
    // The true stands in the middle, so neither the first nor the last answer can pass for the
    // combined one: false, true, false must give true.
    const bool answers[] = {false, true, false};
    for (int i = 0; i < 3; ++i)
        root->Add("n" + std::to_string(i), HookKind::Recording)->rowAnswer = answers[i];
    XiDbRow row;
    EXPECT_TRUE(MakeCvHook(*root)->RowChanged(row, row, row));
    EXPECT_EQ(log, (Log{"n0:RowChanged", "n1:RowChanged", "n2:RowChanged"}));
}

TEST_F(HookTest, OnlyTheRuntimeHookTypeGivesAHook) {
    // Filled beforehand, so an empty handle afterwards shows that CreateHook reset it and did not
    // merely leave it alone.
    XiHandle<XiHookImp> out(new ForeignHook());
    a->CreateHook(out, XiHookImp::StaticTypeId());
    EXPECT_TRUE(out.IsEmpty()) << "another type id gives an empty handle";

    auto foreign = XiMake<Node>("x", HookKind::Foreign, &log);
    EXPECT_TRUE(MakeCvHook(*foreign).IsEmpty());
    auto none = XiMake<Node>("y", HookKind::None, &log);
    EXPECT_TRUE(MakeCvHook(*none).IsEmpty());
    // The callback would return true, so false can only mean that it never ran and the result
    // type's default value was returned.
    EXPECT_EQ(SendHookEvent(*none, [](XiCvHookImp&) { return true; }), false) << "the default result";

    XiHandle<XiCvHookImp> kind = MakeCvHook(*a);
    ASSERT_TRUE(kind.IsSet());
    EXPECT_TRUE(kind->IsKindOf(RecordingHook::StaticTypeId()));
    EXPECT_TRUE(kind->IsKindOf(XiCvHookImp::StaticTypeId()));
    // The kind test covers RecordingHook and XiCvHookImp but ends there, although the hook also
    // derives from XiHookImp in C++.
    EXPECT_FALSE(kind->IsKindOf(XiHookImp::StaticTypeId()));
}

TEST_F(HookTest, AControlThatLeavesItsParentDuringTheEventStaysAliveForTheCall) {
    // a's event takes a out of the tree (as closing the window would); its
    // hook logs once more through the control after that.
    XiControlImp* raw = a.Get();
    a->onEvent = [&](Node& self) {
        self.onEvent = nullptr;
        root->Drop(&self);
        self.GetLog().push_back(self.Name() + ":still here");
    };
    // Leaves the root's reference as the only one in the test's hands. Once the callback drops
    // that too, only a reference held for the running call can keep the node alive.
    a.Reset();
    SendHookEvent(*root, [](XiCvHookImp& hook) { hook.Refresh(); });
    // a was child 0, so its removal shifts b, d and f down by one during the walk. The entry for e
    // shows that d is still visited.
    EXPECT_EQ(log, (Log{"a:Refresh", "a:still here", "e:Refresh"}));
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        root->GetChild(child, i);
        EXPECT_NE(child.Get(), raw);
    }
}

} // namespace
