#include "xin/fonts.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/window/window.h"
#include "xin/app.h"
#include "xin/drawing.h"
#include "xin/main_frame.h"
#include "xin/small.h"

using namespace plat;

namespace {

constexpr int kTextMax = 3200;

// Every live font, so that a window's end can unmap the fonts mapped to it.
std::vector<CXinFont*>& LiveFonts() {
    static auto* fonts = new std::vector<CXinFont*>; // outlives static font holders
    return *fonts;
}

HWND HwndOf(const XinWindow* w) {
    return w && w->native ? w->native->GetSafeHwnd() : nullptr;
}

// The window whose device context a record draws and measures on.
HWND DrawHwnd(const XinWindow* w) {
    if (w && w->kind == XinKindMainFrame)
        if (CWnd* mdi = XinMdiClientGet())
            return mdi->GetSafeHwnd();
    return HwndOf(w);
}

XIDC* DrawingStateOf(const XinWindow* w) {
    auto* owner = dynamic_cast<XIDCOwner*>(CWnd::FromHandle(DrawHwnd(w)));
    return owner ? owner->GetXIDC() : nullptr;
}

int32_t ScreenPixelsPerInch() {
    CWnd* frame = XinMainFrameGet();
    HWND hwnd = frame ? frame->GetSafeHwnd() : nullptr;
    HDC dc = GetDC(hwnd);
    const int32_t dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(hwnd, dc);
    return dpi;
}

LOGFONT LogFontOf(const CXinFont* font) {
    LOGFONT lf;
    font->GetLogFont(&lf);
    return lf;
}

void ReadMetrics(CXinFont* font, HDC dc) {
    HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(*font));
    GetTextMetrics(dc, &font->metrics);
    SelectObject(dc, old);
}

// Makes the GDI font again from lf and, when mapped, reads its metrics on
// its window's client device context.
void Remake(CXinFont* font, const LOGFONT& lf) {
    font->printer_job = nullptr;
    font->printer_dc = nullptr;
    font->DeleteObject();
    font->CreateFontIndirect(&lf);
    if (!font->mapped_window)
        return;
    HWND hwnd = DrawHwnd(font->mapped_window);
    if (HDC dc = GetDC(hwnd)) {
        ReadMetrics(font, dc);
        ReleaseDC(hwnd, dc);
    }
}

int32_t ResolutionOf(const CXinFont* font) {
    if (!font->mapped_window)
        return ScreenPixelsPerInch();
    HWND hwnd = DrawHwnd(font->mapped_window);
    HDC dc = GetDC(hwnd);
    const int32_t dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(hwnd, dc);
    return dpi;
}

bool SameLogFont(const LOGFONT& x, const LOGFONT& y) {
    return x.lfHeight == y.lfHeight && x.lfWidth == y.lfWidth && x.lfEscapement == y.lfEscapement &&
           x.lfOrientation == y.lfOrientation && x.lfWeight == y.lfWeight && x.lfItalic == y.lfItalic &&
           x.lfUnderline == y.lfUnderline && x.lfStrikeOut == y.lfStrikeOut && x.lfCharSet == y.lfCharSet &&
           x.lfOutPrecision == y.lfOutPrecision && x.lfClipPrecision == y.lfClipPrecision &&
           x.lfQuality == y.lfQuality && x.lfPitchAndFamily == y.lfPitchAndFamily &&
           std::strncmp(x.lfFaceName, y.lfFaceName, LF_FACESIZE) == 0;
}

// What the printer's font enumeration said about one face in one print
// job's context: whether a device font stands in for it. The families a
// printer offers do not change while its job lives; enumerating them for
// every text drawn was most of the time of a printed report, and again for
// every page's new print window a part of it.
struct DeviceFaceAnswer {
    const void* job; // the print job (its printer record) the context belongs to
    HDC dc;
    BYTE char_set;
    char face[LF_FACESIZE];
    bool substitute;
};

std::vector<DeviceFaceAnswer>& DeviceFaceAnswers() {
    static std::vector<DeviceFaceAnswer> answers;
    return answers;
}

void ForgetDeviceFaces(const void* job) {
    auto& answers = DeviceFaceAnswers();
    answers.erase(std::remove_if(answers.begin(), answers.end(),
                                 [job](const DeviceFaceAnswer& a) { return a.job == job; }),
                  answers.end());
}

} // namespace

CXinFont::CXinFont() {
    LiveFonts().push_back(this);
}

CXinFont::~CXinFont() {
    auto& fonts = LiveFonts();
    auto it = std::find(fonts.begin(), fonts.end(), this);
    assert(it != fonts.end() && "a live font is always in the font list");
    if (it != fonts.end())
        fonts.erase(it);
}

void XinFontsWindowGone(const XinWindow* w) {
    if (!w)
        return;
    for (CXinFont* font : LiveFonts())
        if (font->mapped_window == w)
            font->mapped_window = nullptr;
}

void XinFontsPrintJobGone(const void* job) {
    if (!job)
        return;
    for (CXinFont* font : LiveFonts()) {
        if (font->printer_job == job) {
            font->printer_job = nullptr;
            font->printer_dc = nullptr;
        }
    }
    ForgetDeviceFaces(job);
}

int32_t XinFontHeightFor(int32_t points, int32_t pixels_per_inch) {
    return -MulDiv(points, pixels_per_inch, 72);
}

CXinFont* XinFontCreate() {
    auto* font = new CXinFont;
    font->point_size = 10;
    LOGFONT lf;
    lf.lfHeight = XinFontHeightFor(10, ScreenPixelsPerInch());
    lf.lfWeight = 400;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfQuality = PROOF_QUALITY;
    std::strcpy(lf.lfFaceName, "Courier New");
    if (!font->CreateFontIndirect(&lf)) {
        delete font;
        return nullptr;
    }
    return font;
}

void XinFontDestroy(CXinFont* font) {
    delete font; // the GDI object goes with it
}

void XinFontCopy(CXinFont** out, const CXinFont* source) {
    *out = nullptr;
    if (!source)
        return;
    auto* font = new CXinFont;
    const LOGFONT lf = LogFontOf(source);
    font->CreateFontIndirect(&lf);
    font->point_size = source->point_size;
    font->metrics = source->metrics;
    *out = font;
}

int16_t XinFontEqual(const CXinFont* a, const CXinFont* b) {
    if (!a || !b)
        return 0;
    const LOGFONT x = LogFontOf(a), y = LogFontOf(b);
    const bool same =
        x.lfHeight == y.lfHeight && x.lfWidth == y.lfWidth && x.lfEscapement == y.lfEscapement &&
        x.lfOrientation == y.lfOrientation && x.lfWeight == y.lfWeight && x.lfItalic == y.lfItalic &&
        x.lfUnderline == y.lfUnderline && x.lfStrikeOut == y.lfStrikeOut && x.lfCharSet == y.lfCharSet &&
        x.lfOutPrecision == y.lfOutPrecision && x.lfClipPrecision == y.lfClipPrecision &&
        x.lfQuality == y.lfQuality && x.lfPitchAndFamily == y.lfPitchAndFamily &&
        std::strcmp(x.lfFaceName, y.lfFaceName) == 0;
    return same ? 1 : 0;
}

void XinFontFamilySet(CXinFont* font, int32_t family) {
    if (!font)
        return;
    struct Face {
        const char* name;
        BYTE pitch;
    };
    static const Face kFaces[] = {{"Courier New", FF_MODERN},
                                  {"Courier New", FF_ROMAN | FIXED_PITCH},
                                  {"Times New Roman", FF_ROMAN | VARIABLE_PITCH},
                                  {"Arial", FF_SWISS | VARIABLE_PITCH},
                                  {"Verdana", FF_SWISS | VARIABLE_PITCH},
                                  {"Courier", 0}};
    if (family < 0 || family > 5)
        return;
    LOGFONT lf = LogFontOf(font);
    std::strncpy(lf.lfFaceName, kFaces[family].name, LF_FACESIZE - 1);
    lf.lfPitchAndFamily = kFaces[family].pitch;
    Remake(font, lf);
}

int32_t XinFontFamilyGet(const CXinFont* font) {
    if (!font)
        return 0;
    switch (LogFontOf(font).lfPitchAndFamily) {
    case 17:
        return 1;
    case 18:
        return 2;
    case 34:
        return 3;
    case 48:
        return 0;
    default:
        return 5;
    }
}

void XinFontSizeSet(CXinFont* font, int32_t points) {
    if (!font)
        return;
    font->point_size = points;
    LOGFONT lf = LogFontOf(font);
    lf.lfWidth = 0;
    lf.lfHeight = XinFontHeightFor(points, ResolutionOf(font));
    Remake(font, lf);
}

int32_t XinFontSizeGet(const CXinFont* font) {
    return font ? font->point_size : -1;
}

void XinFontBoldSet(CXinFont* font, int16_t bold) {
    if (!font)
        return;
    LOGFONT lf = LogFontOf(font);
    lf.lfWeight = bold ? 700 : 400;
    Remake(font, lf);
}

void XinFontItalicSet(CXinFont* font, uint8_t italic) {
    if (!font)
        return;
    LOGFONT lf = LogFontOf(font);
    lf.lfItalic = italic;
    Remake(font, lf);
}

void XinFontUnderlineSet(CXinFont* font, uint8_t underline) {
    if (!font)
        return;
    LOGFONT lf = LogFontOf(font);
    lf.lfUnderline = underline;
    Remake(font, lf);
}

int16_t XinFontIsBold(const CXinFont* font) {
    return font && LogFontOf(font).lfWeight >= 700 ? 1 : 0;
}

int16_t XinFontIsItalic(const CXinFont* font) {
    return font ? LogFontOf(font).lfItalic : 0;
}

int16_t XinFontIsUnderline(const CXinFont* font) {
    return font ? LogFontOf(font).lfUnderline : 0;
}

int16_t XinFontIsMapped(const CXinFont* font) {
    return font && font->mapped_window ? 1 : 0;
}

void XinFontUnmap(CXinFont* font) {
    (void)font; // the window's own end unmaps the fonts mapped to it (XinFontsWindowGone)
}

namespace {

// The drawing state of a print window, else null. Each text drawn on a
// page asks for it: the record's own window keeps the state it found, so
// this is not looked up through the window's handle every time.
XIDC* PrintStateOf(XinWindow* w) {
    if (!w || w->kind != XinKindPopup || !w->print_job || !HwndOf(w))
        return nullptr;
    XIDC* xidc = XinWindowDrawContextGet(w, nullptr);
    assert(xidc == DrawingStateOf(w)); // the handle leads back to the record's own window
    return xidc;
}

// Goes on (10) over device fonts, stops (0) at any other family.
int DeviceFontProbe(const LOGFONT* font, const TEXTMETRIC*, DWORD, LPARAM) {
    return std::strncmp(font->lfFaceName, "Device Font", 11) == 0 ? 10 : 0;
}

// Whether the printer lacks the face and offers nothing but device fonts.
bool DeviceFontStandsIn(HDC dc, const LOGFONT& lf) {
    LOGFONT probe;
    probe.lfCharSet = lf.lfCharSet;
    std::memcpy(probe.lfFaceName, lf.lfFaceName, sizeof(probe.lfFaceName));
    if (EnumFontFamiliesEx(dc, &probe, DeviceFontProbe, 0, 0) != 1)
        return false; // the face is there
    probe.lfFaceName[0] = '\0';
    return EnumFontFamiliesEx(dc, &probe, DeviceFontProbe, 0, 0) ==
           10; // else some family is not a device font
}

// DeviceFontStandsIn, asked of the printer once per print job, context,
// face and character set: the pages' print windows of one job share it.
bool DeviceFontStandsInKept(const XinWindow* w, HDC dc, const LOGFONT& lf) {
    const void* job = w->print_job;
    assert(job); // only print windows choose device fonts
    auto& answers = DeviceFaceAnswers();
    for (const DeviceFaceAnswer& a : answers)
        if (a.job == job && a.dc == dc && a.char_set == lf.lfCharSet &&
            std::strncmp(a.face, lf.lfFaceName, LF_FACESIZE) == 0)
            return a.substitute;
    DeviceFaceAnswer a{job, dc, lf.lfCharSet, {}, DeviceFontStandsIn(dc, lf)};
    std::memcpy(a.face, lf.lfFaceName, sizeof(a.face));
    answers.push_back(a);
    return a.substitute;
}

// The device font standing in for lf's face when the printer lacks that
// face and offers only device fonts; lf is left as it is otherwise.
void ChooseDeviceFont(const XinWindow* w, HDC dc, int32_t point_size, LOGFONT& lf) {
    if (!DeviceFontStandsInKept(w, dc, lf))
        return;
    const char* face = point_size < 8    ? "Device Font 17cpi"
                       : point_size > 10 ? "Device Font 10cpi"
                                         : "Device Font 12cpi";
    std::memset(lf.lfFaceName, 0, sizeof(lf.lfFaceName));
    std::strncpy(lf.lfFaceName, face, sizeof(lf.lfFaceName) - 1);
}

} // namespace

void XinFontPrinterRemake(XinWindow* w, CXinFont* font, bool device_fallback) {
    if (!font)
        return;
    XIDC* xidc = PrintStateOf(w);
    HDC dc = xidc ? xidc->DC() : nullptr;
    if (!dc)
        return;
    const int32_t height = XinFontHeightFor(font->point_size, GetDeviceCaps(dc, LOGPIXELSY));
    const void* job = w->print_job;
    const bool madeHere = font->printer_mapped && font->printer_job == job && font->printer_dc == dc;
    const uint64_t serial = GetFontSerial(*font);
    // A font this printer made from the same size, fallback and resolution
    // and still holding what was made would be made the same again (the
    // face chosen for a face is kept for itself), so nothing is chosen anew.
    // The GDI font left by that making still holds its description; any
    // other one is compared by what it describes.
    const bool sameSize =
        madeHere && font->printer_points == font->point_size && font->printer_made.lfHeight == height;
    const bool sameMaking = sameSize && font->printer_fallback == device_fallback;
    // Still holding what was made, a font needs no making either without a
    // device font to fall back to (what was made is its own description at
    // this height) or with one where a choice found it holding what it
    // would choose.
    const bool held = sameSize && serial != 0 && serial == font->printer_serial;
    if (held && (sameMaking || !device_fallback || serial == font->printer_device_serial)) {
        font->printer_fallback = device_fallback;
        xidc->FontSet(nullptr); // deselected, as callers expect
        return;
    }
    const LOGFONT current = LogFontOf(font);
    if (sameMaking && SameLogFont(current, font->printer_made)) {
        font->printer_serial = serial;
        xidc->FontSet(nullptr);
        return;
    }
    LOGFONT lf = current;
    if (device_fallback)
        ChooseDeviceFont(w, dc, font->point_size, lf);
    lf.lfWidth = 0;
    lf.lfHeight = height;
    xidc->FontSet(nullptr); // a selected font cannot be deleted; deselected either way, as callers expect
    if (font->printer_points != font->point_size)
        font->printer_device_serial = 0; // a device face is chosen by the size
    font->printer_points = font->point_size;
    font->printer_fallback = device_fallback;
    font->printer_made = lf;
    if (madeHere && SameLogFont(current, lf)) {
        font->printer_serial = serial;
        if (device_fallback)
            font->printer_device_serial = serial;
        return; // already made for this printer from the same description, metrics read there
    }
    font->DeleteObject();
    font->CreateFontIndirect(&lf);
    font->printer_mapped = 1;
    font->printer_job = job;
    font->printer_dc = dc;
    font->printer_serial = GetFontSerial(*font);
    ReadMetrics(font, dc);
}

void XinWindowFontMap(XinWindow* w, CXinFont* font) {
    if (!font || !HwndOf(w))
        return;
    if (XIDC* xidc = PrintStateOf(w); xidc && xidc->DC()) {
        XinFontPrinterRemake(w, font);
        xidc->FontSet(*font);
        font->mapped_window = w;
        xidc->WindowFontSet(*font);
        return;
    }
    if (font->mapped_window == w && !font->printer_mapped)
        return;
    HWND hwnd = DrawHwnd(w);
    if (HDC dc = GetDC(hwnd)) {
        if (font->printer_mapped) {
            LOGFONT lf = LogFontOf(font);
            lf.lfWidth = 0;
            lf.lfHeight = XinFontHeightFor(font->point_size, GetDeviceCaps(dc, LOGPIXELSY));
            font->DeleteObject();
            font->CreateFontIndirect(&lf);
            font->printer_mapped = 0;
            font->printer_job = nullptr;
            font->printer_dc = nullptr;
        }
        ReadMetrics(font, dc);
        ReleaseDC(hwnd, dc);
    }
    if (w->kind != XinKindPopup)
        SendMessage(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*font)), TRUE);
    font->mapped_window = w;
    if (XIDC* xidc = DrawingStateOf(w))
        xidc->WindowFontSet(*font);
}

void XinFontMetricsGet(const CXinFont* font, int32_t* leading, int32_t* ascent, int32_t* descent) {
    if (!font)
        return;
    *leading = font->metrics.tmExternalLeading;
    *ascent = font->metrics.tmAscent;
    *descent = font->metrics.tmDescent;
}

int32_t XinFontTextWidthGet(CXinFont* font, const char* text, int32_t length) {
    if (!font)
        return -1;
    if (!font->mapped_window) {
        XinError(kXinErrorFontNotMapped, 1, 0);
        return 0;
    }
    XIDC* xidc = DrawingStateOf(font->mapped_window);
    if (!xidc || length >= kTextMax)
        return -1;
    const int32_t began = XinWindowDrawBegin(CWnd::FromHandle(DrawHwnd(font->mapped_window)), xidc);
    const std::string copy = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
    HGDIOBJ old = SelectObject(xidc->DC(), static_cast<HFONT>(*font));
    SIZE extent{};
    GetTextExtentPoint32(xidc->DC(), copy.c_str(), static_cast<int>(copy.size()), &extent);
    SelectObject(xidc->DC(), old);
    if (began)
        XinWindowDrawEnd(xidc);
    return extent.cx;
}

const XinGlyphBox* XinFontGlyphBoxesGet(CXinFont* font, HDC dc) {
    if (!font || !dc)
        return nullptr;
    // Asked at every text measured: the GDI font the boxes were last found
    // for still has their description, any other is compared by its own.
    const uint64_t serial = GetFontSerial(*font);
    if (!font->glyph_boxes.empty() && serial != 0 && serial == font->glyph_boxes_serial)
        return font->glyph_boxes.data();
    const LOGFONT lf = LogFontOf(font);
    if (!font->glyph_boxes.empty() && SameLogFont(lf, font->glyph_boxes_font)) {
        font->glyph_boxes_serial = serial;
        return font->glyph_boxes.data();
    }
    std::vector<XinGlyphBox> boxes(256);
    HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(*font));
    for (UINT c = 0; c < 256; ++c) {
        GLYPHMETRICS m;
        if (GetGlyphOutline(dc, c, GGO_METRICS, &m, 0, nullptr, nullptr) == GDI_ERROR) {
            SelectObject(dc, old);
            return nullptr;
        }
        XinGlyphBox& box = boxes[c];
        box.left = static_cast<int16_t>(m.gmptGlyphOrigin.x);
        box.top = static_cast<int16_t>(-m.gmptGlyphOrigin.y);
        box.right = static_cast<int16_t>(m.gmptGlyphOrigin.x + static_cast<LONG>(m.gmBlackBoxX));
        box.bottom = static_cast<int16_t>(-m.gmptGlyphOrigin.y + static_cast<LONG>(m.gmBlackBoxY));
        box.advance = m.gmCellIncX;
    }
    SelectObject(dc, old);
    font->glyph_boxes = std::move(boxes);
    font->glyph_boxes_font = lf;
    font->glyph_boxes_serial = serial;
    return font->glyph_boxes.data();
}

int32_t XinFontCharWidthGet(CXinFont* font) {
    if (!font)
        return 0;
    if (font->average_char_width)
        return font->average_char_width;
    const int32_t width =
        XinFontTextWidthGet(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
    if (width <= 0)
        return 0; // not measured: asked again next time
    font->average_char_width = width / 52;
    return font->average_char_width;
}

int16_t XinFontTextRectMeasure(CXinFont* font, XiRect* r, int32_t horizontal, int32_t vertical,
                               const char* text, int32_t length) {
    if (!font)
        return 0;
    if (!font->mapped_window) {
        XinError(kXinErrorFontNotMapped, 1, 0);
        return 0;
    }
    XIDC* xidc = DrawingStateOf(font->mapped_window);
    if (!xidc)
        return 0;
    UINT format = DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK;
    if (horizontal == 4)
        format |= DT_RIGHT;
    else if (horizontal == 5)
        format |= DT_CENTER;
    if (vertical == 1)
        format |= DT_VCENTER;
    else if (vertical == 2)
        format |= DT_BOTTOM;
    const int32_t began = XinWindowDrawBegin(CWnd::FromHandle(DrawHwnd(font->mapped_window)), xidc);
    HGDIOBJ old = SelectObject(xidc->DC(), static_cast<HFONT>(*font));
    RECT area{r->left, r->top, r->right, r->bottom};
    DrawText(xidc->DC(), text, length, &area, format);
    SelectObject(xidc->DC(), old);
    if (began)
        XinWindowDrawEnd(xidc);
    *r = XiRect{area.top, area.left, area.bottom, area.right};
    return 1;
}
