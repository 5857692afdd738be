#pragma once

#include "core/values/value.h"
#include "core/values/value_type.h"

// The result value of an expression node, kept to serve the next
// evaluation: a node answers a value for every row, and once its caller
// has let the last one go, that value is put back into the state of a new
// value of the type instead of a new one being made. Values of the fixed
// number and flag types and of VarString serve again; others are made anew.
// A copy keeps nothing: two nodes never hand out one value.
class XiRwSpareValue {
public:
    XiRwSpareValue() = default;
    XiRwSpareValue(const XiRwSpareValue&) noexcept {}
    XiRwSpareValue& operator=(const XiRwSpareValue&) noexcept { return *this; }

    // A value of the type as a new one is: the kept one when nobody but
    // this holds it and its type is still that type.
    XiValue Take(const XiValueType& type) {
        if (spare_.IsSet() && spare_->GetRefCount() == 1 && spare_->GetType().Get() == type.Get() &&
            (spare_->ResetToFresh() || spare_->ResetTextToFresh()))
            return spare_;
        spare_ = XiValue(type);
        return spare_;
    }

private:
    XiValue spare_; // the value handed out last, or empty
};
