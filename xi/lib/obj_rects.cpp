/*
 * Finds pixel places by switching on the type of an object or definition. xi_get_rect reads the
 * rectangles kept in the objects' data records, while xi_get_def_rect computes them from a
 * definition with the font XiDefFont finds for it. Both recurse through the children of forms and
 * interfaces, and in both an all-zero rectangle stands for "no place". XiItfRelayout works the
 * other way round: it rewrites the kept pixel rectangles from the form-unit ones, parents before
 * children, so a later xi_get_rect sees the new places.
 */
#include <algorithm>
#include <cstring>

#include "xi/lib/geometry.h"
#include "xi/lib/interface.h"
#include "xi/lib/lib_init.h"
#include "xi/lib/list_events.h"
#include "xi/lib/obj_bounds.h"
#include "xi/lib/obj_services.h"
#include "xi/lib/object_events.h"
#include "xi/lib/preferences.h"
#include "xi/lib/xi_obj.h"
#include "xin/geometry.h"
#include "xin/window_ops.h"
#include "xin/xin.h"

// Where objects and definitions sit: an object's rectangle in pixels, a
// definition's before any object is made from it (in its own font's units),
// the font a definition inherits, and the relayout that recomputes the
// pixel places when an interface's units change.

using obj_bounds::Bounds;
using obj_bounds::IsZero;

namespace {

// The smallest rectangle holding both; an all-zero one holds nothing.
XiRect Union(const XiRect& a, const XiRect& b) {
    // Without these two tests an empty operand would pull the corner to 0: {0,0,0,0} with
    // {10,20,30,40} would give {0,0,30,40} instead of {10,20,30,40}.
    if (IsZero(a))
        return b;
    if (IsZero(b))
        return a;
    return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
            std::max(a.right, b.right)};
}

// The list manager's rectangle of a column, a row, or a cell (the row's
// across the column's); a row or cell of a special kind (its kind word)
// has none, nor has anything of a list that is gone.
void ListPartRect(const XiObj* obj, XiRect* out) {
    // Each early return leaves *out as xi_get_rect zeroed it, so a part without a place reads as
    // all zero.
    LM lm = obj->parent ? XiListLm(obj->parent) : nullptr;
    if (!lm)
        return;
    const auto row = static_cast<int32_t>(obj->extra);
    if (obj->type == XIT_COLUMN) {
        lm_get_rect(lm, kLmColumn, obj->column, out);
        return;
    }
    if (obj->app_data2)
        return;
    lm_get_rect(lm, kLmRow, row, out);
    if (obj->type == XIT_ROW)
        return;
    XiRect column{};
    lm_get_rect(lm, kLmColumn, obj->column, &column);
    *out = out->Intersect(column);
}

} // namespace

// *out is zeroed before anything else, so a null object or an unknown type yields an all-zero
// rectangle. The result is out itself except for a group, where it is null; code that passes the
// result on must expect that.
XiRect* xi_get_rect(XiObj* obj, XiRect* out) {
    *out = XiRect{};
    if (!obj)
        return out;
    switch (obj->type) {
    case XIT_BTN:
        *out = static_cast<XiBtnData*>(obj->data)->rect;
        break;
    case XIT_CONTAINER:
        *out = static_cast<XiContainerData*>(obj->data)->rect;
        break;
    case XIT_FIELD:
        *out = static_cast<XiFieldData*>(obj->data)->rect;
        break;
    case XIT_LINE: {
        const auto* l = static_cast<XiLineData*>(obj->data);
        *out = Bounds(l->pixel_point1, l->pixel_point2);
        break;
    }
    case XIT_RECT:
        *out = static_cast<XiRectData*>(obj->data)->rect;
        break;
    case XIT_TEXT:
        *out = static_cast<XiTextData*>(obj->data)->rect;
        break;
    case XIT_SELF_DRAWN:
        *out = static_cast<XiSelfDrawnData*>(obj->data)->rect;
        break;
    case XIT_LIST: {
        *out = static_cast<XiListData*>(obj->data)->rect;
        // A bar can only enlarge the rectangle: with right at 200 and a vertical bar ending at
        // 215, right becomes 216, and a bar lying inside changes nothing.
        XiRect bar{};
        if (XiListVBarRect(obj, &bar)) // the list's bars are part of it
            out->right = std::max(out->right, bar.right + 1);
        if (XiListHBarRect(obj, &bar))
            out->bottom = std::max(out->bottom, bar.bottom);
        break;
    }
    case XIT_GROUP:
        return nullptr; // a group has members, not a place
    case XIT_FORM:
    case XIT_ITF:
        // The place of a form or interface is the box around its children, found recursively.
        // Groups return null and are skipped, and children with an all-zero rectangle are ignored
        // by Union.
        for (int16_t i = 0; i < obj->nbr_children; ++i) {
            XiRect child{};
            if (xi_get_rect(obj->children[i], &child))
                *out = Union(*out, child);
        }
        break;
    case XIT_COLUMN:
    case XIT_ROW:
    case XIT_CELL:
        ListPartRect(obj, out);
        break;
    default:
        XiLibError(kXiErrGetRectType);
        break;
    }
    return out;
}

namespace {

// A pixel rectangle wins whenever it is not all zero; otherwise the form-unit one is converted in
// the font the definition inherits.
XiRect DefRectOf(const XiObjDef* def, const XiRect& fu, const XiRect& px) {
    if (!IsZero(px))
        return px;
    XiFontHandle font;
    XiDefFont(font, def);
    // The rectangle travels as two corner points, each vertical first, because the conversion
    // works on an array of points.
    XiPoint p[2] = {{fu.top, fu.left}, {fu.bottom, fu.right}};
    XiFuToPixelsWithFont(font.Get(), p, 2);
    return {p[0].vertical, p[0].horizontal, p[1].vertical, p[1].horizontal};
}

// Follows the same precedence as DefRectOf, with two end points in place of a rectangle. The
// points are converted first and bounded afterwards.
XiRect DefLineRect(const XiObjDef* def, const XiLineDef* ld) {
    if (!IsZero(ld->pixel_point1, ld->pixel_point2))
        return Bounds(ld->pixel_point1, ld->pixel_point2);
    XiFontHandle font;
    XiDefFont(font, def);
    XiPoint p[2] = {ld->point1, ld->point2};
    XiFuToPixelsWithFont(font.Get(), p, 2);
    return Bounds(p[0], p[1]);
}

// Recurses with xi_get_def_rect, so nested forms count with all they hold. A definition without
// children gives the all-zero rectangle.
XiRect DefChildrenRect(XiObjDef* def) {
    XiRect all{};
    for (int16_t i = 0; i < def->nbr_children; ++i) {
        XiRect child{};
        if (xi_get_def_rect(def->children[i], &child))
            all = Union(all, child);
    }
    return all;
}

// The size an interface needs to show its children: children spanning {20,30,100,200} give
// {0,0,100,200}, and the margins are then added at the bottom and right.
XiRect DefItfRect(XiObjDef* def) {
    XiRect r = DefChildrenRect(def);
    r.top = r.left = 0; // the window's client area starts at its corner
    // Margins are form units, so an interface laid out in pixels returns before they are added.
    if (XiDefPixelUnits(def))
        return r;
    // An interface may lack a type definition; the null test must come before own_margins is read,
    // and the preferences then supply both margins.
    const auto* id = static_cast<const XiItfDef*>(def->type_def);
    const bool own = id && id->own_margins;
    XiPoint margin{own ? id->margin_v : static_cast<int32_t>(xi_get_pref(kXiPrefItfMarginV)),
                   own ? id->margin_h : static_cast<int32_t>(xi_get_pref(kXiPrefItfMarginH))};
    XiFontHandle font;
    XiDefFont(font, def);
    XiFuToPixelsWithFont(font.Get(), &margin, 1);
    r.bottom += margin.vertical;
    r.right += margin.horizontal;
    return r;
}

// The character cell of the definition's font: (height of 8 units, width of 8 units).
XiPoint DefCell(const XiObjDef* def) {
    XiFontHandle font;
    XiDefFont(font, def);
    XiPoint cell{8, 8};
    XiFuToPixelsWithFont(font.Get(), &cell, 1);
    return cell;
}

// Converts one vertical and horizontal pair. Callers that need a single axis pass 0 for the other
// and read only their own member.
XiPoint DefPoint(const XiObjDef* def, int32_t v, int32_t h) {
    XiFontHandle font;
    XiDefFont(font, def);
    XiPoint p{v, h};
    XiFuToPixelsWithFont(font.Get(), &p, 1);
    return p;
}

// Climbs from the definition itself, so an interface finds itself. The result is null when no
// interface stands above.
const XiObjDef* ItfOfDef(const XiObjDef* def) {
    while (def && def->type != XIT_ITF)
        def = def->parent;
    return def;
}

// A definition outside any interface has no unit setting to inherit and takes the global
// preference.
bool DefInPixels(const XiObjDef* def) {
    const XiObjDef* itf = ItfOfDef(def);
    return itf ? XiDefPixelUnits(itf) : xi_get_pref(kXiPrefPixelUnits) != 0;
}

// The width a field's button adds to its definition rectangle.
void AddFieldButton(const XiObjDef* def, const XiFieldDef* fd, XiRect* r) {
    // With a cell 16 high and 8 wide, b is 16 * 83 / 100 = 13 and c is 15, rounded to 16. The
    // button adds 13 and the gap c - b adds 3. A right edge of 100 thus becomes 116, and the last
    // line moves it to 120. The integer divisions cut off fractions, so their order matters.
    const XiPoint cell = DefCell(def);
    const int32_t ch = cell.vertical, cw = cell.horizontal;
    // The cell width is a divisor below.
    if (cw <= 0)
        return;
    int32_t b = (ch * 8 / cw) * 83 / 100;
    int32_t c = b + b / 6;
    c = (c + 8) / 8 * 8;
    b = b * cw / 8;
    c = c * cw / 8;
    r->right += b;
    // A left button, like any field with def_button_width, skips the final rounding: 100 becomes
    // 116 here, not 120. def_button_width takes the place of the c - b gap and is added on top of
    // b.
    if (fd->button_left) {
        r->right += fd->def_button_width ? fd->def_button_width : c - b;
        return;
    }
    if (fd->def_button_width) {
        r->right += fd->def_button_width;
        return;
    }
    r->right += c - b;
    // Moves the edge to the next whole character even when it already stands on one: with 8-pixel
    // characters 120 becomes 128.
    r->right = ((r->right * 8 / cw) + 8) / 8 * 8 * cw / 8;
}

// Three sources are tried in turn: the pixel rectangle, the form-unit rectangle, then a position
// with a size. The pixel rectangle is returned as given, without room for a button; the other two
// get it added.
XiRect DefFieldRect(const XiObjDef* def, const XiFieldDef* fd) {
    if (!IsZero(fd->pixel_rect))
        return fd->pixel_rect;
    XiRect r{};
    if (!IsZero(fd->rect)) {
        r = DefRectOf(def, fd->rect, XiRect{});
    } else {
        // One non-zero pixel coordinate is enough to choose the pixel position; the other then
        // counts as 0. With both at 0 the form-unit position applies.
        if (fd->pix_top || fd->pix_left) {
            r.top = fd->pix_top;
            r.left = fd->pix_left;
        } else {
            const XiPoint p = DefPoint(def, fd->pos_v, fd->pos_h);
            r.top = p.vertical;
            r.left = p.horizontal;
        }
        // With a pixel width, 16 units, or two characters, are converted and added to it;
        // otherwise the field's own width is converted and 4 pixels are added. If 8 units make 8
        // pixels, pix_width 100 gives 116 and a width of 80 gives 84.
        const int32_t w = fd->pix_width ? 16 : fd->width;
        const XiPoint size = DefPoint(def, 8, w);
        // Without a pixel height the field is 8 units high, one character.
        r.bottom = r.top + (fd->pix_height ? fd->pix_height : size.vertical);
        r.right = fd->pix_width ? r.left + fd->pix_width + size.horizontal : r.left + size.horizontal + 4;
    }
    if (fd->has_button)
        AddFieldButton(def, fd, &r);
    return r;
}

// Only the width means anything here; top, left and bottom stay 0. DefListRect sums these widths.
XiRect DefColumnRect(const XiObjDef* def, const XiColumnDef* cd) {
    XiRect r{};
    if (cd->pix_width) {
        r.right = cd->pix_width;
        return r;
    }
    // In a pixel interface the width counts characters: 10 with an 8-pixel cell gives 80.
    // Otherwise it is in form units.
    if (DefInPixels(def)) {
        r.right = cd->width * DefCell(def).horizontal;
        return r;
    }
    r.right = DefPoint(def, 0, cd->width).horizontal;
    return r;
}

// The rows' bottom is the list manager's; without one, the list's height.
XiRect DefListRect(const XiObjDef* def, const XiListDef* ld) {
    // A rectangle given outright is final: no scroll bar room is added to it.
    if (!IsZero(ld->rect) || !IsZero(ld->pixel_rect))
        return DefRectOf(def, ld->rect, ld->pixel_rect);
    const bool pixels = DefInPixels(def);
    XiRect r{};
    int32_t width = 0, height = 0;
    if (pixels) {
        r.top = ld->pos_v;
        r.left = ld->pos_h;
        width = ld->width;
        height = ld->height;
    } else {
        if (ld->pix_top || ld->pix_left) {
            r.top = ld->pix_top;
            r.left = ld->pix_left;
        } else {
            const XiPoint p = DefPoint(def, ld->pos_v, ld->pos_h);
            r.top = p.vertical;
            r.left = p.horizontal;
        }
        width = ld->pix_width ? ld->pix_width : DefPoint(def, 0, ld->width).horizontal;
        height = ld->pix_height ? ld->pix_height : DefPoint(def, ld->height, 0).vertical;
    }
    // A list without a width is fitted to its columns. Each column brings two cell margins, and
    // each after the first one more pixel. With a margin of 3, columns of 50 and 70 give 56 + 77 =
    // 133, and the 4 pixels added below make 137.
    if (width == 0) {
        int32_t sum = 0;
        for (int16_t i = 0; i < def->nbr_children; ++i) {
            XiRect c{};
            xi_get_def_rect(def->children[i], &c);
            sum += c.right - c.left +
                   (i == 0 ? 2 * static_cast<int32_t>(xi_get_pref(kXiPrefCellMargin))
                           : 2 * static_cast<int32_t>(xi_get_pref(kXiPrefCellMargin)) + 1);
        }
        r.right = r.left + sum + 4;
    } else {
        r.right = r.left + width + 4;
    }
    r.bottom = r.top + height;
    if (ld->v_scroll_bar)
        r.right += static_cast<int32_t>(xi_get_pref(kXiPrefListBarGap) + xi_get_pref(kXiPrefVBarWidth));
    // Room for the horizontal bar is added only when a width was stated; a list fitted to its
    // columns gets none.
    if (ld->width || ld->pix_width)
        r.bottom += static_cast<int32_t>(xi_get_pref(kXiPrefHBarHeight));
    return r;
}

// The definition rectangle of a type definition that has a rect and a pixel rect.
template <class Def> XiRect RectOfDef(const XiObjDef* def, const void* td) {
    // The cast is unchecked: the case on def->type in xi_get_def_rect must name the Def that
    // belongs to that type.
    const auto* d = static_cast<const Def*>(td);
    return DefRectOf(def, d->rect, d->pixel_rect);
}

} // namespace

// def must not be null. A missing type definition leaves the rectangle all zero, while forms and
// interfaces are still measured from their children. As in xi_get_rect, a group returns null.
XiRect* xi_get_def_rect(XiObjDef* def, XiRect* out) {
    *out = XiRect{};
    const void* td = def->type_def;
    switch (def->type) {
    case XIT_BTN:
        if (td) {
            *out = RectOfDef<XiBtnDef>(def, td);
            // A button whose definition has no height takes the preferred one: top and bottom at
            // 10 with a preference of 24 give a bottom of 34.
            if (out->bottom == out->top)
                out->bottom = out->top + static_cast<int32_t>(xi_get_pref(kXiPrefButtonHeight));
        }
        break;
    case XIT_CONTAINER:
        if (td)
            *out = RectOfDef<XiContainerDef>(def, td);
        break;
    case XIT_FIELD:
        if (td)
            *out = DefFieldRect(def, static_cast<const XiFieldDef*>(td));
        break;
    case XIT_RECT:
        if (td)
            *out = RectOfDef<XiRectDef>(def, td);
        break;
    case XIT_TEXT:
        if (td)
            *out = RectOfDef<XiTextDef>(def, td);
        break;
    case XIT_SELF_DRAWN:
        if (td)
            *out = RectOfDef<XiSelfDrawnDef>(def, td);
        break;
    case XIT_LIST:
        if (td)
            *out = DefListRect(def, static_cast<const XiListDef*>(td));
        break;
    case XIT_LINE:
        if (td)
            *out = DefLineRect(def, static_cast<const XiLineDef*>(td));
        break;
    case XIT_FORM:
        *out = DefChildrenRect(def);
        break;
    case XIT_GROUP:
        return nullptr;
    case XIT_ITF:
        *out = DefItfRect(def);
        break;
    case XIT_COLUMN:
        if (td)
            *out = DefColumnRect(def, static_cast<const XiColumnDef*>(td));
        break;
    default:
        XiLibError(kXiErrDefRectType);
        break;
    }
    return out;
}

// The nearest font on the way up wins, starting with the definition itself. Only fields, texts,
// lists and interfaces can supply one; other types are passed over.
void XiDefFont(XiFontHandle& out, const XiObjDef* def) {
    for (const XiObjDef* d = def; d; d = d->parent) {
        const void* td = d->type_def;
        if (!td)
            continue;
        const XiFontHandle* own = nullptr;
        switch (d->type) {
        case XIT_FIELD:
            own = &static_cast<const XiFieldDef*>(td)->font;
            break;
        case XIT_TEXT:
            own = &static_cast<const XiTextDef*>(td)->font;
            break;
        case XIT_ITF:
            own = &static_cast<const XiItfDef*>(td)->font;
            break;
        case XIT_LIST:
            own = &static_cast<const XiListDef*>(td)->font;
            break;
        default:
            break;
        }
        // A font left unset does not end the climb, so a field without one goes on to its parents.
        if (own && own->IsSet()) {
            out = *own;
            return;
        }
    }
    XiFontGetDefault(out);
}

// Starts each conversion from the stored form units, never from the last pixel values, so repeated
// relayouts neither convert twice nor pile up rounding. The interface case comes before its
// children's, so its cell is measured before their units are converted.
void XiItfRelayout(XiObj* obj) {
    XiObj* itf = obj->itf;
    switch (obj->type) {
    case XIT_ITF:
        XiItfMeasureCell(obj);
        break;
    case XIT_BTN: {
        auto* b = static_cast<XiBtnData*>(obj->data);
        // The container case has already set this rectangle, since parents are visited first;
        // converting fu_rect here would overwrite the cell.
        if (obj->parent && obj->parent->type == XIT_CONTAINER)
            break;
        b->rect = b->fu_rect;
        XiFuToPixelsRect(itf, &b->rect);
        if (b->window) {
            // The native window needs window coordinates, so a copy is converted and b->rect keeps
            // its own.
            XiRect r = b->rect;
            XiToWindowRect(XiObjWindow(obj), &r);
            XinWindowRectSet(b->window, &r);
        }
        break;
    }
    case XIT_CONTAINER: {
        auto* c = static_cast<XiContainerData*>(obj->data);
        c->rect = c->fu_rect;
        // This must precede XiContainerLayout, which takes its area from c->rect.
        XiFuToPixelsRect(itf, &c->rect);
        int32_t longest = 0;
        for (int16_t i = 0; i < obj->nbr_children; ++i) {
            // The children's data is cast without a check, so a container may hold only buttons.
            // Lengths are counted in bytes, and a null text counts as 0.
            const char* text = static_cast<XiBtnData*>(obj->children[i]->data)->text;
            longest = std::max<int32_t>(longest, text ? static_cast<int32_t>(std::strlen(text)) : 0);
        }
        XiContainerLayout(c, itf, longest);
        for (int16_t i = 0; i < obj->nbr_children; ++i)
            static_cast<XiBtnData*>(obj->children[i]->data)->rect = XiContainerCellRect(c, i);
        break;
    }
    case XIT_FIELD: {
        auto* f = static_cast<XiFieldData*>(obj->data);
        // A field with a font of its own keeps its rectangle and editor unchanged when the
        // interface's font changes.
        if (!f->font_set)
            XiFieldEditorRelayout(obj);
        break;
    }
    case XIT_LINE: {
        auto* l = static_cast<XiLineData*>(obj->data);
        l->pixel_point1 = l->point1;
        l->pixel_point2 = l->point2;
        XiFuToPixels(itf, &l->pixel_point1, 1);
        XiFuToPixels(itf, &l->pixel_point2, 1);
        break;
    }
    case XIT_RECT:
    case XIT_TEXT:
    case XIT_SELF_DRAWN: {
        // All three records must keep the form-unit rectangle directly behind the pixel one; a
        // member placed between them would make px[1] read the wrong data.
        XiRect* px = obj->type == XIT_RECT   ? &static_cast<XiRectData*>(obj->data)->rect
                     : obj->type == XIT_TEXT ? &static_cast<XiTextData*>(obj->data)->rect
                                             : &static_cast<XiSelfDrawnData*>(obj->data)->rect;
        *px = px[1]; // the form-unit rectangle follows the pixel one
        XiFuToPixelsRect(itf, px);
        // Rectangles and self-drawn objects report their new place in window coordinates; texts
        // move without an event.
        if (obj->type != XIT_TEXT) {
            XiEvent e{};
            e.type = kXiEventMoved;
            e.obj = XiObjWord(obj);
            e.v.moved.rect = *px;
            XiToWindowRect(XiObjWindow(obj), &e.v.moved.rect);
            // A zero result from the callback leaves out this object's children only. Its siblings
            // are still laid out by the parent's loop.
            if (!XiEventCallbackDispatch(itf, &e))
                return;
        }
        break;
    }
    default:
        break;
    }
    for (int16_t i = 0; i < obj->nbr_children; ++i)
        XiItfRelayout(obj->children[i]);
}
