/*
 * Changes a property of a living object: the new value goes into its data record, on to the native
 * window, editor or list manager that shows it, and the object's area is invalidated. Each setter
 * picks the record by obj->type. A button hands font and colour on to its label object, and
 * checking a radio button in a container clears its siblings, with g_unchecking_group set while
 * xi_checked_set is called again for them.
 */
#include "xi/lib/object_setters.h"

#include <vector>

#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_events.h"
#include "xi/lib/obj_services.h"
#include "xi/text/field.h"
#include "xin/tips_mdi.h"
#include "xin/xin.h"

namespace {

// Keeps the unchecking of a radio group's other buttons from recursing.
bool g_unchecking_group = false;

bool Visible(const XiObj* obj) {
    return (XiObjAttrib(obj) & kXiAttrVisible) != 0;
}

void InvalidateObj(XiObj* obj) {
    XiRect r{};
    XiInvalidate(XiObjWindow(obj), xi_get_rect(obj, &r));
}

void InvalidateIfVisible(XiObj* obj) {
    if (Visible(obj))
        InvalidateObj(obj);
}

bool IsRadio(int32_t kind) {
    return kind == kXiBtnRadio || kind == kXiBtnRadio2 || kind == kXiBtnDrawn5;
}

// Native radio buttons of a container: one native group call.
void NativeRadioGroupSet(XiObj* obj, int16_t state) {
    XiObj* container = obj->parent;
    // Past the limit the error is reported, the siblings' flags stay as they are and no native
    // call is made.
    if (container->nbr_children > kXiMaxNativeRadios) {
        XiLibError(kXiErrTooManyRadios);
        return;
    }
    std::vector<XinWindow*> windows;
    for (int16_t i = 0; i < container->nbr_children; ++i) {
        auto* b = static_cast<XiBtnData*>(container->children[i]->data);
        // The flags of the whole group are rewritten: with state 0 each becomes 0, and the null
        // passed below names no button as checked.
        b->checked = container->children[i] == obj && state ? 1 : 0;
        windows.push_back(b->window);
    }
    const XinWindow* checked = state ? static_cast<XiBtnData*>(obj->data)->window : nullptr;
    XinRadioGroupSet(checked, windows.data(), static_cast<int32_t>(windows.size()));
}

void UncheckOthers(XiObj* obj) {
    XiObj* container = obj->parent;
    g_unchecking_group = true;
    for (int16_t i = 0; i < container->nbr_children; ++i) {
        XiObj* other = container->children[i];
        // Buttons that are already clear are skipped, which spares them a redraw.
        if (other != obj && static_cast<XiBtnData*>(other->data)->checked)
            xi_checked_set(other, 0);
    }
    g_unchecking_group = false;
}

// Tells whether the colour really changed, so that xi_color_set can skip the redraw when it did
// not.
bool StoreColor(uint32_t* slot, XiColor color) {
    if (*slot == color)
        return false;
    *slot = color;
    return true;
}

// The colour slot of a part for the types whose colours live in this
// library's records; null for parts without one.
uint32_t* ColorSlot(XiObj* obj, int32_t part) {
    switch (obj->type) {
    case XIT_BTN: {
        auto* b = static_cast<XiBtnData*>(obj->data);
        return part == 0 || part == 1 ? &b->colors[part] : part == 9 ? &b->color9 : nullptr;
    }
    case XIT_LINE: {
        auto* l = static_cast<XiLineData*>(obj->data);
        return part == 0 || part == 12 ? &l->fore_color : part == 1 ? &l->back_color : nullptr;
    }
    case XIT_RECT: {
        auto* r = static_cast<XiRectData*>(obj->data);
        uint32_t* parts[] = {&r->fore_color, &r->back_color, &r->color2, &r->color3};
        return part >= 0 && part <= 3 ? parts[part] : part == 12 ? &r->fore_color : nullptr;
    }
    case XIT_TEXT: {
        auto* t = static_cast<XiTextData*>(obj->data);
        return part == 0 || part == 12 ? &t->fore_color : part == 1 ? &t->back_color : nullptr;
    }
    case XIT_FIELD: {
        STX_RECORD* stx = static_cast<XiFieldData*>(obj->data)->stx;
        // The field's colours live in its editor, so without one there is no slot and xi_color_set
        // stores nothing.
        if (!stx)
            return nullptr;
        // The index is the part number, so the order must stay as it is; part 7 has no slot and
        // its null keeps part 8 in place.
        uint32_t* parts[] = {&stx->fore_color,          &stx->back_color,
                             &stx->border_light_color,  &stx->border_dark_color,
                             &stx->active_fore_color,   &stx->disabled_fore_color,
                             &stx->disabled_back_color, nullptr,
                             &stx->active_back_color};
        return part >= 0 && part <= 8 ? parts[part] : nullptr;
    }
    default:
        return nullptr;
    }
}

void InvalidateColored(XiObj* obj) {
    if (!Visible(obj))
        return;
    XiRect r{};
    xi_get_rect(obj, &r);
    if (obj->type == XIT_LINE) {
        // A level line's rectangle may have no height; one more pixel above and below gives the
        // redraw an area to cover.
        r.top -= 1;
        r.bottom += 1;
    }
    XiInvalidate(XiObjWindow(obj), &r);
}

} // namespace

namespace {

// The kept definition part of a column of a list, null for anything else.
XiColumnDef* ListColumnPart(XiObj* obj) {
    // The parent is tested as well because xi_set_icon goes on to use obj->parent as the list.
    if (!obj || obj->type != XIT_COLUMN || !obj->data || !obj->parent || obj->parent->type != XIT_LIST)
        return nullptr;
    return static_cast<XiColumnData*>(obj->data)->made_from;
}

} // namespace

void xi_set_icon(XiObj* obj, XI_BITMAP* bitmap) {
    XI_BITMAP** slot = nullptr;
    if (obj && obj->type == XIT_BTN)
        slot = &static_cast<XiBtnData*>(obj->data)->bitmap_up;
    else if (obj && obj->type == XIT_RECT)
        slot = &static_cast<XiRectData*>(obj->data)->bitmap;
    XiColumnDef* column = ListColumnPart(obj);
    if (column)
        slot = &column->bitmap; // the column's kept part holds the heading's reference
    if (!slot) {
        XiLibError(kXiErrSetIcon);
        return;
    }
    XI_BITMAP* old = *slot;
    *slot = XiObjBitmapRef(bitmap);
    // The list manager gets the new picture while the old one is still held, so it is not left
    // showing a released bitmap.
    if (column)
        lm_set_column_picture(XiListLm(obj->parent), obj->column, *slot, column->heading_icon_placement);
    XiObjBitmapRelease(old);
    InvalidateIfVisible(obj);
}

void xi_set_bitmap(XiObj* obj, uint32_t pointer, uint32_t id) {
    if (!obj || obj->type != XIT_BTN) {
        XiLibError(kXiErrSetIcon);
        return;
    }
    auto* b = static_cast<XiBtnData*>(obj->data);
    b->icon_ptr = pointer;
    b->icon_rid = id;
    InvalidateIfVisible(obj);
}

void xi_mnemonic_set(XiObj* obj, uint8_t character, uint16_t occurrence) {
    if (!obj) {
        XiLibError(kXiErrMnemonicType);
        return;
    }
    switch (obj->type) {
    case XIT_BTN: {
        auto* b = static_cast<XiBtnData*>(obj->data);
        b->mnemonic = character;
        b->mnemonic_occurrence = occurrence;
        break;
    }
    case XIT_FIELD:
        break; // the field's editor keeps its character
    case XIT_TEXT: {
        auto* t = static_cast<XiTextData*>(obj->data);
        t->mnemonic = character;
        t->mnemonic_occurrence = occurrence;
        break;
    }
    default:
        XiLibError(kXiErrMnemonicType);
        return;
    }
    // Fields reach this too, although nothing was stored for them above. Character 0 is not
    // registered with the window.
    if (character)
        XinWindowMnemonicAdd(XiObjWindow(obj), static_cast<char>(character));
    InvalidateIfVisible(obj);
}

void xi_font_set(XiObj* obj, const XiFontHandle& font) {
    if (!obj)
        return;
    switch (obj->type) {
    case XIT_BTN: {
        auto* b = static_cast<XiBtnData*>(obj->data);
        b->font = font;
        InvalidateObj(obj);
        // The label is an object of its own with its own font, so it must be told separately.
        if (b->label_obj)
            xi_font_set(b->label_obj, font);
        break;
    }
    case XIT_FIELD: {
        auto* f = static_cast<XiFieldData*>(obj->data);
        f->font = font;
        // From now on XiItfRelayout leaves this field alone when the interface's font changes.
        f->font_set = 1;
        if (f->stx)
            stx_set_font(f->stx, font);
        InvalidateObj(obj);
        break;
    }
    case XIT_TEXT:
        static_cast<XiTextData*>(obj->data)->font = font;
        InvalidateObj(obj);
        break;
    case XIT_ITF: {
        XiItfData* d = XiItfDataOf(obj);
        // An unset font keeps the present one, but the relayout and redraw still follow.
        d->font = font.IsSet() ? font : d->font;
        XiItfRelayout(obj);
        XiInvalidate(d->window, nullptr);
        break;
    }
    default:
        break;
    }
}

void xi_color_set(XiObj* obj, int32_t part, XiColor color) {
    if (!obj)
        return;
    if (obj->type == XIT_ITF) {
        XiItfData* d = XiItfDataOf(obj);
        const bool changed = part == 1 && d->back_color != color;
        d->back_color = color;
        if (changed)
            XiInvalidate(d->window, nullptr);
        return;
    }
    uint32_t* slot = ColorSlot(obj, part);
    // An unchanged colour ends the call here, so a button's label is not visited either.
    if (!slot || !StoreColor(slot, color))
        return;
    // The editor cannot be null here: ColorSlot gives no slot for a field without one.
    if (obj->type == XIT_FIELD)
        stx_set_colors(static_cast<XiFieldData*>(obj->data)->stx);
    InvalidateColored(obj);
    if (obj->type == XIT_BTN) {
        auto* b = static_cast<XiBtnData*>(obj->data);
        if (b->label_obj)
            xi_color_set(b->label_obj, part, color);
    }
}

// Any non-zero state counts as checked. Null and objects other than buttons are ignored.
void xi_checked_set(XiObj* obj, int16_t state) {
    if (!obj || obj->type != XIT_BTN)
        return;
    auto* b = static_cast<XiBtnData*>(obj->data);
    const uint16_t next = state ? 1 : 0;
    // Only a button without a native window is skipped when its flag already agrees; a native one
    // is set again in any case.
    if (!b->window && b->checked == next)
        return;
    b->checked = next;
    const bool in_container = obj->parent && obj->parent->type == XIT_CONTAINER;
    if (b->window) {
        if (b->kind == kXiBtnCheck) {
            XinButtonCheckSet(b->window, next);
        } else if ((b->kind == kXiBtnRadio || b->kind == kXiBtnRadio2) && in_container) {
            NativeRadioGroupSet(obj, next);
            // The group call has already cleared the siblings' flags, so UncheckOthers must not
            // follow.
            return;
        } else if (b->kind == kXiBtnRadio || b->kind == kXiBtnRadio2) {
            XinButtonCheckSet(b->window, next);
            return;
        }
    } else if (Visible(obj)) {
        XiRect r{};
        xi_get_rect(obj, &r);
        // This kind needs one more pixel row redrawn below its rectangle.
        if (b->kind == kXiBtnRadio2)
            r.bottom += 1;
        XiInvalidate(XiObjWindow(obj), &r);
    }
    // Only checking clears the siblings; unchecking may leave the group with none checked. If A is
    // checked and B gets state 1, B's flag is set first, then UncheckOthers calls this function
    // for A with 0, which redraws A and stops here.
    if (in_container && IsRadio(b->kind) && next && !g_unchecking_group)
        UncheckOthers(obj);
}

int16_t xi_checked_get(const XiObj* obj) {
    if (!obj || obj->type != XIT_BTN)
        return 0;
    return static_cast<int16_t>(static_cast<const XiBtnData*>(obj->data)->checked);
}
