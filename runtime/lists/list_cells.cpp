// The data-bound list's cell requests: each painted cell is filled by its
// column from the list's cell row group, which holds the row's values (the
// current-row group's for the loaded record, so that a value typed into the
// row shows in all its cells before it is stored).
#include <unordered_map>

#include "runtime/lists/list.h"
#include "runtime/windows/display_text.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/lib/bitmap.h"

namespace {

// The picture that shows the program's icon resource number; empty for a
// number the program has no icon of. Made once per number: a painted list
// asks for its cells' icons on every paint. The pictures stay for the
// process (GUI thread only).
const XiHandle<XiBitmapImp>& IconPicture(int32_t number) {
    static auto* made = new std::unordered_map<int32_t, XiHandle<XiBitmapImp>>;
    auto [at, added] = made->try_emplace(number);
    if (added) {
        if (XI_BITMAP* icon = xi_bitmap_create_icon(static_cast<uint32_t>(number))) {
            at->second = XiMake<XiBitmapImp>(icon);
            xi_bitmap_release(icon); // the handle holds its own reference
        }
    }
    return at->second;
}

// The list draws pictures only: an icon given by its resource number
// becomes the picture of that icon, unless the column gave a bitmap.
void IconNumbersToPictures(XiCellRequest& request) {
    if (request.icon > 0 && request.bitmap.IsEmpty())
        request.bitmap = IconPicture(request.icon);
    if (request.icon2 > 0 && request.bitmap2.IsEmpty())
        request.bitmap2 = IconPicture(request.icon2);
}

} // namespace

void XiCvListImp::FillCellRequest(XiCellRequest& request) {
    const XiCvListRow* record = rowWindow_.Rows().FindShown(request.first);
    if (!record || view_.IsEmpty() || request.value < 0 || request.value >= GetChildCount())
        return;
    XiHandle<XiControlImp> child;
    GetChild(child, request.value);
    if (child.IsEmpty() || !child->IsKindOf(XiCvColumnImp::StaticTypeId()))
        return;
    auto& column = static_cast<XiCvColumnImp&>(*child);
    const bool loaded = record == current_.GetLoaded() && current_.Group().IsSet();
    const XiDbRowGroup& source = loaded ? current_.Group() : record->GetRecord();
    if (source.IsEmpty())
        return; // a record without key is left as it came
    bool editing = false;
    if (loaded) {
        XiHandle<XiInterfaceImp> interface;
        GetInterface(interface);
        XiHandle<XiControlImp> focus;
        if (interface.IsSet())
            interface->GetFocusControl(focus);
        if (focus.IsSet() && focus->IsKindOf(XiCvCellImp::StaticTypeId())) {
            const XiCvColumnImp* focusColumn = static_cast<XiCvCellImp&>(*focus).GetCvColumn();
            editing = focusColumn && (focusColumn == column.GetOrigin() || focusColumn == &column);
        }
    }
    rowWindow_.LoadCellRowGroup(*source);
    if (record == records_.GetInsertRecord())
        request.flag1 = true;
    column.FillCellRequest(request, *record, editing);
    IconNumbersToPictures(request);
}
