#pragma once

#include <cstdint>

#include "script/reader/token.h"

// A growable stack of 32-bit values: the operator stack of the expression
// builder and the conditional-state stack of the preprocessor. Storage is
// made on the first push (one step of values) and grows when a push finds it
// full: by one step while it holds up to one step, then by its own size. Pop and Top trust the caller to test
// IsEmpty first.
class XiIntStack {
public:
    explicit XiIntStack(int32_t step = 50) noexcept : step_(step) {}
    ~XiIntStack() { delete[] data_; }

    XiIntStack(const XiIntStack&) = delete;
    XiIntStack& operator=(const XiIntStack&) = delete;

    void Push(int32_t value) {
        if (count_ == capacity_)
            Grow();
        data_[count_++] = value;
    }
    int32_t Pop() noexcept { return data_[--count_]; }
    int32_t Top() const noexcept { return data_[count_ - 1]; }
    void Clear() noexcept { count_ = 0; }
    bool IsEmpty() const noexcept { return count_ == 0; }
    int32_t GetCount() const noexcept { return count_; }
    int32_t GetCapacity() const noexcept { return capacity_; }
    // Makes storage for the capacity now (the preprocessor starts with 10).
    void Reserve(int32_t capacity);
    // Takes over the other's values and storage; the other becomes empty.
    void TakeFrom(XiIntStack& other) noexcept;

private:
    void Grow();

    int32_t* data_ = nullptr; // storage, null until the first push
    int32_t capacity_ = 0;    // values the storage holds
    int32_t count_ = 0;       // values in use
    int32_t step_;            // growth step
};

// One row of the operator table of the expression builder, indexed by token
// operator code (0 to 47).
struct XiTokenOperatorRow {
    int32_t operatorCode; // expression operator code; 0 for brackets, marker and comma
    int32_t precedence;   // 0 binds tightest, 15 loosest
    bool rightAssoc;
    bool unary;
};

// The row of a token operator code (0 to 47).
const XiTokenOperatorRow& XiTokenOperatorTable(int32_t tokenCode) noexcept;
