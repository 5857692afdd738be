#pragma once

#include <cstdint>

#include "core/defs/property_def.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/classes/window.h"
#include "xi/controls/tree/hier_control.h"

class XiEditNodeImp;
class XiHierEditImp;
class XiInterfaceImp;

// Id of the insert control in its window.
inline constexpr int32_t kXiHierInsertControlId = 1000;

// One entry of the insert list: a property that may be inserted at the
// edit row, next to it or (asChild) under it. Its one element is the
// property's name; a disabled entry (a property that may not occur again)
// cannot be picked.
class XiInsertNodeImp : public XiHierNodeImp {
    XI_TYPE_OWN(XiInsertNodeImp)

public:
    XiInsertNodeImp(const XiHierControlHandle& control, const XiResProperty& property, bool asChild);
    ~XiInsertNodeImp() override = default;

    const XiResProperty& GetProperty() const noexcept { return property_; }
    bool IsChildEntry() const noexcept { return asChild_; }

private:
    XiResProperty property_; // the property this entry inserts
    bool asChild_;           // under the edit row rather than next to it
};

// The insert list of the hierarchical editor: a snapshot of what may be
// inserted at one edit row, taken when its window opens. The user picks an
// enabled entry by mouse (press, drag, release; or a click) or keyboard
// (type-ahead by name prefix, then Enter); the pick inserts through the
// edit row and closes the window.
//
// States: 0 opened by a mouse press, pointer not yet moved more than 16
// pixels; 1 dragging (the row under the pointer is current); 2 ready
// (keyboard and clicks). 0 goes to 1 on such a move and to 2 on a release
// without a pick; opened from the keyboard the control starts in 2.
class XiHierInsertImp : public XiHierControlImp {
    XI_TYPE_KIND(XiHierInsertImp, XiHierControlImp)

public:
    static constexpr int32_t kStatePressed = 0;
    static constexpr int32_t kStateDragging = 1;
    static constexpr int32_t kStateReady = 2;
    // More than this many pixels from the press make a drag.
    static constexpr int32_t kDragThreshold = 16;
    // Pointer moves closer together (milliseconds) are dropped.
    static constexpr uint32_t kMoveInterval = 100;

    XiHierInsertImp(int32_t id, const XiRect& rect, const XiHandle<XiEditNodeImp>& editRow,
                    const XiHandle<XiHierEditImp>& editControl, bool openedByMouse);
    ~XiHierInsertImp() override;

    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) override;
    bool OnMouseDown(XiMouseEvent& record) override;
    bool OnMouseMove(XiMouseEvent& record) override;
    bool OnMouseUp(XiMouseEvent& record) override;
    bool OnHelp() override;
    // Field ids of the in-place editors: 1, 2, 3 ..., whatever the interface.
    int32_t NewControlId() override { return nextFieldId_++; }

    int32_t GetState() const noexcept { return state_; }
    const XiString& GetSearchText() const noexcept { return searchText_; }
    const XiHandle<XiEditNodeImp>& GetEditRow() const noexcept { return editRow_; }

private:
    // The first visible root entry with visible entries under it, else the
    // first visible root entry.
    XiHierNodeHandle StartRow() const;
    XiHierNodeHandle FirstGroupWithChildren() const;
    // Inserts the entry through the edit row and closes the window; false
    // (nothing done) for a disabled entry.
    bool Pick(const XiHierNodeHandle& entry);
    void CloseWindow();

    XiHandle<XiEditNodeImp> editRow_;     // the row of the edit control to insert at
    XiHandle<XiHierEditImp> editControl_; // the control that opened the window
    int32_t state_ = kStateReady;
    XiPoint startPoint_{0, 0}; // first pointer position in state 0; (0, 0) none yet
    XiString searchText_;      // the type-ahead text
    bool searchInChildren_ = false;
    int32_t nextFieldId_ = 1;
    XiHierNodeHandle pressed_; // the entry under the last press or drag
};

// The popup window that holds the insert list (control 1000).
class XiHierInsertWindowImp : public XiWindowImp {
public:
    explicit XiHierInsertWindowImp(const XiHandle<XiInterfaceImp>& interface) : XiWindowImp(interface) {}

    // Fills the window's interface with the insert control.
    void Build(XiHandle<XiWindowImp>& out, const XiHandle<XiEditNodeImp>& editRow,
               const XiHandle<XiHierEditImp>& editControl, bool openedByMouse);
    // Creates the native window at the rectangle.
    [[nodiscard]] bool Open(const XiRect& rect);
    // The interface is ready: the list takes the focus and shows its start row.
    void OnOpen() override;
    void OnSize(XiSizeEvent& record) override;
};
