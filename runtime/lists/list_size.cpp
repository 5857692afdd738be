// A list's size as its definition gives it, written in the units creation
// reads and made whole rows once the list exists.
#include "runtime/lists/list_size.h"

#include <algorithm>
#include <cstdint>

#include "runtime/lists/list.h"
#include "xi/lib/list_calls.h"
#include "xi/lib/list_events.h"
#include "xi/lib/xi_obj.h"

namespace {

// Eighths of a character: the unit creation reads sizes in.
constexpr int32_t kFormUnitsPerCharacter = 8;

} // namespace

void XiCvListDefinedSize::Keep() {
    const XiListDef* d = list_.Def();
    if (!d)
        return;
    // Sizes past what the definition's 16-bit words hold in eighths are cut
    // to the most they hold.
    constexpr int32_t kMost = UINT16_MAX / kFormUnitsPerCharacter;
    characters_ = d->pix_width == 0 ? std::min<int32_t>(d->width, kMost) : 0;
    rows_ = d->pix_height == 0 && !d->one_row ? std::min<int32_t>(d->height, kMost) : 0;
}

void XiCvListDefinedSize::ForCreation() {
    XiListDef* d = list_.Def();
    if (!d || list_.IsInLayoutBox())
        return;
    // Written once: a second creation attempt finds the converted sizes. A
    // size set otherwise since the definition was read is left as it is.
    if (characters_ > 0 && d->pix_width == 0 && d->width == characters_)
        d->width = static_cast<uint16_t>(characters_ * kFormUnitsPerCharacter);
    if (rows_ <= 0)
        return;
    const int32_t converted = rows_ * kFormUnitsPerCharacter;
    if (d->pix_height == 0 && d->height == rows_)
        d->height = static_cast<uint16_t>(converted);
    else if (d->pix_height != 0 || d->height != converted)
        rows_ = 0;
}

void XiCvListDefinedSize::AfterCreation(XiObj* object) {
    if (!object || rows_ <= 0 || list_.IsInLayoutBox())
        return;
    // A row is taller than a character cell: the heading, the whole rows
    // and the frame now that the list's font is known.
    xi_set_list_size(object, rows_, 0);
    XiListBarsPlace(object); // the bar under a list of its own width moves with its bottom
}

void XiCvListImp::AttachCObject(XiObj* object) {
    XiCvAbstractListImp::AttachCObject(object);
    definedSize_.AfterCreation(object);
}
