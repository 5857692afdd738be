#pragma once

// Fixtures of the runtime interface tests: controls whose hooks log what
// they are asked, an interface that holds its children without being
// created, group actions that count their runs, and message texts that show
// their ids.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/message_text.h"
#include "runtime/windows/interface.h"
#include "script/model/action_group.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/windows/held_children_interface.h"

namespace windowstest {

using Log = std::vector<std::string>;

// A control whose hook logs the events it gets and the context of BindNames.
class Probe : public XiControlImp {
    XI_TYPE_OWN(Probe)

public:
    Probe(std::string name, Log* log, int32_t id = 0) : name_(std::move(name)), log_(log), id_(id) {}
    int32_t GetId() const override { return id_; }
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    std::string name_;
    Log* log_;
    XiResVariableContextImp* boundWith = nullptr;
    int32_t id_;
};

class ProbeHook : public XiCvHookImp {
    XI_TYPE_KIND(ProbeHook, XiCvHookImp)

public:
    explicit ProbeHook(Probe* probe) : XiCvHookImp(probe), probe_(probe) {}
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override {
        probe_->boundWith = context.Get();
        Note("BindNames");
    }
    void Refresh() override { Note("Refresh"); }
    void ObjectChanged(const XiHandleArray&) override { Note("ObjectChanged"); }
    bool RowChanged(const XiDbRow&, const XiDbRow&, const XiDbRow&) override {
        Note("RowChanged");
        return true;
    }
    void WriteLayout(XiResNodeBuilder&) override { Note("WriteLayout"); }
    // Logs the entry's own values after the id.
    void ApplyLayout(XiResourceImp& reader, const XiCvLayoutOptions& options) override {
        std::string values;
        const XiResNode& entry = reader.GetCurrent();
        for (int32_t i = 0; i < entry->GetChildCount(); ++i) {
            XiResNode child;
            entry->GetChild(child, i);
            XiString text;
            child->GetValueText(text);
            values += std::string(" ") + text.c_str();
        }
        Note(("ApplyLayout" + values + (options.applySize ? " size" : "")).c_str());
    }
    void WriteState(XiResNodeBuilder& builder) override {
        Note("WriteState");
        if (builder.AddProperty(9999, kXiKindString)) {
            EXPECT_TRUE(builder.SetValue(XiValue(XiString(probe_->name_.c_str()))));
        }
    }

private:
    void Note(const char* event) { probe_->log_->push_back(probe_->name_ + ":" + event); }
    Probe* probe_;
};

inline void Probe::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    if (hookType == XiCvHookImp::StaticTypeId())
        out = XiMake<ProbeHook>(this);
    else
        XiControlImp::CreateHook(out, hookType);
}

// An interface whose children are held here (it is never created).
using TestInterface = windowtest_common::HeldChildrenInterface;

// A group action that counts its runs and runs what the test gives it.
struct GroupProbe {
    static inline int runs = 0;
    static inline std::function<void()> during;
    // What the group answers, and the value it leaves in its result.
    static inline ExecuteStatus status = kXiExecuteGoOn;
    static inline int result = -1; // -1: untouched
};

class CountingAction : public XiResActionImp {
    XI_TYPE_KIND(CountingAction, XiResActionImp)

public:
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>&, const XiValue& result) override {
        ++GroupProbe::runs;
        if (GroupProbe::during)
            GroupProbe::during();
        if (GroupProbe::result >= 0 && result.IsSet())
            XiValue(result).AssignValue(XiValue(GroupProbe::result != 0));
        return GroupProbe::status;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<CountingAction>(); }
};

inline XiResActionImp* MakeCounting(XiResourceImp&, const XiHandle<XiResVariableContextImp>&) {
    return new CountingAction();
}

// Message texts that show their id and arguments.
class ShownIds : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> formats = {
            {3073, "3073 %d in %s"}, {3065, "3065 %d"},          {3092, "3092 %d %d in %s"},
            {3093, "3093 %d %d"},    {3106, "3106 %d %d in %s"}, {3105, "3105 %d %d"},
            {3266, "3266"},          {3017, "3017 %d"},          {3013, "3013"},
            {3012, "3012"},          {2007, "2007 %s"},          {3047, "3047 %s"},
            {3242, "3242 %s"}};
        auto found = formats.find(id);
        return XiString(found == formats.end() ? "" : found->second);
    }
};

class InterfaceTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        ClearStringTable();
        XiStringTableAppend(new ShownIds);
        SetGroupActionCreator(&MakeCounting);
        GroupProbe::runs = 0;
        GroupProbe::during = nullptr;
        GroupProbe::status = kXiExecuteGoOn;
        GroupProbe::result = -1;
        errors = XiMake<XiErrorGroupImp>();
        application->SetErrorHandler(errors);
    }
    void TearDown() override {
        SetGroupActionCreator(nullptr);
        GroupProbe::during = nullptr;
        ClearStringTable();
        RuntimeTest::TearDown();
    }
    // Reads one property of the id (a composite, for the groups) into the
    // interface; answers whether it took it.
    bool Read(XiCvInterfaceImp& itf, XiResKeywordId id, XiResPropertyKind kind, const XiError& readErrors) {
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Window"), -1));
        builder.AddProperty(id, kind);
        if (kind == kXiKindString) {
            EXPECT_TRUE(builder.SetValue(XiValue(XiString("Menu"))));
        }
        if (kind == kXiKindComposite)
            builder.EndComposite(id);
        XiResourceImp reader(builder.Root(), readErrors);
        EXPECT_TRUE(reader.Next());
        return itf.ReadProperty(reader);
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
            out.push_back(std::to_string(errors->GetErrorAt(i)->GetCode()) + " " +
                          errors->GetErrorAt(i)->GetMessage().c_str());
        return out;
    }

    Log log;
    XiHandle<XiErrorGroupImp> errors;
};

// The row takes the values in column order.
inline void SetValues(const XiDbRow& row, std::vector<int32_t> values) {
    for (size_t i = 0; i < values.size(); ++i)
        XiValue(row->ColumnAt(static_cast<int32_t>(i))->GetValue()).AssignValue(XiValue(values[i]));
}

inline std::vector<int32_t> ValuesOf(const XiDbRow& row) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < row->GetColumnCount(); ++i)
        out.push_back(row->ColumnAt(i)->GetValue().AsLong());
    return out;
}

} // namespace windowstest
