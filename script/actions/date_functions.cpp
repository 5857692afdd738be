/*
 * Implements two script statements: one answers the current date and time, the other a single part
 * of a given date. One class serves all five date parts: Register picks a creator by type code,
 * the creator hands that code to the constructor as the part, and Execute selects the matching
 * getter by it. Both statements answer go-on in every case.
 */
#include "script/actions/date_functions.h"

#include <cassert>

#include "core/date_time.h"
#include "core/defs/resource_reader.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"

namespace {

// The creator signature has no place for a part, so each part gets its own instance with the code
// compiled in.
template <int32_t kPart> XiResActionImp* CreateDateInfo(XiResourceImp& reader, const XiResVariableContext&) {
    return new XiResActionDateInfoImp(reader, kPart);
}

// March 1, 2023 gives month 3, day 1, year 2023, weekday 3 and day of year 60 (31 + 28 + 1). Day
// of year is the default case, so the range assert in the constructor is what keeps other codes
// out.
int32_t PartOf(const XiDateTimeImp& date, int32_t part) {
    switch (part) {
    case kXiDatePartMonth:
        return date.GetMonth();
    case kXiDatePartDay:
        return date.GetDay();
    case kXiDatePartYear:
        return date.GetYear();
    case kXiDatePartWeekday:
        return date.GetDayOfWeek();
    default:
        return date.GetDayOfYear();
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Current date.

XiResActionCurrentDateImp::XiResActionCurrentDateImp(XiResourceImp&) {
    SetResultType(XiResultTypeOf(kXiTypeDateTime));
}

int32_t XiResActionCurrentDateImp::DependsOn(const XiChangedVariableList&, const XiExprContext&,
                                             const XiExprContext&) {
    return 2;
}

ExecuteStatus XiResActionCurrentDateImp::Execute(const XiResVariableContext&, const XiValue& result) {
    XiSetResult(result, XiValue(XiDateTime(XiMake<XiDateTimeImp>(XiDateTimeImp::kModeNow))));
    return kXiExecuteGoOn;
}

bool XiResActionCurrentDateImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionCurrentDateImp>);
}

// ---------------------------------------------------------------------------
// Date parts.

XiResActionDateInfoImp::XiResActionDateInfoImp(XiResourceImp& reader, int32_t part) : part_(part) {
    assert(part >= kXiDatePartMonth && part <= kXiDatePartDayOfYear);
    SetResultType(XiResultTypeOf(kXiTypeShortInt));
    // The reference held across the read keeps the count above zero if a handle to this object is
    // taken and released meanwhile.
    IncRef();
    date_.Read(reader);
    DecRef();
}

void XiResActionDateInfoImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(date_, context);
}

ExecuteStatus XiResActionDateInfoImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    if (!date_.IsEvaluable()) {
        XiSetResultNull(result);
        return kXiExecuteGoOn;
    }
    XiDateTime date;
    XiArgumentValue(date_, context).AsDateTime(date);
    // With no date after the conversion, result keeps what the caller put there; the explicit null
    // above is for an argument that cannot be evaluated.
    if (date.IsSet())
        XiSetResult(result, XiValue(PartOf(*date, part_)));
    return kXiExecuteGoOn;
}

// Turns the run-time code into a compile-time one. A new part needs a case here and in PartOf, and
// the constructor's assert must cover it.
bool XiResActionDateInfoImp::Register(XiResKeywordId typeCode) {
    switch (typeCode) {
    case kXiDatePartMonth:
        return RegisterAction(typeCode, CreateDateInfo<kXiDatePartMonth>);
    case kXiDatePartDay:
        return RegisterAction(typeCode, CreateDateInfo<kXiDatePartDay>);
    case kXiDatePartYear:
        return RegisterAction(typeCode, CreateDateInfo<kXiDatePartYear>);
    case kXiDatePartWeekday:
        return RegisterAction(typeCode, CreateDateInfo<kXiDatePartWeekday>);
    case kXiDatePartDayOfYear:
        return RegisterAction(typeCode, CreateDateInfo<kXiDatePartDayOfYear>);
    default:
        return false;
    }
}
