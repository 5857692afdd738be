#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/mfc_gdi.h"
#include "xin/window_record.h"

// XIN fonts: a GDI font with its point size, the window it is mapped to and
// the text metrics read there. Mapping fixes the resolution that turns
// points into pixels; measuring needs a mapped font (error 20097 else).
// A font outlives the windows it meets: when its mapped window's record
// goes away the font is unmapped again, so that no font points at a
// window that is gone (the next caller that needs it mapped maps it).
// GUI thread only.
// One character's ink around its pen position on the baseline, in pixels
// (y downwards, so top is negative above the baseline), and the advance
// to the next pen position. A character without ink has left == right.
struct XinGlyphBox {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
    int16_t advance = 0;
};

class CXinFont : public plat::CFont {
public:
    CXinFont();
    ~CXinFont() override;

    int32_t point_size = 0;
    XinWindow* mapped_window = nullptr; // null when unmapped; never a deleted record
    int32_t printer_mapped = 0;
    // The print job (its printer record) and context the GDI object was
    // last made for by the printer re-making; null once anything else makes
    // it again or the job ends. Lets a font drawn line after line, page
    // after page (each page has a print window of its own), be made only
    // when it changes.
    const void* printer_job = nullptr;
    plat::HDC printer_dc = nullptr;
    // What that making started from: the point size, whether a device font
    // could stand in, and the description it made.
    int32_t printer_points = 0;
    bool printer_fallback = false;
    plat::LOGFONT printer_made{};
    // The GDI font that making left in place (its serial, 0: none): while the
    // font still holds it, its description is printer_made without reading it
    // back, which a check at every text drawn would otherwise do.
    uint64_t printer_serial = 0;
    // The GDI font a device-font choice at printer_points, in this job and
    // context, found holding what it would choose (its serial, 0: none): a
    // text that may fall back to a device font after one that may not needs
    // no choice again while the font still holds it.
    uint64_t printer_device_serial = 0;
    plat::TEXTMETRIC metrics{};
    int32_t average_char_width = 0; // 0 = not yet measured
    // The ink boxes of the characters 0 to 255 (empty until read) and the
    // description of the GDI font they were read from: read again once the
    // font is made from another description.
    std::vector<XinGlyphBox> glyph_boxes;
    plat::LOGFONT glyph_boxes_font{};
    uint64_t glyph_boxes_serial = 0; // the GDI font they were read from or found equal to, 0: none
};

constexpr int32_t kXinErrorFontNotMapped = 20097;

CXinFont* XinFontCreate();
void XinFontDestroy(CXinFont* font);
void XinFontCopy(CXinFont** out, const CXinFont* source);
int16_t XinFontEqual(const CXinFont* a, const CXinFont* b);
void XinFontFamilySet(CXinFont* font, int32_t family);
int32_t XinFontFamilyGet(const CXinFont* font);
void XinFontSizeSet(CXinFont* font, int32_t points);
int32_t XinFontSizeGet(const CXinFont* font);
void XinFontBoldSet(CXinFont* font, int16_t bold);
void XinFontItalicSet(CXinFont* font, uint8_t italic);
void XinFontUnderlineSet(CXinFont* font, uint8_t underline);
int16_t XinFontIsBold(const CXinFont* font);
int16_t XinFontIsItalic(const CXinFont* font);
int16_t XinFontIsUnderline(const CXinFont* font);
int16_t XinFontIsMapped(const CXinFont* font);
void XinFontUnmap(CXinFont* font);
// Unmaps every live font mapped to w; called as w's record is deleted.
void XinFontsWindowGone(const XinWindow* w);
// Forgets what the fonts learnt of a print job's printer and which fonts
// were made for its context; called as the job's record ends or starts
// again, before its context is deleted.
void XinFontsPrintJobGone(const void* job);
// A print window's font is made at the printer's resolution (and left
// selected in its context); mapping it to any other window again makes it
// at that window's resolution.
void XinWindowFontMap(XinWindow* w, CXinFont* font);
// Before drawing a given font on a print window: the font is made again at
// the printer's resolution. With the device-font fallback (text drawn at a
// point), a face the printer lacks on a printer that offers nothing but
// "Device Font" families becomes the one of those for the font's size:
// below 8 points "Device Font 17cpi", above 10 "Device Font 10cpi", else
// "Device Font 12cpi". Nothing for other windows.
constexpr bool kXinDeviceFontFallback = true;
void XinFontPrinterRemake(XinWindow* w, CXinFont* font, bool device_fallback = false);
void XinFontMetricsGet(const CXinFont* font, int32_t* leading, int32_t* ascent, int32_t* descent);
// -1 for a null font, no drawing state or a length of 3200 or more; 0 unmapped.
int32_t XinFontTextWidthGet(CXinFont* font, const char* text, int32_t length);
int32_t XinFontCharWidthGet(CXinFont* font);
// The ink boxes of the characters 0 to 255 of font as it is made now,
// indexed by character; read on dc (any context, the font is selected for
// the reading) the first time and again after the font was made from
// another description. Null without font or context.
const XinGlyphBox* XinFontGlyphBoxesGet(CXinFont* font, plat::HDC dc);
int16_t XinFontTextRectMeasure(CXinFont* font, XiRect* r, int32_t horizontal, int32_t vertical,
                               const char* text, int32_t length);
// The GDI height of a point size at a resolution.
int32_t XinFontHeightFor(int32_t points, int32_t pixels_per_inch);
