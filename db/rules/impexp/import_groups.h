#pragma once

// The structural import items: a group runs its children in order over the
// input and may name the table its descendants write to and where its input
// ends; a repeat runs its children again and again until its end; a switch
// reads a token and hands the rest of the input to the case whose value
// matches it.

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "db/rules/impexp/import_item.h"

enum XiDbImportGroupKeyword : int32_t {
    kXiKwImportGroupName = 2011,
    kXiKwImportGroupTable = 2033,
    kXiKwImportCaseValue = 2043,
    kXiKwImportRecordEnd = 2087,
    kXiKwImportEndAtInputEnd = 2088,
    kXiKwImportEndAtLine = 2089,
    kXiKwImportEndAtUnfoldedLine = 2091,
    kXiKwImportRepeat = 2104,
    kXiKwImportSwitch = 2105,
    kXiKwImportCase = 2134,
    kXiKwImportDefaultCase = 2135,
};

enum XiDbImportGroupMessage : int32_t {
    kXiMsgImportNoCase = 2019,      // (token)
    kXiMsgImportNamedRepeat = 2063, // (name)
    kXiMsgImportRepeatAt = 2064,    // (index, parent's description)
    kXiMsgImportNamedSwitch = 2066, // (name)
    kXiMsgImportSwitchAt = 2067,    // (index, parent's description)
};

// Where a group's input ends.
enum RecordEndMode : int32_t {
    kImportEndAtInputEnd = 0,
    kImportEndAtLine = 1,
    kImportEndAtUnfoldedLine = 2, // a line feed not followed by a blank or a tab
};

class XiDbImportGroupImp : public XiDbImportItemImp {
    XI_TYPE_KIND(XiDbImportGroupImp, XiDbImportItemImp)

public:
    // Takes the parent's table and name; reports into a group of its own.
    explicit XiDbImportGroupImp(XiDbImportExportImp* parent);

    bool Check(int32_t line) override;
    void GetTable(XiDbTable& out) override { out = table_; }
    void GetName(XiString& out) override { out = name_; }
    bool NeedsSecondPass() override;
    bool IsFlagged() override;
    bool HasErrors() override;
    ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    ImportParseStatus ParseAgain(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    void MergeInto(XiDbRowImp& existing, XiDbRowImp& parsed) override;
    // A transaction level on the table's database, then every child; a
    // refusal ends what was begun.
    bool Begin() override;
    // Ends the transaction level with commit, then every child. A commit
    // that fails is reported to the group's and the root's receivers.
    void End() override;
    // False when the last End's commit, or that of a group below, failed:
    // what was imported is then not stored as the run read it.
    bool EndCommitted() const noexcept { return endCommitted_; }
    void Prepare() override;
    // The log tables; the import root answers.
    virtual void GetDetailLogTable(XiDbTable& out);
    virtual void GetErrorLogTable(XiDbTable& out);
    virtual void SetTable(const XiDbTable& table) { table_ = table; }

    // The end test of the record-end mode; a line feed stays unread.
    bool IsAtGroupEnd(XiDbImportSource& source);
    // The item's index among the children; -1 when absent.
    int32_t ChildIndex(const XiDbImportItemImp* item) const;
    int32_t GetChildCount() const noexcept { return children_.GetCount(); }
    // REQUIRES: 0 <= index < GetChildCount().
    XiDbImportItemImp* ChildAt(int32_t index) const noexcept {
        assert(index >= 0 && index < children_.GetCount());
        return children_.AtAs<XiDbImportItemImp>(index);
    }
    int32_t GetRecordEndMode() const noexcept { return recordEndMode_; }
    void AddChild(const XiDbImportItem& item) { children_.Append(item); }

protected:
    // Hands the database's error on to the group's receiver and the root's.
    void ForwardDatabaseFailure(XiDbDatabaseImp& database);
    // Reads every property of the node through ReadItemProperty; one it
    // does not take is reported. Called by each concrete constructor.
    void ReadNode(XiResourceImp& reader, const XiResVariableContext& context);
    // Name, table, record end, or a child of the registry.
    virtual bool ReadItemProperty(XiResourceImp& reader, const XiResVariableContext& context);
    void SetName(const XiString& name) { name_ = name; }
    // The message of the name, else the position's message.
    XiString DescribeAt(int32_t namedId, int32_t indexedId);
    // The table of the name in the context; reported (2007) when there is none.
    XiDbTable LookupTable(XiResourceImp& reader, const XiString& name, const XiResVariableContext& context);

private:
    XiHandleArray children_{10}; // XiDbImportItemImp, in definition order
    XiDbTable table_;
    XiString name_;
    int32_t recordEndMode_ = kImportEndAtInputEnd;
    bool endCommitted_ = true; // the last End's commits all succeeded
};

// Runs its children until its end; a pass that reads nothing ends it.
class XiDbImportRepeatImp : public XiDbImportGroupImp {
    XI_TYPE_KIND(XiDbImportRepeatImp, XiDbImportGroupImp)

public:
    XiDbImportRepeatImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                        const XiResVariableContext& context);

    ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    ImportParseStatus ParseAgain(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    XiString Describe() override { return DescribeAt(kXiMsgImportNamedRepeat, kXiMsgImportRepeatAt); }

    static XiDbImportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);
};

// One case of a switch: its match value is its name.
class XiDbImportCaseImp : public XiDbImportGroupImp {
    XI_TYPE_KIND(XiDbImportCaseImp, XiDbImportGroupImp)

public:
    XiDbImportCaseImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                      const XiResVariableContext& context);

protected:
    bool ReadItemProperty(XiResourceImp& reader, const XiResVariableContext& context) override;
};

class XiDbImportSwitchImp : public XiDbImportGroupImp {
    XI_TYPE_KIND(XiDbImportSwitchImp, XiDbImportGroupImp)

public:
    XiDbImportSwitchImp(XiResourceImp& reader, XiDbImportExportImp* parent,
                        const XiResVariableContext& context);

    // Reads the token and parses the case it selects (ignoring case), else
    // the default case; none: 206 and stop.
    ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    ImportParseStatus ParseAgain(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    void MergeInto(XiDbRowImp& existing, XiDbRowImp& parsed) override;
    XiString Describe() override { return DescribeAt(kXiMsgImportNamedSwitch, kXiMsgImportSwitchAt); }

    XiDbImportCaseImp* GetSelectedCase() const noexcept { return selected_.Get(); }

    static XiDbImportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

protected:
    bool ReadItemProperty(XiResourceImp& reader, const XiResVariableContext& context) override;

private:
    // Selects the case of the token read; false when the token cannot be
    // read or no case takes it (reported).
    bool Select(XiDbImportSource& source);

    XiHandle<XiDbImportCaseImp> selected_;
    XiHandle<XiDbImportCaseImp> default_; // held apart from the cases
};

// The message (index, parent's description) that names an item by its
// position among its parent's children.
XiString XiDbDescribeByPosition(XiDbImportItemImp& item, int32_t indexedId);

// Registers the structural kinds: 2104 repeat, 2105 switch.
void XiDbRegisterImportGroupKinds();
