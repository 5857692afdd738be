// The table base's reader of table definitions.

#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/table.h"

namespace {

XiDbIntegrityReader& IntegrityReaderSlot() {
    static XiDbIntegrityReader reader = nullptr;
    return reader;
}

// SQL databases and type 3 keep global names as they are.
bool IsUnqualifiedKind(const XiDbDatabaseImp* database) {
    if (!database)
        return false;
    const int32_t type = database->GetDatabaseType();
    return type == kXiDbTypeOdbc || type == kXiDbTypeWatcom;
}

// Where table global names are not taken, neither are the fields' names
// qualified by them: a stored schema read for a conversion names the same
// tables and fields as the project's own database, which holds the names.
bool TakesGlobalNames(const XiDbDatabaseImp* database) {
    return !IsUnqualifiedKind(database) && (!database || database->Options().ChecksGlobalNames());
}

} // namespace

void XiDbTableProcessing::SetIntegrityReader(XiDbIntegrityReader reader) {
    IntegrityReaderSlot() = reader;
}

void XiDbTableImp::ReadDefinitionNode(XiResourceImp& reader, XiDbDatabaseImp* database,
                                      const XiHandle<XiExprContextImp>& context) {
    ReadEachProperty(reader, [&] { return ReadDefinition(reader, database, context); });
}

void XiDbTableImp::ReportRefusal(XiResourceImp& reader) {
    reader.ReportError(errors_->GetMessage());
    errors_->Clear();
}

bool XiDbTableImp::ReadDefinition(XiResourceImp& reader, XiDbDatabaseImp* database,
                                  const XiHandle<XiExprContextImp>& context) {
    // Handles of the table made while reading must not destroy it.
    IncRef();
    const bool known = ReadTableProperty(reader, database, context);
    DecRef();
    return known;
}

bool XiDbTableImp::ReadTableProperty(XiResourceImp& reader, XiDbDatabaseImp* database,
                                     const XiHandle<XiExprContextImp>& context) {
    switch (reader.GetKeywordId()) {
    case kXiKwTableName:
        SetName(reader.GetName());
        return true;
    case kXiKwTableGlobalName:
        ReadGlobalName(reader, database);
        return true;
    case kXiKwTableField: {
        XiDbField field(
            new XiDbFieldImp(reader, database, globalName_.name_, context, !TakesGlobalNames(database)));
        if (!AddField(field, true)) {
            // A refused field is in no table: its name stays free for the
            // fields that are.
            field->ReleaseGlobalName();
            ReportRefusal(reader);
        }
        return true;
    }
    case kXiKwTableKey:
        if (!AddKey(XiDbKey(new XiDbKeyImp(reader, *this))))
            ReportRefusal(reader);
        return true;
    case kXiKwTableIndex:
        if (!AddIndex(XiDbIndex(new XiDbIndexImp(reader, *this))))
            ReportRefusal(reader);
        return true;
    case kXiKwTableForeignKey:
        if (!AddForeignKey(XiDbForeignKey(new XiDbForeignKeyImp(reader, *this, database, context))))
            ReportRefusal(reader);
        return true;
    case kXiKwTableHidden:
        SetHidden(reader.GetBoolean());
        return true;
    case kXiKwTableQualifier:
        sqlText_.SetQualifier(reader.GetString());
        return true;
    case kXiKwTableViewText:
        sqlText_.SetViewText(reader.GetString());
        return true;
    case kXiKwTablePostChange:
        ReadPostChange(reader, context);
        return true;
    default:
        break;
    }
    XiDbIntegrityReader integrity = IntegrityReaderSlot();
    return integrity && integrity(processing_.integrity_, reader, XiHandle<XiDbTableImp>(this), context);
}

void XiDbTableImp::ReadGlobalName(XiResourceImp& reader, XiDbDatabaseImp* database) {
    globalName_.name_ = reader.GetName();
    if (!TakesGlobalNames(database))
        return;
    if (!globalName_.name_.IsEmpty() && XiDbTableGlobalName::Register(globalName_.name_))
        return;
    XiString text;
    LookupString(text, kXiMsgGlobalTableName, globalName_.name_, name_);
    reader.ReportError(text);
    globalName_.name_ = XiString();
}

void XiDbTableImp::ReadPostChange(XiResourceImp& reader, const XiHandle<XiExprContextImp>& context) {
    XiDbPostChangeProcessingCreator creator = XiDbTableProcessing::GetPostChangeProcessingCreator();
    if (!creator) {
        XiString text;
        LookupString(text, kXiMsgNoPostChangeCreator);
        reader.ReportError(text);
        // Passes over what the property holds.
        if (reader.GetCurrent().IsSet() && reader.GetCurrent()->GetKind() == kXiKindComposite &&
            reader.NextInOrder()) {
            reader.SkipRest();
            reader.NextInOrder();
        }
        return;
    }
    XiHandle<XiDbPostChangeProcessingImp> made;
    creator(made, reader, XiHandle<XiDbTableImp>(this), context);
    processing_.postChange_ = made;
}
