#include "actions/util/registration.h"

#include "actions/util/control_create_action.h"
#include "actions/util/email_action.h"
#include "actions/util/event_actions.h"
#include "actions/util/file_actions.h"
#include "actions/util/files_iterate_action.h"
#include "actions/util/format_scan_actions.h"
#include "actions/util/item_change_actions.h"
#include "actions/util/list_animation_actions.h"
#include "actions/util/print_actions.h"
#include "actions/util/server_actions.h"
#include "actions/util/toolbar_actions.h"
#include "actions/util/window_focus_actions.h"
#include "actions/util/zip_actions.h"

bool RegisterUtilityActions() {
    // In ascending type-code order.
    bool ok = true;
    ok = XiCvActionEndOfBlockImp::Register(1837) && ok;
    ok = XiCvActionUsersUpdateImp::Register(2993) && ok;
    ok = XiCvActionFilePrintRawExImp::Register(3030) && ok;
    ok = XiCvActionPrinterGetImp::Register(3085) && ok;
    ok = XiCvActionControlCreateImp::Register(3087) && ok;
    ok = XiCvActionFileAttributesSetImp::Register(3103) && ok;
    ok = XiCvActionFilesUnzipImp::Register(3194) && ok;
    ok = XiCvActionFilesZipImp::Register(3195) && ok;
    ok = XiCvActionEmailSendImp::Register(3448) && ok;
    ok = XiCvActionPrintFileImp::Register(3449) && ok;
    ok = XiCvActionBeepImp::Register(3451) && ok;
    ok = XiCvActionGetDirectoryImp::Register(3465) && ok;
    ok = XiCvActionSetDirectoryImp::Register(3466) && ok;
    ok = XiCvActionDeleteFileImp::Register(3472) && ok;
    ok = XiCvActionFormatImp::Register(3505) && ok;
    ok = XiCvActionCompareRowsImp::Register(3583) && ok;
    ok = XiCvActionSoundPlayImp::Register(3600) && ok;
    ok = XiCvActionSoundStopImp::Register(3601) && ok;
    ok = XiCvActionToolBarLoadStateImp::Register(3622) && ok;
    ok = XiCvActionToolBarConfigureImp::Register(3623) && ok;
    ok = XiCvActionDockingWindowLoadStateImp::Register(3626) && ok;
    ok = XiCvActionToolBarShowImp::RegisterShow(3661) && ok;
    ok = XiCvActionToolBarControlEnableImp::Register(3662) && ok;
    ok = XiCvActionToolBarButtonCheckImp::Register(3663) && ok;
    ok = XiCvActionToolBarShowImp::RegisterHide(3665) && ok;
    ok = XiCvActionProcessItemToChangeImp::Register(3711) && ok;
    ok = XiCvActionResourceAddImp::Register(3719) && ok;
    ok = XiCvActionExecutableNameGetImp::Register(3722) && ok;
    ok = XiCvActionFileAttributesGetImp::Register(3723) && ok;
    ok = XiCvActionExecutablePathGetImp::Register(3726) && ok;
    ok = XiCvActionWindowRectangleGetImp::Register(3733) && ok;
    ok = XiCvActionWindowRectangleSetImp::Register(3734) && ok;
    ok = XiCvActionListSelectAllImp::Register(3751) && ok;
    ok = XiCvActionAnimationPlayImp::Register(3766) && ok;
    ok = XiCvActionAnimationStopImp::Register(3767) && ok;
    ok = XiCvActionAllWindowsFocusUpdateImp::Register(3768) && ok;
    ok = XiCvActionAllWindowsPendingChangesCheckImp::Register(3769) && ok;
    ok = XiCvActionScanStringImp::Register(3794) && ok;
    ok = XiCvActionToolBarsVisibleSetImp::Register(3806) && ok;
    ok = XiCvActionMachineIDImp::Register(3815) && ok;
    ok = XiCvActionDebuggerImp::Register(3834) && ok;
    ok = XiCvActionDebuggerContinueImp::Register(3835) && ok;
    ok = XiCvActionDebugStackChangeImp::Register(3837) && ok;
    ok = XiCvActionDebugVariablesExpandImp::Register(3838) && ok;
    ok = XiCvActionErrorsDisplayAlwaysGetImp::Register(3846) && ok;
    ok = XiCvActionFileRenameImp::Register(3847) && ok;
    ok = XiCvActionUserEventPostImp::Register(3853) && ok;
    ok = XiCvActionServerFileTransferImp::Register(3859) && ok;
    ok = XiCvActionDebuggerResourceOpenImp::Register(3867) && ok;
    ok = XiCvActionBrowserNavigateImp::Register(3868) && ok;
    ok = XiCvActionVersionImp::Register(3871) && ok;
    ok = XiCvActionServerUpdateImp::Register(3884) && ok;
    ok = XiCvActionFocusNextImp::Register(3890) && ok;
    ok = XiCvActionErrorTextGetImp::Register(3892) && ok;
    ok = XiCvActionFilePrintRawImp::Register(3920) && ok;
    ok = XiCvActionTemporaryFileNameGetImp::Register(3939) && ok;
    ok = XiCvActionBitmapSaveImp::Register(3946) && ok;
    ok = XiCvActionBitmapLoadImp::Register(3950) && ok;
    ok = XiCvActionFileCopyImp::Register(3960) && ok;
    ok = XiCvActionFilesIterateImp::Register(4007) && ok;
    ok = XiCvActionIsClientImp::Register(4008) && ok;
    return ok;
}
