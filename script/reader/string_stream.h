#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/string.h"
#include "script/reader/char_stream.h"

// Script text held in memory, such as an expression text. Every byte of the
// text reads as itself and only its end reads as -1. Messages carry no
// source position; there are no include files.
class XiResStringStreamImp : public XiResCharStreamImp {
    XI_TYPE_KIND(XiResStringStreamImp, XiResCharStreamImp)

public:
    // Shares the text.
    XiResStringStreamImp(const XiString& text, const XiError& errors);
    ~XiResStringStreamImp() override = default;

    bool IsOpen() override { return true; }
    void GetFileName(XiString& out) override { out.Empty(); }
    int32_t ReadRawChar() override {
        if (next_ == end_)
            return -1;
        return static_cast<uint8_t>(*next_++);
    }
    bool OpenInclude(const XiString& fileName) override;
    bool CloseInclude() override { return false; }
    // GetReference stays the base's plain reference: no positions here.

private:
    XiString text_;    // the text, shared with the caller's string
    const char* next_; // the next character to deliver
    const char* end_;  // the end of the text (its terminating zero)
};
