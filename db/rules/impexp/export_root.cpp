/*
 * Reads the export definitions of a resource into a tree and writes one of them, chosen by name,
 * to a file. The constructor builds the definitions as children of the root, and Run finds one,
 * opens the file, lets the definition write itself and closes the file. Failures go through Report
 * to the receiver, which has to be set before Run for them to be seen. The registration at the end
 * ties each item keyword to the function that makes its item.
 */
#include "db/rules/impexp/export_root.h"

#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "db/rules/impexp/export_refs.h"
#include "db/rules/impexp/export_values.h"

XiDbExportImp::XiDbExportImp(const XiDbDatabase& database, const XiHandleBase& checker, XiResourceImp& reader,
                             const XiResVariableContext& context, const XiHandle<XiDbViewListImp>& views)
    : XiDbExportGroupImp(nullptr), database_(database), checker_(checker), context_(context), views_(views) {
    IncRef();
    // GetViewList hands out the address of this handle, so the list must exist before the
    // definitions below are read with this root as their parent.
    if (views_.IsEmpty())
        views_ = XiMake<XiDbViewListImp>();
    while (reader.NextInOrder()) {
        if (reader.GetKeywordId() != kXiKwExportDefinition) {
            reader.ReportUnknownProperty();
            continue;
        }
        // Definitions join without ItemCreated: nothing above them waits.
        AppendChild(XiMake<XiDbExportDefinitionImp>(reader, this, context_));
    }
    DecRef();
}

template <class... A> void XiDbExportImp::Report(int32_t code, int32_t id, const A&... args) {
    // Without a receiver the message text is not even looked up, and the failure shows only in the
    // result of Run.
    if (errors_.IsEmpty())
        return;
    XiString text;
    LookupString(text, id, args...);
    (void)errors_->Report(code, text);
}

bool XiDbExportImp::Run(const XiString& definitionName, const XiString& fileName,
                        const XiDbProgressBar& progress, int32_t tabbed) {
    XiDbExportDefinitionImp* definition = nullptr;
    // Stops at the first match, so of two definitions whose names differ only in case the earlier
    // one runs. The cast relies on the constructor appending nothing but definitions.
    for (int32_t i = 0; !definition && i < GetChildCount(); ++i) {
        XiString name;
        ChildAt(i)->GetName(name);
        if (name.CompareString(definitionName, true) == 0)
            definition = static_cast<XiDbExportDefinitionImp*>(ChildAt(i));
    }
    // Decided before the file is opened, so a wrong name leaves an existing file as it was.
    if (!definition) {
        Report(kXiCodeExportDefinition, kXiMsgExportUnknownDefinition, definitionName);
        return false;
    }
    ExportWriter writer;
    if (!writer.Open(fileName.c_str(), tabbed != 0)) {
        Report(kXiCodeExportFile, kXiMsgFileNotOpened, fileName);
        return false;
    }
    // One counter serves the whole run and is passed down by address.
    int32_t counter = 0;
    if (progress.IsSet()) {
        progress->SetPosition(0);
        progress->SetTitle(definition->GetTitle());
        XiString message;
        LookupString(message, kXiMsgProcessing);
        progress->SetMessage(message);
    }
    definition->Write(writer, progress, &counter, tabbed);
    // A file that did not take everything is no export: say so.
    if (!writer.Close()) {
        Report(kXiCodeExportFile, kXiMsgFileNotOpened, fileName);
        return false;
    }
    // Cancelling is not reported as an error, as the caller sees only false. The file has been
    // closed by then, and a failed close was reported first.
    return !(progress.IsSet() && progress->IsCancelled());
}

void XiDbRegisterExportKinds() {
    XiDbMakeExportImp::Register(kXiKwExportField, XiDbExportFieldImp::Make);
    XiDbMakeExportImp::Register(kXiKwExportLinks, XiDbExportLinksImp::Make);
    // Text, line end, database name and view name share one class and differ only in the maker
    // registered.
    XiDbMakeExportImp::Register(kXiKwExportText, XiDbExportTextImp::MakeText);
    XiDbMakeExportImp::Register(kXiKwExportLineEnd, XiDbExportTextImp::MakeLineEnd);
    XiDbMakeExportImp::Register(kXiKwExportDatabaseName, XiDbExportTextImp::MakeDatabaseName);
    XiDbMakeExportImp::Register(kXiKwExportViewName, XiDbExportTextImp::MakeViewName);
    XiDbMakeExportImp::Register(kXiKwExportExpression, XiDbExportExpressionImp::Make);
    XiDbMakeExportImp::Register(kXiKwExportRecordCount, XiDbExportRecordCountImp::Make);
    XiDbMakeExportImp::Register(kXiKwExportRecord, XiDbExportRecordImp::Make);
}
