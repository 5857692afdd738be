/*
 * Shows a bitmap that the user changes through a popup menu and the program exchanges as a packed
 * DIB. File, clipboard and DIB input all end in Replace, the one place that releases the old
 * bitmap, and a repaint follows from the caller. A press in OnMouseDown arms the menu, OnMouseUp
 * builds and shows it, and RunCommand carries out the choice. File and clipboard loads call back
 * into AcceptImage before a picture is made, the file one with the control as its context and the
 * clipboard one through gAsking.
 */
#include "xi/controls/image.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/defs/resource_reader.h"
#include "core/draw_tools.h"
#include "platform/gdi/image.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/event_records.h"
#include "xi/classes/menu.h"
#include "xi/controls/progress_bar.h"
#include "xi/lib/xi_obj.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/dib.h"
#include "xin/drawing.h"
#include "xin/image.h"
#include "xin/image_cache.h"
#include "xin/menu.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

namespace {

constexpr int32_t kClipboardBitmap = 1;
constexpr XiColor kEmptyColor = XiColor(0x808080);

// The control whose picture the clipboard is about to make: the clipboard's
// check carries only a 32-bit word, so the control waits here while it runs
// (GUI thread only).
XiImageImp* gAsking = nullptr;

// The context must be passed as a XiImageImp pointer, since it is cast straight back from void.
// Negative sizes are folded to -1, so AcceptImage sees a single value for an unreadable size.
int32_t AskFileSize(void* control, int32_t fileSize) {
    return static_cast<XiImageImp*>(control)->AcceptImage(fileSize < 0 ? -1 : fileSize) ? 1 : 0;
}

// The second word of the record is the size. With no control waiting in gAsking the answer is 0, a
// refusal.
int32_t AskClipboardSize(const int32_t record[2]) {
    return gAsking && gAsking->AcceptImage(record[1]) ? 1 : 0;
}

// Puts the current directory back when a dialog has moved it.
class CurrentDirectoryKeeper {
public:
    CurrentDirectoryKeeper() : saved_(std::filesystem::current_path(error_)) {}
    ~CurrentDirectoryKeeper() {
        // When the directory could not be read at the start, saved_ holds nothing useful and the
        // current directory is left alone.
        if (!error_)
            std::filesystem::current_path(saved_, error_);
    }

private:
    // Declared before saved_ because members are initialised in this order, and the initialiser of
    // saved_ already writes its result into error_.
    std::error_code error_;
    std::filesystem::path saved_;
};

// The chosen path of a file dialog; false when it was cancelled.
bool ChooseFile(const char* title, bool save, std::string& path) {
    // Lives until the function returns, so the directory is put back on the cancelled path as well
    // as after a choice.
    CurrentDirectoryKeeper keep;
    char* filter = XinImageFileFilterGet(0);
    XinFileSpec request{};
    request.type = "bmp";
    request.default_extension = "bmp";
    request.filter = filter;
    std::error_code error;
    const std::string cwd = std::filesystem::current_path(error).string();
    // The request starts zeroed and one byte is held back, so the directory stays terminated even
    // when a long path is cut.
    std::strncpy(request.directory, cwd.c_str(), sizeof(request.directory) - 1);
    const int32_t answer = XinDialogFile(title, &request, save ? 1 : 0);
    // The request points at the filter text, so it is freed only after the dialog has returned.
    XinMemoryFree(filter);
    if (answer != 1 || !request.name[0])
        return false;
    path = std::string(request.directory);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += request.name;
    return true;
}

} // namespace

XiRect XiFitToAspect(const XiControlImp& control, const XiRect& rect, int32_t width, int32_t height,
                     bool keep) {
    if (!keep || width <= 0 || height <= 0)
        return rect;
    XiRect r = rect;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // The smaller of the two factors decides which direction is already full; the other one is
    // shrunk. A 100 x 100 picture in a rectangle 200 wide and 100 high gives fx 2 and fy 1, so the
    // width becomes 100 and the height stays.
    const double fx = static_cast<double>(w) / width, fy = static_cast<double>(h) / height;
    // Shrinks the span to the needed length and moves its start by the alignment. With 100 pixels
    // spare, word 1 moves the start by 100, word 2 by 50, others by 0. A span that is already
    // short enough stays untouched.
    auto place = [](int32_t& start, int32_t& end, int32_t needed, int32_t alignment) {
        const int32_t spare = end - start - needed;
        if (spare <= 0)
            return;
        if (alignment == 1)
            start += spare;
        else if (alignment == 2)
            start += spare / 2;
        end = start + needed;
    };
    if (fx < fy)
        place(r.top, r.bottom, static_cast<int32_t>(height * fx + 0.5), control.GetVerticalAlignment());
    else
        place(r.left, r.right, static_cast<int32_t>(width * fy + 0.5), control.GetHorizontalAlignment());
    return r;
}

bool XiDibFits(const uint8_t* data, uint32_t size) {
    // The information header (offset, size): 0 4 header size (40); 4 4
    // width; 8 4 height; 12 2 planes; 14 2 bits per pixel; 16 4 compression;
    // 20 4 image size; 24 8 resolution; 32 4 colours used; 36 4 important.
    constexpr uint32_t kHeader = 40;
    if (!data || size < kHeader || DibRead32(data) != kHeader)
        return false;
    const auto width = static_cast<int32_t>(DibRead32(data + 4));
    const auto height = static_cast<int32_t>(DibRead32(data + 8));
    const uint16_t bits = DibRead16(data + 14);
    const uint32_t compression = DibRead32(data + 16);
    const uint32_t used = DibRead32(data + 32);
    // A negative height, which marks a top-down bitmap, is refused here too, so the size
    // arithmetic below works on positive numbers only.
    if (width <= 0 || height <= 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    // Compression 3 means bit fields, which are accepted only for 16 and 32 bits per pixel.
    if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32)))
        return false;
    if (bits <= 8 && used > (1u << bits))
        return false;
    // Bit fields put three 32-bit colour masks, 12 bytes, between the header and the colours.
    const uint64_t masks = compression == 3 ? 12 : 0;
    // For 8 bits and fewer, a count of 0 stands for the full table: 256 entries at 8 bits, 16 at 4
    // bits.
    const uint64_t colors = bits <= 8 ? (used != 0 ? used : (1u << bits)) : (used & 0xFFFF);
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which round up to 4
    // words or 16 bytes.
    const uint64_t row = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    // The sum must be 64 bits wide. Even the largest positive width and height at 32 bits per
    // pixel stay just below 2^64, so it cannot wrap to a small number and pass the comparison.
    const uint64_t needed = kHeader + masks + colors * 4 + row * static_cast<uint64_t>(height);
    return needed <= size;
}

// The control.

XiImageImp::XiImageImp(int32_t id, const XiRect& rect) : XiSelfDrawnImp(id, rect) {}

XiImageImp::XiImageImp() : XiImageImp(0, XiRect{}) {}

XiImageImp::~XiImageImp() {
    Replace(nullptr);
}

// Takes ownership of the given bitmap. Passing the one already held releases nothing, since the
// control would otherwise keep a released picture. Repainting is left to the caller, because the
// destructor comes through here as well.
void XiImageImp::Replace(plat::CBitmap* image) {
    if (image_ && image_ != image)
        XinImageRelease(image_);
    image_ = image;
}

void XiImageImp::OnPaint(const XiRect& update) {
    XiRect r;
    GetRect(r);
    if (!IsVisible() || r.Intersect(update).IsNull())
        return;
    if (!image_) {
        PaintEmpty(r);
        return;
    }
    XinWindow* window = XiControlWindow(*this);
    if (!window)
        return;
    plat::BITMAP info{};
    image_->GetBitmap(&info);
    const int32_t iw = info.bmWidth, ih = info.bmHeight;
    // Rectangles are written top, left, bottom, right, so the height comes before the width.
    XiRect source{0, 0, ih, iw};
    XiRect target = r;
    // Each direction is handled separately: a short picture narrows the target, a long one cuts
    // the source. A picture 40 wide and 30 high in a control 100 wide and 20 high fills the 60
    // pixels on the right with grey, ends the target at left + 40 and draws only the top 20 rows.
    if (!stretch_) {
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        if (iw < w) {
            PaintEmpty(XiRect{r.top, r.left + iw, r.bottom, r.right});
            target.right = r.left + iw;
        } else if (iw > w) {
            source.right = w;
        }
        if (ih < h) {
            // Runs only to target.right, which may already have been pulled in; the strip on the
            // right has covered the corner over its full height.
            PaintEmpty(XiRect{r.top + ih, r.left, r.bottom, target.right});
            target.bottom = r.top + ih;
        } else if (ih > h) {
            source.bottom = h;
        }
    }
    // Must come after the grey strips, because PaintEmpty leaves the clip on the strip it filled.
    XinWindowClipSet(window, &target);
    XinWindowBitmapStretchDraw(window, static_cast<plat::HBITMAP>(image_->GetSafeHandle()), &target, &source,
                               -1);
}

void XiImageImp::PaintEmpty(const XiRect& rect) {
    XinWindow* window = XiControlWindow(*this);
    if (!window)
        return;
    XinWindowClipSet(window, &rect);
    XiDrawPen pen;
    pen.Set(kEmptyColor, kXiPenHollow, 0);
    XiDrawBrush brush;
    brush.Set(kEmptyColor, kXiBrushSolid);
    XinWindowPenSet(window, &pen);
    XinWindowBrushSet(window, &brush);
    XinWindowRectDraw(window, &rect);
}

// The ratio comes from the preferred sizes of the layout, not from the bitmap. If either of them
// is 0, the whole rectangle is taken.
void XiImageImp::ArrangeLayout(const XiRect& rect, bool flag) {
    (void)flag;
    const XiLayoutSizes& s = GetLayoutSizes();
    SetLayoutRect(XiFitToAspect(*this, rect, s.preferred_width, s.preferred_height, keepAspect_));
}

// A press of whichever button inside the visible control is consumed, but only button 1 arms the
// popup menu and traps the mouse, which OnMouseUp releases again.
bool XiImageImp::OnMouseDown(XiMouseEvent& record) {
    XiRect r;
    GetRect(r);
    if (!IsVisible() || !r.Contains(record.point))
        return false;
    if (record.button == 1) {
        pressed_ = true;
        if (XinWindow* window = XiControlWindow(*this))
            XinWindowMouseTrap(window, 0);
    }
    return true;
}

// Acts only after a press that armed it, and clears that state and the trap first, before the menu
// can run. The release counts as handled even when no menu opens, as with a disabled control or a
// pointer that has left the rectangle.
bool XiImageImp::OnMouseUp(XiMouseEvent& record) {
    if (!pressed_)
        return false;
    pressed_ = false;
    XinWindowMouseRelease();
    XiRect r;
    GetRect(r);
    XinWindow* window = XiControlWindow(*this);
    if (!IsEnabled() || !r.Contains(record.point) || !window)
        return true;
    XiHandle<XiMenuImp> menu;
    BuildPopupMenu(menu);
    XiHandle<XiImageImp> self(this); // a command may end the control's window
    const int32_t command = XinWindowMenuPopup(window, menu->GetMenu(), record.point);
    if (command != 0)
        RunCommand(command);
    return true;
}

void XiImageImp::BuildPopupMenu(XiHandle<XiMenuImp>& out) const {
    out = XiMake<XiMenuImp>(XiString(""));
    struct Entry {
        const char* text;
        const char* help;
        int32_t command;
        bool enabled;
    } const entries[] = {
        {"Load File...", "Load bitmap from a file.", kXiImageLoad, true},
        {"Paste", "Paste bitmap from clipboard.", kXiImagePaste,
         XinClipboardFormatAvailable(kClipboardBitmap) != 0},
        {"Clear", "Clear bitmap.", kXiImageClear, HasImage()},
        {nullptr, nullptr, 0, true},
        {"Copy", "Copy bitmap to clipboard.", kXiImageCopy, HasImage()},
        {"Save As...", "Save bitmap to a file.", kXiImageSave, HasImage()},
    };
    // An entry without text becomes a separator; empty strings take the place of its null
    // pointers.
    for (const Entry& e : entries) {
        XiMenuItemImp item(XiString(e.text ? e.text : ""), XiString(e.help ? e.help : ""), e.command,
                           e.enabled, false, false);
        item.SetSeparator(e.text == nullptr);
        (void)out->InsertItem(item, -1);
    }
}

bool XiImageImp::LoadFile(const char* path) {
    auto* image = static_cast<plat::CBitmap*>(
        XinImageCacheLoad(path, kXinImageBitmap, plat::LR_LOADMAP3DCOLORS, 0, AskFileSize, this));
    if (!image)
        return false;
    // Reached only with a loaded bitmap, so a refused or unreadable file leaves the old picture in
    // place.
    Replace(image);
    return true;
}

void XiImageImp::RunCommand(int32_t command) {
    switch (command) {
    case kXiImageLoad: {
        std::string path;
        if (ChooseFile("Select Image", false, path) && LoadFile(path.c_str()))
            Redraw();
        return;
    }
    case kXiImagePaste: {
        // Asked again although the menu greys this entry, because the clipboard can change while
        // the menu is open and a caller can run the command without the menu.
        if (!XinClipboardFormatAvailable(kClipboardBitmap))
            return;
        int32_t size = 0;
        // Set just around the clipboard call and cleared before anything else happens, so no
        // pointer to this control stays behind for a later check.
        gAsking = this;
        auto* image =
            static_cast<plat::CBitmap*>(XinClipboardGet(kClipboardBitmap, &size, AskClipboardSize, 0));
        gAsking = nullptr;
        if (!image)
            return;
        Replace(image);
        Redraw();
        return;
    }
    case kXiImageSave: {
        std::string path;
        if (image_ && ChooseFile("Save As", true, path))
            (void)XinBitmapSave(image_, path.c_str(), 0); // a failed save shows nothing
        return;
    }
    case kXiImageCopy:
        if (image_)
            XinClipboardPut(kClipboardBitmap, 1, image_);
        return;
    case kXiImageClear:
        Replace(nullptr);
        Redraw();
        return;
    default:
        return;
    }
}

// Paints directly, using the control's own rectangle as the update area. OnPaint still draws
// nothing while the control is hidden.
void XiImageImp::Redraw() {
    XiRect r;
    GetRect(r);
    OnPaint(r);
}

bool XiImageImp::AcceptImage(int32_t size) {
    (void)size;
    return true;
}

void XiImageImp::SetImageFromDib(const XiHandle<XiBlobImp>& blob) {
    const bool had = image_ != nullptr;
    plat::CBitmap* image = nullptr;
    // XinBitmapFromDIB receives a pointer without a length, so the size has to be proved by
    // XiDibFits first. A blob that fails leaves image null, and the Replace below then drops the
    // old picture.
    if (blob.IsSet() && blob->GetSize() > 0 && XiDibFits(blob->GetData(), blob->GetSize()))
        image = XinBitmapFromDIB(0, blob->GetData());
    Replace(image);
    if (had || image)
        Redraw();
}

void XiImageImp::GetImageAsDib(XiHandle<XiBlobImp>& out) const {
    // Reset first, so each early return hands back an empty handle rather than the caller's
    // previous blob.
    out.Reset();
    if (!image_)
        return;
    const uint32_t size = XinBitmapDIBSizeGet(image_, nullptr, nullptr);
    if (size == 0)
        return;
    out = XiMake<XiBlobImp>();
    out->Allocate(size);
    XinBitmapDIBFill(image_, size, out->GetData());
}

// The definition reader.

bool XiResImageImp::ReadProperty(XiResourceImp& node) {
    XiLayoutSizes& s = GetLayoutSizes();
    // The top-left corner from the definition, or 0, 0 when the control has none.
    auto pixelLeftTop = [this](int32_t& left, int32_t& top) {
        left = top = 0;
        if (XiObjDef* def = GetDefinition()) {
            const XiRect& p = static_cast<XiSelfDrawnDef*>(def->type_def)->pixel_rect;
            left = p.left;
            top = p.top;
        }
    };
    switch (node.GetKeywordId()) {
    case 1510:
        SetShown(!node.GetBoolean());
        return true;
    case kXiKwPreferredWidth:
    // Order in the definition matters: this overwrites both limits of its direction, so an
    // explicit minimum or maximum has to follow the preferred size to last. A width of 75 with
    // left at 20 puts the right edge at 95 and gives limits of 37 and 150.
    case kXiKwPreferredHeight: {
        // The preferred size, the definition's pixel rectangle that long
        // from its corner, and half and twice it as the limits.
        const bool width = node.GetKeywordId() == kXiKwPreferredWidth;
        const int32_t size = node.GetInteger();
        int32_t left = 0, top = 0;
        pixelLeftTop(left, top);
        if (width)
            SetPixelRight(left + size);
        else
            SetPixelBottom(top + size);
        (width ? s.preferred_width : s.preferred_height) = size;
        (width ? s.minimum_width : s.minimum_height) = size / 2;
        (width ? s.maximum_width : s.maximum_height) = size * 2;
        return true;
    }
    case kXiKwMinimumWidth:
        s.minimum_width = node.GetInteger();
        return true;
    case kXiKwMaximumWidth:
        s.maximum_width = node.GetInteger();
        return true;
    case kXiKwMinimumHeight:
        s.minimum_height = node.GetInteger();
        return true;
    case kXiKwMaximumHeight:
        s.maximum_height = node.GetInteger();
        return true;
    case kXiKwKeepAspect:
        SetKeepAspect(node.GetBoolean());
        return true;
    default:
        return ReadControlProperty(node, Self());
    }
}
