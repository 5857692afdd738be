/*
 * Builds the tree of import definitions from a resource and runs one of them over a source file.
 * The constructor empties or makes two log tables, adds the definitions as children, then settles
 * how many rejected records are allowed. Children keep this object as parent and ask it for
 * database, context, mode, count and log tables. Run finds a definition, opens the file and calls
 * Prepare, Begin, Parse, ParseAgain if wanted, and End, with the definition's rules switched off
 * meanwhile.
 */
#include "db/rules/impexp/import_root.h"

#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/table.h"

namespace {

constexpr int32_t kCodeDefinition = 101;
// Shared by all imports and read only in the constructor, so installing it later changes nothing
// for imports already built.
XiDbEditingDefinitionCreator g_editingCreator = nullptr;

XiString Text(int32_t id) {
    XiString text;
    LookupString(text, id);
    return text;
}

} // namespace

XiDbImportImp::XiDbImportImp(const XiDbDatabase& database, const XiHandleBase& checker, XiResourceImp& reader,
                             const XiResVariableContext& context)
    : XiDbImportGroupImp(nullptr), database_(database), checker_(checker), context_(context) {
    // Children get this object as parent while it is still being built; the extra reference keeps
    // a handle taken and dropped on the way from bringing the count to zero.
    IncRef();
    CreateLogTables(context);
    while (reader.NextInOrder()) {
        switch (reader.GetKeywordId()) {
        case kXiKwImportResource:
            AddChild(XiDbImportItem(new XiDbImportDefinitionImp(reader, this, context_)));
            break;
        case kXiKwImportResourceExpression:
            errorLimitExpression_.Read(reader);
            // An expression that cannot be bound is emptied, which leaves the default limit in
            // force below.
            if (context_.IsEmpty() ||
                !errorLimitExpression_.Bind(XiResScope(context_), XiHandle<XiExprParserImp>()))
                errorLimitExpression_.Set(XiExpr());
            break;
        case kXiKwImportEditingDefinition:
            if (g_editingCreator) {
                if (XiDbImportItemImp* item = g_editingCreator(reader, this, context_))
                    AddChild(XiDbImportItem(item));
                break;
            }
            reader.ReportUnknownProperty();
            break;
        default:
            reader.ReportUnknownProperty();
        }
    }
    if (!errorLimitExpression_.IsEmpty()) {
        XiValue value;
        errorLimitExpression_.Evaluate(value, XiExprContext(context_), false);
        errorLimit_ = value.IsSet() ? value.AsInt() : 0;
        // Unset, zero and negative results all fall back to 25, while 40000 is cut to 32767 by the
        // next test.
        if (errorLimit_ < 1)
            errorLimit_ = kDefaultErrorLimit;
        if (errorLimit_ > kMostErrors)
            errorLimit_ = kMostErrors;
    }
    DecRef();
}

void XiDbImportImp::CreateLogTables(const XiResVariableContext& context) {
    XiDbDatabase database;
    XiDbContextImp::DefaultDatabaseFor(database, context.Get());
    if (database.IsEmpty())
        database = database_;
    if (database.IsEmpty())
        return;
    auto shortInt = XiMake<XiDbDomainImp>(XiString(), kXiTypeShortInt, 0);
    auto text = XiMake<XiDbDomainImp>(XiString(), kXiTypeVarString, 0);
    const auto make = [&](XiDbTable& out, int32_t nameId, std::initializer_list<int32_t> fields,
                          int32_t keyParts) {
        database->FindTable(out, Text(nameId));
        // A table already there under the name is emptied and reused with its key and links; false
        // tells the caller that nothing was built.
        if (out.IsSet()) {
            (void)out->DeleteAll();
            return false;
        }
        out = XiDbTable(new XiDbMemoryTableImp(Text(nameId), database.Get(), true));
        bool first = true;
        for (int32_t id : fields) {
            const XiHandle<XiValueTypeImp> type(first ? static_cast<XiValueTypeImp*>(shortInt.Get())
                                                      : static_cast<XiValueTypeImp*>(text.Get()));
            (void)out->AddField(XiMake<XiDbFieldImp>(Text(id), type), true);
            first = false;
        }
        // The number alone identifies an error row; a detail row needs number and column, as one
        // record can log several columns.
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        for (int32_t i = 0; i < keyParts; ++i)
            key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(out->FieldAt(i)), false));
        (void)out->AddKey(key);
        (void)database->AddTable(out);
        return true;
    };
    const bool newErrors = make(errorTable_, kXiMsgImportLogTable,
                                {kXiMsgImportLogNumber, kXiMsgImportLogMessage, kXiMsgImportLogTarget}, 1);
    const bool newDetails = make(detailTable_, kXiMsgImportLogDetailTable,
                                 {kXiMsgImportLogDetailNumber, kXiMsgImportLogColumn, kXiMsgImportLogValue,
                                  kXiMsgImportLogDescription},
                                 2);
    // Two found tables are taken to be linked already; one new table is enough to make the link
    // again.
    if (!newErrors && !newDetails)
        return;
    auto link = XiMake<XiDbForeignKeyImp>(Text(kXiMsgImportLogForeignKey), errorTable_.Get());
    link->SetOwningTable(detailTable_.Get());
    link->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(detailTable_->FieldAt(0)), false));
    link->SetUpdateRule(1);
    link->SetDeleteRule(1);
    if (detailTable_->AddForeignKey(link))
        errorTable_->AddReferencingForeignKey(link);
}

void XiDbImportImp::SetEditingDefinitionCreator(XiDbEditingDefinitionCreator creator) noexcept {
    g_editingCreator = creator;
}

XiDbImportDefinitionImp* XiDbImportImp::FindDefinition(const XiString& name) const {
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiString childName;
        ChildAt(i)->GetName(childName);
        if (childName.CompareString(name, true) == 0 &&
            ChildAt(i)->IsKindOf(XiDbImportDefinitionImp::StaticTypeId()))
            return static_cast<XiDbImportDefinitionImp*>(ChildAt(i));
    }
    return nullptr;
}

bool XiDbImportImp::Run(const XiString& definitionName, const XiString& fileName,
                        const XiDbProgressBar& progress, int32_t mode) {
    // The count is not set back between runs: once 25 records were rejected under the default
    // limit, this object refuses each further run, without a report.
    if (errorCount_ >= errorLimit_)
        return false;
    XiDbImportDefinitionImp* definition = FindDefinition(definitionName);
    if (!definition || !definition->IsReady()) {
        if (receiver_.IsSet()) {
            XiString text;
            LookupString(text, kXiMsgImportUnknownDefinition, definitionName);
            (void)receiver_->Report(kCodeDefinition, text);
        }
        return false;
    }
    XiDbImportSource source(receiver_);
    source.Open(fileName);
    // The source's own answer: an error the receiver held before says
    // nothing about this file.
    if (!source.IsOpen())
        return false;
    if (progress.IsSet()) {
        progress->SetPosition(0);
        progress->SetStep(100);
        progress->SetTitle(definition->GetTitle());
        progress->SetMessage(Text(kXiMsgImportProgressMessage));
    }
    // Set before Prepare, where the records fix their mode from it.
    mode_ = mode;
    // Drops a stop left over from before, so SetAbort has effect only once the run has got this
    // far.
    abort_ = false;
    // Each way out below has to switch the rules on again, as the early return after a failed
    // Begin does.
    definition->SetRulesEnabled(false);
    definition->Prepare();
    if (!definition->Begin()) {
        definition->SetRulesEnabled(true);
        return false;
    }
    ImportParseStatus status = definition->Parse(source, progress);
    bool result = status != kImportStop;
    if (result && definition->NeedsSecondPass()) {
        status = definition->ParseAgain(source, progress);
        result = status != kImportStop;
    }
    // Reached after a stop too, so what Begin started is ended in either case.
    definition->End();
    definition->SetRulesEnabled(true);
    // A failed read looks like the end of the data to the parser, so the source is asked as well
    // before the run counts as whole.
    return result && definition->EndCommitted() && !source.ReadFailed();
}

XiResource XiDbImportImp::FindByName(const XiString& resourceName, const XiString& definitionName,
                                     const XiResVariableContext&) {
    return XiDbFindDefinitionResource(resourceName, definitionName);
}
