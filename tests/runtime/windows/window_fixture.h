#pragma once

// Fixtures of the runtime window tests: definition nodes written as tables,
// the runtime application over the offscreen main frame, questions
// answered through the platform's test answerer, message texts that show
// their id, and action groups that the test steers.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_identifier.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "platform/window/test_answerer.h"
#include "project/project.h"
#include "runtime/app/application.h"
#include "runtime/windows/window.h"
#include "script/model/action_group.h"
#include "script/model/script_variable.h"
#include "tests/runtime/windows/held_children_interface.h"
#include "tests/xi/lib/xi_lib_fixture.h"
#include "xi/classes/window.h"
#include "xin/dialogs.h"

namespace wintest {

// A name of a variable, written where an expression stands.
struct Name {
    std::string text;
};

// One property of a definition node: its id, and a value or children.
struct Prop {
    XiResKeywordId id;
    std::variant<std::monostate, int32_t, std::string, bool, Name> value{};
    std::vector<Prop> children{};
    bool keyword = false; // the integer is a keyword id
    bool composite = false;
    bool quoted = false; // the text is a string, not a name
};
inline Prop Int(XiResKeywordId id, int32_t v) {
    return Prop{id, v};
}
inline Prop Keyword(XiResKeywordId id, int32_t v) {
    Prop p{id, v};
    p.keyword = true;
    return p;
}
inline Prop Text(XiResKeywordId id, const char* v) {
    return Prop{id, std::string(v)};
}
inline Prop Str(XiResKeywordId id, const char* v) {
    Prop p{id, std::string(v)};
    p.quoted = true;
    return p;
}
inline Prop Flag(XiResKeywordId id, bool v = true) {
    return Prop{id, v};
}
inline Prop Expr(XiResKeywordId id, const char* name) {
    return Prop{id, Name{name}};
}
inline Prop Composite(XiResKeywordId id, std::vector<Prop> children = {}) {
    Prop p{id};
    p.children = std::move(children);
    p.composite = true;
    return p;
}

inline void Add(XiResNodeBuilder& builder, const Prop& p) {
    if (p.composite) {
        ASSERT_TRUE(builder.AddProperty(p.id, kXiKindComposite));
        for (const Prop& child : p.children)
            Add(builder, child);
        ASSERT_TRUE(builder.EndComposite(p.id));
        return;
    }
    if (const auto* number = std::get_if<int32_t>(&p.value)) {
        ASSERT_TRUE(builder.AddProperty(p.id, p.keyword ? kXiKindKeyword : kXiKindInteger));
        ASSERT_TRUE(builder.SetValue(XiValue(*number)));
    } else if (const auto* text = std::get_if<std::string>(&p.value)) {
        ASSERT_TRUE(builder.AddProperty(p.id, p.quoted ? kXiKindString : kXiKindName));
        ASSERT_TRUE(builder.SetValue(XiValue(text->c_str())));
    } else if (const auto* flag = std::get_if<bool>(&p.value)) {
        ASSERT_TRUE(builder.AddProperty(p.id, kXiKindBoolean));
        ASSERT_TRUE(builder.SetValue(XiValue(*flag)));
    } else if (const auto* name = std::get_if<Name>(&p.value)) {
        ASSERT_TRUE(builder.AddProperty(p.id, kXiKindExpression));
        ASSERT_TRUE(builder.SetExpression(XiExpr(new XiExprIdentifierImp(XiString(name->text.c_str())))));
    } else {
        ASSERT_TRUE(builder.AddProperty(p.id, kXiKindNone));
    }
}

// A reader standing on the root of a definition with the properties.
inline XiResource Definition(const std::vector<Prop>& properties, const XiError& errors,
                             const char* name = "Definition") {
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString(name), -1));
    for (const Prop& p : properties)
        Add(builder, p);
    return XiMake<XiResourceImp>(builder.Root(), errors);
}

// A reader standing on the first property, for the readers that take a
// property's composite.
inline XiResource PropertyReader(const Prop& property, const XiError& errors) {
    XiResource reader = Definition({property}, errors);
    EXPECT_TRUE(reader->NextInOrder());
    return reader;
}

// A project without files whose resources are the definitions given, each
// of its kind; another kind reports as the project would (code 101), an
// unknown name code 103.
class TableProject : public XiResProjectImp {
public:
    explicit TableProject(const XiError& errors)
        : XiResProjectImp(XiString("/nowhere/tables"), errors, XiString(), XiString(), XiString(),
                          XiString()),
          errors_(errors) {}
    void FindResource(XiResource& out, const XiString& name, int32_t count, const XiString& typeName,
                      const int32_t* typeIds, uint8_t flag) override {
        (void)typeName;
        (void)flag;
        out.Reset();
        ++lookups;
        const auto found = resources.find(name.c_str());
        if (found == resources.end()) {
            errors_->Report(103, XiString(("628 " + std::string(name.c_str())).c_str()));
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            if (typeIds[i] == found->second.first) {
                // Each reader gets a receiver of its own, so that one
                // definition's errors do not make the next unusable.
                out = Definition(found->second.second,
                                 readerErrors.IsSet() ? readerErrors : XiError(XiMake<XiErrorGroupImp>()),
                                 name.c_str());
                return;
            }
        }
        errors_->Report(101, XiString(("708 " + std::string(name.c_str())).c_str()));
    }
    std::map<std::string, std::pair<int32_t, std::vector<Prop>>> resources;
    XiError readerErrors; // the readers' receiver when set
    int lookups = 0;

private:
    XiError errors_;
};

// Message texts that show their id and arguments.
class ShownIds : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> formats = {
            {3002, "3002 %d"}, {3017, "3017 %d"}, {3018, "3018 %d"}, {2029, "2029 %s"}, {3039, "3039"},
            {3040, "3040"},    {3125, "3125"},    {3097, "3097"},    {3288, "3288"},    {3031, "3031"},
            {3083, "3083"},    {3128, "3128"},    {760, "760"},      {3082, "3082 %d"}, {3273, "3273"}};
        auto found = formats.find(id);
        return XiString(found == formats.end() ? "" : found->second);
    }
};

// An action group that counts its runs, runs what the test gives it and
// answers the status the test sets.
struct GroupProbe {
    static inline int runs = 0;
    static inline std::function<void()> during;
    static inline ExecuteStatus status = kXiExecuteGoOn;
    static inline int result = -1; // -1: the result is left as it is
    static inline std::vector<XiResVariableContextImp*> ranIn;
};

class ProbeGroup : public XiResActionImp {
    XI_TYPE_KIND(ProbeGroup, XiResActionImp)

public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override {
        ++GroupProbe::runs;
        GroupProbe::ranIn.push_back(context.Get());
        if (GroupProbe::during)
            GroupProbe::during();
        if (GroupProbe::result >= 0 && result.IsSet())
            XiValue(result).AssignValue(XiValue(GroupProbe::result != 0));
        return GroupProbe::status;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<ProbeGroup>(); }
};

inline XiResActionImp* MakeProbeGroup(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    // The group's statements are not read.
    if (reader.GetCurrent().IsSet() && reader.GetCurrent()->GetKind() == kXiKindComposite &&
        reader.NextInOrder()) {
        reader.SkipRest();
        (void)reader.NextInOrder();
    }
    return new ProbeGroup();
}

// An interface whose children are held here (it is never created).
using ParentInterface = windowtest_common::HeldChildrenInterface;

// A control with an id and children of its own, held here.
template <class Base = XiControlImp> class TreeControl : public Base {
    XI_TYPE_KIND(TreeControl, Base)

public:
    explicit TreeControl(int32_t id) : id_(id) {}
    int32_t GetId() const override { return id_; }
    void Add(const XiHandle<XiControlImp>& child) { children_.push_back(child); }
    int32_t GetChildCount() const override { return static_cast<int32_t>(children_.size()); }
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override {
        if (index >= 0 && index < GetChildCount())
            out = children_[static_cast<size_t>(index)];
        else
            out.Reset();
    }

private:
    int32_t id_;
    std::vector<XiHandle<XiControlImp>> children_;
};

// The runtime application over the offscreen main frame of the native
// layer's fixture, so that windows can be created.
class WindowTest : public xi_test::XiLibTest {
protected:
    void SetUp() override {
        XiLibTest::SetUp();
        task = XinWindowRecordNew(nullptr, XinKindTask);
        XinWindowTaskSet(task);
        savedHooks = XinSetHooks(XinHooks{});
        XinSetHooks(savedHooks);
        XinDialogsInstall();
        plat::SetTestAnswerer([this](const plat::TestQuestion& question) {
            asked.push_back(question.title);
            buttons = question.items;
            const std::string answer = answers.empty() ? std::string("1") : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return answer;
        });
        ClearStringTable();
        XiStringTableAppend(new ShownIds);
        SetGroupActionCreator(&MakeProbeGroup);
        GroupProbe::runs = 0;
        GroupProbe::during = nullptr;
        GroupProbe::status = kXiExecuteGoOn;
        GroupProbe::result = -1;
        GroupProbe::ranIn.clear();
        application = new XiCvApplication;
        errors = XiMake<XiErrorGroupImp>();
        application->SetErrorHandler(errors);
        readErrors = XiMake<XiErrorGroupImp>();
    }
    void TearDown() override {
        GroupProbe::during = nullptr;
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        XiFlushDeferredEvents();
        for (XiHandle<XiWindowImp> w; XiWindowImp::FirstWindow(w);)
            w->OnDestroy();
        delete application;
        application = nullptr;
        SetGroupActionCreator(nullptr);
        ClearStringTable();
        plat::SetTestAnswerer({});
        XinSetHooks(savedHooks);
        XinWindowTaskSet(nullptr);
        XinWindowRecordDelete(task);
        XiLibTest::TearDown();
    }
    // "code message" of everything the application's handler received.
    std::vector<std::string> Messages() const { return MessagesOf(*errors); }
    static std::vector<std::string> MessagesOf(const XiErrorGroupImp& group) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < group.GetErrorCount(); ++i)
            out.push_back(std::to_string(group.GetErrorAt(i)->GetCode()) + " " +
                          group.GetErrorAt(i)->GetMessage().c_str());
        return out;
    }
    // A window built from the properties.
    XiHandle<XiCvWindowImp> Build(const std::vector<Prop>& properties, const char* name = "W",
                                  const XiHandle<XiWindowImp>& owner = {}, const XiResAction& opener = {},
                                  const XiResAction& closeReturn = {}) {
        XiResource reader = Definition(properties, readErrors);
        return XiMake<XiCvWindowImp>(reader.Get(), owner, XiString(name), opener, closeReturn);
    }
    // A window of the controls; the variables join its context before it
    // opens (and binds and refreshes its controls).
    XiHandle<XiCvWindowImp> Open(const std::vector<Prop>& controls,
                                 const std::vector<std::pair<const char*, XiValue>>& variables,
                                 const char* name = "W") {
        XiHandle<XiCvWindowImp> window = Build(controls, name);
        for (const auto& [variable, value] : variables)
            AddVariable(window->GetContext(), variable, value);
        EXPECT_TRUE(window->Show());
        return window;
    }
    // The window interface's control of the id, as the kind; null when it
    // has none of that kind.
    template <class Kind> static Kind* Find(const XiHandle<XiCvWindowImp>& window, int32_t id) {
        XiHandle<XiControlImp> found;
        window->GetCvInterface().FindById(found, id);
        return dynamic_cast<Kind*>(found.Get());
    }
    // Adds a variable of the value's type to the context.
    static void AddVariable(const XiCvContext& context, const char* name, const XiValue& value) {
        ASSERT_TRUE(context->AddVariable(XiMake<XiResVariableImp>(XiString(name), value), false));
    }
    static XiValue ValueOf(const XiCvContext& context, const char* name) {
        XiHandle<XiVariableImp> variable;
        context->LookupVariable(variable, XiString(name));
        XiValue value;
        if (variable.IsSet())
            variable->GetValue(value);
        return value;
    }

    XinWindow* task = nullptr;
    XinHooks savedHooks;
    XiCvApplication* application = nullptr;
    XiHandle<XiErrorGroupImp> errors;     // the application's handler
    XiHandle<XiErrorGroupImp> readErrors; // the definitions' readers
    std::vector<std::string> answers;     // given to the questions in order; "1" when none is left
    std::vector<std::string> asked;       // the text of every question asked
    std::vector<std::string> buttons;     // the button labels of the last question
};

} // namespace wintest
