/*
 * Turns a tree of definitions into live objects and takes such trees apart again. A creator stores
 * its type's data in the object, links the object to its parent and then makes the children, which
 * therefore find their parent and interface ready. Deletion goes through DeleteObject: the topmost
 * object is unlinked and freed, while the objects below it just release what they hold, since
 * their memory goes with it. The flag g_window_dying is shared by the release paths and suppresses
 * repaint requests and the destruction of button windows while the whole window goes. A list has
 * two parallel sets of columns, the column objects and the list manager's own, and both must
 * change together at the same index.
 */
#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

#include "platform/ui/mfc_wnd.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/focus.h"
#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_events.h"
#include "xi/lib/obj_bounds.h"
#include "xi/lib/obj_services.h"
#include "xi/lib/object_events.h"
#include "xi/lib/preferences.h"
#include "xi/lib/xi_obj.h"
#include "xin/app.h"
#include "xin/button.h"
#include "xin/geometry.h"
#include "xin/tips_mdi.h"
#include "xin/window_ops.h"
#include "xin/xin.h"

// Objects made from their definitions and released: xi_create fills the
// shared part of an object and hands it to its type's creator; xi_delete and
// XiObjReleaseTree give back what each type holds (windows, fonts, bitmaps,
// tooltips) before the object leaves its parent.

using obj_bounds::Bounds;
using obj_bounds::IsZero;

namespace {

// Set while an interface's window is being destroyed: its child windows die
// with it and nothing is left to invalidate.
bool g_window_dying = false;

// Pixel sizes for ButtonLabelBox, which splits the rectangle of a labelled check box or radio
// button into box and label.
constexpr int32_t kCheckBoxSize = 13;
constexpr int32_t kRadioHeight = 12;
constexpr int32_t kLabelGap = 5;
// Equals the box width plus the gap, 13 + 5, so the label begins exactly where the hit rectangle
// ends.
constexpr int32_t kLabelInset = 18;

// Both rectangles of an object from its definition: the pixel one when any
// of its values is set (then converted to form units), else the form-unit one
// converted to pixels.
void BothRects(XiObj* itf, const XiRect& fu, const XiRect& px, XiRect* out_px, XiRect* out_fu) {
    // All four pixel values at zero mean "not given"; a single nonzero edge is enough for the
    // pixel rectangle to win over the form-unit one.
    if (!IsZero(px)) {
        *out_px = px;
        *out_fu = px;
        // The conversion works in place, which is why the source values are copied to the output
        // first. It needs the interface, so obj->itf must be set before a creator comes here.
        XiPixelsToFuRect(itf, out_fu);
        return;
    }
    *out_fu = fu;
    *out_px = fu;
    XiFuToPixelsRect(itf, out_px);
}

void InvalidateIn(XiObj* obj, const XiRect& r) {
    if (!g_window_dying)
        XiInvalidate(XiObjWindow(obj), &r);
}

// Puts "&" before the occurrence-th appearance of the mnemonic (bytes
// compared exactly); an occurrence of 0 or past the last inserts nothing.
void CopyWithMarker(char* out, const char* text, uint8_t mnemonic, uint16_t occurrence) {
    // Counts matches up to the wanted one, so at most one marker goes in. For "Save as" with
    // mnemonic 'a' and occurrence 2, the first 'a' raises the count to 1, the second to 2, and the
    // result is "Save &as".
    int32_t seen = 0;
    for (const char* p = text; *p; ++p) {
        if (mnemonic && static_cast<uint8_t>(*p) == mnemonic && ++seen == occurrence)
            *out++ = '&';
        *out++ = *p;
    }
    *out = '\0';
}

// A mnemonic of 0 means the object has none and registers nothing with the window.
void MnemonicRegister(XiObj* obj, uint8_t mnemonic) {
    if (mnemonic)
        XinWindowMnemonicAdd(XiObjWindow(obj), static_cast<char>(mnemonic));
}

// Reports children in the definition of a type that takes none. The callers do this last and drop
// the result, so the object itself stays created and linked; the children are just not made.
bool ChildrenRejected(XiObj* obj, const XiObjDef* def, int32_t code) {
    (void)obj;
    if (def->nbr_children <= 0)
        return false;
    XiLibError(code);
    return true;
}

// --- buttons -------------------------------------------------------------

void ButtonCopyDef(XiBtnData* b, const XiBtnDef* bd, XiObj* obj) {
    // Copies the plain values of the definition. Text, label link and rectangles are left to the
    // next steps of CreateButton, because they need allocation, the label or the parent.
    b->kind = bd->kind;
    b->next_cid = bd->next_cid;
    b->attrib = bd->attrib;
    b->icon_rid = bd->icon_rid;
    b->icon_ptr = bd->icon_ptr;
    b->icon_extra = bd->icon_extra;
    b->draw_option3 = bd->draw_option3;
    b->draw_option4 = bd->draw_option4;
    b->default_button = bd->default_button;
    b->cancel_button = bd->cancel_button;
    std::memcpy(b->colors, bd->colors, sizeof b->colors);
    b->native_mode = bd->native_mode;
    b->draw_option5 = bd->draw_option5;
    b->checked = bd->checked;
    b->mnemonic = bd->mnemonic;
    b->mnemonic_occurrence = bd->mnemonic_occurrence;
    // A thick border overrides whatever draw_option6 the definition carries.
    b->draw_option6 = bd->thick_border ? 1 : bd->draw_option6;
    b->color9 = bd->color9;
    b->thick_border = bd->thick_border;
    // The button takes its own reference to each of its four bitmaps, and DeleteButton gives the
    // same four back; a bitmap added here needs a matching release there.
    b->bitmap_down = XiObjBitmapRef(bd->bitmap_down);
    b->bitmap_up = XiObjBitmapRef(bd->bitmap_up);
    b->bitmap_disabled = XiObjBitmapRef(bd->bitmap_disabled);
    b->bitmap_hover = XiObjBitmapRef(bd->bitmap_hover);
    b->font = bd->font;
    b->hover_sound = XiTreeStrDup(bd->hover_sound, obj);
    b->text_left = bd->text_left;
}

void ButtonText(XiBtnData* b, const XiBtnDef* bd, XiObj* obj) {
    const char* text = bd->text ? bd->text : "";
    // Two bytes more than the text: one for the terminating zero and one for the single marker
    // that CopyWithMarker may insert.
    b->text = static_cast<char*>(XiTreeAlloc(static_cast<uint32_t>(std::strlen(text) + 2), obj));
    if (!b->text)
        return;
    // Kinds above kXiBtnRadio keep their text unmarked, yet their mnemonic is still registered
    // with the window below.
    const bool marked = bd->kind <= kXiBtnRadio && bd->mnemonic;
    CopyWithMarker(b->text, text, marked ? bd->mnemonic : 0, bd->mnemonic_occurrence);
    MnemonicRegister(obj, bd->mnemonic);
}

// Ties button and label together whichever is created first. A label that is still a definition
// gets that definition rewritten to name this object, and CreateText reads it later; a label that
// exists already has its data updated. TextLabelLink is the mirror of this, so creation changes
// definitions and a change to one method needs the same in the other.
void ButtonLabelLink(XiBtnData* b, const XiBtnDef* bd, XiObj* obj) {
    if (bd->label_def) {
        b->label_def = bd->label_def;
        auto* td = static_cast<XiTextDef*>(bd->label_def->type_def);
        // The definition link must be cleared along with this, because TextLabelLink tests
        // label_of_def first and would otherwise update the button's definition instead of the
        // living button.
        td->label_of_obj = obj;
        td->label_of_def = nullptr;
    } else if (bd->label_obj) {
        b->label_obj = bd->label_obj;
        auto* td = static_cast<XiTextData*>(bd->label_obj->data);
        td->button_obj = obj;
        td->button_def = nullptr;
    }
}

// The box of a labelled check box or radio button, and its label's rectangle.
void ButtonLabelBox(XiBtnData* b, XiObj* obj) {
    const bool linked = b->label_def || b->label_obj;
    if (!linked || (b->kind != kXiBtnCheck && b->kind != kXiBtnRadio))
        return;
    // Everything is measured from the full rectangle, as b->rect shrinks to the box on the way. A
    // check box in left 20, top 10, right 120, bottom 30 with its text on the right gets a box
    // from 20 to 33, a hit rectangle ending at 38 and a label starting at 38.
    const XiRect full = b->rect;
    b->hit_rect = full;
    XiRect label = full;
    if (b->text_left) {
        b->rect.left = full.right - kCheckBoxSize;
        b->hit_rect.left = b->rect.left - kLabelGap;
        label.right -= kLabelInset;
    } else {
        b->rect.right = full.left + kCheckBoxSize;
        b->hit_rect.right = b->rect.right + kLabelGap;
        label.left += kLabelInset;
    }
    const int32_t box = b->kind == kXiBtnCheck ? kCheckBoxSize : kRadioHeight;
    // Centres the box vertically; the bottom is derived from the moved top, so the order matters.
    // With a height of 20 and a box of 13 the top moves down by 7 / 2 = 3, giving rows 13 to 26 in
    // the example above.
    b->rect.top += (full.bottom - full.top - box) / 2;
    b->rect.bottom = b->rect.top + box;
    if (b->label_def) {
        // The label is not made yet. A pixel rectangle in its definition takes precedence in
        // BothRects, so this overrides the place the label's definition gave.
        static_cast<XiTextDef*>(b->label_def->type_def)->pixel_rect = label;
    } else {
        auto* td = static_cast<XiTextData*>(b->label_obj->data);
        // The label exists already, so both of its rectangles are replaced to keep pixels and form
        // units in step.
        td->rect = label;
        td->fu_rect = label;
        XiPixelsToFuRect(obj->itf, &td->fu_rect);
    }
}

// Finds the button's rectangle from its definition or from its container's layout, then lets
// ButtonLabelBox cut it up. It must run before the button is added to its parent.
void ButtonPlace(XiBtnData* b, const XiBtnDef* bd, XiObj* obj, XiObj* parent) {
    BothRects(obj->itf, bd->rect, bd->pixel_rect, &b->rect, &b->fu_rect);
    if (parent && parent->type == XIT_CONTAINER) {
        auto* c = static_cast<XiContainerData*>(parent->data);
        // The button is not yet among the container's children, so their count is this button's
        // own cell index: the third button finds 2 here.
        b->rect = XiContainerCellRect(c, parent->nbr_children);
        b->packed = c->packed;
    } else {
        // A definition without height gets the preferred button height. This comes before
        // ButtonLabelBox, which centres the box within that height.
        if (b->rect.top == b->rect.bottom)
            b->rect.bottom = b->rect.top + static_cast<int32_t>(xi_get_pref(kXiPrefButtonHeight));
        b->packed = 0;
    }
    ButtonLabelBox(b, obj);
}

// Tries the button's own font, then the interface's, then the default one; null when none of them
// is set.
CXinFont* NativeFontFor(const XiBtnData* b, XiObj* itf) {
    if (b->font.IsSet())
        return b->font->GetXinFont();
    const XiItfData* d = XiItfDataOf(itf);
    if (d && d->font.IsSet())
        return d->font->GetXinFont();
    XiFontHandle def;
    XiFontGetDefault(def);
    return def.IsSet() ? def->GetXinFont() : nullptr;
}

// Gives a native button its child window. Text, rectangle and attributes are read from the
// button's data, so the earlier steps of CreateButton must be done by now.
void ButtonNative(XiBtnData* b, XiObj* obj) {
    XinWindow* parent_window = XiObjWindow(obj);
    // A button that is not native, or whose interface has no window, gets no window of its own;
    // its rectangle is marked for repainting instead.
    if (!XiNativeButton(obj) || !parent_window) {
        InvalidateIn(obj, b->rect);
        return;
    }
    XinButtonOptions options;
    options.text = b->text;
    options.rect = b->rect;
    XiToWindowRect(parent_window, &options.rect);
    options.is_default = b->default_button != 0;
    options.text_left = b->text_left != 0;
    options.visible = (b->attrib & kXiAttrVisible) != 0;
    options.id = obj->cid;
    // The new window shares the handler of the interface's window and carries the object's cid as
    // its id.
    options.handler = parent_window->handler;
    // Both radio kinds map to one native kind, and every kind not tested here falls to the last
    // value.
    const int32_t native_kind = b->kind == kXiBtnCheck                                ? 6
                                : (b->kind == kXiBtnRadio || b->kind == kXiBtnRadio2) ? 5
                                                                                      : 4;
    // When the window cannot be made, b->window stays null and the button lives on without one;
    // DeleteButton then treats it like a button that is not native.
    XinWindow* window = nullptr;
    if (!XinButtonCreate(&window, parent_window, native_kind, options) || !window)
        return;
    b->window = window;
    (void)NativeFontFor(b, obj->itf);
    if (b->kind == kXiBtnCheck && b->checked)
        XinButtonCheckSet(window, 1);
    if (!(b->attrib & kXiAttrEnabled))
        XinWindowEnable(window, 0);
}

// The steps build on each other: the text must exist before the native window shows it, the label
// link before the label is placed, and the rectangle before the window is made. Adding the object
// to its parent follows placement, because a container's cell index is its child count.
void CreateButton(XiObj* obj, XiObjDef* def, XiObj* parent) {
    auto* bd = static_cast<XiBtnDef*>(def->type_def);
    auto* b = XiTreeNew<XiBtnData>(obj);
    if (!b || !bd)
        return;
    obj->data = b;
    ButtonCopyDef(b, bd, obj);
    ButtonText(b, bd, obj);
    ButtonLabelLink(b, bd, obj);
    ButtonPlace(b, bd, obj, parent);
    ButtonNative(b, obj);
    XiObjAddChild(obj, -1);
    ChildrenRejected(obj, def, kXiErrButtonChildren);
}

// --- containers, forms, groups --------------------------------------------

void CreateContainer(XiObj* obj, XiObjDef* def, uint16_t in_list) {
    // Buttons in a container share one kind and one grid of cells. The definitions are checked and
    // measured first, and the layout is settled before the first button is made.
    auto* cd = static_cast<XiContainerDef*>(def->type_def);
    auto* c = XiTreeNew<XiContainerData>(obj);
    if (!c || !cd)
        return;
    obj->data = c;
    BothRects(obj->itf, cd->rect, cd->pixel_rect, &c->rect, &c->fu_rect);
    c->next_cid = cd->next_cid;
    XiContainerInit(c, cd, def->nbr_children);
    int32_t longest = 0;
    // A wrong child ends the creation here, before the container is linked to its parent and
    // before any of its buttons exists.
    for (int16_t i = 0; i < def->nbr_children; ++i) {
        const XiObjDef* child = def->children[i];
        if (child->type != XIT_BTN) {
            XiLibError(kXiErrContainerNotButton);
            return;
        }
        const auto* bd = static_cast<const XiBtnDef*>(child->type_def);
        // The first child sets the kind that the others must match.
        if (i == 0)
            c->kind = bd->kind;
        else if (bd->kind != c->kind) {
            XiLibError(kXiErrContainerMixed);
            return;
        }
        // The length is counted in bytes of the text, a missing text counting as 0; the longest
        // one goes to the layout.
        longest = std::max<int32_t>(longest, bd->text ? static_cast<int32_t>(std::strlen(bd->text)) : 0);
        for (XI_BITMAP* bitmap : {bd->bitmap_up, bd->bitmap_down, bd->bitmap_disabled, bd->bitmap_hover})
            XiContainerAddBitmap(c, bitmap);
    }
    // Must precede XiObjCreateChildren, since each button asks for its cell rectangle while it is
    // being placed.
    XiContainerLayout(c, obj->itf, longest);
    XiObjAddChild(obj, -1);
    XiObjCreateChildren(def, obj, in_list);
}

// A form starts visible and enabled whatever its definition says, and it has no rectangle of its
// own. Its definition part may be null, and next_cid is then left as allocated.
void CreateForm(XiObj* obj, XiObjDef* def) {
    auto* f = XiTreeNew<XiFormData>(obj);
    if (!f)
        return;
    obj->data = f;
    f->attrib = kXiAttrVisible | kXiAttrEnabled;
    if (def->type_def)
        f->next_cid = static_cast<XiFormDef*>(def->type_def)->next_cid;
    XiObjAddChild(obj, -1);
    XiObjCreateChildren(def, obj, 0);
}

// A group keeps its own copy of the control ids, so the definition's array is not needed after
// creation.
void CreateGroup(XiObj* obj, XiObjDef* def, uint16_t in_list) {
    auto* g = XiTreeNew<XiGroupData>(obj);
    if (!g)
        return;
    obj->data = g;
    const auto* gd = static_cast<const XiGroupDef*>(def->type_def);
    // A missing definition part and a negative count both give an empty group, and no array is
    // allocated for it.
    const int32_t count = gd ? std::max(gd->count, 0) : 0;
    g->count = count;
    if (count > 0) {
        g->cids = static_cast<int32_t*>(XiTreeAlloc(static_cast<uint32_t>(count * sizeof(int32_t)), obj));
        if (g->cids && gd->cids)
            std::memcpy(g->cids, gd->cids, count * sizeof(int32_t));
    }
    XiObjAddChild(obj, -1);
    XiObjCreateChildren(def, obj, in_list);
}

// --- static objects --------------------------------------------------------

void CreateLine(XiObj* obj, XiObjDef* def) {
    auto* ld = static_cast<XiLineDef*>(def->type_def);
    auto* l = XiTreeNew<XiLineData>(obj);
    if (!l || !ld)
        return;
    obj->data = l;
    l->fore_color = ld->fore_color;
    l->back_color = ld->back_color;
    l->option = ld->option;
    l->attrib = ld->attrib;
    // The two end points are tested together: one nonzero value in either pixel point makes both
    // pixel points count, and the form-unit points of the definition are then ignored.
    if (IsZero(ld->pixel_point1, ld->pixel_point2)) {
        l->point1 = ld->point1;
        l->point2 = ld->point2;
        l->pixel_point1 = ld->point1;
        l->pixel_point2 = ld->point2;
        XiFuToPixels(obj->itf, &l->pixel_point1, 1);
        XiFuToPixels(obj->itf, &l->pixel_point2, 1);
    } else {
        l->pixel_point1 = ld->pixel_point1;
        l->pixel_point2 = ld->pixel_point2;
        l->point1 = ld->pixel_point1;
        l->point2 = ld->pixel_point2;
        XiPixelsToFu(obj->itf, &l->point1, 1);
        XiPixelsToFu(obj->itf, &l->point2, 1);
    }
    InvalidateIn(obj, Bounds(l->pixel_point1, l->pixel_point2));
    XiObjAddChild(obj, -1);
    ChildrenRejected(obj, def, kXiErrLineChildren);
}

// The bitmap reference taken here is released by the rectangle's case in DeleteByType.
void CreateRect(XiObj* obj, XiObjDef* def) {
    auto* rd = static_cast<XiRectDef*>(def->type_def);
    auto* r = XiTreeNew<XiRectData>(obj);
    if (!r || !rd)
        return;
    obj->data = r;
    r->fore_color = rd->fore_color;
    r->back_color = rd->back_color;
    r->color2 = rd->color2;
    r->color3 = rd->color3;
    r->option = rd->option;
    r->attrib = rd->attrib;
    r->bitmap = XiObjBitmapRef(rd->bitmap);
    BothRects(obj->itf, rd->rect, rd->pixel_rect, &r->rect, &r->fu_rect);
    InvalidateIn(obj, r->rect);
    XiObjAddChild(obj, -1);
    ChildrenRejected(obj, def, kXiErrRectChildren);
}

// The counterpart of ButtonLabelLink for the label's side. If the button is still a definition,
// its label_obj is set, so that creating the button later moves this label beside its box.
void TextLabelLink(XiTextData* t, const XiTextDef* td, XiObj* obj) {
    if (td->label_of_def) {
        t->button_def = td->label_of_def;
        auto* bd = static_cast<XiBtnDef*>(td->label_of_def->type_def);
        bd->label_obj = obj;
        bd->label_def = nullptr;
    } else if (td->label_of_obj) {
        t->button_obj = td->label_of_obj;
        // The button came first. If it knew this label by its definition, ButtonLabelBox has
        // already written the label's rectangle there, and CreateText has just read it; what
        // remains is to turn the button's link from definition to object.
        auto* b = static_cast<XiBtnData*>(td->label_of_obj->data);
        b->label_obj = obj;
        b->label_def = nullptr;
    }
}

// Reads the rectangle from the definition as it stands now, including one that a button created
// earlier may have written into it.
void CreateText(XiObj* obj, XiObjDef* def) {
    auto* td = static_cast<XiTextDef*>(def->type_def);
    auto* t = XiTreeNew<XiTextData>(obj);
    if (!t || !td)
        return;
    obj->data = t;
    BothRects(obj->itf, td->rect, td->pixel_rect, &t->rect, &t->fu_rect);
    t->attrib = td->attrib;
    t->font = XiFontEmpty();
    if (td->font.IsSet())
        t->font = td->font;
    // A definition without text gives an empty string rather than null.
    t->text = XiTreeStrDup(td->text ? td->text : "", obj);
    t->fore_color = td->fore_color;
    t->back_color = td->back_color;
    t->mnemonic = static_cast<uint8_t>(td->mnemonic);
    t->mnemonic_occurrence = td->mnemonic_occurrence;
    TextLabelLink(t, td, obj);
    InvalidateIn(obj, t->rect);
    XiObjAddChild(obj, -1);
    ChildrenRejected(obj, def, kXiErrTextChildren);
}

// Keeps rectangle and attributes and marks the area for repainting; it holds no bitmap or font, so
// deletion has just the area to invalidate.
void CreateSelfDrawn(XiObj* obj, XiObjDef* def) {
    auto* sd = static_cast<XiSelfDrawnDef*>(def->type_def);
    auto* s = XiTreeNew<XiSelfDrawnData>(obj);
    if (!s || !sd)
        return;
    obj->data = s;
    s->attrib = sd->attrib;
    s->next_cid = sd->next_cid;
    BothRects(obj->itf, sd->rect, sd->pixel_rect, &s->rect, &s->fu_rect);
    InvalidateIn(obj, s->rect);
    XiObjAddChild(obj, -1);
}

// --- fields, lists, columns: their rectangles and place in the tree --------

// A copy of a field's or list's part kept with the object; its font and
// bitmap stay with the object's own data.
template <class Def> Def* KeptPart(const Def& part, XiObj* obj) {
    // The whole part is copied first, then font and bitmap are taken out: the copy must not hold a
    // second font reference, and no bitmap reference was counted for it.
    Def* kept = XiTreeNew<Def>(obj);
    if (!kept)
        return nullptr;
    *kept = part;
    kept->font.Reset();
    kept->bitmap = nullptr;
    return kept;
}

// The order matters for XiFieldEditorCreate, which is handed the object: rectangle, attributes,
// font and kept definition part are in place before it runs.
void CreateField(XiObj* obj, XiObjDef* def) {
    auto* fd = static_cast<XiFieldDef*>(def->type_def);
    auto* f = XiTreeNew<XiFieldData>(obj);
    if (!f || !fd)
        return;
    obj->data = f;
    XiRect px = fd->pixel_rect;
    if (IsZero(px) && IsZero(fd->rect))
        xi_get_def_rect(def, &px); // placed by its position and width
    BothRects(obj->itf, fd->rect, px, &f->rect, &f->fu_rect);
    f->attrib = fd->attrib;
    f->next_cid = fd->next_cid;
    f->font = fd->font;
    // Remembers whether the definition itself gave a font.
    f->font_set = fd->font.IsSet() ? 1 : 0;
    f->button_bitmap = XiObjBitmapRef(fd->bitmap);
    f->made_from = KeptPart(*fd, obj);
    XiFieldEditorCreate(obj, fd);
    InvalidateIn(obj, f->rect);
    XiObjAddChild(obj, -1);
    ChildrenRejected(obj, def, kXiErrFieldChildren);
}

// Prepares the cell objects that stand for the list's cells. They live inside the list's data, are
// not among its children and are never freed one by one, so a pointer to one dies with the list.
void InitCellRing(XiObj* list, XiListData* l) {
    for (XiObj& cell : l->cell_ring) {
        // Copying the list gives the cell its interface and other shared fields, so these must be
        // filled before. Children and data are cleared afterwards, or the cell would seem to own
        // what belongs to the list.
        cell = *list;
        cell.parent = list;
        cell.type = XIT_CELL;
        cell.nbr_children = 0;
        cell.children = nullptr;
        cell.data = nullptr;
        cell.column = 0;
        cell.extra = 0;     // row
        cell.app_data2 = 0; // kind
    }
    // Slot 0 starts as the focus cell and the next cell is taken from slot 1, so handing out a
    // cell does not overwrite the focus cell.
    l->focus_cell = &l->cell_ring[0];
    l->ring_next = 1;
}

// A list that follows its window reaches the window's bottom.
// A list of fixed width also reaches its right edge, its vertical bar
// beside it, as the list manager lays it out when the window is resized.
void FillWindow(XiObj* list, XiListData* l, const XiListDef* ld, XiObjDef* def) {
    XinWindow* window = XiObjWindow(list);
    // All three are needed: the definition's wish, a parent and a window to measure.
    if (!ld->follow_window || !list->parent || !window)
        return;
    XiRect client{}, own{};
    XinWindowClientRectGet(window, &client);
    xi_get_def_rect(def, &own);
    // The list never gets lower than its definition. With its top at 40 and a definition height of
    // 100, a window bottom of 300 gives 300, while a window bottom of 120 gives 140, past the
    // window's edge.
    l->rect.bottom = l->rect.top + std::max(client.bottom - l->rect.top, own.bottom - own.top);
    // Zero stands for a list as wide as its columns, and such a list is not stretched sideways.
    if (!l->fixed_pix)
        return;
    const int32_t bar = ld->v_scroll_bar ? static_cast<int32_t>(xi_get_pref(kXiPrefListBarGap)) + 1 : 0;
    // With a window 400 wide, the list at 10 and a bar gap preference of 2, this gives 400 - 10 -
    // 4 - 3 = 383. CreateList afterwards raises the result if the columns need more.
    l->fixed_pix = std::max(0, client.right - l->rect.left - 4 - bar);
}

// A colour of the definition as the list manager takes it: 0 for "the default".
uint32_t LmColor(uint32_t word) {
    return (word & kXiColorDefault) ? 0 : word;
}

// Gathers the settings the list manager takes in one call. Font, picture, id, look and width
// limits are passed by separate calls in CreateColumn.
LmColumnSettings ColumnSettings(const XiColumnDef& cd) {
    LmColumnSettings s;
    s.buf_size = static_cast<int16_t>(cd.buf_size);
    s.heading_centered = cd.heading_centered;
    s.heading_back_color = LmColor(cd.heading_back_color);
    s.heading_fore_color = LmColor(cd.heading_fore_color);
    s.cell_setting = cd.cell_setting;
    s.no_heading_paint = cd.no_heading_paint;
    s.hidden = cd.hidden;
    s.v_center = cd.v_center;
    s.v_bottom = cd.v_bottom;
    s.multi_line = cd.multi_line;
    s.editor_scroll_bar = cd.editor_scroll_bar;
    s.enter_in_cell = cd.enter_in_cell;
    s.growable_buffer = cd.growable;
    s.auto_tab = cd.auto_tab;
    s.icon = cd.icon;
    s.icon_h_offset = cd.icon_h_offset;
    s.icon_v_offset = cd.icon_v_offset;
    return s;
}

} // namespace

// Computes the width a list needs for its fixed columns and the scrolling part, and lowers
// *fixed_count to the columns that fit. With widths 50, 60 and 80, a separator of 5, one fixed
// column, a limit of 200 and first_visible 1, the result is 50 + 80 + 4 + 5 = 139: the scrolling
// part is sized for the widest column, 80, not for the 60 shown first. It also fills in missing
// pixel widths in the column definitions.
int32_t XiListFixedWidth(XiObjDef* def, int32_t cw, int32_t first_visible, int16_t* fixed_count,
                         bool pixel_units) {
    const auto* ld = static_cast<const XiListDef*>(def->type_def);
    const int32_t count = def->nbr_children;
    if (count == 0) {
        *fixed_count = 0;
        // No columns need no width, so a caller taking the larger value keeps the width it was
        // given.
        return 0;
    }
    std::vector<int32_t> widths(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto* cd = static_cast<XiColumnDef*>(def->children[i]->type_def);
        // A width of 40 at 7 pixels a character becomes 280 with pixel units and 40 * 7 / 8 = 35
        // with form units.
        if (!cd->pix_width) // the column's creation takes the width written here
            cd->pix_width = static_cast<uint16_t>(pixel_units ? cd->width * cw : cd->width * cw / 8);
        widths[static_cast<size_t>(i)] = cd->pix_width;
    }
    const int32_t limit = pixel_units ? ld->width : ld->pix_width ? ld->pix_width : ld->width * cw / 8;
    const int32_t sep = 2 * static_cast<int32_t>(xi_get_pref(kXiPrefCellMargin)) + 1;
    // The last column is never fixed, so at least one is left to scroll.
    int32_t n = std::min<int32_t>(*fixed_count, count - 1);
    int32_t sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Every fixed column is counted with a separator after it. Reaching the limit exactly
        // already drops the column, and those behind it are dropped too.
        sum += widths[static_cast<size_t>(i)] + sep;
        if (sum >= limit) { // this column would reach the limit: the fixed part ends before it
            sum -= widths[static_cast<size_t>(i)] + sep;
            n = i;
            break;
        }
    }
    // Takes off the separator after the last fixed column; the return adds it back when a
    // scrolling part follows.
    const int32_t fixed = n > 0 ? sum - sep : 0;
    // From here v is the index just past the scrolling columns that must be shown side by side. A
    // value inside the fixed part is moved up to take in the first scrolling column.
    int32_t v = first_visible;
    if (first_visible <= n)
        v = n + (count > n ? 1 : 0);
    int32_t w = 0, widest = 0;
    for (int32_t i = n; i < count; ++i) {
        if (i < v)
            w += widths[static_cast<size_t>(i)];
        // Tracks the widest scrolling column, shown at first or not, so that each can be seen
        // whole once scrolled to.
        widest = std::max(widest, widths[static_cast<size_t>(i)]);
    }
    // The v - n columns shown together have v - n - 1 separators between them.
    if (v > n + 1)
        w += (v - n - 1) * sep;
    *fixed_count = static_cast<int16_t>(n);
    return fixed + std::max(w, widest) + 4 + (v > n && n > 0 ? sep : 0);
}

namespace {

// The fixed width a list definition asks for in pixels (0: as wide as its
// columns).
int32_t GivenFixedWidth(const XiObj* list, const XiListDef* ld, int32_t cw) {
    // An explicit pixel width wins in both unit systems; otherwise the width is taken as pixels or
    // as form units, 8 to a character. A width of 400 at 7 pixels a character gives 350 in form
    // units.
    if (XiPixelUnits(list->itf))
        return ld->pix_width ? ld->pix_width : ld->width;
    return ld->pix_width ? ld->pix_width : ld->width * cw / 8;
}

// The width of a list of fixed width (0: as wide as its columns): at least
// what its fixed columns and its widest scrolling column need; the fixed
// columns that do not fit are no longer fixed (*fixed_count).
int32_t FixedAreaWidth(XiObj* list, XiObjDef* def, int32_t given, int16_t* fixed_count) {
    // Zero must stay zero, as it marks a list without a fixed width; taking the larger value below
    // would turn it into one.
    if (!given)
        return 0;
    const int32_t cw = XiCharWidth(list->itf);
    int16_t n = *fixed_count;
    // Besides measuring, this call writes pixel widths into the column definitions, which
    // CreateColumn picks up later, and may lower the number of fixed columns.
    const int32_t needed = XiListFixedWidth(def, cw, 1, &n, XiPixelUnits(list->itf));
    *fixed_count = n;
    return std::max(given, needed);
}

// The pixel width of the scrolled part of a list of fixed width (0: as
// wide as its columns), without the vertical scroll bar.
int32_t ScrolledWidth(const XiListDef* ld, int32_t fixed_area) {
    int32_t width = fixed_area;
    // The bar takes one pixel less than its preferred width: 300 with a bar of 17 leaves 284. A
    // width of 0 keeps its meaning and is not reduced.
    if (width && ld->v_scroll_bar)
        width -= static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth)) - 1;
    return std::max(0, width);
}

// What the list manager reads of the list's definition.
void FillLmDef(XiObj* obj, const XiListData* l, const XiListDef* ld, LmDef* lmd) {
    // Reads the rectangle, font and fixed width from the object's data rather than from the
    // definition, so it must run after FillWindow and FixedAreaWidth have adjusted them.
    lmd->owner = obj;
    lmd->rect = l->rect;
    if (l->fixed_pix) // the bar under the columns is not the list's
        lmd->rect.bottom -= static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
    lmd->attrib = ld->attrib;
    lmd->char_width = XiCharWidth(obj->itf);
    lmd->callback = XiLmCallback;
    lmd->font = l->font;
    lmd->margin = static_cast<int32_t>(xi_get_pref(kXiPrefCellMargin));
    lmd->min_row_height = ld->min_row_height;
    lmd->min_heading_height = ld->min_heading_height;
    lmd->no_heading = ld->no_heading;
    lmd->one_row = ld->one_row;
    lmd->fixed_height = ld->follow_window;
    lmd->no_vertical_rules = static_cast<uint16_t>(ld->no_vertical_rules);
    lmd->no_horizontal_rules = static_cast<uint16_t>(ld->no_horizontal_rules);
    lmd->fore_color = LmColor(ld->fore_color);
    lmd->back_color = LmColor(ld->back_color);
    lmd->fill_color = LmColor(ld->fill_color);
    lmd->line_color = LmColor(ld->line_color);
    lmd->selected_fore_color = LmColor(ld->selected_fore_color);
    lmd->selected_back_color = LmColor(ld->selected_back_color);
    lmd->disabled_fore_color = LmColor(ld->disabled_fore_color);
    lmd->disabled_back_color = LmColor(ld->disabled_back_color);
    lmd->single_select = ld->single_select;
    lmd->single_column_select = ld->single_column_select;
    lmd->range_select = ld->range_select;
    lmd->drag_rows = ld->drag_rows;
    lmd->button_focus_cell_only = ld->button_focus_cell_only;
    lmd->drop_scroll = ld->drop_scroll;
    lmd->resize_pending = ld->resize_pending;
    lmd->ole_drag = ld->ole_drag;
    lmd->move_columns = ld->move_columns;
    lmd->resize_columns = ld->resize_columns;
    lmd->drop_columns_out = ld->drop_columns_out;
    lmd->search_column_id = ld->search_column_id;
    lmd->pix_width = ScrolledWidth(ld, l->fixed_pix);
    lmd->list_id = static_cast<uint32_t>(obj->cid);
    lmd->sync_list_id = ld->sync_list_id;
    // Framing the current row implies the row frame, even if the definition asks for the former
    // alone.
    lmd->row_frame = ld->row_frame || ld->frame_current_row;
    lmd->frame_current_row = ld->frame_current_row;
    lmd->row_frame_color = LmColor(ld->row_frame_color);
    lmd->frame_focus_column = static_cast<uint16_t>(ld->frame_focus_column);
    lmd->column_frame_color = LmColor(ld->column_frame_color);
}

// Makes the list in a fixed order: sizes first, then the list manager, then the cell ring and the
// columns, and last the scroll bars. The columns read the list manager from the parent's data, so
// it has to exist before the first one.
void CreateList(XiObj* obj, XiObjDef* def) {
    auto* ld = static_cast<XiListDef*>(def->type_def);
    auto* l = XiTreeNew<XiListData>(obj);
    if (!l || !ld)
        return;
    obj->data = l;
    XiRect px = ld->pixel_rect;
    if (IsZero(px) && IsZero(ld->rect))
        xi_get_def_rect(def, &px);
    BothRects(obj->itf, ld->rect, px, &l->rect, &l->fu_rect);
    l->attrib = ld->attrib;
    l->next_cid = ld->next_cid;
    l->v_scroll_bar = ld->v_scroll_bar;
    if (ld->font.IsSet())
        l->font = ld->font;
    l->button_bitmap = XiObjBitmapRef(ld->bitmap);
    l->corner_button = ld->data_word1;
    l->live_thumb = ld->data_word3;
    l->keep_focus = ld->single_select;
    // Without an id in the definition the bar's id is derived from the list's: a list with cid 12
    // gets 6012. No other control of the interface should use that number.
    l->h_bar_id = ld->hscroll_bar_id >= 1 ? static_cast<int32_t>(ld->hscroll_bar_id) : obj->cid + 6000;
    l->made_from = KeptPart(*ld, obj);
    int16_t fixed_columns = ld->fixed_columns;
    // Three steps settle the width: what the definition asks for, what the window offers if the
    // list follows it, and at least what the columns need.
    l->fixed_pix = GivenFixedWidth(obj, ld, XiCharWidth(obj->itf));
    FillWindow(obj, l, ld, def);
    l->fixed_pix = FixedAreaWidth(obj, def, l->fixed_pix, &fixed_columns);
    LmDef lmd{};
    FillLmDef(obj, l, ld, &lmd);
    // Set from the local count, not the definition's, because FixedAreaWidth may have dropped
    // fixed columns that do not fit.
    lmd.fixed_columns = fixed_columns;
    const int32_t fixed_pix = l->fixed_pix;
    // CreateColumn calls XiListHBarPlace for each new column. While this is 0 the list counts as
    // one without fixed width, so those calls make no bar. FillLmDef needs the real value and
    // therefore runs before.
    l->fixed_pix = 0; // the bar under the columns comes once they are there
    l->lm = lm_create(XiObjWindow(obj), &lmd);
    InitCellRing(obj, l);
    XiObjAddChild(obj, -1);
    XiObjCreateChildren(def, obj, 1);
    l->fixed_pix = fixed_pix;
    XiListBarsPlace(obj);
}

// A column width of the definition in pixels: form units, 8 a character
// (characters with pixel units).
int32_t ColumnPixels(XiObj* itf, int32_t width) {
    // With 7 pixels a character a width of 24 is 21 pixels in form units and 168 with pixel units;
    // the division rounds down.
    const int32_t cw = XiCharWidth(itf);
    return XiPixelUnits(itf) ? width * cw : width * cw / 8;
}

// The place of a new column: by position, else after the columns of lower sort key.
int32_t ColumnIndex(XiObj* list, const XiColumnDef* cd) {
    // Position 0 counts as "not given", so a column reaches the front through its sort key. A
    // position past the end appends the column.
    if (cd->position != 0)
        return std::min<int32_t>(cd->position, list->nbr_children);
    int32_t index = 0;
    for (int16_t i = 0; i < list->nbr_children; ++i) {
        const XiObj* c = list->children[i];
        if (c->type != XIT_COLUMN) {
            XiLibError(kXiErrListChild);
            continue;
        }
        // The comparison is strict, so a new column goes before those with an equal key: with keys
        // 10, 20 and 20, a column of order 20 gets index 1. Counting works as a place just while
        // the columns stand in key order.
        if (static_cast<const XiColumnData*>(c->data)->sort_key < static_cast<int16_t>(cd->order))
            ++index;
    }
    return index;
}

// Makes the column object and the list manager's column at the same index. The list manager's
// column comes before the other lm_ calls, which address it by that index.
void CreateColumn(XiObj* obj, XiObjDef* def, XiObj* parent) {
    auto* cd = static_cast<XiColumnDef*>(def->type_def);
    auto* c = XiTreeNew<XiColumnData>(obj);
    if (!c)
        return;
    obj->data = c;
    // Outside a list there is no list manager to tell; the object is linked with empty data and
    // nothing more.
    if (!cd || !parent || parent->type != XIT_LIST) {
        XiObjAddChild(obj, -1);
        return;
    }
    // For a list of fixed width XiListFixedWidth has usually filled this in already; a column
    // added later may still need it.
    if (!cd->pix_width)
        cd->pix_width = static_cast<uint16_t>(ColumnPixels(obj->itf, cd->width));
    c->width = cd->pix_width;
    LM lm = static_cast<XiListData*>(parent->data)->lm;
    if (const int32_t fixed_area = lm_get_pix_width(lm)) {
        // A column of a list of fixed width fits beside the fixed columns there are.
        int32_t room = fixed_area - 4;
        // While the list is being filled fewer columns may exist than are to be fixed, so the
        // smaller count is used. With an area of 204 and fixed columns of 50 and 60, 204 - 4 - 110
        // = 90 is left, and a column of 120 is cut to 90; the result is never below 1.
        const int32_t fixed = std::min(lm_get_fixed_columns(lm), lm_get_nbr_columns(lm));
        for (int32_t i = 0; i < fixed; ++i)
            room -= lm_get_column_width(lm, i);
        c->width = std::max(1, std::min(c->width, room));
    }
    c->attrib = cd->attrib;
    c->sort_key = static_cast<int16_t>(cd->order);
    c->made_from = XiTreeNew<XiColumnDef>(obj);
    // The kept copy holds its own font handle and, through XiObjBitmapRef, its own bitmap
    // reference; the column's case in DeleteByType gives both back.
    if (c->made_from) {
        *c->made_from = *cd;
        c->made_from->heading = nullptr; // the list manager keeps the heading
        c->made_from->bitmap = XiObjBitmapRef(cd->bitmap);
    }
    const int32_t index = ColumnIndex(parent, cd);
    XiObjAddChild(obj, index);
    // Inserting shifts the later columns, so all are renumbered; the column number is what ties an
    // object to the list manager's column.
    for (int16_t i = 0; i < parent->nbr_children; ++i)
        parent->children[i]->column = i;
    lm_create_column(lm, index, cd->attrib, c->width, cd->heading);
    lm_set_column_icon_placement(lm, index, cd->bitmap_placement);
    lm_set_column_settings(lm, index, ColumnSettings(*cd));
    if (!cd->font.IsEmpty())
        lm_set_column_font(lm, index, cd->font);
    lm_set_column_id(lm, index, obj->cid);
    // The look is passed on when at least one of its words is set; otherwise the list manager
    // keeps what it has.
    if (std::any_of(std::begin(cd->look), std::end(cd->look), [](uint16_t w) { return w != 0; }))
        lm_set_column_look(lm, index, cd->look);
    if (c->made_from && c->made_from->bitmap) // the column's kept part holds the reference
        lm_set_column_picture(lm, index, c->made_from->bitmap, cd->heading_icon_placement);
    // One limit is enough to send both; the one not given goes along as 0.
    if (cd->min_width || cd->max_width)
        lm_set_column_limits(lm, index, ColumnPixels(obj->itf, cd->min_width),
                             ColumnPixels(obj->itf, cd->max_width));
    XiListHBarPlace(parent); // a list made already: its bar takes the new column in
    ChildrenRejected(obj, def, kXiErrColumnChildren);
}

// --- creation steps --------------------------------------------------------

// Whether the object's kind shows a tool tip and the object is visible
// with a help text (possibly empty).
bool TooltipShown(const XiObj* obj) {
    // Columns are left out because their headings' tips are handled apart, through tip_registered,
    // and interfaces show none.
    if (obj->type == XIT_COLUMN || obj->type == XIT_ITF || !obj->help)
        return false;
    return (XiObjAttrib(obj) & kXiAttrVisible) != 0;
}

void TooltipAdd(XiObj* obj) {
    // An empty help text passes TooltipShown but registers no tip, as there is nothing to show.
    if (!TooltipShown(obj) || !*obj->help)
        return;
    XiRect rect{};
    if (XinWindow* window = XiObjTooltipWindow(obj, &rect))
        XinWindowTooltipAdd(window, static_cast<uint32_t>(obj->cid), rect, obj->help);
}

void TooltipRemove(XiObj* obj) {
    if (!TooltipShown(obj))
        return;
    XiRect rect{};
    if (XinWindow* window = XiObjTooltipWindow(obj, &rect))
        XinWindowTooltipRemove(window, static_cast<uint32_t>(obj->cid));
}

// Widens the interface's virtual size to hold the definition's rectangle.
void GrowVirtualSize(XiObj* itf, XiObjDef* def) {
    // The virtual size just grows, in form units. Deleting an object does not shrink it again.
    XiItfData* d = XiItfDataOf(itf);
    if (!d)
        return;
    XiRect r{};
    xi_get_def_rect(def, &r);
    XiPixelsToFuRect(itf, &r);
    d->virtual_width = std::max(d->virtual_width, r.right);
    d->virtual_height = std::max(d->virtual_height, r.bottom);
}

// Allocates the object and fills what every type shares.
XiObj* NewObject(XiObj* parent, const XiObjDef* def) {
    // The object is allocated under its parent, so freeing the parent frees it too. Name and help
    // are copied and do not depend on the definition afterwards.
    XiObj* obj = XiTreeNew<XiObj>(parent);
    if (!obj)
        return nullptr;
    obj->key_state = 1;
    obj->parent = parent;
    obj->cid = def->cid;
    obj->type = def->type;
    obj->app_data = def->app_data;
    obj->app_data2 = def->app_data2;
    obj->name = XiTreeStrDup(def->name, obj);
    obj->help = XiTreeStrDup(def->help, obj);
    return obj;
}

// Hands the object to its type's creator; false for a type without one. The in_list mark is passed
// to containers and groups, which forward it to their children, while a form gives its children 0
// and a list gives them 1.
bool Dispatch(XiObj* obj, XiObjDef* def, XiObj* parent, uint16_t in_list) {
    switch (def->type) {
    case XIT_BTN:
        CreateButton(obj, def, parent);
        return true;
    case XIT_CONTAINER:
        CreateContainer(obj, def, in_list);
        return true;
    case XIT_FORM:
        CreateForm(obj, def);
        return true;
    case XIT_FIELD:
        CreateField(obj, def);
        return true;
    case XIT_GROUP:
        CreateGroup(obj, def, in_list);
        return true;
    case XIT_LINE:
        CreateLine(obj, def);
        return true;
    case XIT_RECT:
        CreateRect(obj, def);
        return true;
    case XIT_TEXT:
        CreateText(obj, def);
        return true;
    case XIT_COLUMN:
        CreateColumn(obj, def, parent);
        return true;
    case XIT_LIST:
        CreateList(obj, def);
        return true;
    case XIT_SELF_DRAWN:
        CreateSelfDrawn(obj, def);
        return true;
    default:
        return false;
    }
}

// --- deletion --------------------------------------------------------------

int16_t DeleteObject(XiObj* obj, bool recursive);

// A recursive delete leaves the child in its parent's array, so count and indexes stay put during
// the loop.
void DeleteChildren(XiObj* obj) {
    // Each child releases what it holds; the memory goes with obj's free.
    for (int16_t i = 0; i < obj->nbr_children; ++i)
        DeleteObject(obj->children[i], true);
}

void DeleteButton(XiObj* obj) {
    auto* b = static_cast<XiBtnData*>(obj->data);
    if (!b)
        return;
    // A native window is destroyed here unless the whole window is going, in which case it dies
    // with its parent. A button without one has its area repainted instead.
    if (b->window && !g_window_dying)
        XinWindowDestroy(b->window);
    else if (!b->window)
        InvalidateIn(obj, b->rect);
    b->window = nullptr;
    for (XI_BITMAP** bitmap : {&b->bitmap_up, &b->bitmap_down, &b->bitmap_disabled, &b->bitmap_hover}) {
        XiObjBitmapRelease(*bitmap);
        *bitmap = nullptr;
    }
    XiItfData* d = XiItfDataOf(obj->itf);
    // The interface must not keep pointing at a button that is about to be freed.
    if (d && d->hover_button == obj)
        d->hover_button = nullptr;
    b->font.Reset();
}

void DeleteLine(XiObj* obj) {
    auto* l = static_cast<XiLineData*>(obj->data);
    if (!l)
        return;
    XiRect r = Bounds(l->pixel_point1, l->pixel_point2);
    // Widens the bounds so that the repaint covers the line's thickness. A horizontal line from
    // column 10 to 50 in row 10 has bounds without height; this makes them rows 9 to 13 and
    // columns 9 to 53.
    r = {r.top - 1, r.left - 1, r.bottom + 3, r.right + 3};
    InvalidateIn(obj, r);
}

// Releases what the object's type holds but neither unlinks nor frees the object. Pointers are
// cleared after their release. False means a type that cannot be deleted here, and DeleteObject
// then stops.
bool DeleteByType(XiObj* obj) {
    XiRect r{};
    switch (obj->type) {
    case XIT_BTN:
        DeleteButton(obj);
        return true;
    case XIT_CONTAINER:
    case XIT_FORM:
    case XIT_GROUP:
        DeleteChildren(obj);
        return true;
    case XIT_FIELD:
        InvalidateIn(obj, *xi_get_rect(obj, &r));
        if (auto* f = static_cast<XiFieldData*>(obj->data)) {
            // The editor is told whether the window is dying.
            XiFieldEditorDelete(obj, g_window_dying);
            f->font.Reset();
            XiObjBitmapRelease(f->button_bitmap);
            f->button_bitmap = nullptr;
        }
        return true;
    case XIT_LINE:
        DeleteLine(obj);
        return true;
    case XIT_RECT:
        if (auto* rd = static_cast<XiRectData*>(obj->data)) {
            InvalidateIn(obj, rd->rect);
            XiObjBitmapRelease(rd->bitmap);
            rd->bitmap = nullptr;
        }
        return true;
    case XIT_TEXT:
        if (auto* t = static_cast<XiTextData*>(obj->data)) {
            InvalidateIn(obj, t->rect);
            t->font.Reset();
        }
        return true;
    case XIT_COLUMN:
        // The heading's tip is known by its own flag, not by the help text, so TooltipRemove does
        // not cover it.
        if (auto* c = static_cast<XiColumnData*>(obj->data); c && c->tip_registered) {
            XinWindowTooltipRemove(XiObjWindow(obj), static_cast<uint32_t>(obj->cid));
            c->tip_registered = 0;
        }
        if (auto* c = static_cast<XiColumnData*>(obj->data); c && c->made_from) {
            c->made_from->font.Reset();
            XiObjBitmapRelease(c->made_from->bitmap);
            c->made_from = nullptr;
        }
        return true;
    case XIT_LIST: {
        // Columns released here do not call lm_delete_column; the list manager goes as a whole
        // below, after the column objects have given back their fonts and bitmaps.
        DeleteChildren(obj);
        auto* l = static_cast<XiListData*>(obj->data);
        if (l) {
            XiListVBarDestroy(obj);
            if (XiCaptureListGet() == obj)
                XiCaptureListSet(nullptr); // a list deleted while it drags rows hears no more events
            lm_delete(l->lm);
            l->lm = nullptr;
            l->font.Reset();
            XiObjBitmapRelease(l->button_bitmap);
            l->button_bitmap = nullptr;
        }
        return true;
    }
    case XIT_SELF_DRAWN:
        InvalidateIn(obj, *xi_get_rect(obj, &r));
        return true;
    default:
        XiLibError(kXiErrDeleteType);
        return false;
    }
}

// The focus cell of the list when it lies in the column; else null.
XiObj* FocusCellIn(const XiObj* list, int32_t column) {
    // The column number is compared too, since the focus cell is one object that can stand for any
    // cell of the list.
    const XiItfData* d = XiItfDataOf(list->itf);
    XiObj* focus = d ? d->focus : nullptr;
    if (!focus || focus->type != XIT_CELL || focus->parent != list || focus->column != column)
        return nullptr;
    return focus;
}

// Whether a cell of the column may take the focus by the tab rule.
bool ColumnTakesFocus(LM lm, int32_t column) {
    // A column that is disabled, or has kLmColumnSelectRow set, is passed over.
    const uint32_t attrib = lm_get_attrib(lm, kLmColumn, column, 0);
    return (attrib & kLmEnabled) && !(attrib & kLmColumnSelectRow);
}

// Before its column goes, a focus cell in it gives the focus to the next
// cell of its row that takes it, else to the one before, else to the
// interface, so that what is typed there never lands in a neighbour's
// place. False when the move is refused: the column then stays.
bool FocusLeavesColumn(XiObj* list, int32_t column) {
    XiObj* focus = FocusCellIn(list, column);
    if (!focus)
        return true;
    // The search goes right first, then left. If column 1 of four goes and column 2 is disabled,
    // the focus moves to column 3; if column 3 is disabled as well, it moves to column 0 when that
    // takes it.
    LM lm = static_cast<XiListData*>(list->data)->lm;
    const int32_t columns = lm_get_nbr_columns(lm);
    int32_t target = -1;
    for (int32_t c = column + 1; c < columns && target < 0; ++c)
        if (ColumnTakesFocus(lm, c))
            target = c;
    for (int32_t c = column - 1; c >= 0 && target < 0; --c)
        if (ColumnTakesFocus(lm, c))
            target = c;
    // The interface is remembered because the focus change may end with it gone. That is why
    // XiItfLive is asked before the list is touched again.
    XiObj* itf = list->itf;
    const int16_t moved = xi_focus_set(target >= 0 ? XiListCell(list, XiCellRow(focus), target, 0) : itf, 0);
    return moved && XiItfLive(itf) && !FocusCellIn(list, column);
}

// With recursive set the object just releases what it holds, and its parent's deletion takes care
// of link and memory. Without it the object is the top of the deletion and is also unlinked and
// freed. Returns 0 when nothing could be deleted.
int16_t DeleteObject(XiObj* obj, bool recursive) {
    if (!obj)
        return 0;
    if (obj->type == XIT_ITF && !recursive) {
        XiItfDelete(obj);
        return 1;
    }
    XiObj* list =
        obj->type == XIT_COLUMN && obj->parent && obj->parent->type == XIT_LIST ? obj->parent : nullptr;
    // Both steps that may be refused come before anything is released, so a refusal leaves the
    // column object whole. The focus moves first, while the list manager still has the column.
    if (list && !recursive && !FocusLeavesColumn(list, obj->column))
        return 0;
    if (list && !recursive && !lm_delete_column(static_cast<XiListData*>(list->data)->lm, obj->column))
        return 0; // the list manager keeps the column
    if (XiItfData* d = XiItfDataOf(obj->itf)) {
        // The focus may be on a cell of this list's ring, which lives in the list's data; the
        // interface's pointer must leave it before that memory goes.
        const bool own_cell = d->focus && d->focus->type == XIT_CELL && d->focus->parent == obj;
        if (d->focus == obj || own_cell)
            d->focus = obj->itf;
        if (d->mouse_obj == obj)
            d->mouse_obj = nullptr;
    }
    // The index is read now because the object is freed before it is used below.
    const int32_t deleted = obj->column;
    // Must come before DeleteByType, as finding the tip's window and visibility relies on the
    // object's data and window.
    TooltipRemove(obj);
    if (!DeleteByType(obj))
        return 0;
    if (recursive)
        return 1;
    XiObjRemoveChild(obj);
    XiTreeFree(obj);
    if (list) {
        // A focus cell in a later column moves down with it, as the list
        // manager's own focus column does.
        const XiItfData* d = XiItfDataOf(list->itf);
        XiObj* focus = d ? d->focus : nullptr;
        // With column 2 deleted, a focus cell in column 4 becomes column 3. A focus in the deleted
        // column itself was moved away by FocusLeavesColumn.
        if (focus && focus->type == XIT_CELL && focus->parent == list && focus->column > deleted)
            --focus->column;
        // Closes the gap in the numbering, so that object and list manager agree on every index
        // again.
        for (int16_t i = 0; i < list->nbr_children; ++i)
            list->children[i]->column = i;
        XiListHBarPlace(list); // the bar under the columns loses the column
    }
    return 1;
}

} // namespace

void XiLibError(int32_t code) {
    XinError(code, 1, 0);
}

// The copy belongs to parent's memory and goes with it, so it needs no free of its own. Null stays
// null and is not turned into an empty string.
char* XiTreeStrDup(const char* text, void* parent) {
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(XiTreeAlloc(static_cast<uint32_t>(n), parent));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// Makes one object and, through its type's creator, everything below it. Null comes back for a
// missing definition, a missing parent, a type that cannot be created, failed memory or a failed
// interface.
XiObj* xi_create(XiObj* parent, XiObjDef* def, uint16_t in_list) {
    if (!def)
        return nullptr;
    if (!XiIsInitialised())
        XiInit();
    if (def->type != XIT_ITF && !parent) {
        XiLibError(kXiErrCreateType);
        return nullptr;
    }
    // Cells and rows are not made from definitions; a list's cells come from its ring.
    if (def->type == XIT_CELL || def->type == XIT_ROW || def->type < 0 || def->type > XIT_SELF_DRAWN) {
        XiLibError(kXiErrCreateType);
        return nullptr;
    }
    XiObj* obj = NewObject(parent, def);
    if (!obj)
        return nullptr;
    if (def->type == XIT_ITF) {
        // An interface is its own interface; this is set before XiItfCreate because objects made
        // below it inherit the pointer from their parent.
        obj->itf = obj;
        if (!XiItfCreate(obj, def)) {
            XiItfCreateFailed(obj);
            return nullptr;
        }
        return obj;
    }
    // Set before anything else is done with the object, since unit conversion and window lookup go
    // through the interface.
    obj->itf = parent->itf;
    GrowVirtualSize(obj->itf, def);
    Dispatch(obj, def, parent, in_list);
    // Comes after the creator, because the visibility and the rectangle of the tip are read from
    // the data it fills in.
    TooltipAdd(obj);
    return obj;
}

// Returns 1 once the object is gone and 0 for null, for a type that cannot be deleted and for a
// column whose focus move or removal was refused.
int16_t xi_delete(XiObj* obj) {
    return DeleteObject(obj, false);
}

// Releases a tree whose window is being destroyed. Nothing is unlinked or freed here; that remains
// with the caller.
void XiObjReleaseTree(XiObj* obj) {
    if (!obj)
        return;
    // The previous value is put back at the end, so a nested call does not clear the flag for the
    // outer one.
    const bool outer = g_window_dying;
    g_window_dying = true;
    // The interface itself has no case in DeleteByType and would raise an error there, so its
    // children are released directly.
    if (obj->type == XIT_ITF) {
        for (int16_t i = 0; i < obj->nbr_children; ++i)
            DeleteObject(obj->children[i], true);
    } else {
        DeleteObject(obj, true);
    }
    g_window_dying = outer;
}

// Makes the children in the order of the definition; each links itself to obj. One that fails is
// passed over and the rest are still made.
void XiObjCreateChildren(XiObjDef* def, XiObj* obj, uint16_t in_list) {
    assert(def != nullptr);
    for (int16_t i = 0; i < def->nbr_children; ++i)
        xi_create(obj, def->children[i], in_list);
}

void XiDefFree(XiObjDef* def) {
    xi_def_free(def);
}
