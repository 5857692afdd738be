/*
 * Fills the process-wide registries with the object kinds, statements, database engines and
 * runtime services of the program, then optionally brings the application object to life. The long
 * registration list runs behind a once-only flag, while the application step runs on each call
 * that brings a setup record. A maker function kept in a file-local pointer decides which
 * application class is built, so it has to be set before that step. RunCorvel uses both halves: a
 * first call without a record for the registrations alone, and a later one through the app's
 * register_types pointer.
 */
#include "app/register_types.h"

#include "actions/db/database_actions.h"
#include "actions/db/list_row_actions.h"
#include "actions/db/runtime_switch_actions.h"
#include "actions/db/system_tables.h"
#include "actions/flow/flow_actions.h"
#include "actions/util/registration.h"
#include "db/core/schema_info_actions.h"
#include "db/rules/impexp/export_root.h"
#include "db/rules/impexp/import_record.h"
#include "db/rules/integrity/integrity_rules.h"
#include "db/rules/validation/validation_kinds.h"
#include "editors/res_text_editor.h"
#include "host/demo_application.h"
#include "project/actions/registration.h"
#include "report/designer/designer_maker.h"
#include "report/doc/report_module.h"
#include "report/editor/editor_shutdown.h"
#include "report/output/qt_print_maker.h"
#include "report/output/report_actions.h"
#include "report/output/text_export.h"
#include "report/output/xi_output_maker.h"
#include "report/wizard/wizard_actions.h"
#include "runtime/controls/registration.h"
#include "runtime/data/editable_import.h"
#include "runtime/data/file_lists.h"
#include "runtime/data/file_views.h"
#include "runtime/data/network_database.h"
#include "runtime/data/server_files.h"
#include "runtime/data/start_imports.h"
#include "runtime/data/table_processing.h"
#include "runtime/lists/browser_lists.h"
#include "runtime/lists/column_list.h"
#include "runtime/lists/dynamic_list.h"
#include "runtime/lists/list.h"
#include "runtime/lists/list_v2.h"
#include "runtime/lists/matrix_list.h"
#include "runtime/lists/member_list.h"
#include "runtime/lists/sort_list.h"
#include "runtime/trees/tree.h"
#include "runtime/windows/actions/browser_window_action.h"
#include "runtime/windows/actions/control_actions.h"
#include "runtime/windows/actions/drop_down_action.h"
#include "runtime/windows/actions/graph_actions.h"
#include "runtime/windows/actions/list_actions.h"
#include "runtime/windows/actions/list_window_actions.h"
#include "runtime/windows/actions/progress_actions.h"
#include "runtime/windows/actions/sort_action.h"
#include "runtime/windows/actions/sync_list_set.h"
#include "runtime/windows/actions/tree_actions.h"
#include "runtime/windows/actions/visibility_actions.h"
#include "runtime/windows/actions/window_actions.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/pdf_printer.h"
#include "runtime/windows/progress_window.h"
#include "runtime/windows/window.h"
#include "script/actions/registration.h"
#include "script/model/object_list.h"
#include "script/model/object_list_iter.h"
#include "testrec/test_actions.h"
#include "testrec/test_controller.h"
#include "xi/classes/disk_files.h"
#include "xi/classes/ftp_files.h"
#include "xi/classes/print_layout.h"
#include "xi/controls/icon.h"
#include "xi/controls/line.h"
#include "xi/controls/scroll_bar.h"
#include "xi/controls/text.h"
#include "xin/system_setup.h"
#include "xin/xin.h"

// The ODBC headers and the platform's window types cannot meet in one file.
void RegisterDatabaseEngines();

// Holds no guard of its own: the once-only flag lives in RegisterRuntimeTypes and is not set from
// here. A process that calls this directly should therefore do so once and not also go through
// RegisterRuntimeTypes, or the whole list runs a second time. Results that the registration
// functions return are dropped with a void cast, so the caller learns nothing from this function
// about a refused registration.
void RegisterRuntimeFamilies() {
    XinThemeLibraryLoad();
    // Resource objects and controls.
    RegisterIconMaker();      // 1631
    RegisterResSpaceHolder(); // 1896
    RegisterResLine();        // 1630
    RegisterScrollBarMaker(); // 1604
    RegisterResTextEditor();  // 1838
    // Validation and integrity rules, built-in script classes.
    XiDbRegisterValidationKinds();
    XiDbRegisterIntegrityKinds();
    RegisterRuntimeIntegrityProcess();
    // For these two script classes the code is chosen here and passed in, so a change of number is
    // made on these lines.
    XiResObjectListClassDefImp::Register(1912);
    XiResObjectListIterClassDefImp::Register(1914);
    // The actions; the registry keeps them ordered by code, so each family
    // registers its own, and a code taken twice is reported there.
    (void)RegisterScriptStatements();
    (void)RegisterFlowActions();
    (void)RegisterDatabaseActions();
    (void)RegisterWindowStatements();
    (void)RegisterListWindowStatements();
    (void)RegisterBrowserWindowStatements();
    (void)RegisterSortStatement();
    (void)RegisterWindowVisibilityStatements();
    (void)RegisterGraphStatements();
    (void)RegisterListStatements();
    (void)RegisterTreeStatements();
    (void)RegisterListRowStatements();
    (void)RegisterDropDownStatement();
    (void)RegisterProgressStatements();
    (void)RegisterControlStatements();
    (void)RegisterProjectStatements();
    (void)RegisterSchemaInfoStatements();
    (void)RegisterUtilityActions();
    (void)RegisterTestRecordingStatements();
    // Import and export items.
    XiDbRegisterImportKinds();
    RegisterEditableImport();
    XiDbRegisterExportKinds();
    // Reaches the separate engine source through the bare declaration above, which keeps the ODBC
    // headers out of this one. Besides the engines, the call registers the file database's table
    // range, the context views and the memory tables.
    RegisterDatabaseEngines();
    RegisterNetworkDatabase();
    RegisterFileListViews();
    // The runtime's services of the layers above the runtime application.
    RegisterSystemTables();
    RegisterTableProcessing();
    RegisterStartImports();
    RegisterRuntimeControlMakers();
    RegisterRuntimeControls();
    RegisterFileSystemLists();
    RegisterInterfaceFocusCheck();
    RegisterRuntimeWindows();
    RegisterListSyncSets();
    RegisterDropDownColumnHook();
    RegisterDataBoundList(); // 3121
    RegisterColumnList();    // 3168
    RegisterBrowserLists();  // 3345, 3346
    RegisterMemberList();    // 3307
    RegisterSortList();      // 3308
    RegisterListV2();        // 3987
    RegisterDynamicList();   // 3857
    RegisterMatrixList();    // 3620
    RegisterRuntimeTree();   // 3106
    RegisterRuntimeTreeV2(); // 3108, 3621
    RegisterProgressWindowMaker();
    RegisterPdfPrinterSetup();
    RegisterTestRecorder();
    // Protocols of location texts.
    RegisterFtpProtocol();
    RegisterDiskProtocol();
    RegisterServerProtocol();
    // The objects of print layouts.
    RegisterPrintObjectKinds();
    // The report writer's outputs.
    XiRwRegisterTextExport();
    XiRwRegisterQtPrint();
    XiRwRegisterXiOutputs();
    XiRwRegisterDesigner();
    (void)XiRwRegisterReportActions();
    XiRwRegisterEditorShutdown();
    (void)XiRwRegisterWizard(); // the statements 3986-3992, the view tree 3878, the editor's wizard
    (void)SetDemoShutdownHook(&XiRwReportModuleShutdown);
}

namespace {
// Null until a maker is set, and null again when one is withdrawn; both select the plain
// DemoApplication.
DemoApplication* (*applicationMaker)() = nullptr;
} // namespace

// Only stores the pointer; it is read when RegisterRuntimeTypes gets a setup record, so a later
// change does not touch an application already made. For example, qncorvel-dev passes its own
// maker and gets a DevApplication, while qncorvel passes null.
void SetRuntimeApplicationMaker(DemoApplication* (*maker)()) {
    applicationMaker = maker;
}

// The early call with null lets RunCorvel look at the openFirstWindow hook and give up before any
// application exists. The second call then skips the families and goes straight on to the
// application.
void RegisterRuntimeTypes(XinSystemSetup* setup) {
    // Once per process: a second registration of a code is refused.
    static bool registered = false;
    // The flag turns true only after the whole list has returned, so a registration function must
    // not call back into this one: it would start the list again.
    if (!registered)
        RegisterRuntimeFamilies();
    registered = true;
    if (!setup)
        return;
    // Not covered by the flag: each call with a setup record makes another application. The
    // pointer is not deleted here, because the object has to outlive this call; RunCorvel deletes
    // the runtime application after the event loop has ended.
    DemoApplication* application = applicationMaker ? applicationMaker() : new DemoApplication;
    application->StartFromCommandLine(*setup);
}
