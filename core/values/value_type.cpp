#include "core/values/value_type.h"

#include <atomic>
#include <cmath>

#include "core/values/value.h"
#include "core/values/variable.h"

namespace {

// Integer digits a Numeric type gets when its code is set with length 0.
constexpr int32_t kNumericDefaultDigits = 10;

// Data size of a date-time value's data as the stored forms count it.
constexpr int32_t kDateTimeDataSize = 40;

int32_t DefaultDecimals(int32_t typeCode) {
    return (typeCode == kXiTypeFloat || typeCode == kXiTypeDouble) ? 6 : 0;
}

} // namespace

double XiPowerOfTen(int32_t exponent) noexcept {
    // Every Numeric read and store scales by one of the first powers, which
    // are exact doubles: the table gives the very numbers pow gives.
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exponent >= 0 && exponent < static_cast<int32_t>(sizeof kExact / sizeof kExact[0]))
        return kExact[exponent];
    return std::pow(10.0, exponent);
}

XiValueTypeImp::XiValueTypeImp(const XiString& name, int32_t typeCode, int32_t decimals)
    : name_(name), decimals_(decimals) {
    XiValueTypeImp::SetTypeCode(typeCode);
}

XiValueTypeImp::XiValueTypeImp(const XiString& name, int32_t length)
    : name_(name), typeCode_(kXiTypeString), length_(length) {}

XiValueTypeImp::XiValueTypeImp(int32_t typeCode) : decimals_(DefaultDecimals(typeCode)) {
    XiValueTypeImp::SetTypeCode(typeCode);
}

bool XiValueTypeImp::GetFormat(XiString&) const {
    return false;
}

void XiValueTypeImp::SetName(const XiString& name) {
    name_ = name;
}

void XiValueTypeImp::SetTypeCode(int32_t typeCode) {
    typeCode_ = typeCode;
    if (typeCode == kXiTypeNumeric && length_ == 0)
        length_ = kNumericDefaultDigits + (decimals_ > 0 ? decimals_ + 1 : 0);
    if (typeCode == kXiTypeArray)
        initiallyNull_ = 0;
}

void XiValueTypeImp::SetLength(int32_t length) {
    length_ = length;
}

void XiValueTypeImp::SetDecimals(int32_t decimals) {
    if (typeCode_ == kXiTypeNumeric && decimals != decimals_) {
        // Only the point-and-decimals part changes; the integer digits stay.
        if (decimals_ > 0)
            length_ -= decimals_ + 1;
        if (decimals > 0)
            length_ += decimals + 1;
    }
    decimals_ = decimals;
}

void XiValueTypeImp::SetDisplayWidth(int32_t width) {
    displayWidth_ = width;
}

void XiValueTypeImp::SetGeneralFormat(bool flag) {
    generalFormat_ = flag ? 1 : 0;
}

void XiValueTypeImp::SetInitiallyNull(bool flag) {
    initiallyNull_ = flag ? 1 : 0;
}

void XiValueTypeImp::SetElementType(const XiHandle<XiValueTypeImp>& elementType) {
    elementType_ = elementType;
}

void XiValueTypeImp::SetClassDef(const XiHandle<XiValueObjectDefImp>& classDef) {
    classDef_ = classDef.Get();
}

XiString& XiValueTypeImp::FormatValue(XiString& out, const XiHandle<XiValueImp>&) const {
    out.Empty();
    return out;
}

int32_t XiValueTypeImp::GetDisplayWidth() const noexcept {
    if (displayWidth_ != -1)
        return displayWidth_;
    return DefaultDisplayWidth(typeCode_, length_);
}

int32_t XiValueTypeImp::DefaultDisplayWidth(int32_t typeCode, int32_t length) noexcept {
    switch (typeCode) {
    case kXiTypeString:
    case kXiTypeNumeric:
        return length;
    case kXiTypeVarString:
        return (length >= 2 && length <= 250) ? length : 80;
    case kXiTypeShortInt:
        return 6;
    case kXiTypeLongInt:
        return 11;
    case kXiTypeFloat:
        return 10;
    case kXiTypeDouble:
        return 18;
    case kXiTypeBoolean:
        return 5;
    case kXiTypeDateTime:
        return 23;
    case kXiTypeDate:
        return 10;
    case kXiTypeTime:
        return 12;
    case kXiTypeBinary:
        return 1024;
    default:
        return 0;
    }
}

XiHandle<XiValueObjectDefImp> XiValueTypeImp::GetClassDef() const {
    return XiHandle<XiValueObjectDefImp>(classDef_);
}

int32_t XiValueTypeImp::ScalarDataSize(int32_t typeCode) noexcept {
    switch (typeCode) {
    case kXiTypeShortInt:
        return 2;
    case kXiTypeLongInt:
    case kXiTypeFloat:
        return 4;
    case kXiTypeDouble:
    case kXiTypeNumeric:
        return 8;
    case kXiTypeBoolean:
        return 1;
    default:
        return 0;
    }
}

int32_t XiValueTypeImp::DataSize() const {
    switch (typeCode_) {
    case kXiTypeString:
        return length_ + 1;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        return kDateTimeDataSize;
    case kXiTypeArray:
        return elementType_.IsSet() ? length_ * elementType_->DataSize() : 0;
    case kXiTypeObject:
        return classDef_ ? classDef_->GetDataSize() : 0;
    default:
        return ScalarDataSize(typeCode_);
    }
}

namespace {

// A table's types are the one object that values made on different threads
// share (a server connection's reader makes values while the main thread
// drops others of the same type), and reference counts are plain integers,
// so two threads counting one type at once can lose a count. A table's type
// therefore holds this many counts of its own, which no run loses, and is
// never destroyed while its table points at it.
constexpr int32_t kSharedTypeReserve = 1 << 16;

// The type of the code from the table of one type per code, made on first
// use and held for the process's life: a new type per value would only cost
// an allocation and a release. A code outside the table gets a new type.
// When two threads make a code's type at once, the first one stored serves.
XiValueType TypeOfCodeIn(XiValueTypeImp* (&shared)[kXiTypeUnknown + 1], int32_t typeCode) {
    if (typeCode < 0 || typeCode > kXiTypeUnknown)
        return XiValueType(new XiValueTypeImp(typeCode));
    std::atomic_ref<XiValueTypeImp*> slot(shared[typeCode]);
    XiValueTypeImp* type = slot.load(std::memory_order_acquire);
    if (!type) {
        auto* made = new XiValueTypeImp(typeCode);
        for (int32_t i = 0; i < kSharedTypeReserve; ++i)
            made->IncRef();
        if (slot.compare_exchange_strong(type, made, std::memory_order_acq_rel, std::memory_order_acquire))
            type = made;
        else
            delete made;
    }
    return XiValueType(type);
}

} // namespace

namespace {

XiValueTypeImp* (&SharedTypes())[kXiTypeUnknown + 1] {
    static XiValueTypeImp* shared[kXiTypeUnknown + 1] = {};
    return shared;
}

} // namespace

XiValueType XiSharedValueType(int32_t typeCode) {
    return TypeOfCodeIn(SharedTypes(), typeCode);
}

XiValueTypeImp* XiSharedValueTypePointer(int32_t typeCode) {
    if (typeCode < 0 || typeCode > kXiTypeUnknown)
        return nullptr;
    XiValueTypeImp* type = std::atomic_ref<XiValueTypeImp*>(SharedTypes()[typeCode]).load(std::memory_order_acquire);
    return type ? type : XiSharedValueType(typeCode).Get();
}

XiValueType XiLiteralValueType(int32_t typeCode) {
    static XiValueTypeImp* shared[kXiTypeUnknown + 1] = {};
    return TypeOfCodeIn(shared, typeCode);
}
