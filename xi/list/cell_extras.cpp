// What a list's cells keep beside their looks: tool tips and icons. A cell
// keeps the tip text its owner gave in the last cell request (the list owns
// it from then on) and, while its row is shown and its column is in view, a
// native tool tip over the cell in the list's window, under an id the
// interface layer hands out. Its icon is a picture of the layer above,
// held by one count while the cell shows it.

#include <algorithm>

#include "xi/base/tree_memory.h"
#include "xi/list/list_record.h"
#include "xin/app.h"
#include "xin/tips_mdi.h"

namespace {

constexpr uint32_t kNoTipId = 0xFFFFFFFFu;

LmCellExtra* Tips(LM lm, int32_t row) {
    return LmRowOk(lm, row) ? lm->rows[row].extras : nullptr;
}

// Columns left of the scrolled view and past the column after the last
// shown one keep no tool tip.
bool ColumnInView(const LM_RECORD* lm, int32_t column) {
    return column < lm->fixed_columns ||
           (column >= lm->first_hscroll_column && column <= lm->last_hscroll_column + 1);
}

// The tip's area: the cell's column within the list, from the row's top to
// its bottom, in the list's window.
XiRect TipRect(LM lm, int32_t row, int32_t column) {
    XiRect cell{};
    lm_get_cell_rect(&cell, lm, row, column, false, true);
    XiRect list{};
    lm_get_rect(lm, kLmList, 0, &list);
    return cell.Intersect(list);
}

void RemoveTip(LM lm, LmCellExtra& tip) {
    if (tip.id) {
        XinWindowTooltipRemove(lm->window, tip.id);
        tip.id = 0;
    }
}

// Registers or moves the cell's tool tip; false when the interface has no
// id left for it.
bool UpdateTip(LM lm, int32_t row, int32_t column) {
    LmCellExtra& tip = lm->rows[row].extras[column];
    const XiRect rect = TipRect(lm, row, column);
    if (tip.id) {
        XinWindowTooltipUpdate(lm->window, tip.id, rect, tip.text);
        return true;
    }
    const LmServices& s = LmServicesGet();
    const uint32_t id = s.tip_id_next ? s.tip_id_next(lm->owner) : kNoTipId;
    if (id == kNoTipId || id == 0)
        return false;
    if (XinWindowTooltipAdd(lm->window, id, rect, tip.text))
        tip.id = id;
    return true;
}

bool RowShown(const LM_RECORD* lm, int32_t row) {
    return (lm->attrib & kLmListVisible) && lm->first >= 0 && row >= lm->first && row <= lm->last;
}

// The row's extras, made on first use; null without memory.
LmCellExtra* Extras(LM lm, int32_t row) {
    LmRowRec& r = lm->rows[row];
    if (!r.extras) {
        const auto size = static_cast<uint32_t>(sizeof(LmCellExtra) * static_cast<uint32_t>(lm->nbr_columns));
        r.extras = static_cast<LmCellExtra*>(XiTreeAlloc(size, lm));
        if (r.extras)
            std::fill(r.extras, r.extras + lm->nbr_columns, LmCellExtra{});
    }
    return r.extras;
}

void ReleasePicture(const void* picture) {
    const LmServices& s = LmServicesGet();
    if (picture && s.picture_release)
        s.picture_release(picture);
}

} // namespace

void LmCellPictureTake(LM lm, int32_t row, int32_t column, const void* picture) {
    if (!LmRowOk(lm, row) || !LmColumnOk(lm, column) || picture == LmCellPicture(lm, row, column))
        return;
    LmCellExtra* extras = picture ? Extras(lm, row) : lm->rows[row].extras;
    if (!extras)
        return;
    const LmServices& s = LmServicesGet();
    if (picture && s.picture_hold)
        s.picture_hold(picture);
    ReleasePicture(extras[column].picture);
    extras[column].picture = picture;
}

const void* LmCellPicture(const LM_RECORD* lm, int32_t row, int32_t column) {
    if (!LmRowOk(lm, row) || !LmColumnOk(lm, column) || !lm->rows[row].extras)
        return nullptr;
    return lm->rows[row].extras[column].picture;
}

void LmCellTipTake(LM lm, int32_t row, int32_t column, char* text) {
    if (!LmRowOk(lm, row) || !LmColumnOk(lm, column))
        return;
    LmRowRec& r = lm->rows[row];
    if (!r.extras && !text)
        return;
    if (!Extras(lm, row)) {
        XinMemoryFree(text);
        return;
    }
    LmCellExtra& tip = r.extras[column];
    if (tip.text != text) {
        XinMemoryFree(tip.text);
        tip.text = text;
    }
    if (!tip.text) {
        RemoveTip(lm, tip);
        return;
    }
    if (RowShown(lm, row) && ColumnInView(lm, column) && !UpdateTip(lm, row, column))
        LmTipsRefresh(lm);
}

void LmCellTipDrop(LM lm, int32_t row, int32_t column) {
    LmCellExtra* tips = Tips(lm, row);
    if (!tips || !LmColumnOk(lm, column))
        return;
    RemoveTip(lm, tips[column]);
    XinMemoryFree(tips[column].text);
    tips[column].text = nullptr;
    ReleasePicture(tips[column].picture);
    tips[column].picture = nullptr;
}

void LmRowTipsFree(LM lm, int32_t row) {
    LmCellExtra* tips = Tips(lm, row);
    if (!tips)
        return;
    for (int32_t c = 0; c < lm->nbr_columns; ++c)
        LmCellTipDrop(lm, row, c);
    XiTreeFree(tips);
    lm->rows[row].extras = nullptr;
}

namespace {

void RowTipsRemove(LM lm, int32_t row) {
    LmCellExtra* tips = Tips(lm, row);
    for (int32_t c = 0; tips && c < lm->nbr_columns; ++c)
        RemoveTip(lm, tips[c]);
}

bool RowTipsUpdate(LM lm, int32_t row) {
    LmCellExtra* tips = Tips(lm, row);
    for (int32_t c = 0; tips && c < lm->nbr_columns; ++c) {
        if (!ColumnInView(lm, c))
            RemoveTip(lm, tips[c]);
        else if (tips[c].text && !UpdateTip(lm, row, c))
            return false;
    }
    return true;
}

bool TipsPass(LM lm) {
    for (int32_t r = 0; r < lm->nbr_rows; ++r) {
        if (!RowShown(lm, r))
            RowTipsRemove(lm, r);
        else if (!RowTipsUpdate(lm, r))
            return false;
    }
    return true;
}

} // namespace

void LmTipsRefresh(LM lm) {
    if (!lm || TipsPass(lm))
        return;
    // Out of ids: every tip is taken back and registered once more.
    for (int32_t r = 0; r < lm->nbr_rows; ++r)
        RowTipsRemove(lm, r);
    (void)TipsPass(lm);
}

const char* lm_get_cell_tip(LM lm, int32_t row, int32_t column, uint32_t* id) {
    const LmCellExtra* tips = lm && LmColumnOk(lm, column) ? Tips(lm, row) : nullptr;
    if (id)
        *id = tips ? tips[column].id : 0;
    return tips ? tips[column].text : nullptr;
}

void LmHeadingsMoved(LM lm) {
    if (!lm)
        return;
    LmTipsRefresh(lm);
    const LmServices& s = LmServicesGet();
    if (s.headings_moved)
        s.headings_moved(lm->owner);
}
