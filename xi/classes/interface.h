#pragma once

#include "xi/classes/change_list.h"
#include "xi/classes/control.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface_options.h"
#include "xi/lib/interface.h"
#include "xi/lib/operation.h"
#include "xin/window_record.h"

class XiResVariableContextImp;

class XiWindowImp;
struct XinMenu;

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
constexpr int32_t kXiErrCursorNotCreated = 18053;    // SetCursor, SetOptionF before creation
constexpr int32_t kXiErrMaximizeBoxCreated = 18056;  // SetMaximizeBox after creation
constexpr int32_t kXiErrDuplicateId = 18117;         // a control id used twice
constexpr int32_t kXiErrMissingFocusId = 18118;      // a next-focus id naming no control
constexpr int32_t kXiErrFocusIdNamesRoot = 18119;    // a next-focus id naming the interface itself

// Pixels to form units with a cell of cell pixels: rounded to the nearest
// unit, (pixels * 8 + cell / 2) / cell; 0 for a cell of no size.
int32_t XiPixelsToFormUnit(int32_t pixels, int32_t cell);

// The type id that the layout box kind answers to: the interface lays out
// the boxes among its children that no other box holds.
XiTypeId XiBoxTypeId() noexcept;

// What a print job needs to hand events to an interface: the C-level
// interface and its callback.
struct XiCallbackRecord {
    XiObj* itf = nullptr;
    XiItfCallback callback = nullptr;
};

// The control container of one window: the root of the window's control
// tree, itself a control. Before creation it edits its C-level interface
// definition (the window words); the window then creates it (CreateIn),
// after which it answers for the window: the focus control and focus
// moves, conversions between form units and pixels, the layout of its
// boxes and the change list behind undo and redo. The window's first event
// binds the tree (OnFirstEvent). The window style and options that the
// C-level definition has no room for are kept in a member object, read
// through Options() and set through the interface's setters. GUI thread
// only.
class XiInterfaceImp : public XiControlImp {
    XI_TYPE_KIND(XiInterfaceImp, XiControlImp)

public:
    XiInterfaceImp() = default;
    // An interface over its C-level interface definition, whose tree it owns
    // until created.
    explicit XiInterfaceImp(XiObjDef* definition) : XiControlImp(definition) {}
    // A new interface definition with the control id, the event handler as
    // its callback and the default window words: a fixed frame with a
    // system menu under the main frame, shown, edit-menu updates on.
    explicit XiInterfaceImp(int32_t id);
    ~XiInterfaceImp() override;

    // Makes the window's native window the parent of the interface's window.
    void AttachWindowId(const XiWindowImp& window);
    // The native window named by AttachWindowId; null before.
    XinWindow* GetDefinitionNativeWindow() const;

    // Creation: BeforeCreate, then the window is kept and the tree created
    // (a rectangle given becomes the window's). True once created.
    bool CreateIn(XiWindowImp& window);
    virtual void BeforeCreate() {}
    // The window's first event: binds the tree to the C-level objects, lets
    // the window complete its creation and delivers the events queued while
    // it was created.
    virtual void OnFirstEvent(XiObj* itf);
    // After the native window is destroyed: every control of the created
    // tree is marked detached and given back, and the interface forgets its
    // object. Nothing before creation.
    void DetachTree();
    // Before creation: every child definition that names its control gives
    // that control the reference back and names none from then on.
    void ReleaseChildObjects();
    // The window that holds the interface; empty before CreateIn.
    void GetWindow(XiHandle<XiWindowImp>& out) const;
    // The native window of the created interface; null before.
    XinWindow* GetWindowHandle() const;
    // The interface's window rectangle (the zero rectangle: none given).
    void SetDefinitionRect(const XiRect& rect) noexcept { rect_ = rect; }
    const XiRect& GetDefinitionRect() const noexcept { return rect_; }
    // Set by the runtime for a window that opens below a rectangle.
    void SetAnchored(bool anchored) noexcept { anchored_ = anchored; }
    bool IsAnchored() const noexcept { return anchored_; }
    // Writes the C-level interface and the event handler.
    void FillCallbackRecord(XiCallbackRecord& record) const;

    // Window definition words. Before creation they edit the interface
    // definition; the words marked so report an error once created and
    // change nothing. Window types 0 to 6 map onto the native frame codes 2,
    // 3, 0, 1, 4, 5, 6; other codes are ignored.
    void SetWindowType(int32_t code);
    // The window type: the definition's while it exists, else the one kept
    // at creation; 0 when no type was given.
    int32_t GetWindowType() const;
    // The run-time context in which actions of the interface's controls run;
    // a plain interface has none (a tree button then runs nothing).
    virtual void GetRunContext(XiHandle<XiResVariableContextImp>& out) const { out.Reset(); }
    // Frame kinds 1 to 4 (one of four exclusive flags); others clear them.
    void SetFrameKind(int32_t code);
    int32_t GetFrameKind() const noexcept { return frameKind_; }
    // The style of the runtime's main window: a resizable frame, maximised,
    // with minimise box and title bar.
    void SetMainWindowStyle();
    // Before creation only (nothing after): the title (a copy in the
    // definition's memory), the second text, the window's icon file (once
    // created the window's icon is set from it), the two size words and
    // word B. The words the C-level definition has no room for are kept
    // with the interface (GetWindowWords).
    void SetTitle(const XiString& title);
    void SetTextB(const XiString& text);
    void SetIconFile(const XiString& file);
    void SetSizeA(int32_t value);
    void SetSizeB(int32_t value);
    void SetValueB(uint32_t word);
    // Appends to the window text (joined by line feeds); every text is also
    // kept in the text list.
    void AddText(const XiString& text);
    const XiStringArray& GetTexts() const noexcept { return texts_; }
    // The system-menu flag and the word that keeps both boxes off.
    void SetDefinitionFlag(bool on);
    void SetNoMinMaxBoxes(bool on);
    // A copy of the menu becomes the window's menu bar.
    void SetMenu(const XinMenu* menu);
    const XinMenu* GetMenu() const noexcept { return menu_; }
    // The words the window definition keeps for the native frame.
    struct WindowWords {
        XiString text, text_b, icon_file;
        uint16_t no_min_max = 0, minimized = 0, minimize_box = 0, maximized = 0, title_bar = 1;
        uint16_t frame_words[4] = {1, 0, 0, 1}; // frame words 2 to 5
        uint32_t value_b = 0;
    };
    const WindowWords& GetWindowWords() const noexcept { return words_; }
    // Once created: the interface's cursor, and its option F; 18053 before.
    void SetCursor(int32_t cursor);
    void SetOptionF(bool on);
    // Before creation the definition's font; once created the interface's.
    void SetFont(const XiFontHandle& font) override;
    // Before creation the definition's visible word (the interface
    // definition has no attribute word); once created the base's.
    void ApplyVisibility(bool shown) override;

    // The style word and its default; the rules are the options' own.
    void SetStyleFlags(int32_t bits) noexcept { options_.SetStyleFlags(bits); }
    void SetStyleDefault(int32_t bits) noexcept { options_.SetStyleDefault(bits); }
    void SetEditMenuUpdates(bool on); // 18042 once created
    // Two one-byte window options of code-built windows: A at any time, B
    // before creation only (18042 once created).
    void SetOptionA(bool on) noexcept { options_.optionA_ = on; }
    void SetOptionB(bool on);
    // True while the interface's own focus-moving flag is set or, once
    // created, while the C-level interface says a focus change is running.
    bool IsFlagSet() const;
    void SetDefaultBackground(bool on);      // 18043
    void SetWindowScrollBars(bool on);       // 18044
    void UseNativeWindow(XinWindow* native); // 18048
    void SetEnterMovesFocus(bool on);        // 18050
    void SetMaximizeBox(bool on);            // 18056
    // The window image, one reference kept by the definition; 18051 once created.
    void SetIcon(XI_BITMAP* image);
    bool GetEnterMovesFocus() const;
    bool HasWindowScrollBars() const;
    // Closes the created interface's window; 18045 before creation.
    void CloseNative();
    // What the setters above stored: the style word, the options, the
    // maximise box, the modal frame and the native window.
    const XiInterfaceOptions& Options() const noexcept { return options_; }

    // Form units (1/8 of a character cell of the interface's font) and
    // pixels, for the created interface; before creation 18046 (to pixels)
    // or 18047 (to form units) and the zero point or rectangle. Pixels round
    // to the nearest unit; a cell of no size gives the zero point.
    XiPoint FormUnitsToPixels(const XiPoint& point);
    XiRect FormRectToPixels(const XiRect& rect);
    XiPoint PixelsToFormUnits(const XiPoint& point);
    XiRect PixelRectToFormUnits(const XiRect& rect);

    // The control that holds the keyboard focus (for a cell, the control its
    // column makes for it); empty when none.
    void GetFocusControl(XiHandle<XiControlImp>& out) const;
    // The same for the object that a running focus change moves to.
    void GetFocusControl2(XiHandle<XiControlImp>& out) const;
    // The control to focus first when set, else the focus control.
    void GetFirstFocusControl(XiHandle<XiControlImp>& out) const;
    void SetFirstFocusControl(const XiHandle<XiControlImp>& control) { firstFocus_ = control; }
    // Before creation the initial-focus id; once created the id of the
    // first object that takes the focus (0 when none).
    int32_t GetFocusId() const;
    bool IsFocusMoving() const;
    // Moves the focus to the control: a self-drawn focus control is asked
    // first and gets the focus back when the move fails. True when the
    // control has the focus afterwards; false before creation.
    bool MoveFocusTo(const XiHandle<XiControlImp>& control, int32_t argument);
    // Gives the control the focus without asking anybody.
    void SetFocusTo(const XiHandle<XiControlImp>& control);
    // The next id no control of the tree uses.
    int32_t NextFreeId();
    // The next id that neither a control of the tree nor the id list holds
    // (a control made at run time registers its id when it joins).
    int32_t NextUnlistedId();
    // Hands the deferred operation to the interface's queue (nothing before
    // creation).
    void QueueOperation(const XiHandle<XiOperationImp>& operation);
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) override;
    // Edit commands: a self-drawn focus control takes them itself; else the
    // change list runs undo, redo, undo all and redo all, and the created
    // interface's undo and redo words follow its flags.
    void OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& record) override;

    // May the focus leave its control: true without one or while it moves;
    // else the focus field is validated in place, or (ByMove) the focus
    // goes to the interface and back.
    virtual bool CanLeaveFocus();
    virtual bool CanLeaveFocusByMove();
    // The names under which the database statements ask for the pending
    // edit of the focused field: checked in place, or accepted by a move.
    bool CheckInput() { return CanLeaveFocus(); }
    bool AcceptInput() { return CanLeaveFocusByMove(); }
    // Measures the boxes and lays them out in the window's client area.
    virtual void Relayout();
    // A relayout asked for between DeferLayout and ResumeLayout runs once
    // at ResumeLayout.
    void DeferLayout() noexcept { layoutDeferred_ = true; }
    void ResumeLayout();
    bool IsLayoutDeferred() const noexcept { return layoutDeferred_; }
    // Between SuspendUpdates and ResumeUpdates a repaint asked for through
    // InvalidateRect is only noted; ResumeUpdates repaints the client area
    // once when one was. They do not nest: one resume ends the suspension.
    void SuspendUpdates() noexcept { updatesSuspended_ = true; }
    void ResumeUpdates();
    bool AreUpdatesSuspended() const noexcept { return updatesSuspended_; }
    void InvalidateRect(const XiRect& rect) override;
    // The interface's size limits: those of its top boxes, each moved by
    // the box's top and left.
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    // Every top box stretches to the rectangle's size from its own corner.
    void ArrangeLayout(const XiRect& rect, bool flag) override;
    virtual void OnEvent49() {}
    // The focus control hears the window's activation.
    virtual void SetActive(bool active);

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
    // Calls fn on every box among the children that no other box holds.
    template <class Fn> void ForEachTopBox(Fn fn);
    // Reports code when created; true when the definition may be edited.
    bool BeforeCreation(int32_t code) const;
    // Copies the change list's two flags into the created interface.
    void PublishChangeFlags();
    // A pending relayout only while the layout is deferred and a pending
    // repaint only while updates are suspended: each resume runs what
    // waited and clears it. Checked in debug builds at each move.
    bool StatesAreConsistent() const noexcept {
        return (!layoutPending_ || layoutDeferred_) && (!repaintPending_ || updatesSuspended_);
    }

    int32_t frameKind_ = 0;  // the code last given to SetFrameKind
    int32_t windowType_ = 0; // kept for when the definition is gone
    bool anchored_ = false;
    bool focusMoving_ = false;
    bool layoutDeferred_ = false, layoutPending_ = false;
    bool updatesSuspended_ = false, repaintPending_ = false; // see SuspendUpdates
    XiInterfaceOptions options_;                             // style and options, see Options
    XiRect rect_{};                     // the window rectangle given; zero: none
    XiWindowImp* window_ = nullptr;     // not counted: the window holds the interface
    XinWindow* parentWindow_ = nullptr; // without a definition: the window AttachWindowId named
    int32_t idCounter_ = 1;             // the last id NextFreeId handed out
    WindowWords words_;
    XinMenu* menu_ = nullptr; // owned copy
    XiStringArray texts_{10};
    XiHandle<XiControlImp> firstFocus_;
    XiChangeList changes_; // undoable changes, oldest first
    XiHandle<XiIdListImp> ids_ = XiMake<XiIdListImp>(1);

    // The window link that the window sets and clears.
public:
    void SetWindow(XiWindowImp* window) noexcept { window_ = window; }
    // Clears the link when it names the window (which is going).
    void ForgetWindow(const XiWindowImp* window) noexcept {
        if (window_ == window)
            window_ = nullptr;
    }
};
