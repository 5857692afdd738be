#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"

class AnalysisWindowImp;
class XiCvInterfaceImp;

// Every top-level control of every listed window re-evaluates whether it
// may edit its data (the pass goes on down to their children): what a
// change of a database's write protection does unless a hook replaces it.
void XiCvUpdateEditableInAllWindows();

// What the layers above runtime/app give the runtime's services (database
// conversion, closing, copies, shutdown): they install them from their
// registration functions; until then each null entry does nothing (or what
// its line says).
struct XiCvServiceHooks {
    // A progress window titled so, shown while out holds it; null: no
    // progress is shown.
    void (*makeProgressBar)(XiHandleBase& out, const XiString& title) = nullptr;
    // Shows the analysis window modally until it is closed; null: the window
    // is created and served by a modal loop of its own.
    void (*runAnalysisWindow)(AnalysisWindowImp& window) = nullptr;
    // Attaches the menu bar to a window object over the main frame.
    void (*attachMenuBar)(const XiHandleBase& menuBar) = nullptr;
    // The system tables that describe the databases refresh the rows of the
    // database of the name.
    void (*refreshDatabaseRows)(const XiString& databaseName) = nullptr;
    // Every control of every window hears that a database changed its state.
    void (*announceDatabaseState)() = XiCvUpdateEditableInAllWindows;
    // The interface's group of actions run after a row reached it: whether
    // it has one, run it, and the group run only when its context holds a
    // modified row.
    bool (*hasNotifyActions)(XiCvInterfaceImp* interface) = nullptr;
    void (*runNotifyActions)(XiCvInterfaceImp* interface) = nullptr;
    void (*runAfterCopyActionsIfModified)(XiCvInterfaceImp* interface) = nullptr;
    // The objects kept by the print and console actions are deleted.
    void (*releaseActionObjects)() = nullptr;
    // At shutdown, before the registries are emptied: the print-to-PDF
    // driver, the print records, the window actions' objects and the
    // progress window's handles of the layers above.
    void (*releaseWindowGlobals)() = nullptr;
};

// Installs the hooks; answers the ones installed before.
XiCvServiceHooks SetServiceHooks(const XiCvServiceHooks& hooks);
const XiCvServiceHooks& GetServiceHooks();
