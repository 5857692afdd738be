#include <QFontDatabase>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/gdi/gdi_private.h"
#include "platform/os/collation.h"
#include "platform/os/text_1252.h"
#include "platform/window/window_system.h"

namespace plat {
namespace gdi {
namespace {

// The em size in pixels that gives a cell (ascent + descent) of the height.
int EmForCell(QFont f, int cell) {
    f.setPixelSize(1000);
    QFontMetricsF m(f);
    double ratio = (m.ascent() + m.descent()) / 1000.0;
    return std::max(1, static_cast<int>(std::lround(cell / (ratio > 0 ? ratio : 1.0))));
}

QFont MakeQFont(const LOGFONT& lf) {
    detail::EnsureApplication();
    std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    QFont f(QString::fromStdString(Utf8From1252(face.empty() ? "Arial" : face)));
    switch (lf.lfPitchAndFamily & 0xF0) {
    case FF_ROMAN:
        f.setStyleHint(QFont::Serif);
        break;
    case FF_SWISS:
        f.setStyleHint(QFont::SansSerif);
        break;
    case FF_MODERN:
        f.setStyleHint(QFont::TypeWriter);
        break;
    default:
        break;
    }
    f.setFixedPitch((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH);
    f.setWeight(static_cast<QFont::Weight>(std::clamp(lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight, 100, 900)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(false);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    int h = lf.lfHeight;
    f.setPixelSize(h < 0 ? -h : (h > 0 ? EmForCell(f, h) : 16));
    return f;
}

void Measure(Font& font) {
    font.metrics = std::make_unique<QFontMetrics>(font.qfont);
    const QFontMetrics& m = *font.metrics;
    TEXTMETRIC& tm = font.tm;
    tm.tmAscent = m.ascent();
    tm.tmDescent = m.descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - font.qfont.pixelSize());
    tm.tmExternalLeading = std::max(0, m.leading());
    tm.tmAveCharWidth = m.averageCharWidth();
    tm.tmMaxCharWidth = m.maxWidth();
    tm.tmWeight = font.lf.lfWeight == 0 ? FW_NORMAL : font.lf.lfWeight;
    tm.tmItalic = font.lf.lfItalic;
    tm.tmUnderlined = font.lf.lfUnderline;
    tm.tmStruckOut = font.lf.lfStrikeOut;
    // The low bit set means a variable pitch, the way callers test it.
    tm.tmPitchAndFamily = static_cast<BYTE>((font.lf.lfPitchAndFamily & 0xF0) |
                                            (m.horizontalAdvance('i') != m.horizontalAdvance('W') ? 1 : 0));
    tm.tmCharSet = font.lf.lfCharSet;
}

Font* NewFont(const LOGFONT& lf) {
    static uint64_t serial = 0;
    auto f = std::make_unique<Font>();
    f->serial = ++serial;
    f->lf = lf;
    f->qfont = MakeQFont(lf);
    Measure(*f);
    return Register(std::move(f));
}

LOGFONT Stock(const char* face, int height, int weight, BYTE pitch) {
    LOGFONT lf;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = pitch;
    return lf;
}

struct Line {
    QString text;
    int width = -1; // -1 until measured
};
// Most texts are one line: those take no allocation.
using Lines = QVarLengthArray<Line, 1>;

// Removes the prefix marks: "&x" underlines x, "&&" is one '&'.
QString StripPrefix(const QString& in, int* underline) {
    *underline = -1;
    if (!in.contains(u'&')) {
        return in; // nothing to remove: the text shares its body
    }
    QString out;
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '&' && i + 1 < in.size()) {
            ++i;
            if (in[i] != '&') {
                *underline = static_cast<int>(out.size());
            }
        }
        out += in[i];
    }
    return out;
}

// Whether the text holds a line end, in one pass over it.
bool HasLineEnd(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'\n' || c == u'\r'; });
}

Lines BreakLines(const QString& text, const QFontMetrics& m, UINT format, int width) {
    Lines lines;
    auto add = [&](const QString& s) { lines.append(Line{s, -1}); };
    if (format & DT_SINGLELINE) {
        if (!HasLineEnd(text)) {
            add(text);
            return lines;
        }
        QString s = text;
        s.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace('\n', ' ').replace('\r', ' ');
        add(s);
        return lines;
    }
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    for (const QString& para : normal.split('\n')) {
        if (!(format & DT_WORDBREAK)) {
            add(para);
            continue;
        }
        QString current;
        for (const QString& word : para.split(' ')) {
            QString candidate = current.isEmpty() ? word : current + ' ' + word;
            if (!current.isEmpty() && m.horizontalAdvance(candidate) > width) {
                add(current);
                current = word;
            } else {
                current = candidate;
            }
        }
        add(current);
    }
    return lines;
}

QString Ellipsize(const QString& s, const QFontMetrics& m, int width) {
    if (m.horizontalAdvance(s) <= width) {
        return s;
    }
    QString out = s;
    while (!out.isEmpty() && m.horizontalAdvance(out + QLatin1String("...")) > width) {
        out.chop(1);
    }
    return out + QLatin1String("...");
}

// Draws a printed text with its baseline starting at the point from the
// glyphs kept for it (see KeptGlyphs); false when the caller is to draw it
// as text: the first time, on a painter whose glyph runs may differ from
// its texts (those KeptGlyphs refuses, another composition, right to
// left), for a decorated font, or for a text other than printable ASCII
// (which reads left to right however the painter lays out).
bool DrawKept(QPainter* p, Canvas& canvas, const Font& font, const QPoint& at, const QString& s) {
    if (s.isEmpty() || p->layoutDirection() == Qt::RightToLeft ||
        p->compositionMode() != QPainter::CompositionMode_SourceOver || font.serial == 0 ||
        canvas.font_serial != font.serial)
        return false;
    const QFont& drawn = p->font();
    if (drawn.underline() || drawn.strikeOut() || drawn.overline())
        return false;
    // The store keys texts by their bytes: printable ASCII is one byte a
    // character.
    std::string& ascii = canvas.kept_text;
    ascii.clear();
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
        ascii.push_back(static_cast<char>(c.unicode()));
    }
    if (!canvas.kept_glyphs)
        canvas.kept_glyphs = std::make_unique<KeptGlyphs>();
    KeptGlyphs& kept = *canvas.kept_glyphs;
    // The font's serial names it for this document's painter alone.
    KeptGlyphs::Texts* texts = kept.For(*p, font.serial, KeptGlyphs::Key::kAlone);
    return texts && kept.Draw(*p, *texts, at, ascii);
}

// Draws one run of text with its cell's top-left at (x, top), the
// background box first in OPAQUE mode.
void DrawRun(QPainter* p, const DC& dc, const Font& font, int x, int top, const QString& s, int width) {
    if (dc.bk_mode == OPAQUE) {
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(QRect(x, top, width, font.tm.tmHeight), ToQColor(dc.bk_color));
    }
    p->setCompositionMode(dc.rop2 == R2_COPYPEN ? QPainter::CompositionMode_SourceOver : PenMode(dc.rop2));
    if (dc.canvas->font_serial != font.serial) {
        p->setFont(font.qfont);
        dc.canvas->font_serial = font.serial;
    }
    Canvas& canvas = *dc.canvas;
    if (!canvas.text_pen_made || canvas.text_pen_color != dc.text_color) {
        canvas.text_pen = QPen(ToQColor(dc.text_color));
        canvas.text_pen_color = dc.text_color;
        canvas.text_pen_made = true;
    }
    p->setPen(canvas.text_pen);
    // A painter that held an equal pen already keeps its own: taking that
    // one lets the next text's setPen find the very pen it holds at once
    // instead of comparing them field by field.
    if (canvas.text_pen.isDetached())
        canvas.text_pen = p->pen();
    const QPoint at(x, top + font.tm.tmAscent);
    if (!canvas.print || !DrawKept(p, canvas, font, at, s))
        p->drawText(at, s);
}

// What a run of text with its cell's top-left at (x, top) may change, with
// no measuring beyond what the caller did: advance is the run's width when
// measured (< 0 when not), chars its number of characters. A glyph's ink may
// stand out of its cell (italic overhang, accents, a letter's tail) by less
// than the cell's height on every side, and no character advances further
// than the widest one or the cell's height (a character of a fallback font).
int MostAdvance(const Font& font) {
    return std::max(font.tm.tmMaxCharWidth, font.tm.tmHeight);
}

QRect TextBounds(const Font& font, int x, int top, int advance, int chars) {
    const int h = font.tm.tmHeight;
    const int width = advance >= 0 ? advance : chars * MostAdvance(font);
    return QRect(x - h, top - h, width + 2 * h, 3 * h);
}

// The UTF-16 character of each 1252 byte: 1252 is Latin-1 except in
// 0x80-0x9F.
const std::array<char16_t, 256>& Utf16Of1252() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int c = 0; c < 256; ++c) {
            t[static_cast<size_t>(c)] = static_cast<char16_t>(
                c >= 0x80 && c <= 0x9F ? UnicodeFrom1252(static_cast<unsigned char>(c)) : c);
        }
        return t;
    }();
    return table;
}

} // namespace

Font* StockFont(int index) {
    static Font* fonts[DEFAULT_GUI_FONT + 1] = {};
    if (index < ANSI_FIXED_FONT || index > DEFAULT_GUI_FONT) {
        return nullptr;
    }
    if (fonts[index] == nullptr) {
        LOGFONT lf = index == ANSI_FIXED_FONT ? Stock("Courier New", -13, FW_NORMAL, FF_MODERN | FIXED_PITCH)
                     : index == SYSTEM_FONT   ? Stock("Arial", -13, FW_BOLD, FF_SWISS | VARIABLE_PITCH)
                     : index == DEFAULT_GUI_FONT ? Stock("Arial", -11, FW_NORMAL, FF_SWISS | VARIABLE_PITCH)
                                                 : Stock("Arial", -13, FW_NORMAL, FF_SWISS | VARIABLE_PITCH);
        fonts[index] = NewFont(lf);
        fonts[index]->stock = true;
    }
    return fonts[index];
}

void SetDefaultFont(DC& dc) {
    dc.font = StockFont(SYSTEM_FONT);
    assert(dc.font); // the stock fonts are made on first use and never go
}

const Font& CurrentFont(const DC& dc) {
    return dc.font ? *dc.font : *StockFont(SYSTEM_FONT);
}

QString ToQString(const char* text, int count) {
    if (text == nullptr) {
        return QString();
    }
    qsizetype n = count < 0 ? static_cast<qsizetype>(std::strlen(text)) : count;
    // One pass, a character a byte: a list draws a converted text per cell.
    const std::array<char16_t, 256>& utf16 = Utf16Of1252();
    QString out(n, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        to[i] = utf16[static_cast<unsigned char>(text[i])];
    }
    return out;
}

} // namespace gdi

using namespace gdi;

int MulDiv(int a, int b, int c) {
    if (c == 0) {
        return -1;
    }
    int64_t num = static_cast<int64_t>(a) * b;
    int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
    bool negative = (num < 0) != (c < 0);
    int64_t q = ((num < 0 ? -num : num) + half) / (c < 0 ? -static_cast<int64_t>(c) : c);
    q = negative ? -q : q;
    if (q > INT32_MAX || q < INT32_MIN) {
        return -1;
    }
    return static_cast<int>(q);
}

BOOL SystemParametersInfo(UINT action, UINT, void* out, UINT) {
    if (action != SPI_GETNONCLIENTMETRICS || out == nullptr) {
        return FALSE;
    }
    auto* m = static_cast<NONCLIENTMETRICS*>(out);
    if (m->cbSize != sizeof(NONCLIENTMETRICS)) {
        return FALSE;
    }
    *m = NONCLIENTMETRICS{};
    LOGFONT normal = Stock("Arial", -12, FW_NORMAL, FF_SWISS | VARIABLE_PITCH);
    m->lfCaptionFont = Stock("Arial", -12, FW_BOLD, FF_SWISS | VARIABLE_PITCH);
    m->lfSmCaptionFont = m->lfCaptionFont;
    m->lfMenuFont = normal;
    m->lfStatusFont = normal;
    m->lfMessageFont = normal;
    return TRUE;
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (lf == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<HFONT>(static_cast<Object*>(NewFont(*lf)));
}

uint64_t GetFontSerial(HFONT font) {
    const Font* f = As<Font>(font, Kind::kFont);
    return f ? f->serial : 0;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* out) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || out == nullptr) {
        return FALSE;
    }
    *out = CurrentFont(*dc).tm;
    return TRUE;
}

int GetTextFace(HDC hdc, int size, char* out) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || out == nullptr || size <= 0) {
        return 0;
    }
    const LOGFONT& lf = CurrentFont(*dc).lf;
    size_t n = std::min(strnlen(lf.lfFaceName, LF_FACESIZE), static_cast<size_t>(size - 1));
    std::memcpy(out, lf.lfFaceName, n);
    out[n] = '\0';
    return static_cast<int>(n);
}

int EnumFontFamiliesEx(HDC hdc, const LOGFONT* lf, FONTENUMPROC proc, LPARAM data, DWORD flags) {
    (void)flags;
    DC* dc = ToDC(hdc);
    if (dc == nullptr || lf == nullptr || proc == nullptr) {
        return 0;
    }
    const std::vector<std::string>* own = dc->print ? PrinterFonts(*dc->print) : nullptr;
    const std::string_view wanted(lf->lfFaceName, strnlen(lf->lfFaceName, LF_FACESIZE));
    const DWORD type = own ? DEVICE_FONTTYPE : TRUETYPE_FONTTYPE;
    int answer = 1;
    // Offers one family to proc when it is the one wanted; false once proc stops.
    const auto offer = [&](const std::string& family) {
        if (!wanted.empty() &&
            !std::equal(wanted.begin(), wanted.end(), family.begin(), family.end(), [](char a, char b) {
                return ToLower1252(static_cast<unsigned char>(a)) ==
                       ToLower1252(static_cast<unsigned char>(b));
            })) {
            return true;
        }
        LOGFONT found;
        found.lfCharSet = ANSI_CHARSET;
        std::strncpy(found.lfFaceName, family.c_str(), LF_FACESIZE - 1);
        TEXTMETRIC metrics;
        answer = proc(&found, &metrics, type, data);
        return answer != 0;
    };
    // Each family is offered as it is read: a probe that stops at the first
    // family reads no more of them.
    if (own) {
        for (const std::string& family : *own) {
            if (!offer(family)) {
                break;
            }
        }
        return answer;
    }
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (!offer(Cp1252FromUtf8(family.toStdString()))) {
            break;
        }
    }
    return answer;
}

BOOL GetTextExtentPoint32(HDC hdc, const char* text, int count, SIZE* out) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || out == nullptr || count < 0 || (text == nullptr && count > 0)) {
        return FALSE;
    }
    const Font& f = CurrentFont(*dc);
    out->cx = count == 0 ? 0 : f.metrics->horizontalAdvance(ToQString(text, count));
    out->cy = f.tm.tmHeight;
    return TRUE;
}

DWORD GetGlyphOutline(HDC hdc, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD, void*, const MAT2*) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || metrics == nullptr || format != GGO_METRICS || ch > 0xFF) {
        return GDI_ERROR;
    }
    const char c = static_cast<char>(ch);
    const QString s = ToQString(&c, 1);
    const QFontMetricsF m(CurrentFont(*dc).qfont);
    const QRectF ink = m.boundingRect(s.at(0));
    *metrics = GLYPHMETRICS{};
    metrics->gmCellIncX = static_cast<short>(std::lround(m.horizontalAdvance(s.at(0))));
    if (ink.isEmpty()) {
        return 0;
    }
    const int left = static_cast<int>(std::floor(ink.left()));
    const int top = static_cast<int>(std::floor(ink.top())); // below the baseline is positive here
    metrics->gmptGlyphOrigin = POINT{left, -top};
    metrics->gmBlackBoxX = static_cast<UINT>(static_cast<int>(std::ceil(ink.right())) - left);
    metrics->gmBlackBoxY = static_cast<UINT>(static_cast<int>(std::ceil(ink.bottom())) - top);
    return 0;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* r, const char* text, UINT count,
                const int* dx) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || (text == nullptr && count > 0)) {
        return FALSE;
    }
    QPainter* p = dc->OpenPainter();
    if (p == nullptr) {
        return TRUE;
    }
    const Font& f = CurrentFont(*dc);
    QString s = ToQString(text, static_cast<int>(count));
    // Measuring shapes the text once more than drawing does: only a run
    // placed by its width (centred, right-aligned) or boxed in the
    // background colour needs it.
    const bool placedByWidth = (dc->text_align & TA_RIGHT) != 0;
    const bool boxed = dc->bk_mode == OPAQUE && !(options & ETO_OPAQUE);
    int width = 0;
    bool measured = false;
    if (dx) {
        for (UINT i = 0; i < count; ++i) {
            width += dx[i];
        }
    } else if (!s.isEmpty() && (placedByWidth || boxed)) {
        width = f.metrics->horizontalAdvance(s);
        measured = true;
    }
    int left = x, top = y;
    if ((dc->text_align & TA_CENTER) == TA_CENTER) {
        left -= width / 2;
    } else if (dc->text_align & TA_RIGHT) {
        left -= width;
    }
    if ((dc->text_align & TA_BASELINE) == TA_BASELINE) {
        top -= f.tm.tmAscent;
    } else if (dc->text_align & TA_BOTTOM) {
        top -= f.tm.tmHeight;
    }
    QRect box = r ? QRect(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1)) : QRect();
    bool clipped = (options & ETO_CLIPPED) && r;
    if (dc->CountsDrawn()) {
        QRect ink;
        if (dx) {
            // Each character drawn at its own start, with its background box
            // of its spacing and its glyph of at most the widest advance.
            int lo = 0, hi = 0, pos = 0;
            const int most = MostAdvance(f);
            for (UINT i = 0; i < count && i < static_cast<UINT>(s.size()); ++i) {
                lo = std::min({lo, pos, pos + dx[i]});
                hi = std::max({hi, pos + most, pos + dx[i]});
                pos += dx[i];
            }
            ink = TextBounds(f, left + lo, top, hi - lo, 0);
        } else {
            ink = TextBounds(f, left, top, measured ? width : -1, static_cast<int>(s.size()));
        }
        if (clipped) {
            ink &= box;
        }
        if ((options & ETO_OPAQUE) && r) {
            ink |= box;
        }
        dc->Drawn(ink);
    }
    if ((options & ETO_OPAQUE) && r) {
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->fillRect(box, ToQColor(dc->bk_color));
    }
    if (clipped) {
        p->save();
        p->setClipRect(box, Qt::IntersectClip);
    }
    int saved_mode = dc->bk_mode;
    if (options & ETO_OPAQUE) {
        dc->bk_mode = TRANSPARENT;
    }
    if (dx == nullptr) {
        DrawRun(p, *dc, f, left, top, s, width);
    } else {
        int pos = left;
        for (UINT i = 0; i < count && i < static_cast<UINT>(s.size()); ++i) {
            DrawRun(p, *dc, f, pos, top, s.mid(static_cast<qsizetype>(i), 1), dx[i]);
            pos += dx[i];
        }
    }
    dc->bk_mode = saved_mode;
    if (clipped) {
        p->restore();
        dc->canvas->font_serial = 0;
    }
    return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, const char* text, int count) {
    if (count < 0) {
        return FALSE;
    }
    DC* dc = ToDC(hdc);
    if (dc == nullptr) {
        return FALSE;
    }
    const Font& f = CurrentFont(*dc);
    if (f.lf.lfEscapement == 0) {
        return ExtTextOut(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
    }
    QPainter* p = dc->Painter();
    if (p == nullptr) {
        return TRUE;
    }
    // Turned text: the cell's top-left corner stays at (x, y).
    p->save();
    p->translate(x, y);
    p->rotate(-f.lf.lfEscapement / 10.0);
    QString s = ToQString(text, count);
    DrawRun(p, *dc, f, 0, 0, s, f.metrics->horizontalAdvance(s));
    p->restore();
    dc->canvas->font_serial = 0;
    return TRUE;
}

int DrawText(HDC hdc, const char* text, int count, RECT* r, UINT format) {
    DC* dc = ToDC(hdc);
    if (dc == nullptr || r == nullptr || text == nullptr) {
        return 0;
    }
    const Font& f = CurrentFont(*dc);
    const QFontMetrics& m = *f.metrics;
    int underline = -1;
    QString s = ToQString(text, count);
    if (!(format & DT_NOPREFIX)) {
        s = StripPrefix(s, &underline);
    }
    if (format & DT_EXPANDTABS) {
        s.replace('\t', QString(8, ' '));
    }
    int width = r->right - r->left;
    Lines lines = BreakLines(s, m, format, width);
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE) && !lines.empty()) {
        lines[0].text = Ellipsize(lines[0].text, m, width);
    }
    // Widths are measured only where something needs them.
    bool need_width =
        (format & (DT_CALCRECT | DT_CENTER | DT_RIGHT)) || dc->bk_mode == OPAQUE || underline >= 0;
    if (need_width) {
        for (Line& l : lines) {
            l.width = m.horizontalAdvance(l.text);
        }
    }
    int line_h = f.tm.tmHeight;
    int height = static_cast<int>(lines.size()) * line_h;
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& l : lines) {
            widest = std::max(widest, l.width);
        }
        r->right = r->left + widest;
        r->bottom = r->top + height;
        return height;
    }
    int top = r->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            top = r->top + (r->bottom - r->top - line_h) / 2;
        } else if (format & DT_BOTTOM) {
            top = r->bottom - line_h;
        }
    }
    // Cut to its rectangle, the text changes nothing outside it; uncut, it
    // may change anything within the clip.
    const QRect box(QPoint(r->left, r->top), QPoint(r->right - 1, r->bottom - 1));
    QPainter* p = (format & DT_NOCLIP) ? dc->Painter() : dc->Painter(box);
    if (p == nullptr) {
        return top - r->top + height;
    }
    // The context's own clip comes back at its next call.
    if (!(format & DT_NOCLIP) && !dc->NarrowClip(p, box)) {
        return top - r->top + height; // nothing of the rectangle is visible
    }
    int y = top;
    for (const Line& l : lines) {
        int x = r->left;
        if (format & DT_CENTER) {
            x = r->left + (width - l.width) / 2;
        } else if (format & DT_RIGHT) {
            x = r->right - l.width;
        }
        DrawRun(p, *dc, f, x, y, l.text, l.width);
        if (underline >= 0 && &l == &lines.front() && underline < l.text.size()) {
            int ux = x + m.horizontalAdvance(l.text.left(underline));
            int uw = m.horizontalAdvance(l.text.mid(underline, 1));
            p->fillRect(QRect(ux, y + f.tm.tmAscent + 1, uw, 1), ToQColor(dc->text_color));
        }
        y += line_h;
    }
    return top - r->top + height;
}

} // namespace plat
