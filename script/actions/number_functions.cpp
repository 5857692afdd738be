/*
 * Implements the power, logarithm and random number statements. Each reads its arguments at
 * construction, binds them to a context and computes a fresh value on every Execute. An argument
 * that cannot be evaluated gives zero rather than null or an error status, and the answer is go-on
 * in all cases. The random statements share one seeding flag for the process.
 */
#include "script/actions/number_functions.h"

#include <cmath>
#include <ctime>

#include "core/defs/resource_reader.h"
#include "platform/os/crt.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"

namespace {

// Both logarithms share one class; the mode is compiled into the creator because its signature
// cannot carry it.
template <int32_t kMode> XiResActionImp* CreateLog(XiResourceImp& reader, const XiResVariableContext&) {
    return new XiResActionLogImp(reader, kMode);
}

// Whether the random generator has been seeded in this process.
bool randomSeeded = false;

} // namespace

// ---------------------------------------------------------------------------
// Power.

XiResActionPowerImp::XiResActionPowerImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeDouble));
    // Each slot ties a keyword to the member that receives the argument, so base and exponent are
    // told apart by keyword. The table is needed only during the call.
    const XiArgumentSlot slots[] = {{kXiKwPowerBase, &base_}, {kXiKwPowerExponent, &exponent_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionPowerImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(base_, context);
    XiBindStatementArgument(exponent_, context);
}

ExecuteStatus XiResActionPowerImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiValidateFocus(context);
    if (!base_.IsEvaluable() || !exponent_.IsEvaluable()) {
        XiSetResult(result, XiValue(0.0));
        return kXiExecuteGoOn;
    }
    // The exponent is evaluated before the base, which matters if the argument expressions have
    // side effects. Base 2 with exponent 10 gives 1024, and by the C library's rule an exponent of
    // 0 gives 1 even for base 0.
    const double exponent = XiArgumentDouble(exponent_, context);
    const double base = XiArgumentDouble(base_, context);
    XiSetResult(result, XiValue(std::pow(base, exponent)));
    return kXiExecuteGoOn;
}

bool XiResActionPowerImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionPowerImp>);
}

// ---------------------------------------------------------------------------
// Logarithm.

XiResActionLogImp::XiResActionLogImp(XiResourceImp& reader, int32_t mode) : mode_(mode) {
    SetResultType(XiResultTypeOf(kXiTypeDouble));
    IncRef();
    number_.Read(reader);
    DecRef();
}

void XiResActionLogImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(number_, context);
}

ExecuteStatus XiResActionLogImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiValidateFocus(context);
    if (!number_.IsEvaluable()) {
        XiSetResult(result, XiValue(0.0));
        return kXiExecuteGoOn;
    }
    const double number = XiArgumentDouble(number_, context);
    // For 100 the natural mode gives about 4.605 and the base 10 mode gives 2. Zero and negative
    // numbers are not filtered out: the library answers minus infinity for 0 and NaN below it. Any
    // other mode would leave result unwritten.
    if (mode_ == kXiLogNatural)
        XiSetResult(result, XiValue(std::log(number)));
    else if (mode_ == kXiLogBase10)
        XiSetResult(result, XiValue(std::log10(number)));
    return kXiExecuteGoOn;
}

bool XiResActionLogImp::RegisterNatural(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateLog<kXiLogNatural>);
}

bool XiResActionLogImp::RegisterBase10(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateLog<kXiLogBase10>);
}

// ---------------------------------------------------------------------------
// Random.

XiResActionRandomImp::XiResActionRandomImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeShortInt));
    // Holds a reference during the read, so that a temporary handle to this object cannot take the
    // count to zero.
    IncRef();
    bound_.Read(reader);
    DecRef();
}

void XiResActionRandomImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(bound_, context);
}

ExecuteStatus XiResActionRandomImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    // Seeds once per process, at the first random statement executed, even if its bound then
    // proves unusable. Seeding on every call would restart the sequence, and calls within the same
    // second would repeat the same number.
    if (!randomSeeded) {
        plat::Srand(static_cast<uint32_t>(std::time(nullptr)));
        randomSeeded = true;
    }
    XiValidateFocus(context);
    if (!bound_.IsEvaluable()) {
        XiSetResult(result, XiValue(int32_t{0}));
        return kXiExecuteGoOn;
    }
    const XiValue value = XiArgumentValue(bound_, context);
    // An empty value leaves result unwritten, unlike an unevaluable bound, which writes 0.
    if (value.IsEmpty())
        return kXiExecuteGoOn;
    // A bound of 10 gives 0 to 9. Zero and negative bounds give 0, which also keeps the remainder
    // from dividing by zero. A bound above 32768 does not widen the range: with 100000 the answer
    // is still at most 32767.
    const int32_t bound = value.AsLongInt();
    // The system's own generator keeps the 15-bit range on every platform,
    // whatever the width of the C library's rand.
    XiSetResult(result, XiValue(bound > 0 ? plat::Rand() % bound : int32_t{0}));
    return kXiExecuteGoOn;
}

bool XiResActionRandomImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionRandomImp>);
}
