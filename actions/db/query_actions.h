#pragma once

#include <cstdint>

#include "actions/db/row_references.h"
#include "core/error.h"
#include "core/string.h"
#include "db/core/database.h"
#include "db/core/row_group.h"
#include "db/views/view.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

class XiResourceImp;

// The statements that work on whole databases, tables and views: resolving
// a placeholder database to an engine, unregistering, write protection, the
// server message, a view's SELECT and sort texts, a table's global filter
// and clearing a table named by an expression. Status 0 on every path;
// results only into a given result value.

// DatabaseResolve (3850): the placeholder database of the name becomes a
// database of the engine the kind text names ("Quorvantel" 1,
// "Quorvantel1" 9, "ODBC" 2, "Network" 5, "Watcom" 3, "IMS" 4; case
// counts). Another text: 106/3155 to the note receiver, false.
class XiCvActionDatabaseResolveImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDatabaseResolveImp, XiResActionImp)

public:
    XiCvActionDatabaseResolveImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionDatabaseResolveImp(const XiCvActionDatabaseResolveImp& other) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseResolveImp>(*this); }

    // The engine code of a kind text; -1 for none.
    static int32_t EngineOf(const XiString& kind);

    XiString databaseName;
    ActionExpression kind;
};

// DatabaseUnregister (3648): the application unregisters the database the
// node's value names (an ODBC database removes its data source).
class XiCvActionDatabaseUnregisterImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDatabaseUnregisterImp, XiResActionImp)

public:
    XiCvActionDatabaseUnregisterImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionDatabaseUnregisterImp(const XiCvActionDatabaseUnregisterImp& other) = default;

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseUnregisterImp>(*this); }

    XiDbDatabase database; // may be empty
};

// DatabaseWriteProtect (3969): switches the database's write protection;
// a change lets every window's controls follow it. No result.
class XiCvActionDatabaseWriteProtectImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDatabaseWriteProtectImp, XiResActionImp)

public:
    explicit XiCvActionDatabaseWriteProtectImp(XiResourceImp& reader);
    XiCvActionDatabaseWriteProtectImp(const XiCvActionDatabaseWriteProtectImp& other) = default;

    // 101/2097 when no database has the name.
    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseWriteProtectImp>(*this); }

    ActionExpression protect;
    XiString databaseName;
    XiDbDatabase database; // resolved by Bind
    XiError nameErrors;    // the name property's error reference
};

// DatabaseServerMessage (3816): the default database's reply to the text
// (VarString); null without a default database or a text.
class XiCvActionDatabaseServerMessageImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDatabaseServerMessageImp, XiResActionImp)

public:
    explicit XiCvActionDatabaseServerMessageImp(XiResourceImp& reader);
    XiCvActionDatabaseServerMessageImp(const XiCvActionDatabaseServerMessageImp& other) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseServerMessageImp>(*this); }

    ActionExpression message;
};

// SQLStatementGet (3697): the SELECT text that the view of the node's name
// sends to its SQL table (VarString). 101/3100 at Bind for no such view,
// 101/3101 for a view over a table that is not an SQL one.
class XiCvActionSQLStatementGetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionSQLStatementGetImp, XiResActionImp)

public:
    explicit XiCvActionSQLStatementGetImp(XiResourceImp& reader);
    XiCvActionSQLStatementGetImp(const XiCvActionSQLStatementGetImp& other) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSQLStatementGetImp>(*this); }

    XiString viewName;
    XiError errors;
    XiDbView view; // resolved by Bind
};

// GlobalFilterApply (3680): the table's global filter (ANDed into every
// view of the table) becomes the filter, bound over the table's columns;
// without a filter the global filter goes. No result.
class XiCvActionGlobalFilterApplyImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionGlobalFilterApplyImp, XiResActionImp)

public:
    XiCvActionGlobalFilterApplyImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionGlobalFilterApplyImp(const XiCvActionGlobalFilterApplyImp& other) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionGlobalFilterApplyImp>(*this); }

    XiString tableName; // "database.table"
    ActionExpression filter;
    XiDbRowGroup columns; // the rows the filter is bound over; empty until Bind
};

// SortExpressionGet (2525): the sort order of the view of the node's name
// as "row.column[ DESC],..." (VarString; empty without an order).
// 101/3100 at Bind for no such view.
class XiCvActionSortExpressionGetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionSortExpressionGetImp, XiResActionImp)

public:
    explicit XiCvActionSortExpressionGetImp(XiResourceImp& reader);
    // The copy is unresolved until it is bound.
    XiCvActionSortExpressionGetImp(const XiCvActionSortExpressionGetImp& other)
        : XiResActionImp(other), viewName(other.viewName), errors(other.errors) {}

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSortExpressionGetImp>(*this); }

    // The text of the view's order.
    static XiString SortTextOf(const XiDbViewImp& view);

    XiString viewName;
    XiError errors;
    XiDbView view; // resolved by Bind
};

// TableClearByExpression (3971): deletes every record of the table the
// expression names ("database.table"); 106/2007 to the note receiver when
// none has the name. A window that keeps its pending edit stops it.
class XiCvActionTableClearByExpressionImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionTableClearByExpressionImp, XiResActionImp)

public:
    explicit XiCvActionTableClearByExpressionImp(XiResourceImp& reader);
    XiCvActionTableClearByExpressionImp(const XiCvActionTableClearByExpressionImp& other) = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionTableClearByExpressionImp>(*this); }

    ActionExpression tableName;
};

// Registers the eight; false when a code was taken.
[[nodiscard]] bool RegisterQueryActions();
