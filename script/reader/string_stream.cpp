#include "script/reader/string_stream.h"

#include <cstring>

XiResStringStreamImp::XiResStringStreamImp(const XiString& text, const XiError& errors)
    : XiResCharStreamImp(errors, XiHandleBase()), text_(text), next_(text_.c_str()) {
    // The text ends at its terminating zero, as in a NUL-terminated text.
    end_ = next_ + std::strlen(next_);
}

bool XiResStringStreamImp::OpenInclude(const XiString&) {
    return false;
}
