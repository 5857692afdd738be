#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/color.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/lib/xi_obj.h"

class XiHookImp;
class XiIdListImp;
class XiInterfaceImp;
class XiWindowImp;

// XIN errors of the control base (severity 0, the control id as argument).
constexpr int32_t kXiErrNoAttributeWord = 18101;   // GetAttributes: the type has none
constexpr int32_t kXiErrNoTextWord = 18102;        // GetText: the type has none
constexpr int32_t kXiErrNoDefinedRect = 18103;     // GetDefinedRect: created, or no rectangle
constexpr int32_t kXiErrNoAttributeToSet = 18104;  // setting attributes: the type has none
constexpr int32_t kXiErrNoTextToSet = 18105;       // SetText: the type has none
constexpr int32_t kXiErrNoDefinitionWord = 18106;  // SetDef...: the type has no such word
constexpr int32_t kXiErrDefinitionCreated = 18107; // SetDef...: already created
constexpr int32_t kXiErrNoPixelWord = 18108;       // SetPixel...: the type has no such word
constexpr int32_t kXiErrPixelCreated = 18109;      // SetPixel...: already created
constexpr int32_t kXiErrAddCreatedChild = 18110;   // AddChild: a created child to a control not created
constexpr int32_t kXiErrNoColorToSet = 18114;      // SetColor: the type has no colours
constexpr int32_t kXiErrCellsNotCreated = 18115;   // RequestCells before creation
constexpr int32_t kXiErrParentNotCreated = 18116;  // Create: the parent is not created

// Focus kinds of the control classes.
constexpr int32_t kXiFocusSelf = 0;      // takes the focus itself
constexpr int32_t kXiFocusContainer = 1; // holds controls that take it
constexpr int32_t kXiFocusList = 2;      // a list, which takes it as a whole
constexpr int32_t kXiFocusNone = 3;      // not in the focus order
struct XiCellRequest;
struct XiCommandEvent;
struct XiDropEvent;
struct XiEvent;
struct XiEvent22Record;
struct XiEvent34Record;
struct XiEvent35Record;
struct XiEvent38Record;
struct XiEvent39Record;
struct XiEvent40Record;
struct XiEvent41Record;
struct XiEvent42Record;
struct XiEvent45Record;
struct XiEvent48Record;
struct XiFocusEvent;
struct XiKeyEvent;
struct XiMouseEvent;
struct XiMoveEvent;
struct XiNotify37Record;
struct XiNotifyEvent;
struct XiRecordRequest;
struct XiRectEvent;
struct XiRowEventRecord;
struct XiSizeEvent;
struct XiTimerEvent;

// The size words that a control's measuring fills for the layout, in pixels;
// a maximum of 0 means no limit.
struct XiLayoutSizes {
    int32_t preferred_width = 0, preferred_height = 0;
    int32_t minimum_width = 0, minimum_height = 0;
    int32_t maximum_width = 0, maximum_height = 0;
};

// The base of every control, of the interface and of the list parts.
//
// A control stands for one C-level XI object. Until created it owns a
// definition record that its setters fill; Create turns the definition tree
// into XI objects, after which the control answers from its object. The base
// keeps the control tree with counted children, ids, visibility, the layout
// words, the owner and the focus links; kinds derive from it and override
// what they answer themselves.
//
// Event operations: the window hands each event about one control to that
// control's operation (focus, keys, changes, selection, list requests),
// which passes it to the control's owner when it has one and otherwise
// answers a default; painting, mouse, size and timer events go to the
// controls in turn, and the self-drawn kinds take them. A false answer
// refuses the event (the C-level layer then skips its default), except that
// mouse handlers answer true when they took the event. Kinds override what
// they handle themselves.
//
// Ownership: a parent owns its children through their handles, so the link
// back to the parent is a plain pointer that keeps nothing alive; whoever
// removes a child from its parent clears the link. The owner is a plain
// pointer too: a compound control that owns a part must outlive it (it
// holds the part). GUI thread only.
class XiControlImp : public XiImp {
    XI_TYPE_OWN(XiControlImp)

public:
    XiControlImp() = default;
    // A control over its definition record (may be null), which then names
    // this control in its application-data word.
    explicit XiControlImp(XiObjDef* definition) { SetDefinition(definition); }
    // A root that was never created frees its definition tree; children's
    // definitions belong to their parent's tree. The C-level object is never
    // deleted here.
    ~XiControlImp() override;
    XiControlImp(const XiControlImp&) = delete;
    XiControlImp& operator=(const XiControlImp&) = delete;

    // The control with the given id in this control or below it, depth
    // first, this control before its children; empty when none.
    virtual void FindById(XiHandle<XiControlImp>& out, int32_t id);
    // The control that owns the native control with the id, asked of the
    // children in order; the base never matches itself (the kinds that own
    // a native control answer for its id).
    virtual void FindByInnerId(XiHandle<XiControlImp>& out, int32_t id);
    // The item number that numbered-item commands find the control by
    // (fields, check boxes and lists carry one); -1 for none.
    virtual int32_t GetItemNumber() const { return -1; }
    // The first control of this tree, this control before its children,
    // whose item number is the number; empty when none (-1 finds none).
    void FindByNumber(XiHandle<XiControlImp>& out, int32_t number);
    // Two paths: before creation a control reads and edits its definition
    // record, once created its C-level object. Asked for a part its type
    // does not have, it reports a XIN error (severity 0, the control id as
    // argument) and changes nothing. A control with neither record answers
    // id 0 and no attributes and keeps nothing.

    // True once the C-level object exists.
    virtual bool IsCreated() const { return object_ != nullptr; }
    XiObjDef* GetDefinition() const noexcept { return definition_; }
    XiObj* GetCObject() const noexcept { return object_; }
    // Stores the definition and writes this control into its
    // application-data word.
    void SetDefinition(XiObjDef* definition);
    // Binds the control to its C-level object, dropping the definition, and
    // each child object to the control its application-data word names.
    virtual void AttachCObject(XiObj* object);

    // The control id (0 until one is given or handed out).
    virtual int32_t GetId() const;
    virtual void SetId(int32_t id);
    // The control's attribute word (bit 1 enabled, bit 64 shown); 18101 and
    // 0 before creation for a type without one.
    virtual uint32_t GetAttributes() const;
    // True when the attribute word has any bit of the mask set.
    virtual bool HasAttributes(uint32_t mask) const { return (GetAttributes() & mask) != 0; }
    bool HasAttribute(uint32_t mask) const { return HasAttributes(mask); }
    // The text (empty when none); 18102 before creation for a type without one.
    virtual void GetText(XiString& out) const;
    // Replaces the text; before creation a copy goes into the definition
    // tree's memory (18105 for a type without text).
    virtual void SetText(const XiString& text);
    // One word of the definition's rectangle (for fields and lists: of the
    // position point, top and left only); before creation only, else 18107;
    // 18106 for a type without that word.
    virtual void SetDefTop(int32_t value) { SetDefWord(0, false, value); }
    virtual void SetDefLeft(int32_t value) { SetDefWord(1, false, value); }
    virtual void SetDefBottom(int32_t value) { SetDefWord(2, false, value); }
    virtual void SetDefRight(int32_t value) { SetDefWord(3, false, value); }
    // The same for the pixel rectangle (or point): 18108 and 18109.
    virtual void SetPixelTop(int32_t value) { SetDefWord(0, true, value); }
    virtual void SetPixelLeft(int32_t value) { SetDefWord(1, true, value); }
    virtual void SetPixelBottom(int32_t value) { SetDefWord(2, true, value); }
    virtual void SetPixelRight(int32_t value) { SetDefWord(3, true, value); }
    // The control's rectangle in the coordinates of its window.
    // The XI object's rectangle once created, else the definition's in
    // pixels; empty without either.
    virtual void GetRect(XiRect& out) const;
    // The area that answers input (the base: GetRect).
    virtual void GetInnerRect(XiRect& out) const { GetRect(out); }
    // The rectangle as defined: before creation the definition's rectangle
    // (or the one spanned by its two points); once created only an
    // interface answers (its client area in form units). Otherwise 18103
    // and the empty rectangle.
    virtual void GetDefinedRect(XiRect& out) const;
    // The interface that holds the control: the root of its parent chain
    // when that is an interface. Empty while the control is detached.
    virtual void GetInterface(XiHandle<XiInterfaceImp>& out) const;
    // The number of children, and the child at index (empty when index is
    // not below the count): those of the XI object once created, else of
    // the definition; none without either.
    virtual int32_t GetChildCount() const;
    virtual void GetChild(XiHandle<XiControlImp>& out, int32_t index) const;
    // True when control is a child of this control or below one.
    virtual bool HasDescendant(const XiHandle<XiControlImp>& control) const;
    // Takes a reference to the child (the parent's, given back by Remove or
    // the destructor). Created: a child not yet created is created under
    // this control's object. Not created: the child's definition becomes
    // the last of this definition's children. A created child cannot join a
    // control that is not created: that is reported (18110) and nothing
    // changes.
    virtual void AddChild(const XiHandle<XiControlImp>& child);
    // Turns the tree below this control into XI objects under the parent's
    // object (none for a root): registers the explicit ids (a duplicate
    // makes it answer false with nothing created), hands out the missing
    // ones, links the focus order at the root, creates and binds every
    // control, then frees the definitions. True once created; false also
    // when the parent is not created (18116).
    virtual bool Create(const XiHandle<XiControlImp>& parent);
    // Registers the positive ids of this control and its children with the
    // interface's id list; false when one is in use (the interface reports
    // it, and that control is tried again next time).
    virtual bool RegisterIds(const XiHandle<XiInterfaceImp>& interface);
    // Gives every control of the tree without a positive id the next free one.
    virtual void AssignIds(XiIdListImp& ids);
    // A new hook of the requested hook type for this control, owned by the
    // caller's handle; empty when the control has no hook of that type (as
    // in the base). Every call makes a new hook.
    virtual void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
        (void)hookType;
        out.Reset();
    }

    virtual bool HasAttributeBit1() const { return HasAttributes(1); }
    virtual bool IsEnabled() const { return HasAttributes(kXiAttrEnabled); }
    virtual void SetEnabled(bool on) { SetAttributeBits(kXiAttrEnabled, on); }
    // The help text and the tool-tip text (the two texts every record
    // carries), of the object once created, else of the definition; empty
    // when none.
    virtual void GetHelpText(XiString& out) const;
    virtual void GetToolTip(XiString& out) const;
    // Before creation a copy goes into the definition tree's memory; once
    // created the help text goes into the object's memory and the tool tip
    // to the object, which shows it.
    virtual void SetHelpText(const XiString& text);
    virtual void SetToolTip(const XiString& text);
    // The area where the control shows its content (the base: GetRect).
    virtual void GetClientRect(XiRect& out) const { GetRect(out); }
    // One colour part: once created the object's (a row's colour first for
    // a row); before creation the definition's word for that part, other
    // parts of the type ignored; 18114 for a type without colours.
    virtual void SetColor(int32_t part, XiColor color);
    // The data the program shows changed: the base passes the notice on to
    // every child control.
    virtual void NotifyDataChanged();
    // The picture word of a created button (nothing before creation).
    virtual void SetBitmap(uint32_t bitmap);
    // Moves a created control (nothing before creation).
    virtual void SetRect(const XiRect& rect, bool redraw);
    // Nothing: the kinds that show text keep their font.
    virtual void SetFont(const XiFontHandle& font) { (void)font; }
    // Moves the focus here through the interface; true when the control
    // has it afterwards. False before creation.
    virtual bool MoveFocus(int32_t argument);
    // Gives the created control the focus without asking anybody.
    virtual void SetFocus();
    // Has the list manager fetch the data of a created list, row, column or
    // cell again; 18115 before creation.
    virtual void RequestCells();
    // The window's redraw walk hands every control the area being painted
    // (window coordinates): nothing here; the self-drawn kinds paint their
    // part of it.
    virtual void OnPaint(const XiRect& update) { (void)update; }
    // Repaints the rectangle of a created control at once: the C-level
    // library paints its part (a paint event handled now, not queued), then
    // the control its own through OnPaint. Nothing before creation.
    virtual void InvalidateRect(const XiRect& rect);
    // Whether the window's paint walk leaves this control out for the area:
    // its InvalidateRect is painting that area now and paints the control
    // itself once the library and the walk are done, so a paint in the walk
    // would only be drawn over again.
    bool PaintsAfterWalk(const XiRect& update) const;
    // The native paint event, offered to every control before the library
    // paints: nothing.
    virtual void OnNativePaint(const XiRect& rect) { (void)rect; }
    // A new handle to the parent; empty at the root.
    virtual XiHandle<XiControlImp> GetParent() const;
    virtual bool IsDetached() const { return detached_; }
    // Sets (on) or clears (off) the mask's bits, leaving the others; 18104
    // before creation for a type without an attribute word.
    virtual void SetAttributeBits(uint32_t mask, bool on);
    void SetAttribute(uint32_t mask, bool on) { SetAttributeBits(mask, on); }
    // Switches attribute bit 0x4000 only while the control has no native
    // object; a created control keeps it.
    void SetAttribute4000IfNotCreated(bool on) {
        if (!IsCreated())
            SetAttribute(0x4000, on);
    }
    // Replaces the whole attribute word (18104 as above).
    virtual void SetAttributes(uint32_t attributes);
    virtual void SetAttributeBit1(bool on) { SetAttributeBits(1, on); }
    // Links the handle's object as the parent without taking a reference;
    // the records' parent, when they name one, wins.
    virtual void SetParent(const XiHandle<XiControlImp>& parent) { parent_ = parent.Get(); }
    virtual void SetDetached(bool detached) { detached_ = detached; }
    // False; data-bound fields and cells answer their own flag.
    virtual bool GetStateFlag() const { return false; }
    // Takes the control out of its parent (its definition out of the
    // parent's children, or its XI object deleted) and gives back the
    // parent's reference, which may destroy the control. Nothing without a
    // record or a parent, or when the XI object cannot be deleted.
    virtual void Remove();
    // Appends this control (when it has a record) and then the subtrees of
    // its children, the last child first.
    virtual void CollectSubtree(XiHandleArray& out);
    // Has every child of a created control refresh; the lists read their
    // data again.
    virtual void Refresh();
    // A change of the file system that controls showing it may care about
    // (the current directory moved, for example): passed to every child.
    virtual void BroadcastFileSystemChange();
    // As FindById; the kinds with items of their own search those too.
    virtual void FindByIdDeep(XiHandle<XiControlImp>& out, int32_t id);
    // The control that stands for this one in its parent's focus and
    // layout: the control itself; compound kinds answer what they built.
    virtual void GetFocusTarget(XiHandle<XiControlImp>& out, const XiHandle<XiControlImp>& parent);

    // The two-pass layout. Measuring fills the size words (the base leaves
    // them); arranging stores the layout rectangle (the base stores none);
    // ApplyStoredRect moves the control there.
    virtual void MeasureLayout(const XiHandle<XiWindowImp>& window) { (void)window; }
    virtual void ArrangeLayout(const XiRect& rect, bool flag) {
        (void)rect;
        (void)flag;
    }
    virtual void ApplyStoredRect() { SetRect(layoutRect_, true); }
    virtual void SetLabelWidth(int32_t width) { labelWidth_ = width; }
    int32_t GetLabelWidth() const noexcept { return labelWidth_; }
    XiLayoutSizes& GetLayoutSizes() noexcept { return sizes_; }
    const XiLayoutSizes& GetLayoutSizes() const noexcept { return sizes_; }
    const XiRect& GetLayoutRect() const noexcept { return layoutRect_; }
    void SetLayoutRect(const XiRect& rect) noexcept { layoutRect_ = rect; }
    // Where a control smaller than its layout rectangle sits: 1 at the end,
    // 2 centred, otherwise at the start.
    int32_t GetVerticalAlignment() const noexcept { return verticalAlignment_; }
    int32_t GetHorizontalAlignment() const noexcept { return horizontalAlignment_; }
    void SetVerticalAlignment(int32_t alignment) noexcept { verticalAlignment_ = alignment; }
    void SetHorizontalAlignment(int32_t alignment) noexcept { horizontalAlignment_ = alignment; }
    // A box counts a hidden child that reserves its place.
    bool HasLayoutReserve() const noexcept { return layoutReserve_; }
    void SetLayoutReserve(bool reserve) noexcept { layoutReserve_ = reserve; }

    // The font the control shows text in: the first font of this control
    // or one above it, else the default XI font.
    void GetEffectiveFont(XiFontHandle& out) const;
    // The created object's place among its parent's children (the count
    // when it is not among them); -1 before creation.
    int32_t GetIndexInParent() const;
    // The C-level focus calls on the created object: a move that asks the
    // controls concerned (false when refused or hidden), and a quiet one.
    bool CObjectMoveFocus(int32_t argument);
    void CObjectSetFocus();

    // The control that hears this control's events; empty for none.
    virtual void GetOwner(XiHandle<XiControlImp>& out) const { out.FromPointer(owner_); }
    // Links the handle's object as the owner without taking a reference.
    virtual void SetOwner(const XiHandle<XiControlImp>& owner) { owner_ = owner.Get(); }
    // False; the kinds that paint themselves answer true.
    virtual bool IsSelfDrawn() const { return false; }
    // False; the runtime's data-bound kinds answer their own.
    virtual bool IsModified() const { return false; }

    // The focus order. Focusable controls carry the id of the control that
    // takes the focus after them (0: not linked). BuildTabOrder, run on the
    // root of a tree before it is created, checks the explicit ids (one
    // that names the root or no control of the tree is reported and
    // cleared) and links every other control after its neighbour: a
    // control that takes the focus to the next sibling that does (entering
    // a container at its first child; in a container, the next child, and
    // after the last the container's own next), a container or list to the
    // next container or list. Controls held by a layout box are left to the
    // box.
    // Kept in the definition or the object's data by type; once created a
    // type without one answers -1. A control made with an id starts linked
    // to itself; until a next-focus id is set, the linking passes take that
    // for not linked, so controls made in code join the order too.
    virtual int32_t GetNextFocusId() const;
    virtual void SetNextFocusId(int32_t id);
    // kXiFocusSelf, kXiFocusContainer, kXiFocusList or kXiFocusNone (the base).
    virtual int32_t GetFocusKind() const { return kXiFocusNone; }
    // The own id when the control takes the focus itself or is a list; -1
    // otherwise.
    virtual int32_t FirstTabStop();
    // Links a control that takes the focus (or a list) to id unless it is
    // linked already, and answers its own id; other controls answer id. A
    // container calls it on its children from the last to the first, each
    // time with the previous answer, to link them into a ring.
    virtual int32_t LinkTabOrder(int32_t id);
    virtual void BuildTabOrder();
    // The control that takes the focus after this one among its siblings;
    // empty without a parent.
    void FindNextFocusSibling(XiHandle<XiControlImp>& out);
    // The next container or list among the siblings, wrapping around, at
    // the latest this control; empty without a parent.
    void FindNextFocusContainer(XiHandle<XiControlImp>& out);
    // Set by a layout box on the controls it holds: it links them itself.
    void SetInLayoutBox(bool in) noexcept { inLayoutBox_ = in; }
    bool IsInLayoutBox() const noexcept { return inLayoutBox_; }

    // Events passed to the owner. Those that name a control hand the owner
    // this control in its place; the others pass the record unchanged.
    // Without owner: the focus may leave and arrive, keys, row events and
    // events 38 to 40 are accepted, record requests refused, tab changes
    // allowed; event 22 answers 50; the rest do nothing.
    virtual bool OnLoseFocus(XiFocusEvent& record) { return owner_ ? owner_->OnLoseFocus(record) : true; }
    virtual bool OnGetFocus(const XiHandle<XiControlImp>& control);
    virtual void OnSelect(const XiHandle<XiControlImp>& control);
    virtual void OnActivate(const XiHandle<XiControlImp>& control);
    virtual bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record);
    virtual void OnChange(const XiHandle<XiControlImp>& control);
    virtual bool OnRowEvent(const XiHandle<XiControlImp>& control, XiRowEventRecord& record);
    virtual bool OnEvent40(const XiHandle<XiControlImp>& control, XiEvent40Record& record);
    virtual bool OnEvent39(const XiHandle<XiControlImp>& control, XiEvent39Record& record);
    virtual bool OnEvent38(const XiHandle<XiControlImp>& control, XiEvent38Record& record);
    virtual bool OnRecordRequest19(const XiHandle<XiControlImp>& control, XiRecordRequest& record);
    virtual bool OnRecordRequest20(const XiHandle<XiControlImp>& control, XiRecordRequest& record);
    virtual bool OnRecordRequest21(const XiHandle<XiControlImp>& control, XiRecordRequest& record);
    virtual bool OnRecordRequest23(const XiHandle<XiControlImp>& control, XiRecordRequest& record);
    virtual void OnEvent22(const XiHandle<XiControlImp>& control, XiEvent22Record& record);
    virtual void OnCellRequest(const XiHandle<XiControlImp>& control, XiCellRequest& record);
    virtual void OnEvent34(const XiHandle<XiControlImp>& control, XiEvent34Record& record);
    // Not passed to the owner: nothing.
    virtual void OnEvent35(XiEvent35Record& record) { (void)record; }
    virtual bool OnTabChange(XiNotifyEvent& record) { return owner_ ? owner_->OnTabChange(record) : true; }
    // A menu command that the interface hands to its focus control: nothing.
    virtual void OnCommand(const XiHandle<XiControlImp>& control, XiCommandEvent& record) {
        (void)control;
        (void)record;
    }
    virtual void OnEvent41(const XiHandle<XiControlImp>& control, XiEvent41Record& record);

    // Events with a fixed base behaviour.
    // A context menu asked for over the control: the interface's answer
    // (an interface asked directly does nothing itself).
    virtual void OnEvent42(XiEvent42Record& record);
    // The context-menu key while the control has the focus: true when a
    // menu was offered. Only kinds with a popup menu offer one.
    virtual bool OnContextMenu() { return false; }
    // May the dragged data drop here, and the drop itself: false (not taken).
    virtual bool CanDrop(XiDropEvent& record) {
        (void)record;
        return false;
    }
    virtual void OnDrop31() {}
    virtual bool Drop(XiDropEvent& record) {
        (void)record;
        return false;
    }
    virtual bool OnEvent45(XiEvent45Record& record) {
        (void)record;
        return true;
    }
    virtual void OnEvent47(uintptr_t word) { (void)word; }
    // Native notifications offered to every control until one takes it.
    virtual bool OnNotify36(uint16_t value) {
        (void)value;
        return false;
    }
    virtual bool OnNotify37(XiNotify37Record& record) {
        (void)record;
        return false;
    }
    // Passed on to every child in order. Data-bound controls re-evaluate
    // here whether they may edit their data (disabled while their
    // database is write-protected).
    virtual void UpdateBinding();
    // The same pass under the name the database statements use: after a
    // database's write protection changed.
    void UpdateEditable() { UpdateBinding(); }
    virtual void OnEvent10_41();
    // The current directory changed: folder and file lists read their
    // contents again; the base passes it on to every child in order.
    virtual void OnDirectoryChanged();
    // Mouse events for the self-drawn controls in turn: true takes the
    // event and ends the walk; the base takes none.
    virtual bool OnMouseUp(XiMouseEvent& record) {
        (void)record;
        return false;
    }
    virtual bool OnMouseDown(XiMouseEvent& record) {
        (void)record;
        return false;
    }
    virtual bool OnMouseDoubleClick(XiMouseEvent& record) {
        (void)record;
        return false;
    }
    virtual bool OnMouseMove(XiMouseEvent& record) {
        (void)record;
        return false;
    }
    virtual bool OnMouseWheel(XiMouseEvent& record) {
        (void)record;
        return false;
    }
    virtual bool OnHoverElapsed(const XiPoint& point) {
        (void)point;
        return false;
    }
    virtual void OnSize(XiSizeEvent& record) { (void)record; }
    virtual void OnEvent46(XiRectEvent& record) { (void)record; }
    virtual void OnMove(XiMoveEvent& record) { (void)record; }
    virtual bool OnHelp() { return false; }
    virtual bool OnTimer(XiTimerEvent& record) {
        (void)record;
        return false;
    }
    virtual void OnRawEvent(XiEvent& event) { (void)event; }
    virtual void OnWindowActive(bool active) { (void)active; }
    virtual void OnWindowDestroy() {}
    virtual void OnEvent48(XiEvent48Record& record) { (void)record; }
    // Asked of every self-drawn control before its window closes; false
    // keeps the window open.
    virtual bool CanClose() { return true; }

    // Visibility: the control's own wish and its container's; the XI
    // attribute bit 64 follows both.
    virtual bool IsVisible() const { return shown_ && containerShown_; }
    // The control's own wish to be shown, whatever its container says
    // (layout boxes count a child by it).
    bool IsShownItself() const noexcept { return shown_; }
    // Whether the control's container lets it show.
    bool IsContainerShown() const noexcept { return containerShown_; }
    virtual void SetShown(bool shown);
    virtual void SetContainerShown(bool shown);
    virtual void ApplyVisibility(bool shown) { SetAttributeBits(kXiAttrVisible, shown); }

protected:
    // The control that an XI record's application-data word names.
    static XiControlImp* ControlOf(uintptr_t word) { return reinterpret_cast<XiControlImp*>(word); }
    // A new handle on this control, for the length of one forwarded call.
    XiHandle<XiControlImp> Self() { return XiHandle<XiControlImp>(this); }
    // Calls the operation on every child in order.
    void ForEachChild(void (XiControlImp::*operation)());
    // The first answer of find asked of each child in order; empty when none.
    using Finder = void (XiControlImp::*)(XiHandle<XiControlImp>&, int32_t);
    void SearchChildren(XiHandle<XiControlImp>& out, int32_t id, Finder find);

private:
    // Makes this control's definition, the child at index of the parent's,
    // a tree of its own (freed with this control) and forgets the parent:
    // for a child that outlives a parent never created.
    // REQUIRES: parent.children[index] is this control's definition.
    void TakeOwnDefinition(XiObjDef& parent, int32_t index);
    // The definition's attribute word by type; null for types without one.
    uint32_t* DefAttributes() const;
    // The next-focus slot of the definition or object by type; null for
    // types without one.
    int32_t* NextFocusSlot() const;
    // Writes word index (top, left, bottom, right) of the definition's
    // rectangle or pixel rectangle, reporting a created control or a type
    // without that word.
    void SetDefWord(int32_t index, bool pixels, int32_t value);
    // Clears an explicit next-focus id that names the root of the tree or
    // no control in it, reporting which.
    void CheckExplicitFocusId();
    // The next-focus id, 0 while the control is linked only to itself by
    // its making.
    int32_t GivenFocusLink() const;
    // The control's states, not created (a definition or nothing) and
    // created (an object): never a definition and an object at once.
    // Checked in debug builds at each move between them.
    bool IsConsistent() const noexcept;

    XiObjDef* definition_ = nullptr;  // before creation; its tree belongs to the root control
    XiObj* object_ = nullptr;         // once created; owned by the C-level library
    XiObj* creationParent_ = nullptr; // the parent's object while Create runs
    bool shown_ = true;               // the control's own visibility
    bool containerShown_ = true;      // false while a container hides it
    bool idsRegistered_ = false;      // its own id is in the interface's id list
    XiControlImp* owner_ = nullptr;   // not counted; hears this control's events
    XiControlImp* parent_ = nullptr;  // not counted; null at the root
    bool detached_ = false;           // set while the control is taken out of its interface
    bool inLayoutBox_ = false;        // a layout box holds the control and links its focus
    bool focusLinkSet_ = false;       // a next-focus id was set: the own id is then a link
    bool layoutReserve_ = false;      // a box counts the control even while hidden
    int32_t verticalAlignment_ = 0;
    int32_t horizontalAlignment_ = 0;
    XiLayoutSizes sizes_;    // filled by MeasureLayout
    int32_t labelWidth_ = 0; // label column of horizontal boxes
    XiRect layoutRect_{};    // stored by ArrangeLayout
};
