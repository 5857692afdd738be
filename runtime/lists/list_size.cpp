// A list's size as its definition gives it: characters and rows (Width,
// Height), or pixels, which win. The XI library creates a window's controls
// in one call and reads a list's size there in eighths of a character; the
// layout boxes measure characters and rows themselves.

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

void XiCvListImp::KeepDefinedSize() {
    const XiListDef* d = Def();
    if (!d)
        return;
    // Sizes past what the definition's 16-bit words hold in eighths are cut
    // to the most they hold.
    constexpr int32_t kMost = UINT16_MAX / kFormUnitsPerCharacter;
    definedCharacters_ = d->pix_width == 0 ? std::min<int32_t>(d->width, kMost) : 0;
    definedRows_ = d->pix_height == 0 && !d->one_row ? std::min<int32_t>(d->height, kMost) : 0;
}

void XiCvListImp::SizeForCreation() {
    XiListDef* d = Def();
    if (!d || IsInLayoutBox())
        return;
    // Written once: a second creation attempt finds the converted sizes. A
    // size set otherwise since the definition was read is left as it is.
    if (definedCharacters_ > 0 && d->pix_width == 0 && d->width == definedCharacters_)
        d->width = static_cast<uint16_t>(definedCharacters_ * kFormUnitsPerCharacter);
    if (definedRows_ <= 0)
        return;
    const int32_t converted = definedRows_ * kFormUnitsPerCharacter;
    if (d->pix_height == 0 && d->height == definedRows_)
        d->height = static_cast<uint16_t>(converted);
    else if (d->pix_height != 0 || d->height != converted)
        definedRows_ = 0;
}

void XiCvListImp::AttachCObject(XiObj* object) {
    XiCvAbstractListImp::AttachCObject(object);
    if (!object || definedRows_ <= 0 || IsInLayoutBox())
        return;
    // A row is taller than a character cell: the heading, the whole rows
    // and the frame now that the list's font is known.
    xi_set_list_size(object, definedRows_, 0);
    XiListBarsPlace(object); // the bar under a list of its own width moves with its bottom
}
