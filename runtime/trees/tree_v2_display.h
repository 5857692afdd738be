#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "runtime/trees/tree_v2_nodes.h"
#include "xi/base/font.h"

class XiBitmapImp;
class XiDrawContext;
class XiCvTreeDisplayNodeImp;
struct XiKeyEvent;

// Geometry of the rows of the self-drawn tree, in pixels.
constexpr int32_t kXiTreeV2Indent = 15;     // per level of the node
constexpr int32_t kXiTreeV2ElementGap = 2;  // between elements
constexpr int32_t kXiTreeV2RowPadding = 4;  // a row is this much higher than its tallest element
constexpr int32_t kXiTreeV2LevelLineX = 5;  // level lines, right of each indentation column
constexpr int32_t kXiTreeV2ChildLineX = 20; // the line down to the children, right of the indent

// Drop marks a row draws.
enum class XiTreeDropMark : int32_t { kNone = 0, kOnto = 1, kBefore = 2, kAfter = 3 };

// One element of a row: it measures itself, draws at a point and may take
// a press, a release, a double click and the pointer moving on or off it.
// The row holds its elements; the link back is not counted.
class XiNodeElementV2Imp : public XiImp {
    XI_TYPE_OWN(XiNodeElementV2Imp)

public:
    explicit XiNodeElementV2Imp(XiCvTreeDisplayNodeImp* row) noexcept : row_(row) {}

    virtual void Draw(XiDrawContext& context, const XiPoint& point) = 0;
    virtual void Measure(XiDrawContext& context) = 0;
    // True when it acted on a release over the row and element given.
    virtual bool OnRelease(XiCvTreeDisplayNodeImp& row, const XiNodeElementV2Imp* element) {
        (void)row, (void)element;
        return false;
    }
    // True when handled (the row is then not selected).
    virtual bool OnPress() { return false; }
    virtual bool OnDoubleClick() { return false; }
    // True when the look changed.
    virtual bool OnHover(bool over) {
        (void)over;
        return false;
    }

    int32_t GetWidth() const noexcept { return width_; }
    int32_t GetHeight() const noexcept { return height_; }
    XiCvTreeDisplayNodeImp* GetRow() const noexcept { return row_; }

protected:
    void SetSize(int32_t width, int32_t height) noexcept {
        width_ = width;
        height_ = height;
    }

private:
    int32_t width_ = -1, height_ = -1; // -1 until measured
    XiCvTreeDisplayNodeImp* row_;
};

// The node's text in its font and colours; inverse while selected, grey
// while hidden.
class XiNodeTextElementV2Imp : public XiNodeElementV2Imp {
    XI_TYPE_KIND(XiNodeTextElementV2Imp, XiNodeElementV2Imp)

public:
    XiNodeTextElementV2Imp(XiCvTreeDisplayNodeImp* row, XiCvTreeScriptNodeV2Imp& node);
    void Draw(XiDrawContext& context, const XiPoint& point) override;
    void Measure(XiDrawContext& context) override;
    bool OnRelease(XiCvTreeDisplayNodeImp& row, const XiNodeElementV2Imp* element) override;
    bool OnPress() override;

    // Re-measures once measured.
    void SetText(const XiString& text);
    void SetTextColour(XiColor colour) noexcept { textColour_ = colour; }
    void SetBackColour(XiColor colour) noexcept { backColour_ = colour; }
    void SetSelected(bool on) noexcept { selected_ = on; }
    void SetHidden(bool on) noexcept { hidden_ = on; }
    const XiString& GetText() const noexcept { return text_; }
    XiColor GetTextColour() const noexcept { return textColour_; }
    XiColor GetBackColour() const noexcept { return backColour_; }
    int32_t GetBaseline() const noexcept { return baseline_; }

private:
    XiString text_;
    XiFontHandle font_;
    int32_t baseline_ = 0; // from the element's top
    XiColor textColour_, backColour_;
    bool selected_ = false, hidden_ = false, pressed_ = false;
};

// The box that opens and closes the row (a 9-pixel square with a minus or
// plus), or only a line where the row has no children or looks hidden.
class XiNodeExpandBoxElementV2Imp : public XiNodeElementV2Imp {
    XI_TYPE_KIND(XiNodeExpandBoxElementV2Imp, XiNodeElementV2Imp)

public:
    static constexpr int32_t kWidth = 15, kHeight = 11;
    explicit XiNodeExpandBoxElementV2Imp(XiCvTreeDisplayNodeImp* row) noexcept : XiNodeElementV2Imp(row) {
        SetSize(kWidth, kHeight);
    }
    void Draw(XiDrawContext& context, const XiPoint& point) override;
    void Measure(XiDrawContext& context) override { (void)context; }
    bool OnPress() override;
    bool OnDoubleClick() override { return OnPress(); }
    // The vertical connector of the row from the row above and to the next
    // sibling.
    void DrawConnector(XiDrawContext& context, int32_t indent, int32_t top, int32_t content,
                       bool hasFollowing, bool hasRowAbove, XiColor colour);

    void SetHasChildren(bool on) noexcept { hasChildren_ = on; }
    void SetExpanded(bool on) noexcept { expanded_ = on; }
    void SetHidden(bool on) noexcept { hiddenLook_ = on; }
    bool HasChildren() const noexcept { return hasChildren_; }
    bool IsExpanded() const noexcept { return expanded_; }
    bool ShowsSquare() const noexcept { return hasChildren_ && !hiddenLook_; }

private:
    bool hasChildren_ = true, expanded_ = false, hiddenLook_ = false;
};

// A bitmap of the node; 0 x 0 without one.
class XiNodeBitmapElementV2Imp : public XiNodeElementV2Imp {
    XI_TYPE_KIND(XiNodeBitmapElementV2Imp, XiNodeElementV2Imp)

public:
    XiNodeBitmapElementV2Imp(XiCvTreeDisplayNodeImp* row, const XiHandle<XiBitmapImp>& bitmap)
        : XiNodeElementV2Imp(row), bitmap_(bitmap) {}
    void Draw(XiDrawContext& context, const XiPoint& point) override;
    void Measure(XiDrawContext& context) override;
    // True when the bitmap changed (it is then measured again).
    bool SetBitmap(const XiHandle<XiBitmapImp>& bitmap);
    const XiHandle<XiBitmapImp>& GetBitmap() const noexcept { return bitmap_; }

private:
    XiHandle<XiBitmapImp> bitmap_; // may be empty
};

// The action node's push button: raised, sunken while pressed and the
// pointer is over it; its action runs on a release over it.
class XiNodeButtonElementV2Imp : public XiNodeElementV2Imp {
    XI_TYPE_KIND(XiNodeButtonElementV2Imp, XiNodeElementV2Imp)

public:
    XiNodeButtonElementV2Imp(XiCvTreeDisplayNodeImp* row, XiCvTreeScriptNodeV2Imp& node);
    void Draw(XiDrawContext& context, const XiPoint& point) override;
    void Measure(XiDrawContext& context) override;
    bool OnRelease(XiCvTreeDisplayNodeImp& row, const XiNodeElementV2Imp* element) override;
    bool OnPress() override;
    bool OnHover(bool over) override;
    bool IsPressed() const noexcept { return pressed_; }
    const XiString& GetCaption() const noexcept { return caption_; }

private:
    XiString caption_;
    XiFontHandle font_;
    bool pressed_ = false;
    int32_t baseline_ = 0;
};

// Whether a row opened or closed by the user keeps that state where its
// node cannot store it (the row stays in the cache until the state is the
// node's general one again), or the change is the node's own.
enum class XiExpandMemory : uint8_t { kRemember, kForget };

// One shown row of the self-drawn tree: an instance of a node definition
// at one place of the node view. It holds its elements, measures and draws
// the row, finds the element under a point and keeps the row's state. The
// tree's cache holds rows while their keep count is at least 1; each pane
// that drew the row, a remembered expansion, the selection and the focus
// count one each.
class XiCvTreeDisplayNodeImp : public XiImp {
    XI_TYPE_OWN(XiCvTreeDisplayNodeImp)

public:
    // The row keeps its own copy of the place; a place the caller gives up
    // (moved in) lends it the records nothing else holds.
    explicit XiCvTreeDisplayNodeImp(XiCvTreeViewIndex index);
    ~XiCvTreeDisplayNodeImp() override = default;
    XiCvTreeDisplayNodeImp(const XiCvTreeDisplayNodeImp&) = delete;
    XiCvTreeDisplayNodeImp& operator=(const XiCvTreeDisplayNodeImp&) = delete;

    int32_t GetRow() const noexcept { return row_; }
    void SetRow(const int32_t& row) noexcept { row_ = row; }
    void GetViewIndex(XiCvTreeViewIndex& out) const { out = index_; }
    const XiCvTreeViewIndex& ViewIndex() const noexcept { return index_; }
    XiCvTreeScriptNodeV2Imp* GetNode() const noexcept { return node_.Get(); }

    int32_t Height() const;
    // left is the row's origin before indentation.
    void Draw(XiDrawContext& context, int32_t top, int32_t left, XiTreeDropMark mark);
    // The point is relative to the row's origin; empty when no element is there.
    void ElementAt(XiHandle<XiNodeElementV2Imp>& out, const XiPoint& point) const;
    int32_t GetElementCount() const noexcept { return elements_.GetCount(); }
    XiNodeElementV2Imp* ElementPointer(int32_t index) const {
        return elements_.AtAs<XiNodeElementV2Imp>(index);
    }
    XiNodeTextElementV2Imp* FindText() const;
    XiNodeExpandBoxElementV2Imp* FindExpandBox() const;
    XiNodeBitmapElementV2Imp* FindBitmap() const;

    bool IsExpanded() const;
    void SetExpanded(const bool& expand, XiExpandMemory memory);
    void ExpandLevels(const bool& expand, int16_t levels);
    void SetHidden(const bool& hidden, const bool& relayout);
    bool IsHidden() const noexcept { return hidden_; }
    void SetSelected(const bool& selected);
    bool IsSelected() const noexcept { return selected_; }
    bool HasFocus() const noexcept { return focus_; }
    void SetFocus(bool focus);
    bool IsExpansionRemembered() const noexcept { return remembered_; }

    void AddKeep() noexcept { ++keep_; }
    void ReleaseKeep() noexcept { --keep_; }
    void Discard() noexcept { keep_ = -100; }
    int32_t GetKeepCount() const noexcept { return keep_; }
    void Revalidate();
    void ParentRow(XiHandle<XiCvTreeDisplayNodeImp>& out);
    // False when handled (Enter and Space).
    bool OnKey(const XiKeyEvent& key);
    void ToolTipText(XiString& out) const;
    void GetRecord(XiDbRowGroup& out) const { out = index_->GetRows(); }
    void Position();
    bool CanDrag();
    void RunActivate();
    [[nodiscard]] bool RunClick();
    void RunButton();
    void RunSelectAction();
    bool OnObjectChanged(const XiHandleArray& changes);

private:
    void AppendElement(const XiHandle<XiNodeElementV2Imp>& element) { elements_.Append(element); }
    void ChangeKeep(bool up) noexcept { keep_ += up ? 1 : -1; }

    XiHandle<XiCvTreeScriptNodeV2Imp> node_;
    int32_t row_ = -1;           // -1 while not laid out
    XiHandleArray elements_{10}; // expand box, bitmaps, text, button
    int32_t keep_ = 0;           // reasons for the cache to hold the row
    bool remembered_ = false;    // the user's expansion differs from the node's general state
    bool hidden_ = false, selected_ = false, focus_ = false;
    XiCvTreeViewIndex index_; // the row's own copy of its place
};
