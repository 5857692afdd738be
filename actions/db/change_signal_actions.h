#pragma once

// The statements that tell the system that data changed or adjust the data
// machinery: SignalDbChange and SignalTableChange notify the clients,
// EnableIntegrityChecks switches named integrity checks, InitialValueAssign
// sets a column in a row and in the row's saved copy alike, RelatedRowsRead
// makes the rows that depend on a row read themselves again. Each returns
// go-on on every path and has no result.

#include <cstdint>

#include "actions/db/row_references.h"
#include "core/array.h"
#include "core/error.h"
#include "db/core/table.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

class XiResourceImp;

// SignalDbChange (3450): the application's database-changed signal.
class XiCvActionSignalDbChangeImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionSignalDbChangeImp)

public:
    explicit XiCvActionSignalDbChangeImp(XiResourceImp&) {}
    XiCvActionSignalDbChangeImp(const XiCvActionSignalDbChangeImp&) = default;

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSignalDbChangeImp>(*this); }
};

// SignalTableChange (3590): the table named by the node ("database.table" or
// a table of the default database; an unknown database falls back to the
// default one), resolved when read (3074 when missing), hears a whole-table
// change.
class XiCvActionSignalTableChangeImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionSignalTableChangeImp)

public:
    XiCvActionSignalTableChangeImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionSignalTableChangeImp(const XiCvActionSignalTableChangeImp&) = default;

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSignalTableChangeImp>(*this); }

    XiDbTable table;
};

// EnableIntegrityChecks (3462): the named checks (3461) of every table of
// the named databases (3463; none: every database of the context and the
// contexts above it) are switched on or off (3460, on by default).
class XiCvActionEnableIntegrityChecksImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionEnableIntegrityChecksImp)

public:
    explicit XiCvActionEnableIntegrityChecksImp(XiResourceImp& reader);
    XiCvActionEnableIntegrityChecksImp(const XiCvActionEnableIntegrityChecksImp& other);

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionEnableIntegrityChecksImp>(*this); }

    XiStringArray checkNames{10};
    uint8_t enable = 1;
    XiStringArray databaseNames{10};
};

// InitialValueAssign (3592): the value (3022) goes into the column named by
// "row.column" (3002) of the row's current values and of its saved copy, so
// the row does not count as changed. 3077, 3075, 3076 report a bad name, a
// missing row, a missing column.
class XiCvActionInitialValueAssignImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionInitialValueAssignImp)

public:
    explicit XiCvActionInitialValueAssignImp(XiResourceImp& reader);
    XiCvActionInitialValueAssignImp(const XiCvActionInitialValueAssignImp&) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionInitialValueAssignImp>(*this); }

    ActionExpression value;
    XiString target;
    XiError targetErrors; // reports at the target property
};

// RelatedRowsRead (3595): the rows depending on the named row read again.
class XiCvActionRelatedRowsReadImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionRelatedRowsReadImp)

public:
    explicit XiCvActionRelatedRowsReadImp(XiResourceImp& reader);
    XiCvActionRelatedRowsReadImp(const XiCvActionRelatedRowsReadImp&) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionRelatedRowsReadImp>(*this); }

    RowGroupReference row;
};

// AbortImport (3428): in the editing window of an editable import, the
// import is abandoned (the run answers 4) and the window closed; the close
// answer is the result. Anywhere else the result is false, and binding
// reports 3061.
class XiCvActionAbortImportImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionAbortImportImp)

public:
    explicit XiCvActionAbortImportImp(XiResourceImp& reader);
    XiCvActionAbortImportImp(const XiCvActionAbortImportImp&) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionAbortImportImp>(*this); }

    XiError errorReference;
};

// ImportRecord (3430) and CheckForErrors (3429): in the editing window, the
// row (3148) of the editing list (3121) is transferred into its real table
// (the answer of ImportRecord) or checked again, its errors stored in the
// work table (CheckForErrors, no result). Binding outside an editing window
// reports 3061 with the statement's name; a list that is not an editing
// list 3060.
class XiCvActionImportRecordImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionImportRecordImp)

public:
    XiCvActionImportRecordImp(XiResourceImp& reader, bool checkOnly);
    XiCvActionImportRecordImp(const XiCvActionImportRecordImp&) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionImportRecordImp>(*this); }

    RowGroupReference row;
    ObjectReference list;
    bool checkOnly; // CheckForErrors
};

// Registers 3428, 3429, 3430, 3450, 3462, 3590, 3592 and 3595; false when a code was taken.
[[nodiscard]] bool RegisterChangeSignalActions();
