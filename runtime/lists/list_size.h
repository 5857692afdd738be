#pragma once

#include <cstdint>

class XiCvListImp;
struct XiObj;

// A data-bound list's size as its definition gives it: characters and rows
// (Width, Height), or pixels, which win. The XI library creates a window's
// controls in one call and reads a list's size there in eighths of a
// character; the layout boxes measure characters and rows themselves.
//
// A member of its list. GUI thread only.
class XiCvListDefinedSize {
public:
    explicit XiCvListDefinedSize(XiCvListImp& list) noexcept : list_(list) {}
    XiCvListDefinedSize(const XiCvListDefinedSize&) = delete;
    XiCvListDefinedSize& operator=(const XiCvListDefinedSize&) = delete;

    // Keeps the characters and rows the definition gave without pixel
    // sizes (the list constructor's last step).
    void Keep();
    // A list outside a layout box is created from a definition in eighths
    // of a character: its characters and rows are written so (a row as one
    // character cell; AfterCreation makes it whole rows).
    void ForCreation();
    // Once created, a list sized in rows shows that many whole rows.
    void AfterCreation(XiObj* object);

private:
    XiCvListImp& list_;
    int32_t characters_ = 0; // 1555 without 1731; 0 when not given
    int32_t rows_ = 0;       // 1556 without 1732; 0 when not given
};
