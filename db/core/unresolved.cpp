/*
 * Provides a database and tables that can be read from a definition but give no access to data.
 * The database reads its properties and builds its tables while being constructed. Later attempts
 * to open storage, or to use a range through Refuse, report one and the same message and return
 * false. The type comes into use once RegisterUnresolvedDatabase has tied its maker to a type
 * code.
 */
#include "db/core/unresolved.h"

#include "core/message_text.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"

XiDbUnresolvedDatabaseImp::XiDbUnresolvedDatabaseImp(XiResourceImp& reader,
                                                     const XiHandle<XiDbContextImp>& context,
                                                     const XiString& name, int32_t)
    : XiDbDatabaseImp(XiString()) {
    // Handles to the database are made while it reads its definition, for instance by its tables.
    // Without this count, dropping the last of them would destroy it inside its own constructor.
    IncRef();
    // The context-only start (registered at once, hidden), then the
    // definition's own name and flags: a placeholder is not hidden.
    SetHidden(true);
    RegisterWith(context);
    Initialise(XiString("database"));
    TouchDefaultDatabase(context);
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadOwnProperty(reader, context))
                reader.ReportUnknownProperty();
    }
    // The name given by the caller is applied only now; the base class started with an empty one.
    FinishDefinition(context, name);
    DecRef();
}

bool XiDbUnresolvedDatabaseImp::ReadOwnProperty(XiResourceImp& reader,
                                                const XiHandle<XiDbContextImp>& context) {
    // Other properties go to the base class in project load mode, whatever mode the maker was
    // given.
    if (reader.GetKeywordId() != kXiKwUnresolvedTable)
        return ReadProperty(reader, context, kXiDbLoadProject);
    // The handle owns the new table, so one that AddTable refuses is freed on return. The property
    // counts as known either way.
    XiHandle<XiDbTableImp> table(
        new XiDbUnresolvedTableImp(reader, this, XiHandle<XiExprContextImp>(context.Get())));
    (void)AddTable(table);
    return true;
}

// Ignores its arguments and fails in every case, with the error reported on the database.
bool XiDbUnresolvedDatabaseImp::OpenStorage(const XiString&, const XiString&, const XiString&,
                                            const XiString&, bool) {
    XiString text;
    LookupString(text, kXiMsgUnresolvedDatabase);
    ReportError(kXiDbErrAction, text);
    return false;
}

XiDbUnresolvedTableImp::XiDbUnresolvedTableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                                               const XiHandle<XiExprContextImp>& context)
    : XiDbTableImp(database) {
    ReadDefinitionNode(reader, database, context);
}

void XiDbUnresolvedTableImp::CreateRange(XiHandle<XiDbRangeImp>& out,
                                         const XiHandle<XiDbRangeArgumentsImp>&) {
    // Range arguments are not looked at, as there are no records to choose from.
    out = XiHandle<XiDbRangeImp>(new XiDbUnresolvedRangeImp(*this));
}

// Reports on the table and, if it has one, on its database too, so that the error is found on
// either. The constant false lets a caller return it directly.
bool XiDbUnresolvedRangeImp::Refuse() {
    XiString text;
    LookupString(text, kXiMsgUnresolvedDatabase);
    table_->ReportError(kXiDbErrAccess, text);
    if (XiDbDatabaseImp* database = table_->GetDatabase())
        database->ReportError(kXiDbErrAccess, text);
    return false;
}

void MakeUnresolvedDatabase(XiDbDatabase& out, XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                            int32_t loadMode, const XiString& name) {
    // The load mode is handed on, but the constructor does not use it.
    out = XiDbDatabase(new XiDbUnresolvedDatabaseImp(reader, context, name, loadMode));
}

void RegisterUnresolvedDatabase(int32_t code) {
    RegisterDatabaseType(code, MakeUnresolvedDatabase);
}
