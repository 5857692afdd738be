/*
 * Registers the project statements one after another under fixed type codes and combines their
 * answers into one.
 */
#include "project/actions/registration.h"

#include "project/actions/definition_writing.h"
#include "project/actions/errors_log.h"
#include "project/actions/find_file_path.h"
#include "project/actions/project_open.h"
#include "project/actions/project_resources.h"

bool RegisterProjectStatements() {
    bool all = XiResActionProjectOpenImp::Register(1051);
    // The call stands before "&& all" so that it runs even after an earlier failure; the other way
    // round, one taken code would keep all later statements from being registered.
    all = XiResActionProjectWriteResourceImp::Register(1052) && all;
    all = XiResActionWritePropertyImp::Register(1053) && all;
    all = XiResActionWriteEndCompositeImp::Register(1054) && all;
    all = XiResActionProjectWriteDoneImp::Register(1055) && all;
    all = XiResActionProjectCreateResourceImp::Register(1057) && all;
    all = XiResActionProjectCreateImp::Register(1062) && all;
    all = XiResActionFindFilePathImp::Register(1102) && all;
    all = XiResActionProjectReadResourceImp::Register(1814) && all;
    all = XiResActionTextWriteImp::Register(1866) && all;
    all = XiResActionErrorsLogImp::Register(1917) && all;
    return all;
}
