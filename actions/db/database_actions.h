#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "db/core/database.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

class XiResourceImp;

// The statements that work on a database as a whole and on its
// transactions. Each names its database when its definition is read, by
// name against the definition-time context (case ignored, inner contexts
// first); a name that finds nothing is reported (602) and leaves the
// database null. They hold the database through a watched pointer, which
// the database empties when it is destroyed: such an action then does
// nothing and answers false. BeginTransaction alone keeps its database
// alive with a counted handle.
//
// Every Execute answers through the result value (Boolean; VarString for
// DatabaseVersionGet) when one is given and returns status 0 on every path,
// so the script tests the result. Errors of the database go to the action
// error receiver or, where said, to the note receiver.

// DatabaseVersionGet (3101): the version text of the database files at the
// path; null when the database reads none (only the own file databases do).
class XiCvActionDatabaseVersionGetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDatabaseVersionGetImp, XiResActionImp)

public:
    XiCvActionDatabaseVersionGetImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionDatabaseVersionGetImp(const XiCvActionDatabaseVersionGetImp& other) = default;
    ~XiCvActionDatabaseVersionGetImp() override = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseVersionGetImp>(*this); }

    WatchedDatabasePointer database;
    ActionExpression path, secondText, thirdText;
};

// OpenDatabase (3129): opens the database on the path, first closing it
// (with the save question) when it is open. Mode 0 opens only, 1 creates
// (asking before it overwrites), 2 opens and creates where no database is.
class XiCvActionOpenDatabaseImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionOpenDatabaseImp, XiResActionImp)

public:
    XiCvActionOpenDatabaseImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionOpenDatabaseImp(const XiCvActionOpenDatabaseImp& other) = default;
    ~XiCvActionOpenDatabaseImp() override = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionOpenDatabaseImp>(*this); }

    WatchedDatabasePointer database;
    ActionExpression path, secondText, thirdText, workingCopy, nameText, schemaFlag;
    uint8_t storeFlag = 1;   // stored in the database before the open
    uint8_t errorTarget = 0; // open errors to the action error receiver, else to the note receiver
    int32_t mode = 2;        // 0 open, 1 create, 2 open or create
};

// SaveDatabase (3210): saves the database in place, or under the path when
// one is given. Same properties as OpenDatabase; not of its kind. The
// database opens again in the copy mode its open used (or the save's
// working-copy argument); its requested mode is afterwards what it was.
class XiCvActionSaveDatabaseImp : public XiCvActionOpenDatabaseImp {
    XI_TYPE_KIND(XiCvActionSaveDatabaseImp, XiResActionImp)

public:
    using XiCvActionOpenDatabaseImp::XiCvActionOpenDatabaseImp;
    XiCvActionSaveDatabaseImp(const XiCvActionSaveDatabaseImp& other) = default;

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSaveDatabaseImp>(*this); }
};

// CloseDatabase (3130): closes the database, asking whether to save its
// changes; false only when the user cancels. The node's value names the
// database.
class XiCvActionCloseDatabaseImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionCloseDatabaseImp, XiResActionImp)

public:
    XiCvActionCloseDatabaseImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionCloseDatabaseImp(const XiCvActionCloseDatabaseImp& other) = default;
    ~XiCvActionCloseDatabaseImp() override = default;

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionCloseDatabaseImp>(*this); }

    WatchedDatabasePointer database;

protected:
    // The close of both actions: false when the user cancelled; with
    // failedClose set when the engine's close failed (the database counts
    // as closed all the same).
    [[nodiscard]] bool CloseAsked(bool& failedClose);
};

// DeleteDatabase (3214): closes the database and deletes its storage at the
// path it was last opened under; true without deleting when it has none.
// Nothing is deleted when the close was cancelled or failed.
class XiCvActionDeleteDatabaseImp : public XiCvActionCloseDatabaseImp {
    XI_TYPE_KIND(XiCvActionDeleteDatabaseImp, XiResActionImp)

public:
    using XiCvActionCloseDatabaseImp::XiCvActionCloseDatabaseImp;
    XiCvActionDeleteDatabaseImp(const XiCvActionDeleteDatabaseImp& other) = default;

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDeleteDatabaseImp>(*this); }
};

// BeginTransaction (3332): one more transaction level; with the table-level
// flag the clients hear of each changed table once instead of per row.
class XiCvActionBeginTransactionImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionBeginTransactionImp, XiResActionImp)

public:
    XiCvActionBeginTransactionImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionBeginTransactionImp(const XiCvActionBeginTransactionImp& other) = default;
    ~XiCvActionBeginTransactionImp() override = default;

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionBeginTransactionImp>(*this); }

    XiDbDatabase database;  // counted: lives as long as the action
    uint8_t tableLevel = 0; // passed to the database's begin
};

// EndTransaction (3333): ends one level; the outermost end tells the
// clients of the logged changes unless notify is off. False without a level.
class XiCvActionEndTransactionImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionEndTransactionImp, XiResActionImp)

public:
    XiCvActionEndTransactionImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionEndTransactionImp(const XiCvActionEndTransactionImp& other) = default;
    ~XiCvActionEndTransactionImp() override = default;

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionEndTransactionImp>(*this); }

    WatchedDatabasePointer database;
    uint8_t notify = 1;
};

// AbortTransaction (3334): ends one level, undoing its changes. False
// without a level.
class XiCvActionAbortTransactionImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionAbortTransactionImp, XiResActionImp)

public:
    XiCvActionAbortTransactionImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionAbortTransactionImp(const XiCvActionAbortTransactionImp& other) = default;
    ~XiCvActionAbortTransactionImp() override = default;

    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionAbortTransactionImp>(*this); }

    WatchedDatabasePointer database;
};

// DatabaseExecute (3383): runs the statement text on the database's engine
// (the SQL engines run it; the others answer false). Without a name the
// default database.
class XiCvActionDatabaseExecuteImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDatabaseExecuteImp, XiResActionImp)

public:
    XiCvActionDatabaseExecuteImp(XiResourceImp& reader, const XiResVariableContext& context);
    XiCvActionDatabaseExecuteImp(const XiCvActionDatabaseExecuteImp& other) = default;
    ~XiCvActionDatabaseExecuteImp() override = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseExecuteImp>(*this); }

    WatchedDatabasePointer database;
    ActionExpression statement;
};

// Registers the database statements (lifecycle, transactions, record
// writing, navigation, databases, views and tables as a whole) with the action factory; false when a code was
// taken.
[[nodiscard]] bool RegisterDatabaseActions();
