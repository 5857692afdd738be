/*
 * Manages font objects that wrap a CXinFont record or, without one, borrow the record of the
 * default font. Every XiFontImp enters a shared list when it is built and leaves it when
 * destroyed; XiFontFind searches that list so that equal descriptions can share one object. The
 * default font has a generation number that rises when the font is set or assigned to, which lets
 * holders of derived values notice a change.
 */
#include "xi/base/font.h"

#include <algorithm>
#include <vector>

namespace {

// Holds plain pointers, so being listed does not keep a font alive. Built on first use, which also
// serves fonts made during static initialization.
std::vector<XiFontImp*>& FontList() {
    static std::vector<XiFontImp*> list;
    return list;
}

struct DefaultFont {
    XiFontHandle font;
    bool set_by_app = false;
    uint32_t generation = 1; // see XiFontDefaultGeneration
};

DefaultFont& Default() {
    static DefaultFont* state = new DefaultFont; // outlives every static font holder
    return *state;
}

XiFontHandle*& EmptyFontSlot() {
    static XiFontHandle* empty = nullptr;
    return empty;
}

CXinFont* CopyOf(const CXinFont* record) {
    CXinFont* copy = nullptr;
    XinFontCopy(&copy, record);
    return copy;
}

} // namespace

// Takes over the record, which the destructor destroys. Null is allowed and makes a font that
// follows the default.
XiFontImp::XiFontImp(CXinFont* xin_font) : xinFont_(xin_font) {
    FontList().push_back(this);
}

// The record is duplicated, since each font destroys its own; the base starts fresh instead of
// being copied.
XiFontImp::XiFontImp(const XiFontImp& other) : XiImp(), xinFont_(CopyOf(other.xinFont_)) {
    FontList().push_back(this);
}

XiFontImp::XiFontImp(int32_t family, int32_t size, bool bold, bool italic, bool underline)
    : xinFont_(XinFontCreate()) {
    if (xinFont_) {
        // A family outside 0 to 4, or a size of 0, leaves the value that XinFontCreate chose.
        if (family >= 0 && family <= 4)
            XinFontFamilySet(xinFont_, family);
        if (size)
            XinFontSizeSet(xinFont_, size);
        if (bold)
            XinFontBoldSet(xinFont_, 1);
        if (italic)
            XinFontItalicSet(xinFont_, 1);
        if (underline)
            XinFontUnderlineSet(xinFont_, 1);
    }
    FontList().push_back(this);
}

XiFontImp::~XiFontImp() {
    if (xinFont_)
        XinFontDestroy(xinFont_);
    auto& list = FontList();
    auto it = std::find(list.begin(), list.end(), this);
    assert(it != list.end() && "a live font is always in the font list");
    if (it != list.end())
        list.erase(it);
}

XiFontImp& XiFontImp::operator=(const XiFontImp& other) {
    // Covers self-assignment, where destroying the record first would also destroy the source, and
    // two fonts that both lack a record.
    if (xinFont_ == other.xinFont_)
        return *this;
    if (xinFont_)
        XinFontDestroy(xinFont_);
    xinFont_ = CopyOf(other.xinFont_);
    // Fonts that follow the default change their look with it, so the generation must rise here
    // too.
    if (Default().font.Get() == this)
        ++Default().generation;
    return *this;
}

CXinFont* XiFontImp::GetXinFont() const {
    if (xinFont_)
        return xinFont_;
    const XiFontHandle& def = Default().font;
    // Borrowing goes one step only: a default font without a record has nothing to borrow and
    // yields null. The caller doesn't own the result.
    if (def.IsEmpty() || def.Get() == this)
        return nullptr;
    return def->xinFont_;
}

int32_t XiFontImp::GetFamily() const {
    const int32_t family = XinFontFamilyGet(GetXinFont());
    // Any other value is reported as 0, for example 5.
    return family >= 1 && family <= 4 ? family : 0;
}

int32_t XiFontImp::GetSize() const {
    CXinFont* font = GetXinFont();
    return font ? XinFontSizeGet(font) : 0;
}

bool XiFontImp::IsBold() const {
    CXinFont* font = GetXinFont();
    return font && XinFontIsBold(font);
}

bool XiFontImp::IsItalic() const {
    CXinFont* font = GetXinFont();
    return font && XinFontIsItalic(font);
}

bool XiFontImp::IsUnderline() const {
    CXinFont* font = GetXinFont();
    return font && XinFontIsUnderline(font);
}

void XiFontImp::GetMetrics(int32_t* leading, int32_t* ascent, int32_t* descent) const {
    *leading = *ascent = *descent = 0;
    if (CXinFont* font = GetXinFont())
        XinFontMetricsGet(font, leading, ascent, descent);
}

int32_t XiFontImp::TextWidth(const char* text, int32_t length) const {
    CXinFont* font = GetXinFont();
    return font ? XinFontTextWidthGet(font, text, length) : 0;
}

void XiFontFind(XiFontHandle& out, int32_t family, int32_t size, bool bold, bool italic, bool underline) {
    for (XiFontImp* font : FontList()) {
        // A font without a record of its own follows the default font; handing
        // it out for a description would change under the caller later.
        if (!font->HasOwnRecord())
            continue;
        if (font->GetFamily() == family && font->GetSize() == size && font->IsBold() == bold &&
            font->IsItalic() == italic && font->IsUnderline() == underline) {
            out.FromPointer(font);
            return;
        }
    }
    // Clears whatever the caller's handle held, which XiFontGet relies on to see that nothing
    // matched.
    out.Reset();
}

XiFontHandle& XiFontGet(XiFontHandle& out, int32_t family, int32_t size, bool bold, bool italic,
                        bool underline) {
    XiFontFind(out, family, size, bold, italic, underline);
    if (out.IsEmpty())
        out.FromPointer(new XiFontImp(family, size, bold, italic, underline));
    return out;
}

void XiFontGetDefault(XiFontHandle& out) {
    out = Default().font;
}

void XiFontSetDefault(const XiFontHandle& font) {
    Default().set_by_app = true;
    Default().font = font;
    ++Default().generation;
}

// Leaves set_by_app alone, so XiFontDefaultIsSetByApp can tell this default from one chosen by the
// application.
void XiFontDefaultInit(const XiFontHandle& font) {
    Default().font = font;
    ++Default().generation;
}

bool XiFontDefaultIsSetByApp() {
    return Default().set_by_app;
}

void XiFontReleaseDefault() {
    Default().set_by_app = false;
    Default().font.Reset();
}

uint32_t XiFontDefaultGeneration() {
    return Default().generation;
}

const XiFontHandle& XiFontEmpty() {
    // A reference to the slot, so the new handle is stored for later calls. After
    // XiFontReleaseEmpty the next call builds another, and references returned earlier are no
    // longer valid.
    XiFontHandle*& slot = EmptyFontSlot();
    if (!slot)
        slot = new XiFontHandle(new XiFontImp(static_cast<CXinFont*>(nullptr)));
    return *slot;
}

void XiFontReleaseEmpty() {
    delete EmptyFontSlot();
    EmptyFontSlot() = nullptr;
}

bool XiFontSame(const XiFontImp* a, const XiFontImp* b) {
    if (!a || !b)
        return false;
    // Compares the records in effect, so a font that follows the default equals the default font.
    // A null pointer equals nothing, not even another null.
    return XinFontEqual(a->GetXinFont(), b->GetXinFont()) != 0;
}

int32_t XiFontLiveCount() {
    return static_cast<int32_t>(FontList().size());
}
