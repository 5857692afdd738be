#pragma once

#include <cstdint>
#include <memory>

// Calls of functions found in shared libraries whose signature is known only
// at run time (declared by a project), over libffi. An interface is prepared
// once for a signature and then used for any number of calls.
//
// A 64-bit Linux process has one calling convention for such functions, the
// platform's own: there is no choice between a "standard" and a C convention
// to make, and the caller never counts argument bytes.
namespace plat {

// The native types that arguments and results may have.
enum class NativeType : uint8_t {
    kVoid,    // results only: nothing is returned
    kPointer, // an address
    kInt16,   // signed 16-bit integer
    kInt32,   // signed 32-bit integer
    kFloat,   // 32-bit float
    kDouble,  // 64-bit double
    kBool8,   // an unsigned byte holding 0 or 1
};

// What a call returned, in the member of its result type.
struct NativeResult {
    union {
        void* pointer;
        int16_t int16;
        int32_t int32;
        float single;
        double number;
        uint8_t flag;
    };
    NativeResult() : number(0) {}
};

// One prepared call interface: argument types in order and a result type.
// Not copyable; owned by the declaration it describes.
class NativeCallInterface {
public:
    NativeCallInterface();
    ~NativeCallInterface();
    NativeCallInterface(const NativeCallInterface&) = delete;
    NativeCallInterface& operator=(const NativeCallInterface&) = delete;

    // Prepares the interface for the types (kVoid only as the result);
    // false, and nothing prepared, when they cannot be described. A second
    // Prepare replaces the first. REQUIRES: count >= 0, arguments set when
    // count > 0.
    [[nodiscard]] bool Prepare(NativeType result, const NativeType* arguments, int32_t count);
    bool IsPrepared() const noexcept { return prepared_ != nullptr; }
    int32_t GetArgumentCount() const noexcept;

    // Calls the function at entry: arguments[i] points at a value of the
    // type of argument i (for a kPointer argument, at the pointer). The
    // result member of the result type is set; nothing for kVoid.
    // REQUIRES: prepared, entry not null. What the called function does with
    // its arguments is its own affair; its faults are not contained.
    void Call(void* entry, void** arguments, NativeResult& result) const;

private:
    struct Prepared;
    std::unique_ptr<Prepared> prepared_; // null until Prepare succeeds
};

} // namespace plat
