/*
 * Builds the definition trees that describe interfaces, and rebuilds definitions from live
 * objects. The xi_add functions check the parent's type, then take a node from NewNode, which
 * allocates the node and its type part as tree memory and enters it in the parent's children; they
 * fill the part and return the node. xi_get_def goes the other way, with its own copies of texts
 * and its own references to bitmaps, so its result has to end in xi_def_free. The default-button
 * code at the end works on live objects instead.
 */
#include "xi/lib/def_builders.h"

#include <algorithm>

#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_events.h"
#include "xi/lib/obj_services.h"
#include "xi/list/list_manager.h"
#include "xi/text/field.h"
#include "xin/app.h"
#include "xin/button.h"

namespace {

// The parent's children array holds whole steps of ten slots.
bool AppendChild(XiObjDef* parent, XiObjDef* child) {
    const int32_t count = parent->nbr_children;
    // The count is a multiple of the step exactly when the array is full or does not exist yet: at
    // 0 it gets ten slots, at 10 it grows to twenty. Children entered by other means would have to
    // keep to this.
    if (count % kXiChildStep == 0) {
        const uint32_t slots = static_cast<uint32_t>(count + kXiChildStep);
        void* grown = parent->children ? XiTreeRealloc(parent->children, slots * sizeof(XiObjDef*))
                                       : XiTreeAlloc(slots * sizeof(XiObjDef*), parent);
        if (!grown)
            return false;
        // Stored only after success, so a failed growth leaves the parent with its old array and
        // count.
        parent->children = static_cast<XiObjDef**>(grown);
    }
    parent->children[parent->nbr_children++] = child;
    return true;
}

// Checks the parent's type; false (after the error) when it is wrong.
bool ParentOk(const XiObjDef* parent, std::initializer_list<int32_t> types, int32_t error) {
    // A definition without parent stands alone until its control joins a parent.
    if (!parent)
        return true;
    for (int32_t t : types) {
        if (parent && parent->type == t)
            return true;
    }
    XiLibError(error);
    return false;
}

// A node and its type part under the parent; null when memory runs out.
template <class Part> XiObjDef* NewNode(XiObjDef* parent, int32_t type, int32_t cid, Part** part) {
    // The node is allocated under the parent and the part under the node, so they share the
    // lifetime of the tree they belong to.
    auto* def = XiTreeNew<XiObjDef>(parent);
    if (!def)
        return nullptr;
    def->type = type;
    def->cid = cid;
    def->parent = parent;
    *part = XiTreeNew<Part>(def);
    // Entering the parent's array is the last step that can fail, so the array never holds a node
    // that is freed here.
    if (!*part || (parent && !AppendChild(parent, def))) {
        XiTreeFree(def);
        return nullptr;
    }
    def->type_def = *part;
    return def;
}

// The copy belongs to owner and goes when owner is freed; a null text stays null.
char* Copy(const char* text, void* owner) {
    return text ? XiTreeStrDup(text, owner) : nullptr;
}

// Gives back what freeing tree memory does not count down: the part's font and bitmap references.
// The cast relies on def->type matching the part. A type without a case releases nothing, so a new
// part with a font or a bitmap needs one.
void ReleasePart(XiObjDef* def) {
    void* td = def->type_def;
    if (!td)
        return;
    switch (def->type) {
    case XIT_BTN: {
        auto* b = static_cast<XiBtnDef*>(td);
        b->font.Reset();
        // Clearing each pointer keeps the part from naming a bitmap whose reference it has given
        // up.
        for (XI_BITMAP** bm : {&b->bitmap_down, &b->bitmap_up, &b->bitmap_disabled, &b->bitmap_hover}) {
            XiObjBitmapRelease(*bm);
            *bm = nullptr;
        }
        break;
    }
    case XIT_TEXT:
        static_cast<XiTextDef*>(td)->font.Reset();
        break;
    case XIT_RECT: {
        auto* r = static_cast<XiRectDef*>(td);
        XiObjBitmapRelease(r->bitmap);
        r->bitmap = nullptr;
        break;
    }
    case XIT_FIELD: {
        auto* f = static_cast<XiFieldDef*>(td);
        f->font.Reset();
        XiObjBitmapRelease(f->bitmap);
        f->bitmap = nullptr;
        break;
    }
    case XIT_LIST: {
        auto* l = static_cast<XiListDef*>(td);
        l->font.Reset();
        XiObjBitmapRelease(l->bitmap);
        l->bitmap = nullptr;
        break;
    }
    case XIT_COLUMN: {
        auto* c = static_cast<XiColumnDef*>(td);
        c->font.Reset();
        XiObjBitmapRelease(c->bitmap);
        c->bitmap = nullptr;
        break;
    }
    case XIT_ITF: {
        auto* i = static_cast<XiItfDef*>(td);
        i->font.Reset();
        XiObjBitmapRelease(i->bitmap);
        i->bitmap = nullptr;
        break;
    }
    default:
        break;
    }
}

// Only references are released here. The memory stays until xi_def_free frees it, so the children
// arrays can still be read during the walk.
void ReleaseTree(XiObjDef* def) {
    for (int16_t i = 0; i < def->nbr_children; ++i)
        ReleaseTree(def->children[i]);
    ReleasePart(def);
}

void InvalidateButton(XiObj* button) {
    auto* b = static_cast<XiBtnData*>(button->data);
    // A native button paints its own frame from its own flag.
    if (b->window)
        XinButtonDefaultSet(b->window, b->default_button != 0);
    XiRect r = b->rect;
    // This kind needs two more pixels redrawn below it. r is a copy, so the button's own rectangle
    // is not changed.
    if (b->kind == kXiBtnRadio2)
        r.bottom += 2;
    XiInvalidate(XiObjWindow(button), &r);
}

// Reaches buttons through interfaces and containers only, and redraws just those that had the
// flag. Called on a button, it affects that button alone.
void ClearDefault(XiObj* obj) {
    if (obj->type == XIT_BTN) {
        auto* b = static_cast<XiBtnData*>(obj->data);
        if (b->default_button) {
            b->default_button = 0;
            InvalidateButton(obj);
        }
        return;
    }
    if (obj->type != XIT_CONTAINER && obj->type != XIT_ITF)
        return;
    for (int16_t i = 0; i < obj->nbr_children; ++i)
        ClearDefault(obj->children[i]);
}

// The definition has no parent and must be able to outlive the button, so the texts are copied
// into its own tree memory. Both the form-unit and the pixel rectangle are carried over.
XiObjDef* DefOfButton(XiObj* obj) {
    XiBtnDef* bd = nullptr;
    XiObjDef* def = NewNode(nullptr, XIT_BTN, obj->cid, &bd);
    if (!def)
        return nullptr;
    const auto* b = static_cast<const XiBtnData*>(obj->data);
    bd->kind = b->kind;
    bd->rect = b->fu_rect;
    bd->pixel_rect = b->rect;
    bd->attrib = b->attrib;
    bd->text = Copy(b->text, def);
    bd->next_cid = b->next_cid;
    bd->default_button = b->default_button;
    bd->cancel_button = b->cancel_button;
    bd->icon_rid = b->icon_rid;
    bd->icon_ptr = b->icon_ptr;
    bd->icon_extra = b->icon_extra;
    bd->draw_option3 = b->draw_option3;
    bd->draw_option4 = b->draw_option4;
    // Each of the four bitmaps, bitmap_hover further down included, gets a reference that
    // ReleasePart later gives back.
    bd->bitmap_down = XiObjBitmapRef(b->bitmap_down);
    bd->bitmap_up = XiObjBitmapRef(b->bitmap_up);
    bd->bitmap_disabled = XiObjBitmapRef(b->bitmap_disabled);
    bd->checked = b->checked;
    for (int i = 0; i < 4; ++i)
        bd->colors[i] = b->colors[i];
    bd->draw_option5 = b->draw_option5;
    bd->native_mode = b->native_mode;
    bd->mnemonic = b->mnemonic;
    bd->mnemonic_occurrence = b->mnemonic_occurrence;
    bd->draw_option6 = b->draw_option6;
    bd->color9 = b->color9;
    bd->thick_border = b->thick_border;
    bd->font = b->font;
    bd->bitmap_hover = XiObjBitmapRef(b->bitmap_hover);
    bd->hover_sound = Copy(b->hover_sound, def);
    bd->text_left = b->text_left;
    return def;
}

// The text is copied into the definition, so a later change or the end of the live object does not
// affect it.
XiObjDef* DefOfText(XiObj* obj) {
    XiTextDef* td = nullptr;
    XiObjDef* def = NewNode(nullptr, XIT_TEXT, obj->cid, &td);
    if (!def)
        return nullptr;
    const auto* t = static_cast<const XiTextData*>(obj->data);
    td->rect = t->fu_rect;
    td->pixel_rect = t->rect;
    td->attrib = t->attrib;
    td->text = Copy(t->text, def);
    td->fore_color = t->fore_color;
    td->back_color = t->back_color;
    td->font = t->font;
    td->mnemonic = t->mnemonic;
    td->mnemonic_occurrence = t->mnemonic_occurrence;
    return def;
}

XiObjDef* DefOfRect(XiObj* obj) {
    XiRectDef* rd = nullptr;
    XiObjDef* def = NewNode(nullptr, XIT_RECT, obj->cid, &rd);
    if (!def)
        return nullptr;
    const auto* r = static_cast<const XiRectData*>(obj->data);
    rd->rect = r->fu_rect;
    rd->pixel_rect = r->rect;
    rd->fore_color = r->fore_color;
    rd->back_color = r->back_color;
    rd->color2 = r->color2;
    rd->color3 = r->color3;
    rd->option = r->option;
    // A reference of the definition's own, given back by ReleasePart; the live rectangle keeps its
    // own.
    rd->bitmap = XiObjBitmapRef(r->bitmap);
    rd->attrib = r->attrib;
    return def;
}

// A line holds neither text nor bitmap, so plain value copies are enough. The end points are
// carried over both in units and in pixels.
XiObjDef* DefOfLine(XiObj* obj) {
    XiLineDef* ld = nullptr;
    XiObjDef* def = NewNode(nullptr, XIT_LINE, obj->cid, &ld);
    if (!def)
        return nullptr;
    const auto* l = static_cast<const XiLineData*>(obj->data);
    ld->point1 = l->point1;
    ld->point2 = l->point2;
    ld->pixel_point1 = l->pixel_point1;
    ld->pixel_point2 = l->pixel_point2;
    ld->fore_color = l->fore_color;
    ld->back_color = l->back_color;
    ld->option = l->option;
    ld->attrib = l->attrib;
    return def;
}

// Layers three sources, later ones overwriting earlier ones: the definition used at creation, the
// object's data, then the STX record. The attributes, for example, come from f->attrib and are
// replaced by s->attrib when there is a record.
XiObjDef* DefOfField(XiObj* obj) {
    XiFieldDef* fd = nullptr;
    XiObjDef* def = NewNode(nullptr, XIT_FIELD, obj->cid, &fd);
    if (!def)
        return nullptr;
    const auto* f = static_cast<const XiFieldData*>(obj->data);
    // Must stay first, because it overwrites the whole part. It also copies the bitmap pointer
    // without counting it, which the XiObjBitmapRef assignment below puts right.
    if (f->made_from)
        *fd = *f->made_from; // what no record below holds: the words given at creation
    // Place and size are taken from the live rectangles below, so the pixel words copied from
    // made_from are cleared.
    fd->pix_top = fd->pix_left = 0;
    fd->pix_width = fd->def_button_width = 0;
    fd->max_lines = 0;
    fd->pix_height = 0;
    fd->rect = f->fu_rect;
    fd->pixel_rect = f->rect;
    fd->attrib = f->attrib;
    fd->next_cid = f->next_cid;
    fd->font = f->font;
    fd->bitmap = XiObjBitmapRef(f->button_bitmap);
    // Without a record, the colours and button settings stay as copied from made_from.
    if (const STX_RECORD* s = f->stx) {
        fd->attrib = s->attrib;
        fd->buf_size = s->buf_size;
        fd->back_color = s->back_color;
        fd->fore_color = s->fore_color;
        fd->disabled_fore_color = s->disabled_fore_color;
        fd->disabled_back_color = s->disabled_back_color;
        fd->active_fore_color = s->active_fore_color;
        fd->active_back_color = s->active_back_color;
        fd->border_light_color = s->border_light_color;
        fd->border_dark_color = s->border_dark_color;
        fd->has_button = s->has_button;
        fd->button_left = s->button_left;
        fd->button_kind = s->button_kind;
        fd->border_3d = s->border_3d;
        fd->border_2 = s->border_2;
        fd->auto_tab = s->auto_tab;
        fd->editor_scroll_bar = s->editor_scroll_bar;
        fd->button_width = s->button_width;
    }
    return def;
}

// The parent is the list definition being rebuilt, or null for a column asked for alone. Width,
// attributes and heading come from the list manager when there is one; otherwise the object's data
// gives the first two and the heading is null.
XiObjDef* DefOfColumn(XiObj* obj, XiObjDef* parent) {
    XiColumnDef* cd = nullptr;
    XiObjDef* def = NewNode(parent, XIT_COLUMN, obj->cid, &cd);
    if (!def)
        return nullptr;
    const auto* c = static_cast<const XiColumnData*>(obj->data);
    if (c->made_from) {
        *cd = *c->made_from;
        // The structure assignment copied only the pointer. ReleasePart will give back a
        // reference, so one has to be taken here.
        cd->bitmap = XiObjBitmapRef(c->made_from->bitmap);
    }
    const XiObj* list = obj->parent && obj->parent->type == XIT_LIST ? obj->parent : nullptr;
    LM lm = list ? XiListLm(list) : nullptr;
    const bool pixels = XiPixelUnits(obj->itf);
    // At least 1, because it is a divisor below.
    const int32_t cw = std::max<int32_t>(XiCharWidth(obj->itf), 1);
    const int32_t width = lm ? lm_get_column_width(lm, obj->column) : c->width;
    cd->attrib = lm ? lm_get_attrib(lm, kLmColumn, obj->column, 0) : c->attrib;
    // Column 3 gets order 30, so the definition follows the present column positions and leaves
    // numbers free between neighbours.
    cd->order = static_cast<uint16_t>(obj->column * 10);
    // Rounded up: a saved layout restores the column from this width, so a
    // truncated one would narrow every column and make one narrower than a
    // character vanish.
    const int32_t units = pixels ? (width + cw - 1) / cw : (width * 8 + cw - 1) / cw;
    // With a character width of 7, a column of 50 pixels becomes (50 + 6) / 7 = 8 characters in
    // pixel mode, and (400 + 6) / 7 = 58 eighths of a character otherwise. A negative result is
    // stored as 0.
    cd->width = static_cast<uint16_t>(std::max<int32_t>(units, 0));
    if (pixels)
        cd->min_width = cd->max_width = 0;
    // Keeps the exact pixel width beside the rounded one.
    cd->pix_width = static_cast<uint16_t>(width);
    cd->position = 0;
    // Replaces the heading pointer copied from made_from by text that the new definition owns.
    cd->heading = Copy(lm ? lm_get_text(lm, nullptr, 0, kLmHeadingRow, obj->column, 0) : nullptr, def);
    return def;
}

// Works in layers like DefOfField, with the list manager as the last source, and then adds a
// definition for each column child.
XiObjDef* DefOfList(XiObj* obj) {
    XiListDef* ld = nullptr;
    XiObjDef* def = NewNode(nullptr, XIT_LIST, obj->cid, &ld);
    if (!def)
        return nullptr;
    const auto* l = static_cast<const XiListData*>(obj->data);
    // Overwrites the whole part, so the resets and live values below must follow it.
    if (l->made_from)
        *ld = *l->made_from; // what no record below holds: the words given at creation
    ld->pix_top = ld->pix_left = 0;
    ld->data_word2 = 0;
    ld->swap_selected_colors = ld->drag_rows = ld->drop_scroll = ld->ole_drag = 0;
    ld->single_column_select = ld->button_focus_cell_only = 0;
    ld->search_column_id = 0;
    ld->unread_flag = ld->resize_pending = ld->data_word3 = 0;
    ld->hscroll_bar_id = 0;
    ld->font_given = 0;
    ld->rect = l->fu_rect;
    ld->pixel_rect = l->rect;
    ld->attrib = l->attrib;
    ld->next_cid = l->next_cid;
    ld->v_scroll_bar = l->v_scroll_bar;
    ld->font = l->font;
    ld->bitmap = XiObjBitmapRef(l->button_bitmap);
    // The list manager's attributes replace those of the object's data, and the number of fixed
    // columns is read from it as well.
    if (LM lm = XiListLm(obj)) {
        ld->attrib = lm_get_attrib(lm, kLmList, 0, 0);
        ld->fixed_columns = static_cast<int16_t>(lm_get_fixed_columns(lm));
    }
    for (int16_t i = 0; i < obj->nbr_children; ++i) {
        // DefOfColumn enters the column in def by itself, so only a failure needs handling. By now
        // ld->bitmap is a counted reference and no longer the pointer copied from made_from, so
        // xi_def_free can release the half-built list with the columns made so far.
        if (obj->children[i]->type == XIT_COLUMN && !DefOfColumn(obj->children[i], def)) {
            xi_def_free(def);
            return nullptr;
        }
    }
    return def;
}

} // namespace

// Starts a tree, so there is no parent to check. The rectangle is copied, but the title pointer is
// stored as given, unlike the texts of the other definitions, and must stay valid for as long as
// the definition is used.
XiObjDef* xi_create_itf_def(int32_t cid, XiItfCallback callback, const XiRect* rect, char* title,
                            uintptr_t app_data) {
    XiItfDef* id = nullptr;
    XiObjDef* def = NewNode(nullptr, XIT_ITF, cid, &id);
    if (!def)
        return nullptr;
    def->app_data = app_data;
    id->callback = callback;
    if (rect) {
        id->rect = XiTreeNew<XiRect>(def);
        if (id->rect)
            *id->rect = *rect;
    }
    id->title = title;
    id->type_hint = 1;
    id->visible = 1;
    id->enabled = 1;
    return def;
}

// form_word ends up in the form's next_cid.
XiObjDef* xi_add_form_def(XiObjDef* itf, int32_t cid, int32_t form_word) {
    if (!ParentOk(itf, {XIT_ITF}, kXiErrFormParent))
        return nullptr;
    XiFormDef* fd = nullptr;
    XiObjDef* def = NewNode(itf, XIT_FORM, cid, &fd);
    if (def)
        fd->next_cid = form_word;
    return def;
}

// Both points are copied without a null check, so the caller has to pass them.
XiObjDef* xi_add_line_def(XiObjDef* itf, int32_t cid, const XiPoint* point1, const XiPoint* point2,
                          uint32_t attrib, XiColor fore_color, XiColor back_color, uint16_t option) {
    if (!ParentOk(itf, {XIT_ITF}, kXiErrLineParent))
        return nullptr;
    XiLineDef* ld = nullptr;
    XiObjDef* def = NewNode(itf, XIT_LINE, cid, &ld);
    if (!def)
        return nullptr;
    ld->point1 = *point1;
    ld->point2 = *point2;
    ld->fore_color = fore_color;
    ld->back_color = back_color;
    ld->option = option;
    ld->attrib = attrib;
    return def;
}

XiObjDef* xi_add_list_def(XiObjDef* itf, int32_t cid, int32_t v, int32_t h, uint16_t height, uint32_t attrib,
                          XiColor fore_color, XiColor back_color, XiColor disabled_fore_color,
                          XiColor disabled_back_color, XiColor active_fore_color, int32_t next_cid) {
    if (!ParentOk(itf, {XIT_ITF}, kXiErrListParent))
        return nullptr;
    XiListDef* ld = nullptr;
    XiObjDef* def = NewNode(itf, XIT_LIST, cid, &ld);
    if (!def)
        return nullptr;
    ld->pos_v = v;
    ld->pos_h = h;
    ld->height = height;
    ld->attrib = attrib;
    ld->back_color = back_color;
    ld->fore_color = fore_color;
    ld->disabled_fore_color = disabled_fore_color;
    ld->disabled_back_color = disabled_back_color;
    ld->active_fore_color = active_fore_color;
    // No active background is passed in, so it starts equal to back_color and only the foreground
    // can differ at first.
    ld->active_back_color = back_color;
    ld->next_cid = next_cid;
    return def;
}

// The heading is copied and may be null. The order is stored as given; the column is appended
// after its siblings whatever its value.
XiObjDef* xi_add_column_def(XiObjDef* list, int32_t cid, uint32_t attrib, uint16_t order, uint16_t width,
                            uint16_t buf_size, const char* heading) {
    if (!ParentOk(list, {XIT_LIST}, kXiErrColumnParent))
        return nullptr;
    XiColumnDef* cd = nullptr;
    XiObjDef* def = NewNode(list, XIT_COLUMN, cid, &cd);
    if (!def)
        return nullptr;
    cd->attrib = attrib;
    cd->order = order;
    cd->width = width;
    cd->buf_size = buf_size;
    cd->heading = Copy(heading, def);
    return def;
}

XiObjDef* xi_add_field_def(XiObjDef* form, int32_t cid, int32_t v, int32_t h, uint16_t width, uint32_t attrib,
                           int32_t next_cid, uint16_t buf_size, XiColor fore_color, XiColor back_color,
                           XiColor disabled_fore_color, XiColor disabled_back_color,
                           XiColor active_fore_color) {
    // The size is unsigned, so only 0 is rejected. The test comes before the parent check, so when
    // both are wrong only the buffer error is reported.
    if (buf_size < 1) {
        XiLibError(kXiErrFieldBufSize);
        return nullptr;
    }
    if (!ParentOk(form, {XIT_FORM}, kXiErrFieldParent))
        return nullptr;
    XiFieldDef* fd = nullptr;
    XiObjDef* def = NewNode(form, XIT_FIELD, cid, &fd);
    if (!def)
        return nullptr;
    fd->pos_v = v;
    fd->pos_h = h;
    fd->width = width;
    fd->attrib = attrib;
    fd->next_cid = next_cid;
    fd->buf_size = buf_size;
    fd->back_color = back_color;
    fd->fore_color = fore_color;
    fd->disabled_fore_color = disabled_fore_color;
    fd->disabled_back_color = disabled_back_color;
    fd->active_fore_color = active_fore_color;
    // As with lists, the active background begins as the normal one.
    fd->active_back_color = back_color;
    return def;
}

// overflow_ok is the flag that keeps xi_container_size from reporting buttons that do not fit. The
// given button size and no_gap are not parameters; a caller who needs them sets them in the part
// afterwards.
XiObjDef* xi_add_container_def(XiObjDef* itf, int32_t cid, const XiRect* rect, uint32_t orientation,
                               int32_t next_cid, uint16_t overflow_ok) {
    if (!ParentOk(itf, {XIT_ITF}, kXiErrContainerParent))
        return nullptr;
    XiContainerDef* cd = nullptr;
    XiObjDef* def = NewNode(itf, XIT_CONTAINER, cid, &cd);
    if (!def)
        return nullptr;
    cd->rect = *rect;
    cd->orientation = orientation;
    cd->next_cid = next_cid;
    cd->overflow_ok = overflow_ok;
    return def;
}

// The only builder with two allowed parent types. rect may be null, which suits a button in a
// container, since xi_container_layout computes its pixel rectangle.
XiObjDef* xi_add_button_def(XiObjDef* parent, int32_t cid, const XiRect* rect, uint32_t attrib,
                            const char* text, int32_t next_cid) {
    if (!ParentOk(parent, {XIT_ITF, XIT_CONTAINER}, kXiErrButtonParent))
        return nullptr;
    XiBtnDef* bd = nullptr;
    XiObjDef* def = NewNode(parent, XIT_BTN, cid, &bd);
    if (!def)
        return nullptr;
    if (rect)
        bd->rect = *rect;
    bd->attrib = attrib;
    bd->text = Copy(text, def);
    bd->next_cid = next_cid;
    return def;
}

// The text may be null, but rect is read without a check.
XiObjDef* xi_add_text_def(XiObjDef* itf, int32_t cid, const XiRect* rect, uint32_t attrib, const char* text) {
    if (!ParentOk(itf, {XIT_ITF}, kXiErrTextParent))
        return nullptr;
    XiTextDef* td = nullptr;
    XiObjDef* def = NewNode(itf, XIT_TEXT, cid, &td);
    if (!def)
        return nullptr;
    td->rect = *rect;
    td->attrib = attrib;
    td->text = Copy(text, def);
    return def;
}

XiObjDef* xi_add_rect_def(XiObjDef* itf, int32_t cid, const XiRect* rect, uint32_t attrib, XiColor fore_color,
                          XiColor back_color) {
    if (!ParentOk(itf, {XIT_ITF}, kXiErrRectParent))
        return nullptr;
    XiRectDef* rd = nullptr;
    XiObjDef* def = NewNode(itf, XIT_RECT, cid, &rd);
    if (!def)
        return nullptr;
    rd->rect = *rect;
    rd->fore_color = fore_color;
    rd->back_color = back_color;
    rd->attrib = attrib;
    return def;
}

XiObjDef* xi_add_self_drawn_def(XiObjDef* itf, int32_t cid, const XiRect* rect, uint32_t attrib) {
    // A wrong parent is reported with the same error number as for a rectangle.
    if (!ParentOk(itf, {XIT_ITF}, kXiErrRectParent))
        return nullptr;
    XiSelfDrawnDef* sd = nullptr;
    XiObjDef* def = NewNode(itf, XIT_SELF_DRAWN, cid, &sd);
    if (!def)
        return nullptr;
    sd->rect = *rect;
    sd->attrib = attrib;
    return def;
}

// The member ids are copied, so the caller's array need not outlive the call.
XiObjDef* xi_add_group_def(XiObjDef* itf, int32_t cid, int32_t count, const int32_t* members) {
    if (!ParentOk(itf, {XIT_ITF}, kXiErrGroupParent))
        return nullptr;
    if (count < 1) {
        XiLibError(kXiErrGroupEmpty);
        return nullptr;
    }
    XiGroupDef* gd = nullptr;
    XiObjDef* def = NewNode(itf, XIT_GROUP, cid, &gd);
    if (!def)
        return nullptr;
    gd->cids = static_cast<int32_t*>(XiTreeAlloc(sizeof(int32_t) * static_cast<uint32_t>(count), def));
    if (!gd->cids)
        return def;
    for (int32_t i = 0; i < count; ++i)
        gd->cids[i] = members[i];
    // Written only once the ids are in place, so the return after a failed allocation leaves the
    // count untouched.
    gd->count = count;
    return def;
}

// Interfaces, forms, containers, groups and self-drawn objects have no case and give null, as does
// an object without data. The caller owns the result, which stands alone without a parent, and
// frees it with xi_def_free.
XiObjDef* xi_get_def(XiObj* obj) {
    if (!obj || !obj->data)
        return nullptr;
    switch (obj->type) {
    case XIT_BTN:
        return DefOfButton(obj);
    case XIT_FIELD:
        return DefOfField(obj);
    case XIT_LINE:
        return DefOfLine(obj);
    case XIT_RECT:
        return DefOfRect(obj);
    case XIT_TEXT:
        return DefOfText(obj);
    case XIT_COLUMN:
        return DefOfColumn(obj, nullptr);
    case XIT_LIST:
        return DefOfList(obj);
    default:
        return nullptr;
    }
}

void xi_def_free(XiObjDef* def) {
    if (!def)
        return;
    // References must be released first, because this reads the parts that XiTreeFree takes away.
    // No parent's children array is updated, so def should be the top of its tree.
    ReleaseTree(def);
    XiTreeFree(def);
}

// With on set to 0, obj may be a button, a container or a whole interface, and the result is 1
// even if nothing was set. With on set, only a button is accepted; null or another type gives 0.
int16_t xi_button_set_default(XiObj* obj, uint16_t on) {
    if (!obj)
        return 0;
    if (!on) {
        ClearDefault(obj);
        return 1;
    }
    if (obj->type != XIT_BTN)
        return 0;
    auto* b = static_cast<XiBtnData*>(obj->data);
    // Returning here spares a redraw when nothing changes.
    if (b->default_button)
        return 1;
    // Clears through the whole interface so that the former default button loses its flag. It has
    // to run before the new flag is set, or it would clear that one too.
    ClearDefault(obj->itf);
    b->default_button = 1;
    InvalidateButton(obj);
    return 1;
}
