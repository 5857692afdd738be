/*
 * Fetches the spreadsheet module's function table through the own-module loader.
 */
#include "platform/automation/workbook_calls.h"

#include "platform/os/own_module.h"

namespace plat {

const QnWorkbookCalls* LoadWorkbook() {
    // The static's initialiser runs once, even under concurrent first calls, so a null result
    // sticks.
    static const QnWorkbookCalls* const loaded = static_cast<const QnWorkbookCalls*>(LoadOwnModule(
        "libqn_workbook.so", "qn_workbook_calls", kQnWorkbookVersion, "no workbooks", "spreadsheet module"));
    return loaded;
}

} // namespace plat
