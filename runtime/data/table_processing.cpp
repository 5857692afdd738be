#include "runtime/data/table_processing.h"

#include <cassert>

#include "db/core/access_row.h"
#include "db/rules/integrity/integrity_rules.h"
#include "runtime/app/application.h"
#include "runtime/app/application_settings.h"
#include "runtime/app/start.h"
#include "script/model/action_group.h"
#include "script/model/script_variable.h"

namespace {

enum : XiResKeywordId {
    kKwName = 2011,
    kKwOnInsert = 3924,
    kKwOnUpdate = 3925,
    kKwOnDelete = 3926,
    kKwFieldList = 3927,
    kKwFieldListName = 3002,
    kKwRowName = 3148,
    kKwOldRowName = 3928,
    kKwKindVariable = 3929,
    kKwFlagVariable = 3930,
    kKwActions = 3294,
};

// The application's root context; empty without an application.
XiCvContext ApplicationContext() {
    XiCvApplication* application = XiCvApplication::Get();
    return application ? application->GetRootContext() : XiCvContext();
}

// A row group of one access row of the name over the table, pushed as a
// scope of the context so that the actions reach it by that name.
XiDbRowGroup PushRow(XiCvContextImp& context, const XiString& name, XiDbTableImp& table) {
    auto access = XiMake<XiDbAccessRowImp>(name, table);
    context.PushSingleRowScope(access, XiDbView(), false, XiDbClient());
    return XiMake<XiDbRowGroupImp>(access);
}

XiHandle<XiVariableImp> AddVariable(XiCvContextImp& context, const XiString& name, int32_t typeCode) {
    XiHandle<XiVariableImp> variable(
        new XiResVariableImp(name, XiValueType(XiMake<XiValueTypeImp>(typeCode))));
    if (!context.AddVariable(variable, false))
        return XiHandle<XiVariableImp>();
    return variable;
}

void Assign(const XiHandle<XiVariableImp>& variable, const XiValue& value) {
    if (variable.IsEmpty())
        return;
    XiHandle<XiValueImp> target;
    variable->GetValue(target);
    if (target.IsSet())
        (void)target->AssignFrom(value);
}

// Reads every property of the composite the reader is in with the reader;
// what it does not take is reported and passed over.
template <class Read> void ReadAll(XiResourceImp& reader, Read&& read) {
    while (reader.Next())
        if (!read(reader.GetKeywordId()))
            reader.ReportUnknownProperty();
}

} // namespace

// --- What both hold ------------------------------------------------------------------------

bool XiCvProcessingParts::ReadProperty(XiResourceImp& reader, const XiResVariableContext& actionContext) {
    switch (reader.GetKeywordId()) {
    case kKwOnInsert:
        onInsert = reader.GetBoolean() ? 1 : 0;
        return true;
    case kKwOnUpdate:
        onUpdate = reader.GetBoolean() ? 1 : 0;
        return true;
    case kKwOnDelete:
        onDelete = reader.GetBoolean() ? 1 : 0;
        return true;
    case kKwRowName:
        rowName = reader.GetName();
        return true;
    case kKwOldRowName:
        oldRowName = reader.GetName();
        return true;
    case kKwKindVariable:
        kindName = reader.GetName();
        return true;
    case kKwActions:
        MakeGroupAction(actions, reader, actionContext);
        return true;
    default:
        return false;
    }
}

void XiCvProcessingParts::Prepare(XiDbTableImp& table, bool withFlag) {
    context = XiMake<XiCvContextImp>();
    const XiCvContext parent = ApplicationContext();
    if (parent.IsSet())
        context->SetParent(XiResScope(parent.Get()));
    kindVariable.Reset();
    flagVariable.Reset();
    row.Reset();
    oldRow.Reset();
    if (!kindName.IsEmpty())
        kindVariable = AddVariable(*context, kindName, kXiTypeShortInt);
    if (withFlag && !flagName.IsEmpty())
        flagVariable = AddVariable(*context, flagName, kXiTypeBoolean);
    if (!rowName.IsEmpty())
        row = PushRow(*context, rowName, table);
    if (!oldRowName.IsEmpty())
        oldRow = PushRow(*context, oldRowName, table);
    if (actions.IsSet())
        actions->Bind(XiResVariableContext(context.Get()));
}

void XiCvProcessingParts::Run(int32_t kind, const XiDbRowImp* given, const XiDbRowImp* other, bool copyBack) {
    assert(kind >= kXiCvChangeInsert && kind <= kXiCvChangeDelete);
    assert((other == nullptr || kind == kXiCvChangeUpdate) && "only an update has a former row");
    Assign(kindVariable, XiValue(kind));
    Assign(flagVariable, XiValue(false));
    if (row.IsSet() && given)
        row->GetFirstRow()->CopyValuesFrom(*given);
    if (oldRow.IsSet() && other)
        oldRow->GetFirstRow()->CopyValuesFrom(*other);
    if (actions.IsSet() && context.IsSet())
        (void)actions->Execute(XiResVariableContext(context.Get()), XiValue());
    // What the actions assigned to the named row is what the table writes:
    // the table hands over the very row it is about to write.
    if (copyBack && row.IsSet() && given && row->GetFirstRow()->Compare(*given) != 0)
        const_cast<XiDbRowImp*>(given)->CopyValuesFrom(*row->GetFirstRow());
}

// --- Complex processing ------------------------------------------------------------------------

XiCvComplexProcessingImp::XiCvComplexProcessingImp(XiResourceImp& reader, XiDbTableImp& table)
    : table_(&table) {
    if (!reader.ExpectComposite())
        return;
    const XiResVariableContext actionContext(ApplicationContext().Get());
    ReadAll(reader, [&](XiResKeywordId id) {
        switch (id) {
        case kKwName:
            SetName(reader.GetName());
            return true;
        case kKwFlagVariable:
            parts_.flagName = reader.GetName();
            return true;
        case kKwFieldList:
            ReadFieldList(reader);
            return true;
        default:
            return parts_.ReadProperty(reader, actionContext);
        }
    });
}

XiCvComplexProcessingImp::~XiCvComplexProcessingImp() {
    for (int32_t i = 0; i < fieldLists_.GetCount(); ++i)
        delete static_cast<XiStringArray*>(fieldLists_.At(i));
}

void XiCvComplexProcessingImp::ReadFieldList(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    auto* names = new XiStringArray(10);
    fieldLists_.Append(names);
    ReadAll(reader, [&](XiResKeywordId id) {
        if (id != kKwFieldListName)
            return false;
        names->Append(reader.GetName());
        return true;
    });
}

bool XiCvComplexProcessingImp::UpdateAllowed(const XiDbRowImp& oldRow, const XiDbRowImp& newRow) const {
    if (fieldLists_.GetCount() == 0)
        return true;
    for (int32_t l = 0; l < fieldLists_.GetCount(); ++l) {
        const auto& names = *static_cast<const XiStringArray*>(fieldLists_.At(l));
        bool allChanged = names.GetCount() > 0;
        for (int32_t n = 0; allChanged && n < names.GetCount(); ++n) {
            const XiDbColumn before = oldRow.FindColumn(names.At(n));
            const XiDbColumn after = newRow.FindColumn(names.At(n));
            allChanged =
                before.IsSet() && after.IsSet() && before->GetValue()->Compare(after->GetValue(), 0) != 0;
        }
        if (allChanged)
            return true;
    }
    return false;
}

bool XiCvComplexProcessingImp::BeforeInsert(XiDbTableImp&, const XiDbRowImp& row) {
    if (parts_.onInsert && IsEnabled())
        parts_.Run(kXiCvChangeInsert, &row, nullptr, true);
    return true;
}

bool XiCvComplexProcessingImp::BeforeUpdate(XiDbTableImp&, const XiDbRowImp& oldRow,
                                            const XiDbRowImp& newRow) {
    if (parts_.onUpdate && IsEnabled() && UpdateAllowed(oldRow, newRow))
        parts_.Run(kXiCvChangeUpdate, &newRow, &oldRow, true);
    return true;
}

bool XiCvComplexProcessingImp::BeforeDelete(XiDbTableImp&, const XiDbRowImp& row) {
    if (parts_.onDelete && IsEnabled())
        parts_.Run(kXiCvChangeDelete, &row, nullptr, true);
    return true;
}

XiDbIntegrityCheckImp* XiCvComplexProcessingImp::Create(XiResourceImp& reader, const XiDbTable& table,
                                                        const XiHandle<XiExprContextImp>&) {
    return table.IsSet() ? new XiCvComplexProcessingImp(reader, *table) : nullptr;
}

// --- Post-change processing --------------------------------------------------------------------

XiCvPostChangeProcessingImp::XiCvPostChangeProcessingImp(XiResourceImp& reader, XiDbTableImp& table,
                                                         const XiResVariableContext& context)
    : table_(&table) {
    ReadAll(reader, [&](XiResKeywordId) { return parts_.ReadProperty(reader, context); });
}

bool XiCvPostChangeProcessingImp::AfterInsert(const XiDbRowImp& row) {
    if (parts_.onInsert && IsEnabled())
        parts_.Run(kXiCvChangeInsert, &row, nullptr, false);
    return true;
}

bool XiCvPostChangeProcessingImp::AfterUpdate(const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
    if (parts_.onUpdate && IsEnabled())
        parts_.Run(kXiCvChangeUpdate, &newRow, &oldRow, false);
    return true;
}

bool XiCvPostChangeProcessingImp::AfterDelete(const XiDbRowImp& row) {
    if (parts_.onDelete && IsEnabled())
        parts_.Run(kXiCvChangeDelete, &row, nullptr, false);
    return true;
}

void XiCvPostChangeProcessingImp::Create(XiHandle<XiDbPostChangeProcessingImp>& out, XiResourceImp& reader,
                                         const XiHandle<XiDbTableImp>& table,
                                         const XiHandle<XiExprContextImp>& context) {
    out.Reset();
    if (table.IsEmpty() || !reader.ExpectComposite())
        return;
    XiResVariableContext actionContext;
    if (context.IsSet() && context->IsKindOf(XiResVariableContextImp::StaticTypeId()))
        actionContext = XiResVariableContext(static_cast<XiResVariableContextImp*>(context.Get()));
    out = XiMake<XiCvPostChangeProcessingImp>(reader, *table, actionContext);
}

// --- The Application definition's processing --------------------------------------------------

void ApplyApplicationPostChanges(const XiCvContext& context) {
    if (context.IsEmpty())
        return;
    XiCvApplication* application = XiCvApplication::Get();
    const XiHandleArray& nodes = GetApplicationSettings().postChangeProcessing;
    for (int32_t i = 0; i < nodes.GetCount(); ++i) {
        XiResNode node(static_cast<XiResNodeImp*>(nodes.At(i).Get()));
        const XiError errors = application ? application->ErrorHandlers().GetCurrentHandler() : XiError();
        auto made =
            XiMake<XiResourceImp>(node, errors.IsSet() ? errors : XiError(XiMake<XiErrorGroupImp>(0)));
        XiResourceImp& reader = *made;
        if (!reader.ExpectComposite() || !reader.Next())
            continue;
        XiDbDatabase database;
        context->GetDefaultDatabase(database);
        XiHandle<XiDbTableImp> table;
        context->LookupTable(table, reader.GetName(), database.Get());
        if (table.IsEmpty()) {
            reader.ReportUnknownProperty();
            continue;
        }
        table->SetPostChangeProcessing(
            XiMake<XiCvPostChangeProcessingImp>(reader, *table, XiResVariableContext(context.Get())));
    }
}

// --- Registration ----------------------------------------------------------------------------

void RegisterTableProcessing() {
    RegisterIntegrityKind(kXiKwRuleComplexProcessing, XiCvComplexProcessingImp::Create);
    XiDbTableImp::SetPostChangeProcessingCreator(XiCvPostChangeProcessingImp::Create);
    XiCvStartHooks hooks = GetStartHooks();
    hooks.applyPostChangeProcessing = ApplyApplicationPostChanges;
    (void)SetStartHooks(hooks);
}
