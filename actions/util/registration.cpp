#include "actions/util/registration.h"

#include "actions/util/email_action.h"
#include "actions/util/file_actions.h"
#include "actions/util/format_scan_actions.h"
#include "actions/util/zip_actions.h"

bool RegisterUtilityActions() {
    // In ascending type-code order.
    bool ok = true;
    ok = XiCvActionFileAttributesSetImp::Register(3103) && ok;
    ok = XiCvActionFilesUnzipImp::Register(3194) && ok;
    ok = XiCvActionFilesZipImp::Register(3195) && ok;
    ok = XiCvActionEmailSendImp::Register(3448) && ok;
    ok = XiCvActionFormatImp::Register(3505) && ok;
    ok = XiCvActionCompareRowsImp::Register(3583) && ok;
    ok = XiCvActionGetDirectoryImp::Register(3465) && ok;
    ok = XiCvActionSetDirectoryImp::Register(3466) && ok;
    ok = XiCvActionDeleteFileImp::Register(3472) && ok;
    ok = XiCvActionExecutableNameGetImp::Register(3722) && ok;
    ok = XiCvActionFileAttributesGetImp::Register(3723) && ok;
    ok = XiCvActionExecutablePathGetImp::Register(3726) && ok;
    ok = XiCvActionScanStringImp::Register(3794) && ok;
    ok = XiCvActionFileRenameImp::Register(3847) && ok;
    ok = XiCvActionTemporaryFileNameGetImp::Register(3939) && ok;
    ok = XiCvActionFileCopyImp::Register(3960) && ok;
    return ok;
}
