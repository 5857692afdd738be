#pragma once

#include <cstdint>

#include "core/values/value_type.h"

// How a value of a type code keeps its data: the number types inline in the
// value, the texts in a buffer of their own, and so on. Values whose codes
// share a storage can take each other's type without their data being
// touched, and a copy of such data can stand for the value.
enum class XiValueStorage : uint8_t { kInline, kText, kDate, kArray, kObject, kBlob, kNone };

constexpr XiValueStorage XiValueStorageOf(int32_t code) noexcept {
    switch (code) {
    case kXiTypeString:
    case kXiTypeVarString:
        return XiValueStorage::kText;
    case kXiTypeShortInt:
    case kXiTypeLongInt:
    case kXiTypeFloat:
    case kXiTypeDouble:
    case kXiTypeBoolean:
    case kXiTypeNumeric:
        return XiValueStorage::kInline;
    case kXiTypeDateTime:
    case kXiTypeDate:
    case kXiTypeTime:
        return XiValueStorage::kDate;
    case kXiTypeArray:
        return XiValueStorage::kArray;
    case kXiTypeObject:
        return XiValueStorage::kObject;
    case kXiTypeBinary:
        return XiValueStorage::kBlob;
    default:
        return XiValueStorage::kNone;
    }
}
