/*
 * Builds a libffi call description from a list of native types and makes calls through it. Prepare
 * translates the types and stores the description only after libffi accepts it; Call then reads it
 * without changing it, so one preparation serves many calls. The result type is kept beside the
 * description because Call needs it to pick the union member to fill.
 */
#include "platform/os/native_call.h"

#include <cassert>
#include <cstring>
#include <vector>

#include <ffi.h>

namespace plat {

// Lives on the heap and is handed over by pointer, so the addresses that libffi stored in cif stay
// valid when prepared_ takes it.
struct NativeCallInterface::Prepared {
    ffi_cif cif;
    NativeType result = NativeType::kVoid;
    std::vector<ffi_type*> types; // libffi keeps a pointer to this array
};

namespace {

// A value outside the enumeration gives null, since the switch has no default.
ffi_type* FfiType(NativeType type) {
    switch (type) {
    case NativeType::kVoid:
        return &ffi_type_void;
    case NativeType::kPointer:
        return &ffi_type_pointer;
    case NativeType::kInt16:
        return &ffi_type_sint16;
    case NativeType::kInt32:
        return &ffi_type_sint32;
    case NativeType::kFloat:
        return &ffi_type_float;
    case NativeType::kDouble:
        return &ffi_type_double;
    case NativeType::kBool8:
        return &ffi_type_uint8;
    }
    return nullptr;
}

} // namespace

NativeCallInterface::NativeCallInterface() = default;
// Defined here, where Prepared is complete; unique_ptr cannot delete an incomplete type.
NativeCallInterface::~NativeCallInterface() = default;

bool NativeCallInterface::Prepare(NativeType result, const NativeType* arguments, int32_t count) {
    assert(count >= 0 && (count == 0 || arguments));
    // Dropped before anything can fail, so a failed Prepare leaves no earlier signature in force.
    prepared_.reset();
    auto prepared = std::make_unique<Prepared>();
    prepared->result = result;
    for (int32_t i = 0; i < count; ++i) {
        if (arguments[i] == NativeType::kVoid)
            return false;
        prepared->types.push_back(FfiType(arguments[i]));
    }
    // The types must all be in place by now: a later push_back could move the array that cif
    // points to.
    if (ffi_prep_cif(&prepared->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(count), FfiType(result),
                     prepared->types.empty() ? nullptr : prepared->types.data()) != FFI_OK)
        return false;
    prepared_ = std::move(prepared);
    return true;
}

int32_t NativeCallInterface::GetArgumentCount() const noexcept {
    return prepared_ ? static_cast<int32_t>(prepared_->types.size()) : 0;
}

void NativeCallInterface::Call(void* entry, void** arguments, NativeResult& result) const {
    assert(prepared_ && entry);
    // Integral results narrower than a register come back widened to ffi_arg.
    alignas(
        16) unsigned char storage[sizeof(ffi_arg) > sizeof(double) ? sizeof(ffi_arg) : sizeof(double)] = {};
    ffi_call(&prepared_->cif, reinterpret_cast<void (*)()>(entry), storage, arguments);
    ffi_arg widened;
    // Copied for each result type, but used just for the integral ones. An int16_t of -2 arrives
    // as a full register of sign bits, and the cast brings back -2.
    std::memcpy(&widened, storage, sizeof widened);
    switch (prepared_->result) {
    case NativeType::kVoid:
        break;
    case NativeType::kPointer:
        std::memcpy(&result.pointer, storage, sizeof result.pointer);
        break;
    case NativeType::kInt16:
        result.int16 = static_cast<int16_t>(widened);
        break;
    case NativeType::kInt32:
        result.int32 = static_cast<int32_t>(widened);
        break;
    case NativeType::kFloat:
        // Floating results are not widened; their bytes stand at the start of the storage.
        std::memcpy(&result.single, storage, sizeof result.single);
        break;
    case NativeType::kDouble:
        std::memcpy(&result.number, storage, sizeof result.number);
        break;
    case NativeType::kBool8:
        // Keeps the low byte alone: 0x101 gives 1, while 2 stays 2.
        result.flag = static_cast<uint8_t>(widened & 0xff);
        break;
    }
}

} // namespace plat
