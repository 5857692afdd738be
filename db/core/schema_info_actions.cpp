#include "db/core/schema_info_actions.h"

#include <cassert>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/values/value_type.h"
#include "db/core/database.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/core/table.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"

namespace {

// Messages of a statement made without any selecting argument.
enum : int32_t {
    kMsgNoField = 2150,
    kMsgNoTable = 2151,
    kMsgNoKey = 2152,
    kMsgNoDatabase = 2153,
};

XiValue TextValue(const XiString& text) {
    return XiValue(text);
}

XiValue NumberValue(int32_t number) {
    return XiValue(number);
}

XiValue FlagValue(bool flag) {
    return XiValue(flag);
}

// The index of that name in the table's index list, or -1.
int32_t FindIndexPosition(const XiDbTableImp& table, const XiString& name) {
    for (int32_t i = 0; i < table.GetIndexCount(); ++i) {
        XiDbIndex index;
        table.GetIndex(index, i);
        if (XiDbNamesEqual(index->GetName(), name))
            return i;
    }
    return -1;
}

} // namespace

XiDbDatabaseImp* XiDbFindDatabaseFor(const XiExprContextImp* context, const XiString& name) {
    for (XiDbContextImp* databases = XiDbContextImp::FindDbContext(context); databases;
         databases = XiDbContextImp::FindDbContext(databases->GetParentPointer())) {
        if (XiDbDatabaseImp* database = databases->FindDatabase(name))
            return database;
    }
    return nullptr;
}

XiDbContextImp* XiDbOutermostContext(const XiExprContextImp* context) {
    XiDbContextImp* found = XiDbContextImp::FindDbContext(context);
    while (found) {
        XiDbContextImp* outer = XiDbContextImp::FindDbContext(found->GetParentPointer());
        if (!outer)
            break;
        found = outer;
    }
    return found;
}

// ---------------------------------------------------------------------------
// The shared shape.

XiDbSchemaInfoActionImp::XiDbSchemaInfoActionImp(XiResourceImp& reader,
                                                 std::initializer_list<XiResKeywordId> ids,
                                                 XiResKeywordId selectA, XiResKeywordId selectB,
                                                 int32_t messageId)
    : ids_(ids), args_(ids.size()) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    std::vector<XiArgumentSlot> slots;
    for (size_t i = 0; i < ids_.size(); ++i)
        slots.push_back({ids_[i], &args_[i]});
    XiReadArguments(*this, reader, slots.data(), slots.size());
    if (messageId == 0)
        return;
    const ActionExpression* a = Find(selectA);
    const ActionExpression* b = Find(selectB);
    if ((!a || a->IsEmpty()) && (!b || b->IsEmpty())) {
        XiString text;
        LookupString(text, messageId);
        reader.ReportError(text);
    }
}

void XiDbSchemaInfoActionImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    for (ActionExpression& argument : args_) {
        if (!argument.IsEmpty())
            XiBindStatementArgument(argument, context);
    }
}

ActionExpression* XiDbSchemaInfoActionImp::Find(XiResKeywordId id) {
    for (size_t i = 0; i < ids_.size(); ++i) {
        if (ids_[i] == id)
            return &args_[i];
    }
    return nullptr;
}

const ActionExpression* XiDbSchemaInfoActionImp::Find(XiResKeywordId id) const {
    return const_cast<XiDbSchemaInfoActionImp*>(this)->Find(id);
}

bool XiDbSchemaInfoActionImp::Usable(XiResKeywordId id) const {
    const ActionExpression* argument = Find(id);
    return argument && !argument->IsEmpty() && argument->IsEvaluable();
}

XiString XiDbSchemaInfoActionImp::Text(XiResKeywordId id, const XiHandle<XiResVariableContextImp>& context) {
    ActionExpression* argument = Find(id);
    assert(argument);
    return XiArgumentText(*argument, context);
}

int32_t XiDbSchemaInfoActionImp::Number(XiResKeywordId id, const XiHandle<XiResVariableContextImp>& context) {
    ActionExpression* argument = Find(id);
    assert(argument);
    return XiArgumentLong(*argument, context);
}

void XiDbSchemaInfoActionImp::Out(XiResKeywordId id, const XiHandle<XiResVariableContextImp>& context,
                                  const XiValue& value) {
    if (!Usable(id))
        return;
    XiSetOutput(*Find(id), context, value);
}

XiDbDatabaseImp* XiDbSchemaInfoActionImp::DatabaseNamedBy(XiResKeywordId id,
                                                          const XiHandle<XiResVariableContextImp>& context) {
    if (!Usable(id))
        return nullptr;
    return XiDbFindDatabaseFor(context.Get(), Text(id, context));
}

ExecuteStatus XiDbSchemaInfoActionImp::Answer(const XiValue& result, bool found) {
    XiSetResult(result, XiValue(found));
    return kXiExecuteGoOn;
}

// ---------------------------------------------------------------------------
// Database information.

XiDbActionDatabaseInfoImp::XiDbActionDatabaseInfoImp(XiResourceImp& reader)
    : XiDbSchemaInfoActionImp(reader,
                              {kXiKwInfoDatabaseName, kXiKwInfoDatabasePosition, kXiKwInfoDatabaseNameOut,
                               kXiKwInfoFileName, kXiKwInfoVersion, kXiKwInfoDomainCount, kXiKwInfoTableCount,
                               kXiKwInfoHidden},
                              kXiKwInfoDatabaseName, kXiKwInfoDatabasePosition, kMsgNoDatabase) {}

ExecuteStatus XiDbActionDatabaseInfoImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                 const XiValue& result) {
    XiValidateFocus(context);
    XiDbDatabaseImp* database = nullptr;
    if (Usable(kXiKwInfoDatabaseName)) {
        database = DatabaseNamedBy(kXiKwInfoDatabaseName, context);
    } else if (Usable(kXiKwInfoDatabasePosition)) {
        const int32_t position = Number(kXiKwInfoDatabasePosition, context);
        XiDbContextImp* outermost = XiDbOutermostContext(context.Get());
        if (outermost && position >= 0 && position < outermost->GetDatabaseCount())
            database = outermost->DatabaseAt(position);
    }
    if (!database)
        return Answer(result, false);
    Out(kXiKwInfoDatabaseNameOut, context, TextValue(database->GetName()));
    Out(kXiKwInfoFileName, context, TextValue(database->GetFileName()));
    Out(kXiKwInfoVersion, context, TextValue(database->GetVersion()));
    Out(kXiKwInfoDomainCount, context, NumberValue(database->Domains().GetCount()));
    Out(kXiKwInfoTableCount, context, NumberValue(database->Tables().GetCount()));
    Out(kXiKwInfoHidden, context, FlagValue(database->IsHidden()));
    return Answer(result, true);
}

bool XiDbActionDatabaseInfoImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiDbActionDatabaseInfoImp>);
}

// ---------------------------------------------------------------------------
// Table information.

XiDbActionTableInfoImp::XiDbActionTableInfoImp(XiResourceImp& reader)
    : XiDbSchemaInfoActionImp(reader,
                              {kXiKwInfoDatabaseName, kXiKwInfoTableName, kXiKwInfoTablePosition,
                               kXiKwInfoTableNameOut, kXiKwInfoFieldCount, kXiKwInfoKeyCount,
                               kXiKwInfoIndexCount, kXiKwInfoForeignKeyCount, kXiKwInfoHidden},
                              kXiKwInfoTableName, kXiKwInfoTablePosition, kMsgNoTable) {}

ExecuteStatus XiDbActionTableInfoImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                              const XiValue& result) {
    XiValidateFocus(context);
    XiDbDatabaseImp* database = DatabaseNamedBy(kXiKwInfoDatabaseName, context);
    if (!database)
        return Answer(result, false);
    int32_t position = -1;
    const bool byName = Usable(kXiKwInfoTableName);
    if (byName)
        position = database->Tables().FindIndex(Text(kXiKwInfoTableName, context));
    else if (Usable(kXiKwInfoTablePosition))
        position = Number(kXiKwInfoTablePosition, context);
    if (position < 0 || position >= database->Tables().GetCount())
        return Answer(result, false);
    const XiDbTableImp* table = database->Tables().At(position);
    if (byName)
        Out(kXiKwInfoTablePosition, context, NumberValue(position));
    Out(kXiKwInfoTableNameOut, context, TextValue(table->GetName()));
    Out(kXiKwInfoFieldCount, context, NumberValue(table->GetFieldCount()));
    Out(kXiKwInfoKeyCount, context, NumberValue(table->GetKeyCount()));
    Out(kXiKwInfoIndexCount, context, NumberValue(table->GetIndexCount()));
    Out(kXiKwInfoForeignKeyCount, context, NumberValue(table->ForeignKeys().GetCount()));
    Out(kXiKwInfoHidden, context, FlagValue(table->IsHidden()));
    return Answer(result, true);
}

bool XiDbActionTableInfoImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiDbActionTableInfoImp>);
}

// ---------------------------------------------------------------------------
// Field information.

XiDbActionFieldInfoImp::XiDbActionFieldInfoImp(XiResourceImp& reader)
    : XiDbSchemaInfoActionImp(reader,
                              {kXiKwInfoDatabaseName, kXiKwInfoTablePosition, kXiKwInfoFieldName,
                               kXiKwInfoFieldPosition, kXiKwInfoFieldNameOut, kXiKwInfoAllowNull,
                               kXiKwInfoHeading, kXiKwInfoDescription, kXiKwInfoDomainName, kXiKwInfoTypeCode,
                               kXiKwInfoLength, kXiKwInfoPrecision, kXiKwInfoScientific, kXiKwInfoHidden},
                              kXiKwInfoFieldName, kXiKwInfoFieldPosition, kMsgNoField) {}

ExecuteStatus XiDbActionFieldInfoImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                              const XiValue& result) {
    XiValidateFocus(context);
    XiDbDatabaseImp* database = DatabaseNamedBy(kXiKwInfoDatabaseName, context);
    if (!database || !Usable(kXiKwInfoTablePosition))
        return Answer(result, false);
    const int32_t tablePosition = Number(kXiKwInfoTablePosition, context);
    if (tablePosition < 0 || tablePosition >= database->Tables().GetCount())
        return Answer(result, false);
    const XiDbTableImp* table = database->Tables().At(tablePosition);
    int32_t position = -1;
    const bool byName = Usable(kXiKwInfoFieldName);
    if (byName)
        position = table->FindFieldIndex(Text(kXiKwInfoFieldName, context));
    else if (Usable(kXiKwInfoFieldPosition))
        position = Number(kXiKwInfoFieldPosition, context);
    const XiDbFieldImp* field = table->FieldAt(position);
    if (!field)
        return Answer(result, false);
    if (byName)
        Out(kXiKwInfoFieldPosition, context, NumberValue(position));
    Out(kXiKwInfoFieldNameOut, context, TextValue(field->GetName()));
    Out(kXiKwInfoAllowNull, context, FlagValue(field->AllowsNull()));
    Out(kXiKwInfoHeading, context, TextValue(field->GetHeading()));
    Out(kXiKwInfoDescription, context, TextValue(field->GetDescription()));
    if (const XiValueTypeImp* type = field->ValueType().Get()) {
        Out(kXiKwInfoDomainName, context, TextValue(type->GetName()));
        Out(kXiKwInfoTypeCode, context, NumberValue(type->GetTypeCode()));
        Out(kXiKwInfoLength, context, NumberValue(type->GetLength()));
        Out(kXiKwInfoPrecision, context, NumberValue(type->GetDecimals()));
        Out(kXiKwInfoScientific, context, FlagValue(type->GetGeneralFormat()));
    }
    Out(kXiKwInfoHidden, context, FlagValue(field->IsHidden()));
    return Answer(result, true);
}

bool XiDbActionFieldInfoImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiDbActionFieldInfoImp>);
}

// ---------------------------------------------------------------------------
// Key information.

XiDbActionKeyInfoImp::XiDbActionKeyInfoImp(XiResourceImp& reader)
    : XiDbSchemaInfoActionImp(reader,
                              {kXiKwInfoDatabaseName, kXiKwInfoTableNameOut, kXiKwInfoKeyName,
                               kXiKwInfoKeyPosition, kXiKwInfoKeyNameOut, kXiKwInfoFieldCount},
                              kXiKwInfoKeyName, kXiKwInfoKeyPosition, kMsgNoKey) {}

ExecuteStatus XiDbActionKeyInfoImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                            const XiValue& result) {
    XiValidateFocus(context);
    XiDbDatabaseImp* database = DatabaseNamedBy(kXiKwInfoDatabaseName, context);
    if (!database || !Usable(kXiKwInfoTableNameOut))
        return Answer(result, false);
    XiDbTable table;
    database->FindTable(table, Text(kXiKwInfoTableNameOut, context));
    if (table.IsEmpty())
        return Answer(result, false);
    int32_t position = -1;
    const bool byName = Usable(kXiKwInfoKeyName);
    if (byName)
        position = FindIndexPosition(*table, Text(kXiKwInfoKeyName, context));
    else if (Usable(kXiKwInfoKeyPosition))
        position = Number(kXiKwInfoKeyPosition, context);
    if (position < 0 || position >= table->GetIndexCount())
        return Answer(result, false);
    XiDbIndex index;
    table->GetIndex(index, position);
    if (byName)
        Out(kXiKwInfoKeyPosition, context, NumberValue(position));
    Out(kXiKwInfoKeyNameOut, context, TextValue(index->GetName()));
    Out(kXiKwInfoFieldCount, context, NumberValue(index->GetPartCount()));
    return Answer(result, true);
}

bool XiDbActionKeyInfoImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiDbActionKeyInfoImp>);
}

// ---------------------------------------------------------------------------
// Key-field information.

XiDbActionKeyFieldInfoImp::XiDbActionKeyFieldInfoImp(XiResourceImp& reader)
    : XiDbSchemaInfoActionImp(reader,
                              {kXiKwInfoDatabaseName, kXiKwInfoTableNameOut, kXiKwInfoKeyNameOut,
                               kXiKwInfoFieldPosition, kXiKwInfoFieldNameOut},
                              kXiNoKeywordId, kXiNoKeywordId, 0) {}

ExecuteStatus XiDbActionKeyFieldInfoImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                 const XiValue& result) {
    XiValidateFocus(context);
    XiDbDatabaseImp* database = DatabaseNamedBy(kXiKwInfoDatabaseName, context);
    if (!database || !Usable(kXiKwInfoTableNameOut) || !Usable(kXiKwInfoKeyNameOut) ||
        !Usable(kXiKwInfoFieldPosition))
        return Answer(result, false);
    XiDbTable table;
    database->FindTable(table, Text(kXiKwInfoTableNameOut, context));
    if (table.IsEmpty())
        return Answer(result, false);
    const int32_t keyPosition = FindIndexPosition(*table, Text(kXiKwInfoKeyNameOut, context));
    if (keyPosition < 0)
        return Answer(result, false);
    XiDbIndex index;
    table->GetIndex(index, keyPosition);
    const int32_t part = Number(kXiKwInfoFieldPosition, context);
    if (part < 0 || part >= index->GetPartCount())
        return Answer(result, false);
    Out(kXiKwInfoFieldNameOut, context, TextValue(index->PartAt(part)->GetField()->GetName()));
    return Answer(result, true);
}

bool XiDbActionKeyFieldInfoImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiDbActionKeyFieldInfoImp>);
}

// ---------------------------------------------------------------------------
// Changed state and count.

XiDbActionDatabaseIsChangedImp::XiDbActionDatabaseIsChangedImp(XiResourceImp& reader)
    : database_(reader.GetName()) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
}

ExecuteStatus XiDbActionDatabaseIsChangedImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                      const XiValue& result) {
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    const XiDbDatabaseImp* database = XiDbFindDatabaseFor(context.Get(), database_);
    XiSetResult(result, XiValue(database != nullptr && database->IsChanged()));
    return kXiExecuteGoOn;
}

bool XiDbActionDatabaseIsChangedImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiDbActionDatabaseIsChangedImp>);
}

XiDbActionDatabaseCountImp::XiDbActionDatabaseCountImp() {
    SetResultType(XiResultTypeOf(kXiTypeShortInt));
}

ExecuteStatus XiDbActionDatabaseCountImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                  const XiValue& result) {
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    const XiDbContextImp* outermost = XiDbOutermostContext(context.Get());
    XiSetResult(result, XiValue(outermost ? outermost->GetDatabaseCount() : int32_t{0}));
    return kXiExecuteGoOn;
}

bool XiDbActionDatabaseCountImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode,
                          [](XiResourceImp&, const XiHandle<XiResVariableContextImp>&) -> XiResActionImp* {
                              return new XiDbActionDatabaseCountImp;
                          });
}

bool RegisterSchemaInfoStatements() {
    bool all = XiDbActionDatabaseInfoImp::Register(kXiCodeDatabaseInfo);
    all = XiDbActionTableInfoImp::Register(kXiCodeTableInfo) && all;
    all = XiDbActionFieldInfoImp::Register(kXiCodeFieldInfo) && all;
    all = XiDbActionDatabaseIsChangedImp::Register(kXiCodeDatabaseIsChanged) && all;
    all = XiDbActionKeyInfoImp::Register(kXiCodeKeyInfo) && all;
    all = XiDbActionKeyFieldInfoImp::Register(kXiCodeKeyFieldInfo) && all;
    all = XiDbActionDatabaseCountImp::Register(kXiCodeDatabaseCount) && all;
    return all;
}
