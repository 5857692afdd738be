// Editing in a data-bound list on a real X server. A file database of the
// newer kind in the folder given holds Items (Id, Name, M; key Id) with the
// records 1 to 6 ("Row <Id>", M 0); a window shows them in a list whose mark
// field is M, with the columns Id (a click on it selects the row) and Name,
// and below it a form field showing the Name of the list's current row.
//
//   list_edit_probe <folder>        shows the window; prints "name3 <x> <y>"
//                                   (inside the Name cell of record 3),
//                                   "rect3 <left> <top> <right> <bottom>" (that
//                                   cell inside its margins), "id2 <x> <y>" and
//                                   "id5 <x> <y>" (inside the Id cells of
//                                   records 2 and 5), "field <x> <y>" (inside
//                                   the form field), then "ready"; afterwards
//                                   "current <row>" whenever the list's current
//                                   row changes and "marked <Ids>" whenever the
//                                   marked records change. Ends when <folder>/quit appears, or
//                                   after 30 seconds.
//   list_edit_probe check <folder>  opens the database again and prints
//                                   "record <Id> <Name> <M>" for each record.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/defs/node_builder.h"
#include "core/expr/expr_identifier.h"
#include "platform/window/message_queue.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/probe_support.h"
#include "tests/runtime/lists/list_probe_support.h"
#include "xi/lib/list_events.h"
#include "xi/lib/xi_obj.h"
#include "xi/list/list_manager.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"

namespace {

using ctlprobe::Int;
std::filesystem::path gFolder;
XiHandle<XiCvWindowImp> gWindow;
XiCvListImp* gList = nullptr; // of gWindow
// The column attribute of a column whose clicks select the row.
constexpr uint32_t kSelectionColumn = 0x4000;
constexpr int32_t kFieldId = 10; // the form's field

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    ctlprobe::WindowPlace(b, 340, 340, "RT-List");
    b.AddProperty(kXiTypeDataBoundList, kXiKindComposite);
    Int(b, 1050, 7);
    b.AddProperty(kXiKwListTable, kXiKindName);
    (void)b.SetValue(XiValue("Items"));
    b.AddProperty(3407, kXiKindName); // the mark field
    (void)b.SetValue(XiValue("M"));
    Int(b, 1731, 300);                // pixels wide
    Int(b, 1732, 220);                // and high
    b.AddProperty(3350, kXiKindName); // the row's name
    (void)b.SetValue(XiValue("Item"));
    b.EndComposite(kXiTypeDataBoundList);
    b.AddProperty(3117, kXiKindComposite); // a form with one field, under the list
    Int(b, 1050, 30);
    b.AddProperty(3122, kXiKindComposite);
    Int(b, 1050, kFieldId);
    b.AddProperty(3495, kXiKindExpression);
    (void)b.SetExpression(XiExpr(new XiExprIdentifierImp(XiString("Item.Name"))));
    Int(b, 1727, 240); // top, left, bottom and right in pixels
    Int(b, 1728, 10);
    Int(b, 1729, 262);
    Int(b, 1730, 200);
    b.EndComposite(3122);
    b.EndComposite(3117);
    return b.Root();
}

// The database Shop of the folder, made with its records or opened again.
XiDbDatabase Shop(XiCvApplication& application, bool create) {
    const char* schema =
        "Name( Shop ) Version( \"1.0\" ) Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) } "
        "Field { Name( Name ) DataType( VarString ) Length( 20 ) AllowNull( true ) } "
        "Field { Name( M ) DataType( LongInt ) AllowNull( true ) } Key { Part( Id ) } }";
    XiDbDatabase shop =
        listprobe::FileDatabase(application, schema, gFolder / "shop",
                                create ? listprobe::Opening::kCreate : listprobe::Opening::kOpenAgain);
    if (shop.IsEmpty() || !create)
        return shop;
    std::vector<std::vector<std::string>> rows;
    for (int32_t id = 1; id <= 6; ++id)
        rows.push_back({std::to_string(id), "Row " + std::to_string(id), "0"});
    return listprobe::InsertRows(shop, "Items", rows) ? shop : XiDbDatabase();
}

int32_t IdOf(const XiDbRowGroup& record) {
    return record->GetFirstRow()->ColumnAt(0)->GetValue().AsLong();
}

// The XI row showing the record of the Id; -1 when none does.
int32_t RowOfId(int32_t id) {
    LM lm = XiListLm(gList->GetCObject());
    int32_t first = -1, last = -1;
    if (!lm || lm_get_visible_rows(lm, &first, &last) <= 0)
        return -1;
    for (int32_t row = first; row <= last; ++row) {
        const XiCvListRow* shown = gList->RowWindow().RowRecordAtXiRow(row);
        if (shown && shown->GetRecord().IsSet() && IdOf(shown->GetRecord()) == id)
            return row;
    }
    return -1;
}

// The cell's rectangle inside its margins, on the screen.
XiRect CellOnScreen(int32_t row, int32_t column) {
    return listprobe::CellOnScreen(*gWindow, *gList, row, column);
}

bool ReportPlaces() {
    const int32_t row2 = RowOfId(2), row3 = RowOfId(3), row5 = RowOfId(5);
    if (row2 < 0 || row3 < 0 || row5 < 0)
        return false;
    const XiRect name3 = CellOnScreen(row3, 1), id2 = CellOnScreen(row2, 0), id5 = CellOnScreen(row5, 0);
    std::printf("name3 %d %d\n", name3.left + 8, (name3.top + name3.bottom) / 2);
    std::printf("rect3 %d %d %d %d\n", name3.left, name3.top, name3.right, name3.bottom);
    std::printf("id2 %d %d\n", id2.left + 8, (id2.top + id2.bottom) / 2);
    std::printf("id5 %d %d\n", id5.left + 8, (id5.top + id5.bottom) / 2);
    XiHandle<XiControlImp> field;
    gWindow->GetCvInterface().FindById(field, kFieldId);
    XiRect place{};
    if (field.IsEmpty() || !xi_get_rect(field->GetCObject(), &place))
        return false;
    const XiRect shown = ctlprobe::OnScreen(*gWindow, place);
    std::printf("field %d %d\n", shown.left + 8, (shown.top + shown.bottom) / 2);
    std::printf("ready\n");
    return true;
}

std::string Marked() {
    std::string out = "marked";
    for (int32_t i = 0; i < gList->GetRecordCount(); ++i) {
        XiDbRowGroup record;
        if (gList->RecordAt(i, record) && record.IsSet() && gList->IsRecordMarked(record))
            out += " " + std::to_string(IdOf(record));
    }
    return out;
}

bool reported = false;
std::string lastMarked, lastCurrent;

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (std::filesystem::exists(gFolder / "quit")) {
        plat::PostQuitMessage(0);
        return;
    }
    if (gWindow.IsEmpty() || gWindow->IsClosed())
        return;
    if (!reported && !(reported = ReportPlaces()))
        return;
    ctlprobe::PrintWhenChanged(lastCurrent, "current " + std::to_string(gList->CurrentRow().GetIndex()));
    ctlprobe::PrintWhenChanged(lastMarked, Marked());
    std::fflush(stdout);
}

int Check(ctlprobe::RuntimeProbe& probe) {
    const XiDbDatabase shop = Shop(*probe.Application(), false);
    return listprobe::PrintRecords(*probe.Application(), shop, "Items", "record", 3,
                                   listprobe::Nulls::kAsText);
}

// Clicks on the Id column select rows rather than cells, so that a
// Ctrl-click marks its row; the Name column takes the focus and edits.
void AddColumns() {
    XiHandle<XiCvColumnImp> id = XiMake<XiCvColumnImp>(0, 60, XiString("Id"));
    id->SetAttribute(kSelectionColumn, true);
    gList->AddMember(id);
    gList->AddMember(XiMake<XiCvColumnImp>(0, 160, XiString("Name")));
}

int Show(XinAppBase& app, ctlprobe::RuntimeProbe& probe) {
    XiDbDatabase shop = Shop(*probe.Application(), true);
    if (shop.IsEmpty()) {
        std::printf("no database\n");
        return 1;
    }
    RegisterDataBoundList();
    const int code = ctlprobe::RunControlWindow(app, probe,
                                                {.definition = WindowDefinition(),
                                                 .windowName = "List",
                                                 .controlId = 7,
                                                 .missing = "no list",
                                                 .watch = Watch,
                                                 .limitMs = 30000,
                                                 .giveUpCode = 2,
                                                 .prepare = AddColumns},
                                                gWindow, gList);
    probe.Application()->GetRootContext()->CloseDatabases();
    return code;
}

} // namespace

int main(int argc, char** argv) {
    return listprobe::RunShowOrCheck(argc, argv, gFolder,
                                     {.program = "list_edit_probe",
                                      .applicationName = "RT-List-Edit-Probe",
                                      .show = Show,
                                      .check = Check});
}
