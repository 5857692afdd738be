#pragma once

#include <cstdint>

#include "core/object.h"
#include "xin/fonts.h"

// XI fonts: counted objects that each own one native font record. Fonts are
// shared by description: XiFontGet answers the live font of the same family,
// size and style when one exists. Every live font is in one process-wide
// list (the lookup's only source), so a font leaves the list when its last
// handle goes. One font is the default font, used wherever an object,
// interface or definition has no font of its own; a font without native
// record draws with the default font's. GUI thread only.
class XiFontImp : public XiImp {
    XI_TYPE_OWN(XiFontImp)

public:
    // Takes over the native record (may be null).
    explicit XiFontImp(CXinFont* xin_font);
    // A copy of the other's native record (null when it has none).
    XiFontImp(const XiFontImp& other);
    // A new native font; family 0 to 4 and a non-zero size are applied,
    // others leave the native default (fixed pitch, 10 points, normal weight).
    XiFontImp(int32_t family, int32_t size, bool bold, bool italic, bool underline);
    ~XiFontImp() override;
    // Nothing when both hold the same record; else a copy of the other's.
    XiFontImp& operator=(const XiFontImp& other);

    // The own record, else the default font's; null when neither exists.
    CXinFont* GetXinFont() const;
    // The native family when it is 1 to 4, else 0.
    int32_t GetFamily() const;
    int32_t GetSize() const;
    bool IsBold() const;
    bool IsItalic() const;
    bool IsUnderline() const;
    void GetMetrics(int32_t* leading, int32_t* ascent, int32_t* descent) const;
    int32_t TextWidth(const char* text, int32_t length) const;
    // True when the object has a native record of its own.
    bool HasOwnRecord() const noexcept { return xinFont_ != nullptr; }

private:
    CXinFont* xinFont_; // owned; null: follow the default font
};

using XiFontHandle = XiHandle<XiFontImp>;

// The first live font of that description; empty when none.
void XiFontFind(XiFontHandle& out, int32_t family, int32_t size, bool bold, bool italic, bool underline);
// XiFontFind, else a new font of that description.
XiFontHandle& XiFontGet(XiFontHandle& out, int32_t family, int32_t size, bool bold, bool italic,
                        bool underline);
void XiFontGetDefault(XiFontHandle& out);
// Makes font the default font and marks it as chosen by the application.
void XiFontSetDefault(const XiFontHandle& font);
// Makes font the default font without marking it as the application's choice.
void XiFontDefaultInit(const XiFontHandle& font);
// True once the application has chosen the default font.
bool XiFontDefaultIsSetByApp();
// Empties the default font; the next initialisation chooses it again.
void XiFontReleaseDefault();
// A number that changes whenever the default font is set, initialised,
// released or assigned another record: what was measured from the default
// font is stale once it changes, even when a new default font lives at a
// freed one's address.
uint32_t XiFontDefaultGeneration();
// The shared font without native record that new objects copy as their
// initial font (made on first use); XiFontReleaseEmpty lets it go.
const XiFontHandle& XiFontEmpty();
void XiFontReleaseEmpty();
// Whether the native records of both fonts describe the same font.
bool XiFontSame(const XiFontImp* a, const XiFontImp* b);
// The number of live fonts.
int32_t XiFontLiveCount();
