#include "editors/text_editor.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/color.h"
#include "core/draw_tools.h"
#include "editors/buffer_lines.h"
#include "platform/os/temp_file_name.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xi/lib/edit_menu.h"
#include "xi/lib/preferences.h"
#include "xin/app.h"
#include "xin/drawing.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/small.h"
#include "xin/window_ops.h"

namespace {

constexpr int32_t kWidthLimit = 1024;    // horizontal range in columns
constexpr int32_t kColumnStep = 12;      // the view follows the caret in steps of this many columns
constexpr int32_t kMinHeight = 40;       // the smallest height SetBottom leaves
constexpr int32_t kMinWidth = 100;       // the smallest width SetRight leaves
constexpr int16_t kNativeControlBar = 2; // the bar is a scroll-bar window of its own

bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

uint8_t Upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

// The file a save writes: the path itself, or for a symbolic link the file
// the chain of links ends at, so that the new text replaces the target and
// the link stays a link. A link relative to its folder resolves there.
// False for a chain that does not end (the same limit the system has).
bool ResolveSaveTarget(std::string path, std::string* out) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = path;
            return true;
        }
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof(target) - 1);
        if (n < 0)
            return false;
        target[n] = 0;
        if (target[0] == '/') {
            path = target;
            continue;
        }
        const size_t slash = path.rfind('/');
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
    }
    return false;
}

// The bytes up to and including the next line feed, or all n when there is
// none; n > 0.
int32_t StepToNextLine(const char* bytes, int32_t n) {
    const void* feed = std::memchr(bytes, '\n', static_cast<size_t>(n));
    return feed ? static_cast<int32_t>(static_cast<const char*>(feed) - bytes) + 1 : n;
}

} // namespace

// The buffer's view: the buffer holds its views uncounted, and the editor
// cannot be one itself without a second reference count, so this small
// object forwards the buffer's calls to it.
class XiTextEditorImp::Link : public XiBufferEditorImp {
    XI_TYPE_OWN(Link)

public:
    explicit Link(XiTextEditorImp* editor) : editor_(editor) {}
    void RecalcExtents() override { editor_->RecountLines(); }
    void RebuildLineTable() override { editor_->RebuildLineStarts(); }
    void SetCaretPosition(int32_t position) override { editor_->SetCaret(position); }
    void SetReadOnly(bool readOnly) override { editor_->SetReadOnly(readOnly); }
    void RepaintAll() override { editor_->SetLineCountStale(editor_->linesStale_ != 0); }
    void CloseWindow() override { editor_->CloseWindow(); }

private:
    XiTextEditorImp* editor_; // the owner, which outlives this object's use by the buffer
};

XiTextEditorImp::XiTextEditorImp(int32_t id, const XiRect& rect) : XiSelfDrawnImp(id, rect) {
    link_ = XiMake<Link>(this);
    Init();
    view_.back_color = XinColorSystemGet(1);
    view_.margin_top = 4;
    view_.margin_left = 4;
    view_.margin_bottom = 0;
    view_.margin_right = 0;
    XiFontGetDefault(view_.font);
}

XiTextEditorImp::XiTextEditorImp(const XiTextEditorImp& other) : XiSelfDrawnImp(other.GetId(), XiRect{}) {
    XiRect rect;
    other.GetRect(rect);
    SetPixelRect(rect);
    link_ = XiMake<Link>(this);
    Init();
    const XiTextViewState& o = other.view_;
    view_.back_color = o.back_color;
    view_.margin_top = o.margin_top, view_.margin_left = o.margin_left;
    view_.margin_bottom = o.margin_bottom, view_.margin_right = o.margin_right;
    view_.font = o.font;
    view_.rect = o.rect;
    view_.read_only = o.read_only;
    view_.line_height = o.line_height, view_.char_width = o.char_width;
    fit_.SetFollowWindow(other.fit_.FollowHeight(), other.fit_.FollowWidth());
    minRightEnabled_ = other.minRightEnabled_;
    bottom_ = other.bottom_, right_ = other.right_, minRight_ = other.minRight_;
    rectOffsetH_ = other.rectOffsetH_, rectOffsetV_ = other.rectOffsetV_;
    frameColor_ = other.frameColor_;
}

XiTextEditorImp::~XiTextEditorImp() {
    Detach();
}

void XiTextEditorImp::Init() {
    Attach(XiMake<XiEditBufferImp>());
    path_ = XiString();
    frameColor_ = 0x80000000u;
    fit_ = XiTextEditorFit{};
    minRightEnabled_ = readOnly_ = 0;
    linesStale_ = 1;
    firstLine_ = secondFirstLine_ = firstColumn_ = scrollBars_.totalHeight_ = scrollBars_.widthLimit_ =
        hbarHeight_ = 0;
    clientRect_ = XiRect{};
    metricsPending_ = 1;
    splitPos_ = 0;
    splittable_ = 0;
    pane_ = 2;
    overwrite_ = 0;
    bottom_ = right_ = minRight_ = rectOffsetH_ = rectOffsetV_ = searchLength_ = 0;
    buffer_->SetBatchFlag(false);
}

void XiTextEditorImp::Attach(const XiHandle<XiEditBufferImp>& buffer) {
    Detach();
    buffer_ = buffer;
    markBuffer_ = nullptr;
    if (!buffer_.IsSet())
        return;
    if (!buffer_->GetFirstDescriptor())
        buffer_->Reset();
    buffer_->SetEditor(XiHandle<XiBufferEditorImp>(link_.Get()));
}

void XiTextEditorImp::Detach() {
    if (buffer_.IsSet() && buffer_->GetEditor().Get() == link_.Get())
        buffer_->SetEditor(XiHandle<XiBufferEditorImp>());
    buffer_.Reset();
    markBuffer_ = nullptr;
}

void XiTextEditorImp::CloseWindow() {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    if (itf.IsEmpty())
        return;
    XiHandle<XiWindowImp> window;
    itf->GetWindow(window);
    // Held while the close destroys the interface; the editor outlives its
    // window for that moment, having forgotten the objects that went with it.
    XiHandle<XiTextEditorImp> keep(this);
    if (window.IsSet())
        (void)window->Close(false);
}

XinWindow* XiTextEditorImp::Window() const {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    return itf.IsSet() ? itf->GetWindowHandle() : nullptr;
}

int32_t XiTextEditorImp::VisibleLines() const {
    return view_.line_height > 0 ? (view_.rect.bottom - view_.rect.top) / view_.line_height : 0;
}

// ---- buffer ----

void XiTextEditorImp::NewBuffer() {
    Attach(XiMake<XiEditBufferImp>());
    PutCaret(0, 0, 0, 0);
    SetLineCountStale(true);
}

void XiTextEditorImp::SetBuffer(const XiHandle<XiEditBufferImp>& buffer) {
    Attach(buffer);
    firstLine_ = secondFirstLine_ = firstColumn_ = 0;
    PutCaret(0, 0, 0, 0);
    RecountLines();
    SetLineCountStale(true);
}

void XiTextEditorImp::AppendText(const XiString& text) {
    if (!buffer_.IsSet())
        NewBuffer();
    const bool endShown = view_.LineIndexOf(Length()) != -1;
    buffer_->AppendText(text);
    linesStale_ = 1;
    if (endShown)
        SetLineCountStale(true);
}

bool XiTextEditorImp::InsertText(const XiString& text) {
    buffer_->SetBatchFlag(true);
    buffer_->BeginGroup();
    const bool replaced = DeleteSelection();
    if (replaced)
        buffer_->InsertText(text, view_.caret_offset, false);
    buffer_->EndGroup();
    buffer_->SetBatchFlag(false);
    return replaced;
}

XiString XiTextEditorImp::GetLineText(int32_t offset, int32_t* start, int32_t* end) {
    assert(buffer_.IsSet() && offset >= 0 && offset <= Length());
    int32_t s = offset;
    while (s > 0 && At(s - 1) != '\n')
        --s;
    int32_t e = offset;
    while (e < Length() && At(e) != '\n')
        ++e;
    if (start)
        *start = s;
    if (end)
        *end = e;
    char* text = buffer_->GetRange(s, e);
    XiString out(text);
    delete[] text;
    return out;
}

XiTextCaretInfo XiTextEditorImp::GetCaretInfo() const {
    return {view_.caret_offset,  view_.caret_line, view_.caret_col,
            view_.preferred_col, view_.sel_start,  view_.sel_end};
}

// ---- files ----

bool XiTextEditorImp::LoadFromFile(const char* path) {
    FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    if (!buffer_.IsSet())
        NewBuffer();
    const bool read = buffer_->LoadFile(file, true);
    std::fclose(file);
    path_ = XiString(path);
    SetLineCountStale(true);
    return read;
}

bool XiTextEditorImp::SaveToFile() {
    if (path_.GetLength() == 0 || !buffer_.IsSet())
        return false;
    // A file opened with "w" is emptied before the text is written: a write
    // that fails half way would lose the user's file. The text goes to a
    // file beside it, which replaces the old one only when complete.
    std::string target;
    if (!ResolveSaveTarget(path_.c_str(), &target))
        return false;
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    // A file the user may not write stays refused, as opening it for
    // writing would be, although its folder would let the rename replace it.
    if (exists && access(target.c_str(), W_OK) != 0)
        return false;
    // mkstemp makes the file anew (0600), never through a link; it takes
    // the old file's permissions as it replaces it.
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    FILE* file = fdopen(fd, "w");
    if (!file) {
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    const XiEditBufferImp::SavedMark before = buffer_->GetSavedMark();
    bool ok = buffer_->SaveFile(file);
    ok = std::fflush(file) == 0 && ok;
    ok = fsync(fd) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = plat::ReplaceKeepingMode(temp.c_str(), target.c_str());
    if (!ok) {
        unlink(temp.c_str());
        // The file on disk is still the old one: the text stays unsaved.
        buffer_->RestoreSavedMark(before);
    }
    return ok;
}

// ---- caret and view ----

void XiTextEditorImp::PutCaret(int32_t offset, int32_t line, int32_t column, int32_t preferred) {
    // The line counts from the first visible one and may lie above it.
    assert(offset >= 0 && offset <= Length() && column >= 0);
    view_.SetCaretState(offset, line, column, preferred, Window(), firstLine_);
}

void XiTextEditorImp::SetCaret(int32_t offset) {
    view_.ClearSelection(Window());
    view_.SetCaretOffset(Source(buffer_.Get()), offset, Window(), firstLine_);
    KeepCaretColumnVisible();
    ShowCaret();
}

void XiTextEditorImp::GoToLine(int32_t k) {
    const int32_t f = firstLine_;
    const int32_t v = VisibleLines();
    const int32_t length = Length();
    int32_t offset = 0;
    if (k >= f && k <= f + v) {
        offset = view_.LineStart(k - f);
    } else if (k > f + v) {
        offset = view_.LineStart(v - 1);
        for (int32_t line = f + v - 1; offset < length && line < k; ++offset)
            line += At(offset) == '\n' ? 1 : 0;
    } else if (k >= f / 2) {
        // Walking back from the first visible line's start: the line feed
        // just before it ends line f - 1 and is not one to count, so the
        // walk starts one byte earlier.
        int32_t found = 0;
        offset = 0;
        for (int32_t p = view_.LineStart(0) - 2; p >= 0; --p) {
            if (At(p) == '\n' && ++found == f - k) {
                offset = p + 1;
                break;
            }
        }
    } else {
        // A pane scrolled past the text starts one past its end.
        const int32_t end = std::min(view_.LineStart(0), length);
        for (int32_t line = 0; offset < end && line < k; ++offset)
            line += At(offset) == '\n' ? 1 : 0;
    }
    // The line table ends one past a text without a final line feed: a
    // line past the last one stops the caret at the end of the text.
    SetCaret(std::clamp(offset, 0, length));
}

void XiTextEditorImp::SetLineCountStale(bool stale) {
    linesStale_ = stale ? 1 : 0;
    InvalidateWhole();
}

void XiTextEditorImp::RecountLines() {
    scrollBars_.widthLimit_ = kWidthLimit;
    scrollBars_.totalHeight_ = buffer_.IsSet() ? (buffer_->CountLines() + 4) * view_.line_height : 0;
    UpdateVerticalScrollBars();
    linesStale_ = 0;
}

void XiTextEditorImp::UpdateVerticalScrollBars() {
    const int32_t v = VisibleLines();
    const int32_t total = view_.line_height > 0 ? scrollBars_.totalHeight_ / view_.line_height : 0;
    if (firstLine_ >= total)
        firstLine_ = std::max(total - v, 0);
    if (total < v) {
        // All of the text fits: a full thumb.
        firstLine_ = 0;
        scrollBars_.vScroll_ = {0, 100, 100, 0};
    } else {
        scrollBars_.vScroll_ = {0, total, v, firstLine_};
    }
    if (scrollBars_.vBar_)
        XinScrollBarDataSet(scrollBars_.vBar_, kNativeControlBar, scrollBars_.vScroll_.min,
                            scrollBars_.vScroll_.max, scrollBars_.vScroll_.page, scrollBars_.vScroll_.pos);
}

void XiTextEditorImp::UpdateHorizontalScrollBar() {
    const int32_t c = VisibleColumns();
    const int32_t limit = scrollBars_.widthLimit_ > 0 ? scrollBars_.widthLimit_ : kWidthLimit;
    scrollBars_.hasHBar_ = c < limit ? 1 : 0;
    hbarHeight_ = scrollBars_.hasHBar_ ? static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight)) : 0;
    scrollBars_.hScroll_ =
        scrollBars_.hasHBar_ ? XiTextScrollValues{0, limit, c, firstColumn_} : XiTextScrollValues{};
    if (!scrollBars_.hBar_)
        return;
    // The native bar is hidden rather than destroyed while the text fits.
    XinWindowVisibleSet(scrollBars_.hBar_, scrollBars_.hasHBar_ && IsVisible() ? 1 : 0);
    if (scrollBars_.hasHBar_)
        XinScrollBarDataSet(scrollBars_.hBar_, kNativeControlBar, scrollBars_.hScroll_.min,
                            scrollBars_.hScroll_.max, scrollBars_.hScroll_.page, scrollBars_.hScroll_.pos);
}

void XiTextEditorImp::SetBottom(int32_t y) {
    XiRect rect;
    GetRect(rect);
    y = std::max(y, rect.top + kMinHeight);
    if (y == bottom_)
        return;
    bottom_ = y;
    rect.bottom = y;
    ApplyRect(rect);
}

void XiTextEditorImp::SetRight(int32_t x) {
    XiRect rect;
    GetRect(rect);
    x = std::max(x, rect.left + kMinWidth);
    if (minRightEnabled_)
        x = std::max(x, minRight_);
    if (x == right_)
        return;
    right_ = x;
    rect.right = x;
    ApplyRect(rect);
    UpdateHorizontalScrollBar();
}

void XiTextEditorImp::ApplyRect(const XiRect& rect) {
    // The base's setter: this class's SetRect would come back here.
    if (IsCreated())
        XiSelfDrawnImp::SetRect(rect, true);
    else
        SetPixelRect(rect);
}

void XiTextEditorImp::SetRect(const XiRect& rect, bool redraw) {
    XiRect moved = rect;
    moved.left += rectOffsetH_, moved.right += rectOffsetH_;
    moved.top += rectOffsetV_, moved.bottom += rectOffsetV_;
    XiSelfDrawnImp::SetRect(moved, redraw);
    SetBottom(moved.bottom);
    SetRight(moved.right);
}

void XiTextEditorImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    if (window.IsSet())
        (void)XiDrawContext(window).SetFont(view_.font);
    // The table is emptied too; the next paint rebuilds it.
    view_.BeginLayout(0, 0);
    XiLayoutSizes& sizes = GetLayoutSizes();
    sizes.preferred_width = view_.char_width * fit_.PreferredColumns();
    sizes.preferred_height = view_.line_height * fit_.PreferredLines();
    sizes.minimum_width = sizes.preferred_width / 2;
    sizes.minimum_height = sizes.preferred_height / 2;
    sizes.maximum_width = sizes.maximum_height = 0;
}

XiHandle<XiWindowImp> XiTextEditorImp::DrawWindow() const {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    XiHandle<XiWindowImp> window;
    if (itf.IsSet())
        itf->GetWindow(window);
    // An interface whose window no object-library window holds yet still
    // has its native window to draw into.
    if (!window.IsSet() && Window())
        window = XiMake<XiWindowImp>(Window());
    return window;
}

void XiTextEditorImp::RebuildLineStarts() {
    // The metrics are those of the font as the window draws it.
    if (XiHandle<XiWindowImp> window = DrawWindow(); window.IsSet())
        (void)XiDrawContext(window).SetFont(view_.font);
    view_.BeginLayout(firstLine_, firstColumn_);
    metricsPending_ = 0;
    if (!buffer_.IsSet() || !buffer_->GetFirstDescriptor())
        return;
    const int32_t length = Length();
    // Piece by piece from the first visible line: a whole piece is scanned
    // for line feeds without a lookup per byte.
    bool more = true;
    int32_t index = 0;
    for (const XiEditDescriptor* piece = SkipToFirstLine(&index); piece && more;
         piece = piece->GetNext(0), index = 0) {
        const char* bytes = piece->GetText(*buffer_);
        const int32_t n = static_cast<int32_t>(piece->GetLength());
        for (int32_t i = index; i < n && more;) {
            const int32_t step = StepToNextLine(bytes + i, n - i);
            view_.layout_offset += step;
            i += step;
            if (bytes[i - 1] == '\n')
                more = view_.NextLine();
        }
    }
    if (view_.layout_offset == length && (length == 0 || At(length - 1) != '\n'))
        view_.layout_offset = length + 1;
    view_.PushLineStart();
}

int32_t XiTextEditorImp::Source::CountLineFeeds(int32_t from, int32_t to) const {
    return buffer_ ? xi_buffer_lines::CountFeeds(*buffer_, from, to) : 0;
}

int32_t XiTextEditorImp::Source::LastLineFeed(int32_t from, int32_t to) const {
    return buffer_ ? xi_buffer_lines::LastFeed(*buffer_, from, to) : -1;
}

XiTextEditorImp::LineMark XiTextEditorImp::MarkAtOrBefore(int32_t line) {
    if (!buffer_.IsSet() || !buffer_->GetFirstDescriptor() || line <= 0)
        return LineMark{};
    XiEditBufferImp& buffer = *buffer_;
    const int32_t total = buffer.CountLines();
    const int32_t target = std::min(line, total);
    // The walk starts from the nearest start known: the text's, the one
    // remembered while no change lies before it, or the last line's.
    LineMark from;
    if (markBuffer_ == &buffer && buffer.EarliestChangeSince(markChanges_) >= mark_.offset &&
        std::abs(mark_.line - target) < target)
        from = mark_;
    if (total - target < std::abs(from.line - target)) {
        from.line = total;
        from.offset = xi_buffer_lines::LastFeed(buffer, 0, buffer.GetLength()) + 1;
    }
    int32_t offset = from.offset;
    if (target > from.line) {
        offset = xi_buffer_lines::AfterFeedForward(buffer, from.offset, target - from.line);
    } else if (target < from.line) {
        // The line feed before from's start ends line from.line - 1; the
        // one before target's start is one further back.
        offset = xi_buffer_lines::FeedBackward(buffer, from.offset, from.line - target + 1) + 1;
    }
    assert(offset >= 0);
    if (offset < 0)
        return LineMark{};
    mark_ = LineMark{target, offset};
    markBuffer_ = &buffer;
    markChanges_ = buffer.GetChangeCount();
    return mark_;
}

const XiEditDescriptor* XiTextEditorImp::SkipToFirstLine(int32_t* index) {
    const LineMark from = MarkAtOrBefore(firstLine_);
    view_.SkipLines(from.line, from.offset);
    return xi_buffer_lines::PieceAt(*buffer_, from.offset, index);
}

void XiTextEditorImp::KeepCaretColumnVisible() {
    if (view_.caret_line < 0 || view_.caret_line >= VisibleLines())
        ScrollToCaretLine();
    if (view_.char_width <= 0)
        return;
    XiRect rect;
    GetRect(rect);
    const int32_t width = rect.right - rect.left - view_.margin_left - view_.margin_right -
                          static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    const int32_t columns = (width + view_.char_width / 2) / view_.char_width;
    int32_t f = firstColumn_;
    while (view_.caret_col < f)
        f -= kColumnStep;
    f = std::max(f, 0);
    while (columns > 0 && view_.caret_col >= f + columns)
        f += kColumnStep;
    if (f != firstColumn_)
        ScrollHorizontal(4, f);
}

XiPoint XiTextEditorImp::WindowToDocumentPoint(const XiPoint& point) const {
    XiPoint out;
    out.horizontal = point.horizontal - view_.rect.left + firstColumn_ * view_.char_width;
    out.vertical = point.vertical - view_.rect.top + firstLine_ * view_.line_height;
    return out;
}

void XiTextEditorImp::SetSplitMode(bool splittable) {
    splittable_ = splittable ? 1 : 0;
    pane_ = 2;
}

void XiTextEditorImp::SetMinimumRight(int32_t x) {
    minRight_ = x;
    XiRect rect;
    GetRect(rect);
    if (rect.right < x) {
        rect.right = x;
        ApplyRect(rect);
    }
}

void XiTextEditorImp::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly ? 1 : 0;
    view_.SetReadOnly(readOnly, Window(), firstLine_);
}

void XiTextEditorImp::GetClientRect(XiRect& out) const {
    if (clientRect_.right > clientRect_.left && clientRect_.bottom > clientRect_.top)
        out = clientRect_;
    else
        GetRect(out);
}

void XiTextEditorImp::SetColor(int32_t part, XiColor color) {
    if (part != 1)
        return;
    view_.back_color = color.word;
    SetLineCountStale(linesStale_ != 0);
}

void XiTextEditorImp::GetTextRect(XiRect& out) const {
    XiRect r;
    GetRect(r);
    out.left = r.left + view_.margin_left;
    out.top = r.top + view_.margin_top + 1;
    out.right = r.right - static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth)) - 1 - view_.margin_right;
    out.bottom = r.bottom - hbarHeight_ - 1 - view_.margin_bottom;
}

bool XiTextEditorImp::OnFocusGained() {
    if (metricsPending_) {
        GetTextRect(view_.rect);
        RebuildLineStarts();
    }
    view_.SetFocused(true, Window(), firstColumn_);
    return true;
}

bool XiTextEditorImp::OnFocusLost() {
    view_.SetFocused(false, Window(), firstColumn_);
    Flush();
    return true;
}

void XiTextEditorImp::Flush() {
    if (buffer_.IsSet())
        buffer_->FlushReparse();
}

// ---- scrolling ----

void XiTextEditorImp::ScrollVertical(int32_t code, int32_t position) {
    assert(code >= 0 && code <= 4);
    const int32_t v = VisibleLines();
    // The laid-out line that holds the end of the text: a page or a line
    // down never scrolls the end of the text above the top.
    const int32_t length = Length();
    int32_t endLine = view_.LineIndexOf(length);
    // After a final line feed the end stands on the empty line that the
    // closing entry starts, which the table counts as no line of its own.
    if (endLine == -1 && length > 0 && view_.count > 0 && view_.lines[view_.count - 1] == length &&
        At(length - 1) == '\n')
        endLine = view_.count - 1;
    int32_t next = firstLine_;
    switch (code) {
    case 0:
        next = std::max(firstLine_ - 1, 0);
        break;
    case 1:
        next = endLine == 0 ? firstLine_ : firstLine_ + 1;
        break;
    case 2:
        next = std::max(firstLine_ - v, 0);
        break;
    case 3:
        next = firstLine_ + (endLine != -1 ? endLine : v);
        break;
    case 4:
        next = position;
        break;
    default:
        return;
    }
    if (next == firstLine_)
        return;
    // The caret stays on its absolute line; the status reads the new top.
    const int32_t line = view_.caret_line + firstLine_ - next;
    firstLine_ = next;
    PutCaret(view_.caret_offset, line, view_.caret_col, view_.preferred_col);
    RebuildLineStarts();
    SetLineCountStale(linesStale_ != 0);
    ShowCaret();
}

int32_t XiTextEditorImp::VisibleColumns() const {
    XiRect rect;
    GetRect(rect);
    const int32_t width = rect.right - rect.left - view_.margin_left - view_.margin_right -
                          static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    return view_.char_width > 0 ? width / view_.char_width : 0;
}

void XiTextEditorImp::ScrollHorizontal(int32_t code, int32_t position) {
    assert(code >= 0 && code <= 4);
    const int32_t n = VisibleColumns();
    const int32_t limit = std::max(kWidthLimit - n, 0);
    int32_t next = firstColumn_;
    switch (code) {
    case 0:
        next = std::max(firstColumn_ - 1, 0);
        break;
    case 1:
        if (firstColumn_ + n < kWidthLimit)
            next = std::min(firstColumn_ + 1, limit);
        break;
    case 2:
        next = std::max(firstColumn_ + 3 - n, 0);
        break;
    case 3:
        next = std::min(firstColumn_ + n - 3, limit);
        break;
    case 4:
        next = position;
        break;
    default:
        return;
    }
    if (next == firstColumn_)
        return;
    view_.HideCaret(Window());
    firstColumn_ = next;
    SetLineCountStale(linesStale_ != 0);
}

void XiTextEditorImp::ScrollToCaretLine() {
    const int32_t v = VisibleLines();
    const int32_t l = view_.caret_line;
    if (l >= 0 && l < v)
        return;
    const int32_t next = std::max(firstLine_ + l - v / 2, 0);
    const int32_t line = l + firstLine_ - next;
    firstLine_ = next;
    PutCaret(view_.caret_offset, line, view_.caret_col, view_.preferred_col);
    RebuildLineStarts();
    SetLineCountStale(true);
}

// ---- search ----

bool XiTextEditorImp::IsWordChar(uint8_t c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool XiTextEditorImp::GetWordAt(int32_t offset, int32_t* start, int32_t* end) {
    const int32_t length = Length();
    if (offset < 0 || offset >= length)
        return false;
    uint8_t c = static_cast<uint8_t>(At(offset));
    if (IsSpace(c)) {
        if (offset == 0 || !IsWordChar(static_cast<uint8_t>(At(offset - 1))))
            return false;
        c = static_cast<uint8_t>(At(--offset));
    }
    if (!IsWordChar(c)) {
        *start = offset;
        *end = offset + 1;
        return true;
    }
    int32_t s = offset;
    while (s > 0 && IsWordChar(static_cast<uint8_t>(At(s - 1))))
        --s;
    int32_t e = offset + 1;
    while (e < length && IsWordChar(static_cast<uint8_t>(At(e))))
        ++e;
    *start = s;
    *end = e;
    return true;
}

int32_t XiTextEditorImp::StepSearchPosition(int32_t p, bool backwards, bool* wrapped) const {
    assert(searchLength_ > 0 && p >= 0 && p <= searchLength_);
    *wrapped = false;
    if (backwards) {
        if (p == 0) {
            p = searchLength_;
            *wrapped = true;
        }
        return p - 1;
    }
    if (p + 1 == searchLength_) {
        *wrapped = true;
        return 0;
    }
    return p + 1;
}

bool XiTextEditorImp::Matches(const XiString& text, int32_t p, bool wholeWord, bool matchCase,
                              bool backwards) {
    const int32_t n = text.GetLength();
    const int32_t c = view_.caret_offset;
    if (wholeWord && p > 0 && IsWordChar(static_cast<uint8_t>(At(p - 1))))
        return false;
    if (p + n > searchLength_)
        return false;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t a = static_cast<uint8_t>(At(p + i));
        const uint8_t b = static_cast<uint8_t>(*text.At(i));
        if (matchCase ? a != b : Upper(a) != Upper(b))
            return false;
    }
    // Searching backwards again must not find the match it just selected.
    if (backwards && p + n == c && view_.sel_start == p && view_.sel_end == c)
        return false;
    return !wholeWord || p + n == searchLength_ || !IsWordChar(static_cast<uint8_t>(At(p + n)));
}

bool XiTextEditorImp::FindForward(const XiString& text, bool wholeWord, bool matchCase, XiTextMatch* match) {
    const int32_t L = searchLength_;
    const int32_t c = std::clamp(view_.caret_offset, 0, L);
    // The bytes a match can begin with.
    bool begins[256];
    const uint8_t first = static_cast<uint8_t>(*text.At(0));
    for (int32_t b = 0; b < 256; ++b)
        begins[b] = matchCase ? b == first : Upper(static_cast<uint8_t>(b)) == Upper(first);
    // From the caret to the end, then from the start to the caret, wrapped.
    auto scan = [&](int32_t from, int32_t to, bool wrapped) {
        int32_t index = 0;
        int32_t at = from;
        for (const XiEditDescriptor* piece = xi_buffer_lines::PieceAt(*buffer_, from, &index);
             piece && at < to; piece = piece->GetNext(0), index = 0) {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(piece->GetText(*buffer_));
            const int32_t n = static_cast<int32_t>(piece->GetLength());
            for (int32_t i = index; i < n && at < to; ++i, ++at) {
                if (begins[bytes[i]] && Matches(text, at, wholeWord, matchCase, false)) {
                    *match = XiTextMatch{at, at + text.GetLength(), wrapped};
                    return true;
                }
            }
        }
        return false;
    };
    if (c == L ? scan(0, L, true) : scan(c, L, false) || scan(0, c, true))
        return true;
    // A search that finds nothing has gone round the whole text.
    match->wrapped = true;
    return false;
}

bool XiTextEditorImp::FindText(const XiString& text, bool wholeWord, bool matchCase, bool backwards,
                               XiTextMatch* match) {
    match->wrapped = false;
    const int32_t L = searchLength_;
    if (L <= 0)
        return false;
    // Forwards, only the positions whose byte can begin a match are tried.
    if (!backwards && text.GetLength() > 0 && L <= Length())
        return FindForward(text, wholeWord, matchCase, match);
    const int32_t c = std::clamp(view_.caret_offset, 0, L);
    int32_t p = c;
    bool wrapped = false;
    if (backwards) {
        p = StepSearchPosition(c, true, &wrapped);
    } else if (c == L) {
        p = 0;
        wrapped = true;
    }
    match->wrapped = wrapped;
    for (int32_t examined = 0; examined <= L; ++examined) {
        if (examined > 0 && p == c)
            return false;
        if (Matches(text, p, wholeWord, matchCase, backwards)) {
            match->start = p;
            match->end = p + text.GetLength();
            return true;
        }
        p = StepSearchPosition(p, backwards, &wrapped);
        match->wrapped = match->wrapped || wrapped;
    }
    return false;
}

bool XiTextEditorImp::FindNext(const XiString& text, bool wholeWord, bool matchCase, bool backwards) {
    searchLength_ = Length();
    XiTextMatch match;
    if (!FindText(text, wholeWord, matchCase, backwards, &match))
        return false;
    SetCaret(match.end);
    view_.ExtendSelection(Window(), match.start, match.end, -1);
    return true;
}

XiString XiTextEditorImp::PickWordAtCaret(bool select) {
    if (!buffer_.IsSet())
        return XiString();
    auto isAlnum = [](char c) {
        const uint8_t b = static_cast<uint8_t>(c);
        return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    };
    const int32_t length = Length();
    const int32_t caret = view_.caret_offset;
    int32_t p = caret;
    while (p < length && At(p) != '\n' && IsSpace(static_cast<uint8_t>(At(p))))
        ++p;
    int32_t start = p, end = p;
    bool inRun = false;
    if (p >= length || At(p) == '\n') {
        // Nothing after the caret on its line: the run that ends at it.
        start = end = caret;
        inRun = true;
    } else if (isAlnum(At(p))) {
        while (end < length && isAlnum(At(end)))
            ++end;
        inRun = p == caret;
    } else {
        end = p + 1;
    }
    if (inRun)
        while (start > 0 && isAlnum(At(start - 1)))
            --start;
    if (start == end)
        return XiString();
    if (select) {
        SetCaret(end);
        view_.ExtendSelection(Window(), start, end, -1);
    }
    std::string word;
    for (int32_t i = start; i < end; ++i)
        word.push_back(At(i));
    return XiString(word.c_str());
}

bool XiTextEditorImp::ReplaceAll(const XiString& find, const XiString& replacement, bool wholeWord,
                                 bool matchCase) {
    buffer_->SetBatchFlag(true);
    searchLength_ = Length();
    buffer_->BeginGroup();
    const int32_t d = replacement.GetLength() - find.GetLength();
    int32_t c = view_.caret_offset;
    bool replaced = false, wrappedOnce = false;
    XiTextMatch match;
    while (FindText(find, wholeWord, matchCase, false, &match)) {
        if (match.wrapped) {
            if (wrappedOnce)
                break;
            wrappedOnce = true;
        }
        if (wrappedOnce && match.start >= c)
            break;
        if (find.GetLength() == 0)
            break; // an empty text matches everywhere and replaces nothing
        buffer_->Delete(match.start, find.GetLength(), true);
        buffer_->InsertText(replacement, match.start, false);
        replaced = true;
        if (wrappedOnce) {
            // A match that began before the caret may also hold it; a
            // shorter replacement must not move the caret before the
            // match (or the text): it stops at the match's start.
            const bool inside = c < match.start + find.GetLength();
            c += d;
            if (inside)
                c = std::max(c, match.start);
        }
        const int32_t after = match.start + replacement.GetLength();
        view_.caret_offset = after;
        searchLength_ = Length();
    }
    RebuildLineStarts();
    SetCaret(c);
    buffer_->EndGroup();
    buffer_->SetBatchFlag(false);
    return replaced;
}

// ---- keys ----

bool XiTextEditorImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& event) {
    (void)control;
    if (!buffer_.IsSet())
        Attach(XiMake<XiEditBufferImp>());
    switch (event.key) {
    case kXiKeyUp:
        MoveUp(event.shift);
        break;
    case kXiKeyDown:
        MoveDown(event.shift);
        break;
    case kXiKeyRight:
    case kXiKeyLeft:
        MoveCharacter(event.key == kXiKeyRight, event.shift);
        break;
    case kXiKeyPageUp:
    case kXiKeyPageDown:
        MovePage(event.key == kXiKeyPageDown, event.shift, event.control);
        break;
    case kXiKeyHome:
        MoveHome(event.shift, event.control);
        break;
    case kXiKeyEnd:
        MoveEnd(event.shift, event.control);
        break;
    case kXiKeyInsert:
        overwrite_ = overwrite_ ? 0 : 1;
        break;
    case kXiKeyWordLeft:
    case kXiKeyWordRight:
        MoveWord(event.key == kXiKeyWordRight, event.shift);
        break;
    default:
        OnEditingKey(event);
        break;
    }
    UpdateEditMenu();
    return false;
}

int32_t XiTextEditorImp::ColumnOf(int32_t offset) const {
    XiEditBufferImp* buffer = buffer_.Get();
    if (!buffer || offset <= 0)
        return 0;
    return offset - (xi_buffer_lines::LastFeed(*buffer, 0, offset) + 1);
}

void XiTextEditorImp::SelectOrClear(bool shift, int32_t anchor, int32_t offset) {
    if (shift)
        view_.ExtendSelection(Window(), anchor, offset, -1);
    else
        view_.ClearSelection(Window());
}

void XiTextEditorImp::StepCaret(bool right) {
    const int32_t o = view_.caret_offset;
    if (right) {
        const bool feed = At(o) == '\n';
        const int32_t column = feed ? 0 : view_.caret_col + 1;
        PutCaret(o + 1, view_.caret_line + (feed ? 1 : 0), column, column);
        return;
    }
    if (At(o - 1) == '\n') {
        const int32_t column = ColumnOf(o - 1);
        PutCaret(o - 1, view_.caret_line - 1, column, column);
    } else {
        PutCaret(o - 1, view_.caret_line, view_.caret_col - 1, view_.caret_col - 1);
    }
}

void XiTextEditorImp::MoveCharacter(bool right, bool shift) {
    const int32_t old = view_.caret_offset;
    const bool selected = view_.sel_start != -1;
    const bool atEdge = right ? old >= Length() : old == 0;
    if (atEdge && (shift || !selected))
        return;
    if (!shift && selected) {
        SetCaret(right ? view_.sel_end : view_.sel_start);
        return;
    }
    StepCaret(right);
    KeepCaretColumnVisible();
    SelectOrClear(shift, old, view_.caret_offset);
    ShowCaret();
    Flush();
}

void XiTextEditorImp::MoveUp(bool shift) {
    const bool selected = view_.sel_start != -1;
    int32_t s = view_.caret_offset, l = view_.caret_line, p = view_.preferred_col;
    if (!shift && selected && view_.sel_start != view_.caret_offset) {
        s = view_.sel_start;
        for (int32_t i = view_.sel_start; i < view_.sel_end; ++i)
            l -= At(i) == '\n' ? 1 : 0;
        p = ColumnOf(s);
    }
    const int32_t a = selected ? view_.anchor : s;
    const int32_t start = s - ColumnOf(s);
    if (start > 0) {
        const int32_t prevStart = (start - 1) - ColumnOf(start - 1);
        const int32_t c = std::min(p, start - 1 - prevStart);
        PutCaret(prevStart + c, l - 1, c, p);
        KeepCaretColumnVisible();
        SelectOrClear(shift, a, prevStart + c);
        ShowCaret();
    } else if (!shift && selected) {
        PutCaret(view_.sel_start, l, ColumnOf(view_.sel_start), p);
        view_.ClearSelection(Window());
        KeepCaretColumnVisible();
        ShowCaret();
    }
    Flush();
}

void XiTextEditorImp::MoveDown(bool shift) {
    const bool selected = view_.sel_start != -1;
    int32_t s = view_.caret_offset, l = view_.caret_line, p = view_.preferred_col;
    if (!shift && selected && view_.sel_end != view_.caret_offset) {
        s = view_.sel_end;
        for (int32_t i = view_.sel_start; i < view_.sel_end; ++i)
            l += At(i) == '\n' ? 1 : 0;
        p = ColumnOf(s);
    }
    const int32_t a = selected ? view_.anchor : s;
    const int32_t length = Length();
    int32_t e = s;
    while (e < length && At(e) != '\n')
        ++e;
    if (e < length) {
        const int32_t next = e + 1;
        int32_t nextEnd = next;
        while (nextEnd < length && At(nextEnd) != '\n')
            ++nextEnd;
        const int32_t c = std::min(p, nextEnd - next);
        SelectOrClear(shift, a, next + c);
        PutCaret(next + c, l + 1, c, p);
        KeepCaretColumnVisible();
        ShowCaret();
    } else if (!shift && selected) {
        const int32_t lastStart = s - ColumnOf(s);
        const int32_t c = std::min(p, e - lastStart);
        PutCaret(lastStart + c, l, c, p);
        view_.ClearSelection(Window());
        KeepCaretColumnVisible();
        ShowCaret();
    }
    Flush();
}

void XiTextEditorImp::MoveHome(bool shift, bool control) {
    if (control) {
        MoveTextEnd(shift, 0, 0);
        return;
    }
    const int32_t old = view_.caret_offset;
    if (view_.caret_col == 0) {
        PutCaret(old, view_.caret_line, 0, 0);
        return;
    }
    const int32_t target = old - view_.caret_col;
    SelectOrClear(shift, old, target);
    PutCaret(target, view_.caret_line, 0, 0);
    ShowCaret();
    KeepCaretColumnVisible();
    Flush();
}

void XiTextEditorImp::MoveEnd(bool shift, bool control) {
    const int32_t length = Length();
    if (control) {
        MoveTextEnd(shift, length, ColumnOf(length));
        return;
    }
    const int32_t old = view_.caret_offset;
    int32_t e = old, column = view_.caret_col;
    while (e < length && At(e) != '\n')
        ++e, ++column;
    if (e != old) {
        SelectOrClear(shift, old, e);
        PutCaret(e, view_.caret_line, column, column);
        ShowCaret();
        KeepCaretColumnVisible();
    }
    Flush();
}

void XiTextEditorImp::MoveTextEnd(bool shift, int32_t target, int32_t column) {
    const int32_t a = view_.sel_start != -1 ? view_.anchor : view_.caret_offset;
    SelectOrClear(shift, a, target);
    int32_t line = view_.LineIndexOf(target);
    if (line != -1) {
        PutCaret(target, line, column, column);
        KeepCaretColumnVisible();
    } else {
        SetCaret(target);
        RebuildLineStarts();
        line = view_.LineIndexOf(target);
        if (line != -1) {
            PutCaret(target, line, column, column);
            if (shift)
                view_.ExtendSelection(Window(), a, target, -1);
        }
    }
    ShowCaret();
    Flush();
}

void XiTextEditorImp::MovePage(bool down, bool shift, bool control) {
    ScrollVertical(down ? 3 : 2);
    RebuildLineStarts();
    if (control)
        return;
    const int32_t v = VisibleLines();
    const int32_t p = view_.preferred_col;
    const int32_t a = view_.sel_start != -1 ? view_.anchor : view_.caret_offset;
    const int32_t length = Length();
    int32_t start = view_.caret_offset - ColumnOf(view_.caret_offset);
    for (int32_t moved = 0; moved < v; ++moved) {
        if (down) {
            int32_t e = start;
            while (e < length && At(e) != '\n')
                ++e;
            if (e >= length)
                break;
            start = e + 1;
        } else {
            if (start == 0)
                break;
            start = (start - 1) - ColumnOf(start - 1);
        }
    }
    int32_t end = start;
    while (end < length && At(end) != '\n')
        ++end;
    const int32_t target = start + std::min(p, end - start);
    SetCaret(target);
    if (shift)
        view_.ExtendSelection(Window(), a, target, -1);
    PutCaret(target, view_.caret_line, view_.caret_col, p);
    ShowCaret();
}

void XiTextEditorImp::MoveWord(bool right, bool shift) {
    enum class Run { kNone, kWord, kPunct };
    const int32_t old = view_.caret_offset;
    const int32_t length = Length();
    Run run = Run::kNone;
    bool pastSpace = false;
    for (;;) {
        const int32_t o = view_.caret_offset;
        if (right ? o >= length : o <= 0)
            break;
        const uint8_t c = static_cast<uint8_t>(At(right ? o : o - 1));
        const Run kind = IsSpace(c) ? Run::kNone : IsWordChar(c) ? Run::kWord : Run::kPunct;
        if (right) {
            if (kind == Run::kNone) {
                pastSpace = true;
            } else if (pastSpace || (run != Run::kNone && run != kind)) {
                break;
            } else {
                run = kind;
            }
        } else if (kind == Run::kNone) {
            if (run != Run::kNone)
                break;
        } else if (run != Run::kNone && run != kind) {
            break;
        } else {
            run = kind;
        }
        StepCaret(right);
    }
    KeepCaretColumnVisible();
    if (view_.caret_offset != old) {
        SelectOrClear(shift, old, view_.caret_offset);
        ShowCaret();
    }
    Flush();
}

bool XiTextEditorImp::DeleteSelection() {
    if (view_.sel_start == -1)
        return false;
    const int32_t s = view_.sel_start;
    buffer_->Delete(s, view_.sel_end - s, true);
    view_.ClearSelection(Window());
    // The caret's line comes from the line table: the one of the text
    // before the delete would count the lines of a selection that began
    // above the pane into it.
    RebuildLineStarts();
    SetCaret(s);
    SetLineCountStale(linesStale_ != 0);
    return true;
}

void XiTextEditorImp::UpdateEditMenu() {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    XiHandle<XiWindowImp> window;
    if (itf.IsSet())
        itf->GetWindow(window);
    if (!window.IsSet())
        return;
    const bool selected = view_.sel_start != -1;
    window->EnableMenuItem(kXiTagCut, selected);
    window->EnableMenuItem(kXiTagCopy, selected);
    window->EnableMenuItem(kXiTagPaste, XinClipboardFormatAvailable(0) != 0);
    window->EnableMenuItem(kXiTagUndo, true);
    window->EnableMenuItem(kXiTagRedo, true);
}

// ---- painting ----

void XiTextEditorImp::OnPaint(const XiRect& update) {
    (void)update;
    XiHandle<XiWindowImp> window = DrawWindow();
    if (!window.IsSet() || !IsVisible())
        return;
    // The whole paint in one drawing of the window: outside the window's
    // own paint, each call would begin and end a drawing of its own.
    plat::CWnd* native = nullptr;
    XIDC* xidc = XinWindowDrawContextGet(window->GetNativeWindow(), &native);
    const int32_t began = XinWindowDrawBegin(native, xidc);
    XiDrawContext dc(window);
    const bool caretWasShown = view_.caret_shown != 0;
    if (caretWasShown)
        view_.HideCaret(Window());
    GetTextRect(view_.rect);
    dc.SetFont(view_.font);
    view_.BeginLayout(firstLine_, firstColumn_);
    metricsPending_ = 0;
    if (linesStale_)
        RecountLines();
    UpdateHorizontalScrollBar();

    XiRect r;
    GetRect(r);
    const int32_t bar = static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
    dc.SetClipRect(r);
    XiDrawBrush brush;
    dc.SetBrush(brush.Set(XiColor(view_.back_color), kXiBrushSolid));
    XiRect area = r;
    area.bottom = r.bottom - hbarHeight_;
    area.right = r.right - bar;
    dc.Draw3DRect(area, 0, XiColor());
    XiDrawPen pen;
    dc.SetPen(pen.Set(XiColor(frameColor_), kXiPenSolid, 1));
    dc.SetBrush(brush.Set(XiColor(view_.back_color), kXiBrushHollow));
    dc.Draw3DRect(r, 0, XiColor());

    dc.SetClipRect(view_.rect);
    dc.SetBackColor(XiColor(view_.back_color));
    if (buffer_.IsSet())
        DrawText(dc);
    dc.SetClipRect(XiRect{});
    if (began)
        XinWindowDrawEnd(xidc);
    if (caretWasShown)
        ShowCaret();
}

namespace {

// The colours and font that the text is drawn in at the current offset: the
// piece's own, or white on black inside the selection; the view's font, or
// for an emphasised piece the same family and size with the other
// boldness, in italics.
class PieceStyle {
public:
    PieceStyle(XiDrawContext& dc, const XiTextViewState& v) : dc_(dc), v_(v), font_(&v.font) {
        rise_ = v.leading + v.ascent;
    }

    // Takes the piece's colours or the selection's at the offset p.
    void ChooseAt(int32_t p) {
        if (v_.sel_start != -1 && p >= v_.sel_start && p < v_.sel_end)
            SelectionColours();
        else
            PieceColours();
    }
    // Switches the colours where the selection begins or ends at p.
    void SwitchAt(int32_t p) {
        if (p == v_.sel_start && v_.sel_start != -1)
            SelectionColours();
        else if (p == v_.sel_end && v_.sel_start != -1)
            PieceColours();
    }
    // Makes piece the current one: its colours at offset p and its font.
    void EnterPiece(const XiEditDescriptor* piece, int32_t p) {
        piece_ = piece;
        ChooseAt(p);
        TakePieceFont();
    }

    bool Selected() const noexcept { return selected_; }
    const XiFontHandle& Font() const noexcept { return *font_; }
    // From a line's top to its text's base line in the current font.
    int32_t Rise() const noexcept { return rise_; }

private:
    void PieceColours() {
        selected_ = false;
        XiColor fore, back;
        piece_->GetForeColor(fore);
        dc_.SetForeColor(fore);
        const bool own = piece_->HasBackColor();
        if (own) {
            piece_->GetBackColor(back);
            dc_.SetBackColor(back);
        }
        dc_.SetOpaqueText(own);
    }
    void SelectionColours() {
        selected_ = true;
        dc_.SetForeColor(XiColor(0xFFFFFFu));
        dc_.SetBackColor(XiColor(0x80000000u));
        dc_.SetOpaqueText(true);
    }
    void TakePieceFont() {
        font_ = &v_.font;
        rise_ = v_.leading + v_.ascent;
        if (!piece_->IsEmphasised() || !v_.font.IsSet())
            return;
        const XiFontImp& f = *v_.font;
        XiFontGet(emphasis_, f.GetFamily(), f.GetSize(), !f.IsBold(), true, f.IsUnderline());
        if (!emphasis_.IsSet())
            return;
        int32_t leading = 0, ascent = 0, descent = 0;
        emphasis_->GetMetrics(&leading, &ascent, &descent);
        font_ = &emphasis_;
        rise_ = leading + ascent;
    }

    XiDrawContext& dc_;
    const XiTextViewState& v_;
    const XiEditDescriptor* piece_ = nullptr; // the piece being drawn
    bool selected_ = false;                   // the colours are the selection's
    XiFontHandle emphasis_;                   // the emphasised font, made when a piece needs it
    const XiFontHandle* font_;                // the view's font or emphasis_
    int32_t rise_;
};

// Draws the piece's text from index on, line by line, as far as the window
// reaches; false when the window's last line is done.
bool DrawPiece(XiDrawContext& dc, XiTextViewState& view, PieceStyle& style, const char* text, int32_t n,
               int32_t index, int32_t tab) {
    const int32_t cw = view.char_width;
    bool more = true;
    int32_t i = index;
    while (i < n && more) {
        if (view.pen_y <= 0) {
            // Lines above the window draw nothing: skip them whole, then
            // take the colours of where the walk lands.
            while (i < n && more && view.pen_y <= 0) {
                const int32_t step = StepToNextLine(text + i, n - i);
                view.layout_offset += step;
                i += step;
                if (text[i - 1] == '\n')
                    more = view.NextLine();
            }
            style.ChooseAt(view.layout_offset);
            continue;
        }
        // A segment up to the next line feed or tab, cut at the selection's ends.
        int32_t len = 0;
        while (i + len < n && text[i + len] != '\n' && text[i + len] != '\t') {
            ++len;
            const int32_t at = view.layout_offset + len;
            if (at == view.sel_start || at == view.sel_end)
                break;
        }
        if (len > 0 && view.pen_y > 0 && view.pen_x + cw * len > 0) {
            XiPoint base;
            base.Set(view.pen_x, view.pen_y + style.Rise());
            dc.DrawText(style.Font(), base, text + i, len);
        }
        view.pen_x += cw * len;
        view.layout_offset += len;
        i += len;
        if (len > 0) {
            style.SwitchAt(view.layout_offset);
            continue;
        }
        if (text[i] == '\n') {
            if (style.Selected() && view.pen_y > 0) {
                // A selected line end shows as one highlighted space.
                XiPoint base;
                base.Set(view.pen_x, view.pen_y + view.leading + view.ascent);
                dc.DrawText(view.font, base, " ", 1);
            }
            ++view.layout_offset;
            ++i;
            more = view.NextLine();
        } else {
            const int32_t column = cw > 0 ? (view.pen_x - view.line_start_x) / cw : 0;
            view.pen_x += cw * (tab - column % tab);
            ++view.layout_offset;
            ++i;
        }
        style.SwitchAt(view.layout_offset);
    }
    return more;
}

} // namespace

void XiTextEditorImp::DrawText(XiDrawContext& dc) {
    if (!buffer_->GetFirstDescriptor())
        return;
    const int32_t tab = std::max(static_cast<int32_t>(xi_get_pref(kXiPrefTabWidth)), 1);
    PieceStyle style(dc, view_);
    bool more = true;
    int32_t index = 0;
    for (const XiEditDescriptor* piece = SkipToFirstLine(&index); piece && more;
         piece = piece->GetNext(0), index = 0) {
        style.EnterPiece(piece, view_.layout_offset);
        more = DrawPiece(dc, view_, style, piece->GetText(*buffer_), static_cast<int32_t>(piece->GetLength()),
                         index, tab);
    }
    const int32_t length = Length();
    if (view_.layout_offset == length && (length == 0 || At(length - 1) != '\n'))
        view_.layout_offset = length + 1;
    view_.PushLineStart();
}
