#include "actions/util/registration.h"

#include "actions/util/email_action.h"
#include "actions/util/zip_actions.h"

bool RegisterUtilityActions() {
    // In ascending type-code order.
    bool ok = true;
    ok = XiCvActionFilesUnzipImp::Register(3194) && ok;
    ok = XiCvActionFilesZipImp::Register(3195) && ok;
    ok = XiCvActionEmailSendImp::Register(3448) && ok;
    return ok;
}
