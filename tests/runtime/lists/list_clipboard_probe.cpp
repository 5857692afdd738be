// The list's clipboard and heading sort on a real X server. A file database
// of the newer kind in the folder given holds Items (Id, A, B; key Id) with
// the records 1 to 5 (A = 10 * Id, B = 60 - 10 * Id); a window shows them in
// a list with the columns Id, A and B, where B sorts on a heading click and
// shows the application's sort-heading bitmaps (red unsorted, green
// ascending, blue descending, written as files into the folder).
//
//   list_clipboard_probe <folder>        shows the window; prints
//                                        "head <left> <top> <right> <bottom>"
//                                        (B's heading on the screen), "ready",
//                                        then "order <Ids>" whenever the
//                                        list's order changes. When <folder>/copy
//                                        appears it selects the cells of A and
//                                        B in the first three rows, runs the
//                                        copy command and prints "copied"; on
//                                        <folder>/paste the same selection and
//                                        the paste command, then "pasted".
//                                        Ends when <folder>/quit appears, or
//                                        after 30 seconds.
//   list_clipboard_probe check <folder>  prints "record <Id> <A> <B>" for each
//                                        record of the database opened again.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/defs/node_builder.h"
#include "core/expr/expr_identifier.h"
#include "platform/window/message_queue.h"
#include "runtime/app/application.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "tests/runtime/controls/probe_support.h"
#include "tests/runtime/lists/list_probe_support.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/event_records.h"
#include "xi/lib/edit_menu.h"
#include "xi/lib/list_events.h"
#include "xi/list/list_manager.h"
#include "xi/list/list_record.h"
#include "xin/geometry.h"
#include "xin/image_cache.h"
#include "xin/main_frame.h"

namespace {

using ctlprobe::Int;
std::filesystem::path gFolder;
XiHandle<XiCvWindowImp> gWindow;
XiCvListImp* gList = nullptr; // of gWindow

XiResNode WindowDefinition() {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Window"), 3113));
    ctlprobe::WindowPlace(b, 340, 300, "RT-List");
    b.AddProperty(kXiTypeDataBoundList, kXiKindComposite);
    Int(b, 1050, 7);
    b.AddProperty(kXiKwListTable, kXiKindName);
    (void)b.SetValue(XiValue("Items"));
    Int(b, 1731, 300); // pixels wide
    Int(b, 1732, 220); // and high
    b.EndComposite(kXiTypeDataBoundList);
    return b.Root();
}

// The sortable column B, read from a definition.
XiHandle<XiCvColumnImp> SortableB(XiCvInterfaceImp& interface, const XiError& errors) {
    XiResNodeBuilder b(XiMake<XiResCompositePropertyImp>(XiString("Column"), -1));
    b.AddProperty(kXiKwColumnField, kXiKindExpression);
    (void)b.SetExpression(XiExpr(new XiExprIdentifierImp(XiString("B"))));
    b.AddProperty(3434, kXiKindBoolean);
    (void)b.SetValue(XiValue(true));
    XiResource reader = XiMake<XiResourceImp>(b.Root(), errors);
    auto column = XiMake<XiCvColumnImp>(*reader, gList, &interface);
    column->SetId(13);
    column->SetWidth(10);
    return column;
}

// A 16 x 16 bitmap file of one colour (24-bit BMP).
void WriteBitmap(const std::filesystem::path& path, uint8_t red, uint8_t green, uint8_t blue) {
    const int32_t side = 16, rowBytes = side * 3, size = 54 + rowBytes * side;
    std::string data(static_cast<size_t>(size), '\0');
    auto put = [&](int32_t at, uint32_t value, int32_t bytes) {
        for (int32_t i = 0; i < bytes; ++i)
            data[static_cast<size_t>(at + i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    data[0] = 'B';
    data[1] = 'M';
    put(2, static_cast<uint32_t>(size), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, side, 4);
    put(22, side, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<uint32_t>(rowBytes * side), 4);
    for (int32_t p = 0; p < side * side; ++p) {
        data[static_cast<size_t>(54 + 3 * p)] = static_cast<char>(blue);
        data[static_cast<size_t>(55 + 3 * p)] = static_cast<char>(green);
        data[static_cast<size_t>(56 + 3 * p)] = static_cast<char>(red);
    }
    std::ofstream(path, std::ios::binary) << data;
}

XiDbDatabase Shop(XiCvApplication& application, bool create) {
    const char* schema =
        "Name( Shop ) Version( \"1.0\" ) Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) } "
        "Field { Name( A ) DataType( LongInt ) AllowNull( true ) } "
        "Field { Name( B ) DataType( LongInt ) AllowNull( true ) } Key { Part( Id ) } }";
    XiDbDatabase shop =
        listprobe::FileDatabase(application, schema, gFolder / "shop",
                                create ? listprobe::Opening::kCreate : listprobe::Opening::kOpenAgain);
    if (shop.IsEmpty() || !create)
        return shop;
    std::vector<std::vector<std::string>> rows;
    for (int32_t id = 1; id <= 5; ++id)
        rows.push_back({std::to_string(id), std::to_string(10 * id), std::to_string(60 - 10 * id)});
    return listprobe::InsertRows(shop, "Items", rows) ? shop : XiDbDatabase();
}

std::string Order() {
    std::string out = "order";
    for (int32_t i = 0; i < gList->GetRecordCount(); ++i) {
        XiDbRowGroup record;
        if (gList->RecordAt(i, record) && record.IsSet())
            out += std::string(" ") + record->GetFirstRow()->ColumnAt(0)->GetValue().AsString().c_str();
    }
    return out;
}

// The cells of A and B (columns 1 and 2) in the first three rows.
void SelectCells() {
    LM lm = XiListLm(gList->GetCObject());
    lm_selection_clear(lm);
    lm->selection_kind = kLmKindCells;
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 1; column <= 2; ++column)
            lm_set_attrib(lm, kLmCell, row, column, kLmSelected, 0);
}

bool reported = false;
std::string lastOrder;

bool ReportPlaces() {
    LM lm = XiListLm(gList->GetCObject());
    if (!lm)
        return false;
    XiRect r{};
    lm_get_rect(lm, kLmHeading, 2, &r);
    const XiRect head = ctlprobe::OnScreen(*gWindow, r);
    std::printf("head %d %d %d %d\n", head.left, head.top, head.right, head.bottom);
    std::printf("ready\n");
    return true;
}

// The command over the cells selected for it; then the list's own
// selection kind again, under which a heading click reaches the column.
void Command(int32_t tag) {
    XiCommandEvent event{tag, false, false};
    LM lm = XiListLm(gList->GetCObject());
    const uint32_t kind = lm->selection_kind;
    SelectCells();
    gList->OnCommand(XiHandle<XiControlImp>(), event);
    lm_selection_clear(lm);
    lm->selection_kind = kind;
}

void Watch(plat::HWND, plat::UINT, uintptr_t, plat::DWORD) {
    if (std::filesystem::exists(gFolder / "quit")) {
        plat::PostQuitMessage(0);
        return;
    }
    if (gWindow.IsEmpty() || gWindow->IsClosed())
        return;
    if (!reported && !(reported = ReportPlaces()))
        return;
    if (std::filesystem::remove(gFolder / "copy")) {
        Command(kXiTagCopy);
        std::printf("copied\n");
    }
    if (std::filesystem::remove(gFolder / "paste")) {
        Command(kXiTagPaste);
        std::printf("pasted\n");
    }
    ctlprobe::PrintWhenChanged(lastOrder, Order());
    std::fflush(stdout);
}

int Check(ctlprobe::RuntimeProbe& probe) {
    const XiDbDatabase shop = Shop(*probe.Application(), false);
    return listprobe::PrintRecords(*probe.Application(), shop, "Items", "record", 3,
                                   listprobe::Nulls::kAsText);
}

int Show(XinAppBase& app, ctlprobe::RuntimeProbe& probe) {
    XiDbDatabase shop = Shop(*probe.Application(), true);
    if (shop.IsEmpty()) {
        std::printf("no database\n");
        return 1;
    }
    XinImageCacheInit();
    const char* names[] = {"unsorted.bmp", "ascending.bmp", "descending.bmp"};
    const uint8_t colours[3][3] = {{220, 0, 0}, {0, 200, 0}, {0, 0, 230}};
    for (int32_t state = 0; state < 3; ++state) {
        WriteBitmap(gFolder / names[state], colours[state][0], colours[state][1], colours[state][2]);
        auto bitmap = XiMake<XiBitmapImp>(XiString(names[state]), XiString(gFolder.c_str()), 0);
        bitmap->Load();
        if (!bitmap->GetImage())
            std::printf("error bitmap %s not loaded\n", names[state]);
        probe.Application()->Definition().SetSortHeadingBitmap(state, bitmap);
    }
    RegisterDataBoundList();
    const XiHandle<XiErrorGroupImp>& errors = probe.Errors();
    gWindow = ctlprobe::ReadWindow(WindowDefinition(), errors, "List");
    gList = ctlprobe::FindControl<XiCvListImp>(*gWindow, 7);
    if (!gList) {
        std::printf("no list\n");
        return 1;
    }
    gList->AddMember(XiMake<XiCvColumnImp>(11, 6, XiString("Id")));
    gList->AddMember(XiMake<XiCvColumnImp>(12, 8, XiString("A")));
    gList->AddMember(SortableB(gWindow->GetCvInterface(), XiError(errors)));
    const int code = ctlprobe::ShowAndRun(app, *gWindow, errors, Watch, 30000, 2);
    gList = nullptr;
    gWindow.Reset();
    for (int32_t state = 0; state < 3; ++state)
        probe.Application()->Definition().SetSortHeadingBitmap(state, XiHandleBase());
    probe.Application()->GetRootContext()->CloseDatabases();
    return code;
}

} // namespace

int main(int argc, char** argv) {
    // The columns' bitmaps go with the window, inside End.
    return listprobe::RunShowOrCheck(argc, argv, gFolder,
                                     {.program = "list_clipboard_probe",
                                      .applicationName = "RT-List-Clipboard-Probe",
                                      .show = Show,
                                      .check = Check,
                                      .afterShowEnd = XinImageCacheFree});
}
