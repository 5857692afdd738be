/*
 * Ties the type codes to the statement classes by calling each class's own registration and
 * folding the answers into one flag. A failure does not stop the run: the remaining statements are
 * still registered, and the caller learns only that at least one failed, not which.
 */
#include "script/actions/registration.h"

#include "script/actions/array_size_change.h"
#include "script/actions/branch_statements.h"
#include "script/actions/builder_hints.h"
#include "script/actions/conversions.h"
#include "script/actions/date_functions.h"
#include "script/actions/jump_statements.h"
#include "script/actions/loop_statements.h"
#include "script/actions/number_functions.h"
#include "script/actions/project_handles.h"
#include "script/actions/property_read.h"
#include "script/actions/return_statement.h"
#include "script/actions/text_functions.h"

namespace {

// The codes of the property-reading statements: one class for every kind
// of value read.
constexpr XiResKeywordId kPropertyReads[] = {1815, 1816, 1817, 1818, 1819, 1820,
                                             1821, 1859, 1860, 1861, 1904};

} // namespace

bool RegisterScriptStatements() {
    bool all = XiResActionDoImp::Register(1002);
    // The call stands left of && on purpose of evaluation order: written as all && Register(...),
    // the first failure would skip every later registration.
    all = XiResActionAbortImp::Register(1018) && all;
    all = XiResActionBreakImp::Register(1019) && all;
    all = XiResActionContinueImp::Register(1020) && all;
    all = XiResActionWhileImp::Register(1021) && all;
    all = XiResActionIfImp::Register(1022) && all;
    all = XiResActionSwitchImp::Register(1026) && all;
    all = XiResActionSubstringImp::Register(1033) && all;
    all = XiResActionReturnImp::Register(1035) && all;
    all = XiResActionProjectCloseImp::Register(1056) && all;
    all = XiResActionStringLengthImp::Register(1063) && all;
    all = XiResActionPowerImp::Register(1067) && all;
    // One class serves two codes; the registration function chosen fixes the mode, natural or base
    // 10.
    all = XiResActionLogImp::RegisterNatural(1071) && all;
    all = XiResActionLogImp::RegisterBase10(1072) && all;
    all = XiResActionBuilderHintReadImp::Register(1086) && all;
    all = XiResActionBuilderHintWriteImp::Register(1087) && all;
    all = XiResActionCharacterToNumberImp::Register(1090) && all;
    all = XiResActionNumberToCharacterImp::Register(1091) && all;
    all = XiResActionCurrentDateImp::Register(1682) && all;
    all = XiResActionArraySizeChangeImp::Register(1755) && all;
    // Each code must also stand in the table of forms in property_read.cpp; one that does not
    // makes Register answer false, and so the whole result.
    for (XiResKeywordId code : kPropertyReads)
        all = XiResActionPropertyReadImp::Register(code) && all;
    all = XiResActionProjectReadDoneImp::Register(1822) && all;
    all = XiResActionProjectVerifyImp::Register(1828) && all;
    all = XiResActionRandomImp::Register(1839) && all;
    // The date part ids are themselves the type codes, from month to day of year inclusive. The
    // loop registers every number between, so the range must stay without gaps.
    for (XiResKeywordId part = kXiDatePartMonth; part <= kXiDatePartDayOfYear; ++part)
        all = XiResActionDateInfoImp::Register(part) && all;
    // Again one class under several codes, here one for each target type.
    all = XiResActionConvertToTypeImp::RegisterBoolean(1877) && all;
    all = XiResActionConvertToTypeImp::RegisterDouble(1878) && all;
    all = XiResActionConvertToTypeImp::RegisterLongInt(1879) && all;
    all = XiResActionValueAssignImp::Register(1906) && all;
    return all;
}
