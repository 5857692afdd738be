#pragma once

#include "xi/classes/change_list.h"
#include "xi/classes/control.h"
#include "xi/classes/id_list.h"
#include "xin/window_record.h"

class XiWindowImp;
struct XiItfDef;

// XIN errors of the interface's reports (severity 0).
constexpr int32_t kXiErrEditMenuCreated = 18042;     // SetEditMenuUpdates after creation
constexpr int32_t kXiErrBackgroundCreated = 18043;   // SetDefaultBackground after creation
constexpr int32_t kXiErrScrollBarsCreated = 18044;   // SetWindowScrollBars after creation
constexpr int32_t kXiErrCloseNotCreated = 18045;     // CloseNative before creation
constexpr int32_t kXiErrToPixelsNotCreated = 18046;  // form units to pixels before creation
constexpr int32_t kXiErrToFormNotCreated = 18047;    // pixels to form units before creation
constexpr int32_t kXiErrNativeWindowCreated = 18048; // UseNativeWindow after creation
constexpr int32_t kXiErrEnterMovesCreated = 18050;   // SetEnterMovesFocus after creation
constexpr int32_t kXiErrIconCreated = 18051;         // SetIcon after creation
constexpr int32_t kXiErrMaximizeBoxCreated = 18056;  // SetMaximizeBox after creation
constexpr int32_t kXiErrDuplicateId = 18117;         // a control id used twice
constexpr int32_t kXiErrMissingFocusId = 18118;      // a next-focus id naming no control
constexpr int32_t kXiErrFocusIdNamesRoot = 18119;    // a next-focus id naming the interface itself

// Pixels to form units with a cell of cell pixels: rounded to the nearest
// unit, (pixels * 8 + cell / 2) / cell; 0 for a cell of no size.
int32_t XiPixelsToFormUnit(int32_t pixels, int32_t cell);

// The control container of one window: the root of the window's control
// tree, itself a control. It answers for the window's controls by id
// (FindById), which the window asks when it looks a control up; until the
// control base keeps the control tree, the derived interface answers it.
//
// This base keeps the word of its window definition that names the native
// window in which the interface lives; window constructors set it with
// AttachWindowId, and the change list behind undo and redo. The definition
// words, creation, focus and layout are added as the XI class layer grows.
// GUI thread only.
class XiInterfaceImp : public XiControlImp {
    XI_TYPE_OWN(XiInterfaceImp)

public:
    XiInterfaceImp() = default;
    // An interface over its C-level interface definition, whose tree it owns
    // until created.
    explicit XiInterfaceImp(XiObjDef* definition) : XiControlImp(definition) {}

    // Makes the window's native window the one the interface is created in.
    void AttachWindowId(const XiWindowImp& window);
    // The native window named by AttachWindowId; null before.
    XinWindow* GetDefinitionNativeWindow() const noexcept { return definitionNativeWindow_; }

    // Window definition words. Before creation they edit the interface
    // definition; the words marked so report an error once created and
    // change nothing. Window types 0 to 6 map onto the native frame codes 2,
    // 3, 0, 1, 4, 5, 6; other codes are ignored.
    void SetWindowType(int32_t code);
    // The window type: the definition's while it exists, else the one kept
    // at creation; 0 when no type was given.
    int32_t GetWindowType() const;
    // Frame kinds 1 to 4 (one of four exclusive flags); others clear them.
    void SetFrameKind(int32_t code);
    int32_t GetFrameKind() const noexcept { return frameKind_; }
    // Negative bits count as 0; 0 clears the style word; otherwise the bits
    // replace a word never set (-1) or join the word.
    void SetStyleFlags(int32_t bits);
    // The default style; also joins the style word when that is set.
    void SetStyleDefault(int32_t bits);
    int32_t GetStyleFlags() const noexcept { return styleFlags_; }
    int32_t GetStyleDefault() const noexcept { return styleDefault_; }
    void SetEditMenuUpdates(bool on);        // 18042 once created
    void SetDefaultBackground(bool on);      // 18043
    void SetWindowScrollBars(bool on);       // 18044
    void UseNativeWindow(XinWindow* native); // 18048
    void SetEnterMovesFocus(bool on);        // 18050
    void SetMaximizeBox(bool on);            // 18056
    bool HasMaximizeBox() const noexcept { return !noMaximizeBox_; }
    // The window image, one reference kept by the definition; 18051 once created.
    void SetIcon(XI_BITMAP* image);
    // Set when UseNativeWindow named the native window to build in.
    bool UsesNativeWindow() const noexcept { return usesNativeWindow_; }
    bool GetEnterMovesFocus() const;
    bool HasWindowScrollBars() const;
    // Closes the created interface's window; 18045 before creation.
    void CloseNative();

    // Form units (1/8 of a character cell of the interface's font) and
    // pixels, for the created interface; before creation 18046 (to pixels)
    // or 18047 (to form units) and the zero point or rectangle. Pixels round
    // to the nearest unit; a cell of no size gives the zero point.
    XiPoint FormUnitsToPixels(const XiPoint& point);
    XiRect FormRectToPixels(const XiRect& rect);
    XiPoint PixelsToFormUnits(const XiPoint& point);
    XiRect PixelRectToFormUnits(const XiRect& rect);

    // The control that holds the keyboard focus; empty when none.
    void GetFocusControl(XiHandle<XiControlImp>& out) const;
    // Edit commands: a self-drawn focus control takes them itself; else the
    // change list runs undo, redo, undo all and redo all, and the created
    // interface's undo and redo words follow its flags.
    void OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& record) override;

    // Reports a control id used twice in the interface (18117).
    virtual void ReportDuplicateId(int32_t id);
    // Reports the explicit next-focus id next of control id, which names no
    // control (18118) or the interface itself (18119).
    virtual void ReportMissingFocusId(int32_t id, int32_t next);
    virtual void ReportFocusRootError(int32_t id, int32_t next);

    // The change list behind the edit menu's undo and redo: AddChange drops
    // the undone changes and appends delta; ClearChanges empties it.
    void AddChange(const XiHandle<XiDeltaImp>& delta) {
        changes_.Add(delta);
        PublishChangeFlags();
    }
    void ClearChanges() {
        changes_.Clear();
        PublishChangeFlags();
    }
    XiChangeList& GetChanges() noexcept { return changes_; }

    // The ids that the interface's controls use; ids handed out start at 1.
    XiIdListImp& GetIdList() noexcept { return *ids_; }

private:
    // The interface part of the definition; null once created.
    XiItfDef* Words() const;
    // Reports code when created; true when the definition may be edited.
    bool BeforeCreation(int32_t code) const;
    // Copies the change list's two flags into the created interface.
    void PublishChangeFlags();

    int32_t frameKind_ = 0;   // the code last given to SetFrameKind
    int32_t styleFlags_ = -1; // -1: none set
    int32_t styleDefault_ = 4;
    int32_t windowType_ = 0; // kept for when the definition is gone
    bool noMaximizeBox_ = false;
    bool usesNativeWindow_ = false;
    XinWindow* definitionNativeWindow_ = nullptr; // not owned: the window's native window
    XiChangeList changes_;                        // undoable changes, oldest first
    XiHandle<XiIdListImp> ids_ = XiMake<XiIdListImp>(1);

    // The window link and the placement that the window reads when it
    // creates the interface.
public:
    // The window that holds the interface; empty until the interface is
    // created in a window. The link is not counted: the window holds the
    // interface, and clears the link when it goes.
    void GetWindow(XiHandle<XiWindowImp>& out) const;
    void SetWindow(XiWindowImp* window) noexcept { window_ = window; }
    // Clears the link when it names the window (which is going).
    void ForgetWindow(const XiWindowImp* window) noexcept {
        if (window_ == window)
            window_ = nullptr;
    }
    // Set for a window that opens below a control: a rectangle with area is
    // then the anchor below which the window opens.
    bool IsAnchored() const noexcept { return anchored_; }
    void SetAnchored(bool anchored) noexcept { anchored_ = anchored; }
    // The interface's window rectangle in pixels; the zero rectangle means
    // none given.
    const XiRect& GetDefinitionRect() const noexcept { return itfRect_; }
    void SetDefinitionRect(const XiRect& rect) noexcept { itfRect_ = rect; }

private:
    XiWindowImp* window_ = nullptr;
    bool anchored_ = false;
    XiRect itfRect_{};
};
