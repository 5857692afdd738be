/*
 * Builds a window's interface in two phases: setters edit the C-level definition reached through
 * Words() until CreateIn turns it into a live C object, after which methods work on GetCObject().
 * The first event then binds the object, lets the window finish and drains the queued events;
 * DetachTree undoes the binding when the native window goes. While live, it maps the library's
 * focus object back to a control, converts form units and lays out the top boxes. Two pairs of
 * flags, one for layout and one for repainting, note requests made while work is held back and run
 * them once on resume.
 */
#include "xi/classes/interface.h"

#include <algorithm>
#include <cassert>

#include "xi/classes/event_records.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface_events.h"
#include "xi/classes/list_hook.h"
#include "xi/classes/window.h"
#include "xi/classes/xi_calls.h"
#include "xi/lib/access.h"
#include "xi/lib/bitmap.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/obj_services.h"
#include "xi/lib/preferences.h"
#include "xin/app.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/menu.h"
#include "xin/window_ops.h"

// The id is drawn on the first call and stays the same for the whole run. A layout box kind has to
// answer to this id in IsKindOf, or ForEachTopBox passes it over.
XiTypeId XiBoxTypeId() noexcept {
    static const XiTypeId id = XiNextTypeId();
    return id;
}

// The base constructor receives the fresh definition first, so the body can already edit it
// through Words().
XiInterfaceImp::XiInterfaceImp(int32_t id)
    : XiControlImp(xi_create_itf_def(id, XiInterfaceEventHandler, nullptr, nullptr, 0)) {
    if (XiItfDef* words = Words()) {
        words->parent_window = XinWindowMainFrameGet();
        words->type_set = 1;
        words->window_type = 3; // window type 1: a fixed frame
        words->win_flag1 = 1;   // the system menu
        // The margins come from the preferences here without setting own_margins; SetSizeA and
        // SetSizeB set that mark.
        words->margin_h = xi_get_pref(kXiPrefItfMarginH);
        words->margin_v = xi_get_pref(kXiPrefItfMarginV);
    }
    // Goes through BeforeCreation, so it takes effect only because the definition exists and
    // nothing is created yet.
    SetEditMenuUpdates(true);
}

XiInterfaceImp::~XiInterfaceImp() {
    // The C-level interface may outlive this object (its window goes
    // later): its events must no longer name it.
    if (XiObj* obj = GetCObject())
        obj->app_data = 0;
    // Released here rather than by the member's own destructor: dropping the last reference may
    // destroy a control, and the interface's other members are still alive at this point.
    firstFocus_.Reset();
    if (menu_)
        XinMenuFree(menu_);
}

void XiInterfaceImp::AttachWindowId(const XiWindowImp& window) {
    if (XiItfDef* words = Words())
        words->parent_window = window.GetNativeWindow();
}

XinWindow* XiInterfaceImp::GetDefinitionNativeWindow() const {
    const XiItfDef* words = Words();
    return words ? words->parent_window : nullptr;
}

// Creation and the window.

bool XiInterfaceImp::CreateIn(XiWindowImp& window) {
    if (IsCreated())
        return true;
    // The hook runs while the definition can still be edited, and the words are fetched after it
    // so that its changes count.
    BeforeCreate();
    // Set before Create, because the first event may arrive during creation and OnFirstEvent finds
    // the window through this link.
    window_ = &window;
    XiItfDef* words = Words();
    if (!words)
        return false;
    if (!rect_.IsNull()) {
        // A rectangle already in the definition is overwritten in place; a new one is allocated in
        // the definition's own tree, so it shares the tree's lifetime.
        if (!words->rect)
            words->rect = XiTreeNew<XiRect>(GetDefinition());
        if (words->rect)
            *words->rect = rect_;
    }
    // Worked out here and not in SetFrameKind, so the last kind given before creation decides.
    options_.modalFrame_ = frameKind_ == 3;
    windowType_ = GetWindowType(); // the definition goes with creation
    words->menu = menu_;
    // The empty handle means no parent: the interface is the root of its tree.
    return Create(XiHandle<XiControlImp>());
}

void XiInterfaceImp::OnFirstEvent(XiObj* itf) {
    XiHandle<XiInterfaceImp> keep(this); // the window's creation may run a handler that lets it go
    // Binds only when the event brings another object than the one already attached.
    if (itf && itf != GetCObject())
        AttachCObject(itf);
    XiHandle<XiWindowImp> window;
    GetWindow(window);
    if (window.IsSet())
        window->Create(); // the window completes its creation: it joins the list
    // Comes last: the handlers of queued events may look up controls and the window, which are
    // bound and complete only after the steps above.
    xi_dispatch_queued_events();
}

void XiInterfaceImp::DetachTree() {
    // Only a created tree: controls not yet created give their children's
    // references back themselves, so detaching them would give them twice.
    if (!GetCObject())
        return;
    XiHandleArray subtree(10);
    XiHandle<XiControlImp> child;
    for (int32_t i = GetChildCount() - 1; i >= 0; --i) {
        GetChild(child, i);
        if (child.IsSet())
            child->CollectSubtree(subtree);
    }
    child.Reset();
    // Each collected control gives back the reference its parent held; the
    // array keeps them alive until all are marked.
    for (int32_t i = 0; i < subtree.GetCount(); ++i) {
        XiControlImp* control = subtree.AtAs<XiControlImp>(i);
        control->SetDetached(true);
        XiBaseObject::Release(control);
    }
    // The interface is marked as well, but gives back no reference of its own here: the loop
    // covers its descendants alone.
    SetDetached(true);
    // The C-level interface may still hear of its native window (a focus
    // handed over while the window goes) after this object is released:
    // from here on its events must no longer name it.
    if (XiObj* obj = GetCObject())
        obj->app_data = 0;
    // Must follow the clearing of app_data, which still needs the link to the object. With the
    // link gone, a second DetachTree returns at its first test.
    AttachCObject(nullptr);
}

// Walks the definition's direct children, not the live tree, so it does nothing once the
// definition is gone. Children that name no control are skipped.
void XiInterfaceImp::ReleaseChildObjects() {
    XiObjDef* def = GetDefinition();
    for (int16_t i = 0; def && i < def->nbr_children; ++i) {
        XiObjDef* child = def->children[i];
        XiControlImp* control = ControlOf(child->app_data);
        if (!control)
            continue;
        child->app_data = 0; // before the release, which may destroy the control
        XiBaseObject::Release(control);
    }
}

// The link is not counted, so the window has to clear it through ForgetWindow or SetWindow before
// it goes.
void XiInterfaceImp::GetWindow(XiHandle<XiWindowImp>& out) const {
    out.FromPointer(window_);
}

XinWindow* XiInterfaceImp::GetWindowHandle() const {
    XiObj* obj = GetCObject();
    return obj ? xi_get_window(obj) : nullptr;
}

void XiInterfaceImp::FillCallbackRecord(XiCallbackRecord& record) const {
    record.itf = GetCObject();
    record.callback = XiInterfaceEventHandler;
}

void XiInterfaceImp::ReportDuplicateId(int32_t id) {
    XinError(kXiErrDuplicateId, 0, id);
}

void XiInterfaceImp::ReportMissingFocusId(int32_t id, int32_t next) {
    (void)next;
    XinError(kXiErrMissingFocusId, 0, id);
}

void XiInterfaceImp::ReportFocusRootError(int32_t id, int32_t next) {
    (void)next;
    XinError(kXiErrFocusIdNamesRoot, 0, id);
}

// Window definition words.

XiItfDef* XiInterfaceImp::Words() const {
    XiObjDef* def = GetDefinition();
    // The type test guards the cast: a definition of another kind answers null, just as a missing
    // one does.
    return def && def->type == XIT_ITF ? static_cast<XiItfDef*>(def->type_def) : nullptr;
}

// The common gate of the setters that are refused after creation. It reports only when created; a
// missing definition gives a silent false. True guarantees that Words() is not null, which is why
// callers use its result unchecked.
bool XiInterfaceImp::BeforeCreation(int32_t code) const {
    if (IsCreated()) {
        XinError(code, 0, GetId());
        return false;
    }
    return Words() != nullptr;
}

void XiInterfaceImp::SetWindowType(int32_t code) {
    // Swaps 0 with 2 and 1 with 3 and leaves 4 to 6 alone, so the table is its own inverse.
    // GetWindowType uses the same values to read back: type 1 is stored as 3, and entry 3 gives 1
    // again. Change both tables together.
    static constexpr int32_t kNative[] = {2, 3, 0, 1, 4, 5, 6};
    XiItfDef* words = Words();
    if (!words || code < 0 || code > 6)
        return;
    words->window_type = kNative[code];
    words->type_set = 1;
}

int32_t XiInterfaceImp::GetWindowType() const {
    const XiItfDef* words = Words();
    // Once the definition is gone, the answer is the copy that CreateIn took just before creation.
    if (!words)
        return windowType_;
    // A type never set reads as 0, the same answer as for a resizable frame.
    if (!words->type_set)
        return 0;
    static constexpr int32_t kType[] = {2, 3, 0, 1, 4, 5, 6};
    return words->window_type >= 0 && words->window_type <= 6 ? kType[words->window_type] : 0;
}

// The code is kept even without a definition. Writing all four flags on each call clears the
// previous kind: after 3, a call with 2 turns the modal flag off, and 5 turns all four off.
void XiInterfaceImp::SetFrameKind(int32_t code) {
    frameKind_ = code;
    XiItfDef* words = Words();
    if (!words)
        return;
    // The library's flags for frame kinds 1 to 4, in that order.
    words->frame_single = code == 1;
    words->frame_kind2 = code == 2;
    words->frame_modal = code == 3;
    words->frame_kind4 = code == 4;
}

void XiInterfaceImp::SetMainWindowStyle() {
    if (XiItfDef* words = Words()) {
        words->window_type = 2; // window type 0: a resizable frame
        words->type_set = 1;
        // The native options the library hands to the window (xi/lib/interface.h).
        words->win_flag4 = 1;    // a minimise box
        words->win_flags[0] = 1; // maximised
        words->win_flag5 = 0;    // with its title bar
    }
    // These words live in the interface itself, so they are written whether or not a definition
    // exists.
    words_.maximized = 1;
    words_.minimize_box = 1;
    words_.title_bar = 1;
    words_.frame_words[1] = 0;
    words_.frame_words[2] = 0;
    words_.frame_words[3] = 1;
}

void XiInterfaceImp::SetTitle(const XiString& title) {
    // The text is duplicated into the definition's tree, so the caller's string may go right after
    // the call.
    if (XiItfDef* words = Words())
        words->title = XiTreeStrDup(title.c_str(), GetDefinition());
}

void XiInterfaceImp::SetTextB(const XiString& text) {
    if (Words())
        words_.text_b = text;
}

// Once created, the native window changes at once and the stored icon_file keeps its earlier
// value; an empty name is passed on as null.
void XiInterfaceImp::SetIconFile(const XiString& file) {
    if (IsCreated()) {
        if (XinWindow* window = GetWindowHandle())
            XinWindowIconSet(window, file.IsEmpty() ? nullptr : file.c_str(), 1, 0);
        return;
    }
    if (Words())
        words_.icon_file = file;
}

// own_margins covers both directions: setting one size leaves the other at the value it had, for a
// new interface the one from the preferences.
void XiInterfaceImp::SetSizeA(int32_t value) {
    if (XiItfDef* words = Words()) {
        words->own_margins = 1;
        words->margin_h = value;
    }
}

void XiInterfaceImp::SetSizeB(int32_t value) {
    if (XiItfDef* words = Words()) {
        words->own_margins = 1;
        words->margin_v = value;
    }
}

void XiInterfaceImp::SetValueB(uint32_t word) {
    if (Words())
        words_.value_b = word;
}

// The joined text and the list can differ in their number of lines. Adding "a" and "b" gives "a",
// a line feed, "b"; an empty text added first is in the list but leaves no line in the joined
// text.
void XiInterfaceImp::AddText(const XiString& text) {
    texts_.Append(text);
    words_.text = words_.text.IsEmpty() ? text : words_.text + XiString("\n") + text;
}

void XiInterfaceImp::SetDefinitionFlag(bool on) {
    if (XiItfDef* words = Words())
        words->win_flag1 = on;
}

void XiInterfaceImp::SetMenu(const XinMenu* menu) {
    // Copied before the old menu is freed, so the caller may pass the menu that GetMenu answers.
    // Null simply drops the menu. The copy reaches the definition in CreateIn.
    XinMenu* copy = menu ? XinMenuCopy(menu) : nullptr;
    if (menu_)
        XinMenuFree(menu_);
    menu_ = copy;
}

void XiInterfaceImp::SetCursor(int32_t cursor) {
    if (XiObj* obj = GetCObject())
        xi_set_cursor(obj, cursor);
    else
        XinError(kXiErrCursorNotCreated, 0, GetId());
}

void XiInterfaceImp::SetOptionF(bool on) {
    if (IsCreated())
        options_.optionF_ = on;
    else
        XinError(kXiErrCursorNotCreated, 0, GetId());
}

// While the definition exists only its word changes, since there is no live window to show or
// hide.
void XiInterfaceImp::ApplyVisibility(bool shown) {
    if (XiItfDef* words = Words()) {
        words->visible = shown ? 1 : 0;
        return;
    }
    XiControlImp::ApplyVisibility(shown);
}

void XiInterfaceImp::SetFont(const XiFontHandle& font) {
    // The live object comes first; with neither an object nor a definition the font is ignored.
    if (XiObj* obj = GetCObject())
        xi_set_font(obj, font);
    else if (XiItfDef* words = Words())
        words->font = font;
}

void XiInterfaceImp::SetEditMenuUpdates(bool on) {
    if (BeforeCreation(kXiErrEditMenuCreated))
        Words()->edit_menu = on;
}

void XiInterfaceImp::SetOptionB(bool on) {
    if (IsCreated()) {
        XinError(kXiErrEditMenuCreated, 0, GetId());
        return;
    }
    options_.optionB_ = on;
}

// Unlike IsFocusMoving, the interface's own flag counts here even without a C object, for instance
// when a handler run by MoveFocusTo detaches the tree.
bool XiInterfaceImp::IsFlagSet() const {
    if (focusMoving_)
        return true;
    XiObj* obj = GetCObject();
    return obj && xi_is_focus_moving(obj);
}

void XiInterfaceImp::SetDefaultBackground(bool on) {
    if (BeforeCreation(kXiErrBackgroundCreated))
        Words()->system_back = on;
}

void XiInterfaceImp::SetWindowScrollBars(bool on) {
    if (BeforeCreation(kXiErrScrollBarsCreated))
        Words()->scrollable = on;
}

void XiInterfaceImp::UseNativeWindow(XinWindow* native) {
    if (!BeforeCreation(kXiErrNativeWindowCreated))
        return;
    Words()->attach_window = native;
    options_.usesNativeWindow_ = true;
}

void XiInterfaceImp::SetEnterMovesFocus(bool on) {
    if (BeforeCreation(kXiErrEnterMovesCreated))
        Words()->enter_as_tab = on;
}

void XiInterfaceImp::SetMaximizeBox(bool on) {
    if (IsCreated()) {
        XinError(kXiErrMaximizeBoxCreated, 0, GetId());
        return;
    }
    // Both stored words are negative: passing false sets noMaximizeBox_ and win_flag3, passing
    // true clears them.
    options_.noMaximizeBox_ = !on;
    if (XiItfDef* words = Words())
        words->win_flag3 = !on;
}

void XiInterfaceImp::SetNoMinMaxBoxes(bool on) {
    words_.no_min_max = on;
    if (XiItfDef* words = Words())
        words->win_flag2 = on;
}

void XiInterfaceImp::SetIcon(XI_BITMAP* image) {
    if (!BeforeCreation(kXiErrIconCreated))
        return;
    XiItfDef* words = Words();
    XI_BITMAP* old = words->bitmap;
    // The new reference is taken before the old one is given back. With the same image passed
    // again, releasing first could destroy it before the copy.
    words->bitmap = xi_bitmap_copy(image);
    xi_bitmap_release(old);
}

// Reads the live object's data once created, because the definition is no longer there to ask;
// before that, the definition's word.
bool XiInterfaceImp::GetEnterMovesFocus() const {
    if (const XiObj* obj = GetCObject())
        return XiItfDataOf(obj)->enter_as_tab != 0;
    const XiItfDef* words = Words();
    return words && words->enter_as_tab;
}

bool XiInterfaceImp::HasWindowScrollBars() const {
    if (const XiObj* obj = GetCObject())
        return XiItfDataOf(obj)->scrollable != 0;
    const XiItfDef* words = Words();
    return words && words->scrollable;
}

void XiInterfaceImp::CloseNative() {
    XiObj* obj = GetCObject();
    if (!obj) {
        XinError(kXiErrCloseNotCreated, 0, GetId());
        return;
    }
    // Last step on purpose: obj must not be used after the delete.
    xi_delete(obj);
}

// Conversions.

XiPoint XiInterfaceImp::FormUnitsToPixels(const XiPoint& point) {
    XiObj* obj = GetCObject();
    if (!obj) {
        XinError(kXiErrToPixelsNotCreated, 0, GetId());
        return {};
    }
    // The library converts in place, so it works on a copy and the caller's point stays as it was.
    XiPoint p = point;
    XiFuToPixels(obj, &p, 1);
    return p;
}

XiRect XiInterfaceImp::FormRectToPixels(const XiRect& rect) {
    XiObj* obj = GetCObject();
    if (!obj) {
        XinError(kXiErrToPixelsNotCreated, 0, GetId());
        return {};
    }
    XiRect r = rect;
    XiFuToPixelsRect(obj, &r);
    return r;
}

int32_t XiPixelsToFormUnit(int32_t pixels, int32_t cell) {
    if (cell == 0)
        return 0;
    // Adding half a cell before dividing rounds to the nearest unit: 5 pixels with a cell of 16
    // give (40 + 8) / 16 = 3. The product is taken in 64 bits because pixels * 8 can exceed 32
    // bits.
    return static_cast<int32_t>((int64_t{pixels} * 8 + cell / 2) / cell);
}

XiPoint XiInterfaceImp::PixelsToFormUnits(const XiPoint& point) {
    // Tested here although FormUnitsToPixels tests too, so that the report carries the code for
    // this direction.
    if (!GetCObject()) {
        XinError(kXiErrToFormNotCreated, 0, GetId());
        return {};
    }
    // Eight form units make one character cell, so converting 8 by 8 yields the cell's size in
    // pixels for the current font.
    const XiPoint cell = FormUnitsToPixels(XiPoint{8, 8});
    if (cell.vertical == 0 || cell.horizontal == 0)
        return {};
    return XiPoint{XiPixelsToFormUnit(point.vertical, cell.vertical),
                   XiPixelsToFormUnit(point.horizontal, cell.horizontal)};
}

XiRect XiInterfaceImp::PixelRectToFormUnits(const XiRect& rect) {
    if (!GetCObject()) {
        XinError(kXiErrToFormNotCreated, 0, GetId());
        return {};
    }
    // Each edge is rounded by itself, so a converted width may differ from the width converted
    // alone. With a cell of 16, left 1 and right 4 become 1 and 2, a width of 1, while 3 pixels
    // convert to 2.
    const XiPoint from = PixelsToFormUnits(XiPoint{rect.top, rect.left});
    const XiPoint to = PixelsToFormUnits(XiPoint{rect.bottom, rect.right});
    return XiRect{from.vertical, from.horizontal, to.vertical, to.horizontal};
}

// Focus and edit commands.

namespace {

// The control that stands for a C-level object: a cell's through its
// column, a row's through its list, the others' by their data word.
void ControlForObject(XiHandle<XiControlImp>& out, XiObj* obj) {
    // Emptied first, so that every early return below answers no control.
    out.Reset();
    if (!obj)
        return;
    if (obj->type != XIT_CELL && obj->type != XIT_ROW) {
        out.FromPointer(reinterpret_cast<XiControlImp*>(obj->app_data));
        return;
    }
    // Cells and rows are not asked for a data word of their own; their parent is the list, whose
    // data word names the list control.
    XiObj* list = obj->parent;
    auto* owner = list ? reinterpret_cast<XiControlImp*>(list->app_data) : nullptr;
    if (!owner)
        return;
    if (obj->type == XIT_ROW) {
        if (owner->IsKindOf(XiListBaseImp::StaticTypeId()))
            static_cast<XiListBaseImp*>(owner)->MakeRow(out, obj);
        return;
    }
    XiHandle<XiControlImp> column;
    // The cell's column number serves as the child index in the list control. The kind is checked
    // before the cast, since a child need not be a column.
    owner->GetChild(column, obj->column);
    if (column.IsSet() && column->IsKindOf(XiColumnBaseImp::StaticTypeId()))
        static_cast<XiColumnBaseImp*>(column.Get())->MakeCell(out, obj);
}

} // namespace

void XiInterfaceImp::GetFocusControl(XiHandle<XiControlImp>& out) const {
    XiObj* obj = GetCObject();
    XiObj* focus = obj ? xi_get_focus(obj) : nullptr;
    // When the interface object itself has the focus, no control has it, and the answer is empty.
    ControlForObject(out, focus != obj ? focus : nullptr);
}

void XiInterfaceImp::GetFocusControl2(XiHandle<XiControlImp>& out) const {
    XiObj* obj = GetCObject();
    ControlForObject(out, obj ? xi_get_focus_target(obj) : nullptr);
}

void XiInterfaceImp::GetFirstFocusControl(XiHandle<XiControlImp>& out) const {
    if (firstFocus_.IsSet())
        out = firstFocus_;
    else
        GetFocusControl(out);
}

int32_t XiInterfaceImp::GetFocusId() const {
    XiObj* obj = GetCObject();
    if (!obj) {
        const XiItfDef* words = Words();
        return words ? words->initial_focus : 0;
    }
    const XiObj* first = xi_focus_search(obj, kXiFocusInitial);
    // The search may answer the interface itself, which counts as no control and gives 0.
    return first && first != obj ? first->cid : 0;
}

bool XiInterfaceImp::IsFocusMoving() const {
    XiObj* obj = GetCObject();
    if (!obj)
        return false;
    return focusMoving_ || xi_is_focus_moving(obj);
}

bool XiInterfaceImp::MoveFocusTo(const XiHandle<XiControlImp>& control, int32_t argument) {
    XiObj* obj = GetCObject();
    if (!obj || control.IsNull())
        return false;
    // Already focused: succeeds without running any handler. The control's object is tested first,
    // or a control without one would match a null focus.
    if (control->GetCObject() && xi_get_focus(obj) == control->GetCObject())
        return true;
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    // While set, CanLeaveFocus and CanLeaveFocusByMove answer true, so handlers that ask during
    // the move are not held up by a second check. It has to be cleared on every path, hence no
    // return before the end.
    focusMoving_ = true;
    bool moved = false;
    if (focus.IsSet() && focus->IsSelfDrawn()) {
        XiFocusEvent leaving{focus, argument};
        // A refusal leaves moved false and the target untouched. After a consent, a failed move
        // gives the focus back through OnGetFocus, because the control has already been told that
        // it lost it.
        if (focus->OnLoseFocus(leaving)) {
            moved = control->CObjectMoveFocus(argument);
            if (!moved)
                focus->OnGetFocus(focus);
        }
    } else {
        moved = control->CObjectMoveFocus(argument);
    }
    focusMoving_ = false;
    return moved;
}

void XiInterfaceImp::SetFocusTo(const XiHandle<XiControlImp>& control) {
    if (control.IsSet())
        control->CObjectSetFocus();
}

bool XiInterfaceImp::CanLeaveFocus() {
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    // An interface not yet created has no focus control either, so the check below always gets a
    // real object.
    if (focus.IsNull() || IsFocusMoving())
        return true;
    return xi_focus_check(GetCObject()) != 0;
}

bool XiInterfaceImp::CanLeaveFocusByMove() {
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    if (focus.IsNull() || IsFocusMoving())
        return true;
    // Leaving for the interface forces the field to accept its input. If that fails, the way back
    // is not tried; if the way back fails, the answer is false too.
    return MoveFocus(0) && focus->MoveFocus(0);
}

// The counter moves before it is tested and is never reset, so the first candidate is 2 and two
// calls in a row differ even if no control took the first id.
int32_t XiInterfaceImp::NextFreeId() {
    XiHandle<XiControlImp> found;
    do {
        ++idCounter_;
        FindById(found, idCounter_);
    } while (found.IsSet());
    return idCounter_;
}

int32_t XiInterfaceImp::NextUnlistedId() {
    for (;;) {
        const int32_t id = NextFreeId();
        // Add doubles as the question, since it fails for an id in use. With 2 to 4 listed and no
        // controls in the tree, the first call answers 5. The id is not reserved; the counter
        // alone keeps the next call from repeating it.
        if (ids_->Add(id)) {
            (void)ids_->Remove(id); // only asked: the control adds it when it joins
            return id;
        }
    }
}

void XiInterfaceImp::QueueOperation(const XiHandle<XiOperationImp>& operation) {
    if (XiObj* obj = GetCObject())
        XiOperationQueueAdd(obj, operation);
}

bool XiInterfaceImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) {
    (void)control;
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    // A self-drawn control has no native field to take the key, so it is handed on here; otherwise
    // true is returned.
    if (focus.IsSet() && focus->IsSelfDrawn())
        return focus->OnChar(focus, record);
    return true;
}

void XiInterfaceImp::SetActive(bool active) {
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    if (focus.IsSet())
        focus->OnWindowActive(active);
}

// Layout.

template <class Fn> void XiInterfaceImp::ForEachTopBox(Fn fn) {
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        // A box held by another box is left to its holder; visiting it here too would lay it out
        // twice.
        if (child.IsSet() && child->IsKindOf(XiBoxTypeId()) && !child->IsInLayoutBox())
            fn(*child);
    }
}

void XiInterfaceImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    XiLayoutSizes& own = GetLayoutSizes();
    own = {};
    bool widthLimited = true, heightLimited = true;
    ForEachTopBox([&](XiControlImp& box) {
        // The box has to be measured before its sizes are read below.
        box.MeasureLayout(window);
        XiRect r;
        box.GetRect(r);
        const XiLayoutSizes& s = box.GetLayoutSizes();
        // The interface must reach the farthest box edge: boxes at left 10 and 50 with preferred
        // widths 100 and 80 need max(110, 130) = 130.
        own.preferred_width = std::max(own.preferred_width, s.preferred_width + r.left);
        own.minimum_width = std::max(own.minimum_width, s.minimum_width + r.left);
        own.maximum_width = std::max(own.maximum_width, s.maximum_width + r.left);
        own.preferred_height = std::max(own.preferred_height, s.preferred_height + r.top);
        own.minimum_height = std::max(own.minimum_height, s.minimum_height + r.top);
        own.maximum_height = std::max(own.maximum_height, s.maximum_height + r.top);
        // A maximum of 0 means no limit, but the sums above hide it: an unlimited box at left 20
        // adds up to 20. One such box therefore makes the whole direction unlimited, which is
        // noted here and applied after the loop.
        widthLimited = widthLimited && s.maximum_width != 0;
        heightLimited = heightLimited && s.maximum_height != 0;
    });
    if (!widthLimited)
        own.maximum_width = 0;
    if (!heightLimited)
        own.maximum_height = 0;
}

void XiInterfaceImp::ArrangeLayout(const XiRect& rect, bool flag) {
    (void)flag;
    ForEachTopBox([&rect](XiControlImp& box) {
        XiRect r;
        box.GetRect(r);
        // Top and left stay, while bottom and right become the rectangle's height and width. In a
        // client area 600 wide, a box at left 10 ends at 600 and is 590 wide.
        r.bottom = rect.bottom - rect.top;
        r.right = rect.right - rect.left;
        box.ArrangeLayout(r, false);
    });
    // A second pass, so no stored rectangle is applied before every top box has been arranged.
    ForEachTopBox([](XiControlImp& box) { box.ApplyStoredRect(); });
}

void XiInterfaceImp::Relayout() {
    assert(StatesAreConsistent());
    // Only the request is noted; several requests during one deferral lead to a single layout.
    if (layoutDeferred_) {
        layoutPending_ = true;
        return;
    }
    XiHandle<XiWindowImp> window;
    GetWindow(window);
    // Measuring comes before arranging, and the window's minimum is checked last, when the sizes
    // are up to date.
    MeasureLayout(window);
    XiRect client{};
    if (XinWindow* native = GetWindowHandle())
        XinWindowClientRectGet(native, &client);
    ArrangeLayout(client, false);
    if (window.IsSet())
        window->EnsureMinimumOfInterface();
}

void XiInterfaceImp::ResumeLayout() {
    // Both flags are cleared before Relayout runs: a deferral still set would only note the
    // request again, and a pending mark without a deferral would fail its assertion.
    layoutDeferred_ = false;
    if (layoutPending_) {
        layoutPending_ = false;
        Relayout();
    }
    assert(StatesAreConsistent());
}

void XiInterfaceImp::InvalidateRect(const XiRect& rect) {
    assert(StatesAreConsistent());
    if (updatesSuspended_) {
        // The rectangle itself is not kept, which is why ResumeUpdates repaints the whole client
        // area.
        repaintPending_ = true;
        return;
    }
    XiControlImp::InvalidateRect(rect);
}

void XiInterfaceImp::ResumeUpdates() {
    // Cleared first, or the InvalidateRect below would only note the repaint again.
    updatesSuspended_ = false;
    if (!repaintPending_)
        return;
    repaintPending_ = false;
    assert(StatesAreConsistent());
    XiRect client{};
    if (XinWindow* native = GetWindowHandle())
        XinWindowClientRectGet(native, &client);
    InvalidateRect(client);
}

void XiInterfaceImp::OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& record) {
    XiHandle<XiControlImp> focus;
    GetFocusControl(focus);
    if (focus.IsSet() && focus->IsSelfDrawn()) {
        focus->OnCommand(control, record);
        return;
    }
    // The flags are published only when the change list ran the command; for other commands undo
    // and redo stay as they were.
    if (changes_.RunEditCommand(record.tag))
        PublishChangeFlags();
}

// The change list holds the true state, and this copies it into the live interface. Code that
// alters the list through GetChanges does not pass here, so the copied words then keep their old
// values.
void XiInterfaceImp::PublishChangeFlags() {
    if (XiObj* obj = GetCObject()) {
        XiItfData* data = XiItfDataOf(obj);
        data->undo_available = changes_.IsUndoEnabled();
        data->redo_available = changes_.IsRedoEnabled();
    }
}
