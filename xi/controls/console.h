#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"
#include "xi/controls/scroll_bar.h"
#include "xi/controls/self_drawn.h"

class XiConsoleImp;
class XiResourceImp;
struct XinWindow;

constexpr XiResKeywordId kXiKwConsoleTitle = 1572;
constexpr XiResKeywordId kXiKwConsoleFont = 1557;
constexpr XiResKeywordId kXiKwConsoleInset = 1677;
constexpr XiResKeywordId kXiKwConsoleHBar = 1678;
constexpr XiResKeywordId kXiKwConsoleVBar = 1679;

// A scroll bar of a console, placed under or right of it, that hands its
// scroll events to the console's text pane before its own handling. It
// holds the console counted.
class XiConsoleScrollImp : public XiScrollBarImp {
    XI_TYPE_KIND(XiConsoleScrollImp, XiScrollBarImp)

public:
    XiConsoleScrollImp(int32_t id, const XiRect& rect, bool horizontal,
                       const XiHandle<XiConsoleImp>& console);
    ~XiConsoleScrollImp() override;

    bool OnTabChange(XiNotifyEvent& record) override;
    // The scroll bar's binding, then the console connects its pane to it.
    void AttachCObject(XiObj* object) override;

private:
    XiHandle<XiConsoleImp> console_;
};

// A console: a scrolling text pane inside the control's rectangle (less an
// inset on every side), a child of the interface's window made when the
// control is bound, to which the runtime appends lines. It may have a
// horizontal and a vertical scroll bar of its own (children of the reader's
// parent, not counted here: the parent holds them).
class XiConsoleImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiConsoleImp, XiSelfDrawnImp)

public:
    XiConsoleImp(int32_t id, const XiRect& rect);
    ~XiConsoleImp() override;

    void SetFont(const XiFontHandle& font) override { font_ = font; }
    // Makes the pane (Algorithms of the pane: -1 lines, no bars of its own)
    // and connects the scroll bars that exist.
    void AttachCObject(XiObj* object) override;

    void SetTitle(const XiString& title) { title_ = title; }
    void SetInset(int32_t pixels) noexcept { inset_ = pixels; }
    // Before creation only: the shown attribute follows the flag.
    void ShowBeforeCreation(bool shown);
    // Appends a line to the pane in the font (the pane's when empty).
    void AppendLine(const XiString& text, const XiFontHandle& font);
    // Nothing without a pane.
    void Clear();
    void Freeze();
    void Thaw();
    // Hands the created scroll bars' windows to the pane.
    void ConnectScrollBars();
    void SetScrollBar(bool horizontal, XiConsoleScrollImp* bar) { (horizontal ? hBar_ : vBar_) = bar; }

    const XiString& GetTitle() const noexcept { return title_; }
    int32_t GetInset() const noexcept { return inset_; }
    const XiFontHandle& GetFont() const noexcept { return font_; }
    XiConsoleScrollImp* GetScrollBar(bool horizontal) const noexcept { return horizontal ? hBar_ : vBar_; }
    XinWindow* GetPane() const noexcept { return pane_; }

private:
    XiString title_;
    XiFontHandle font_;
    int32_t inset_ = 8;
    XiConsoleScrollImp* hBar_ = nullptr; // not counted: the parent holds the bars
    XiConsoleScrollImp* vBar_ = nullptr;
    XinWindow* pane_ = nullptr; // the text pane; null until created
};

// The console read from its definition: title, font, inset and scroll bars
// (added to the reader's parent).
class XiResConsoleImp : public XiConsoleImp {
    XI_TYPE_KIND(XiResConsoleImp, XiConsoleImp)

public:
    // The empty console, for the runtime kind that reads its node itself.
    XiResConsoleImp();
    XiResConsoleImp(XiResourceImp& node, const XiHandle<XiControlImp>& parent);
    ~XiResConsoleImp() override = default;

    bool ReadProperty(XiResourceImp& node, const XiHandle<XiControlImp>& parent);
};
