#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/message_text.h"
#include "db/core/table.h"
#include "db/views/view.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

// The statements of the report wizard. GenericWizard and ViewWizard start a
// wizard (over no view, or a named view or the calling window's); the
// other five drive the wizard window from its own definition: FillTables
// fills its tables table, SetBaseTable, AddTable and SetBaseFilter edit the
// view through the view tree, Conjure writes the report. Each runs with
// ExecuteStatus 0; failures are reported as listed with each.

// Type codes.
enum : XiResKeywordId {
    kXiActionSetBaseFilter = 3986,
    kXiActionAddTable = 3987,
    kXiActionSetBaseTable = 3988,
    kXiActionFillTables = 3989,
    kXiActionConjure = 3990,
    kXiActionViewWizard = 3991,
    kXiActionGenericWizard = 3992,
};

// Messages (code 109 unless said otherwise).
enum : int32_t {
    kRwMsgNoListView = 3222,
    kRwMsgViewNameAfterWindowView = 3223,
    kRwMsgNotInWizardWindow = 3224,
    kRwMsgNotMemoryTable = 3225,
    kRwMsgBadWizardStyle = 3226, // at run time, through the note sink
    kRwMsgNoViewGiven = 3229,
};

// GenericWizard: a wizard without view under the calling window.
class XiRwActionGenericWizardImp : public XiResActionImp {
    XI_TYPE_OWN(XiRwActionGenericWizardImp)

public:
    XiRwActionGenericWizardImp() = default;
    XiRwActionGenericWizardImp(const XiRwActionGenericWizardImp&) = default;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiRwActionGenericWizardImp>(*this); }

    bool ownContext = false;
};

// ViewWizard: a wizard over the view named by 3350, or with 3040 over the
// view of the list that the calling window was opened for. 3223 (a name
// after 3040) and 3229 (neither) at reading; 3100 (no context knows the
// name) and 3222 (no such list) at binding, after which it does nothing.
class XiRwActionViewWizardImp : public XiResActionImp {
    XI_TYPE_OWN(XiRwActionViewWizardImp)

public:
    explicit XiRwActionViewWizardImp(XiResourceImp& reader);
    XiRwActionViewWizardImp(const XiRwActionViewWizardImp&) = default;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiRwActionViewWizardImp>(*this); }

    XiDbView view;
    ActionExpression viewName;
    bool useWindowView = false;
    XiError viewErrors; // where the view was named, for messages
    bool ownContext = false;
};

// Conjure: writes the wizard's report from the field choice in the memory
// table (3874) with portrait (3873), file (3058), style (3875), headings
// (3876) and preview (3881). Outside the wizard window 3224 at binding
// and nothing else is bound; 2007 or 3225 for the table; 3226 at run time
// for a style outside 1 to 3, nothing written.
class XiRwActionConjureImp : public XiResActionImp {
    XI_TYPE_OWN(XiRwActionConjureImp)

public:
    explicit XiRwActionConjureImp(XiResourceImp& reader);
    XiRwActionConjureImp(const XiRwActionConjureImp&) = default;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiRwActionConjureImp>(*this); }

    XiError errors; // the statement's
    ActionExpression tableName;
    XiError tableErrors;
    XiHandle<XiDbTableImp> table; // set at binding
    ActionExpression portrait, reportFile, style, withHeadings, preview;
};

// FillTables: the wizard window's tables table from the table (3008, a
// 'database.table' name; without it, every table). 3224 at binding outside
// the wizard window; 2007 (code 106) at run time for an unknown table.
class XiRwActionFillTablesImp : public XiResActionImp {
    XI_TYPE_OWN(XiRwActionFillTablesImp)

public:
    explicit XiRwActionFillTablesImp(XiResourceImp& reader);
    XiRwActionFillTablesImp(const XiRwActionFillTablesImp&) = default;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiRwActionFillTablesImp>(*this); }

    XiError errors;
    ActionExpression table;
    bool inWizardWindow = false;
};

// SetBaseTable and SetBaseFilter: the statement's own value (a table name,
// a filter text) to the view tree; the statement's value is whether it was
// taken. Outside the wizard window 3224 at run time, and false.
class XiRwActionSetBaseTableImp : public XiResActionImp {
    XI_TYPE_OWN(XiRwActionSetBaseTableImp)

public:
    explicit XiRwActionSetBaseTableImp(XiResourceImp& reader);
    XiRwActionSetBaseTableImp(const XiRwActionSetBaseTableImp&) = default;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiRwActionSetBaseTableImp>(*this); }

    ActionExpression value;
    XiError errors;

protected:
    // The view tree's operation on the text.
    virtual bool Apply(class XiRwViewTreeImp& tree, const XiString& text);
};

class XiRwActionSetBaseFilterImp : public XiRwActionSetBaseTableImp {
    XI_TYPE_OWN(XiRwActionSetBaseFilterImp)

public:
    explicit XiRwActionSetBaseFilterImp(XiResourceImp& reader) : XiRwActionSetBaseTableImp(reader) {}
    XiRwActionSetBaseFilterImp(const XiRwActionSetBaseFilterImp&) = default;
    void Clone(XiResAction& out) const override { out = XiMake<XiRwActionSetBaseFilterImp>(*this); }

protected:
    bool Apply(class XiRwViewTreeImp& tree, const XiString& text) override;
};

// AddTable: the table (3008) through the current node's foreign key (2042).
// Outside the wizard window 3224 at run time.
class XiRwActionAddTableImp : public XiResActionImp {
    XI_TYPE_OWN(XiRwActionAddTableImp)

public:
    explicit XiRwActionAddTableImp(XiResourceImp& reader);
    XiRwActionAddTableImp(const XiRwActionAddTableImp&) = default;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiRwActionAddTableImp>(*this); }

    XiError errors;
    ActionExpression table, foreignKey;
};

// Registers the seven statements, the view tree's control kind and the
// report editor's wizard maker.
[[nodiscard]] bool XiRwRegisterWizard();
