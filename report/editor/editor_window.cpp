/*
 * Runs the report editor window: it shows the lines of a report as a column of rows, scrolls them
 * by whole rows and carries out the menu commands on both the line group and the rows. The
 * constructor sets up the frame, the menus, the row area and the rows; Open then creates the
 * native window and lays the rows out. Scrolling code only changes scrollOffset_ and topRow_,
 * after which LayoutRows moves the rows and UpdateScrollBar adjusts the thumb, in that order.
 * Names picked from a menu are typed as keys into the focused field. The menu and its field
 * commands are shared by the editor windows.
 */
#include "report/editor/editor_window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/database.h"
#include "db/core/field.h"
#include "db/core/table.h"
#include "project/project.h"
#include "report/doc/detail_line.h"
#include "report/doc/query_open_line.h"
#include "report/doc/report.h"
#include "report/doc/report_consumer.h"
#include "report/doc/report_line.h"
#include "report/doc/report_makers.h"
#include "report/doc/report_module.h"
#include "report/editor/detail_row.h"
#include "report/editor/display_names.h"
#include "report/editor/editor_controls.h"
#include "report/editor/editor_row.h"
#include "report/editor/query_open_row.h"
#include "report/editor/section_row.h"
#include "report/editor/simple_rows.h"
#include "runtime/app/application.h"
#include "runtime/app/context.h"
#include "runtime/windows/setup_windows.h"
#include "runtime/windows/window.h"
#include "xi/classes/application.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface.h"
#include "xi/classes/menu.h"
#include "xi/classes/menu_defs.h"
#include "xi/controls/rect_frame.h"
#include "xi/controls/scroll_bar.h"
#include "xi/lib/preferences.h"
#include "xin/event.h"
#include "xin/geometry.h"
#include "xin/main_frame.h"
#include "xin/menu.h"
#include "xin/services/files_help.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/services/window_place.h"

namespace {

// Pixels by which the window's bottom and right stay short of the main frame's.
constexpr int32_t kFrameInset = 50;
constexpr int32_t kMetricScrollWidth = 3;
constexpr uint32_t kCanvasColor = 0xFFFFFF;
// The menu item whose check mark follows TextFormChanged.
constexpr int32_t kCommandTextForm = 2015;
// A Tables submenu never lists more tables than this.
constexpr int32_t kMostTables = 100;
constexpr const char* kContentsTopic = "Contents";
// The resource type of window definitions.
constexpr int32_t kWindowResourceType = 3113;

// State common to the editor windows. commandTexts maps the id of a field's menu item to the
// "table.field" text that OnCommand types, so it is valid only together with the menu that holds
// those ids.
struct ClassState {
    XiHandle<XiResMenuImp> sharedMenu; // "ReportMenu", built once
    int32_t windowCount = 0;
    std::map<int32_t, XiString> commandTexts; // Tables-submenu field commands
};

// Made on first use and kept until the process ends; ReleaseSharedMenu empties it earlier, as one
// of the module's shutdown steps.
ClassState& State() {
    static ClassState state;
    return state;
}

// Inserts after the last name that sorts before it (case-sensitive).
void InsertSorted(XiStringArray& names, const XiString& name) {
    // Putting B into A, C gives position 1. A name equal to one in the list goes in front of it,
    // as only smaller names move the position on; callers that want no duplicates have to look
    // first.
    int32_t at = 0;
    for (int32_t i = 0; i < names.GetCount(); ++i)
        if (names.At(i).CompareString(name, false) < 0)
            at = i + 1;
    names.InsertAt(name, at);
}

// A name without a backslash is taken as lying in the program directory: "report.hlp" under
// "C:\App" becomes "C:\App\report.hlp". The result is stored back, so later calls find a backslash
// and leave the name alone.
const char* AbsoluteHelpFile() {
    XiString name = XiRwHelpFile();
    if (!name.FindText("\\")) {
        XiString made;
        if (XiApplication* application = XiApplication::Get())
            made = application->GetProgramDirectory();
        made.Append(XiString("\\"));
        made.Append(name);
        XiRwSetHelpFile(made);
    }
    return XiRwHelpFile().c_str();
}

} // namespace

XiRwReportEditorWindowImp::XiRwReportEditorWindowImp(const XiHandle<XiRwReportImp>& report,
                                                     XiResourceImp* menuDefinition)
    : XiRwReportWindowImp(report) {
    IncRef(); // rows and controls take handles of the window while it is made
    // Collects the errors raised while the window is made; BuildMenus compares error counts to
    // tell whether the menu was built.
    const XiCvErrorCollectGuard collect;
    XiInterfaceImp& itf = *GetInterface();
    itf.SetTitle(XiString(kTitle));
    itf.SetWindowType(0);
    XiRect rect{};
    if (XinWindow* main = XinWindowMainFrameGet()) {
        const auto mainWindow = XiMake<XiWindowImp>(main);
        itf.AttachWindowId(*mainWindow);
        rect = mainWindow->GetPixelRect();
    }
    // On a narrow screen the rows are placed at level 0 whatever their nesting, which leaves the
    // width to their fields.
    if (XinWindow* task = XinWindowTaskGet())
        narrowScreen_ = XiMake<XiWindowImp>(task)->GetPixelRect().right < kNarrowScreen;
    // The bottom follows the main frame without a lower bound, but the right edge is held at
    // kMinimumRight or more, also when there is no main frame and rect is still zero.
    rect.bottom -= kFrameInset;
    rect.right = std::max(rect.right - kFrameInset, kMinimumRight);
    itf.SetDefinitionRect(rect);
    itf.SetDefinitionFlag(true);
    itf.SetOptionA(true);
    if (menuDefinition)
        BuildMenus(*menuDefinition);
    ++State().windowCount;
    Show(true);
    // Pairs with DetachFromLines, which attached_ lets run once. The group calls back through the
    // window's pointer, so the two must stay in step.
    GetReportPointer()->Lines().AttachEditor(this);
    attached_ = true;
    // The row area has to exist before the rows, because a row reads its right edge while it makes
    // its frame.
    CreateRowArea();
    // False leaves the rows unplaced and hidden; Open lays them out once the native window is
    // there.
    BuildRows(false);
    DecRef();
}

// The last editor window to go hides the tool bars, but the shared menu itself stays for the next
// window.
XiRwReportEditorWindowImp::~XiRwReportEditorWindowImp() {
    ClassState& state = State();
    --state.windowCount;
    if (state.sharedMenu.IsSet() && state.windowCount == 0)
        state.sharedMenu->ShowToolBars(false, XiHandle<XiWindowImp>());
    // The interface's tree went with the native window; the rows' controls
    // go with their rows.
    DetachFromLines();
}

XiResMenuImp* XiRwReportEditorWindowImp::GetSharedMenu() {
    return State().sharedMenu.Get();
}

// The texts go with the menu, since their keys are the ids of its items. An editor window opened
// with a menu definition afterwards builds both again.
void XiRwReportEditorWindowImp::ReleaseSharedMenu() {
    State().sharedMenu.Reset();
    State().commandTexts.clear();
}

int32_t XiRwReportEditorWindowImp::GetFieldCommandCount() {
    return static_cast<int32_t>(State().commandTexts.size());
}

int32_t XiRwReportEditorWindowImp::GetWindowCount() {
    return State().windowCount;
}

XiRectangleImp* XiRwReportEditorWindowImp::GetCanvas() const {
    return canvas_.Get();
}

XiScrollBarImp* XiRwReportEditorWindowImp::GetScrollBar() const {
    return scrollBar_.Get();
}

XiMenuItemImp* XiRwReportEditorWindowImp::GetTablesItem() const {
    return tablesItem_.Get();
}

XiRwEditorLineImp* XiRwReportEditorWindowImp::GetCurrentRow() const {
    return currentRow_.Get();
}

// ---- Menus ----

void XiRwReportEditorWindowImp::BuildMenus(XiResourceImp& menuDefinition) {
    // The first window builds the shared menu and fills its Tables submenu from its own report;
    // later windows find the menu set and only attach it. For the same reason tablesItem_ is set
    // only in the window that did the building.
    ClassState& state = State();
    if (state.sharedMenu.IsEmpty()) {
        XiCvApplication* application = XiCvApplication::Get();
        const XiHandle<XiErrorGroupImp> collected =
            application ? application->ErrorHandlers().GetCollectHandler() : XiHandle<XiErrorGroupImp>();
        // The collector may already hold errors from before, so only a growing count means
        // failure: 2 before and 3 after is a failed menu, 2 and 2 a good one. Without a collector
        // the build counts as successful.
        const int32_t before = collected.IsSet() ? collected->GetErrorCount() : 0;
        const auto ids = XiMake<XiIdListImp>(1);
        state.sharedMenu = XiMake<XiResMenuImp>(XiString(kMenuName), menuDefinition, *ids);
        const bool failed = collected.IsSet() && collected->GetErrorCount() > before;
        // The Tables submenu is filled only in a menu built without errors; after a failure the
        // collected messages are flushed instead.
        if (!failed) {
            tablesItem_ = state.sharedMenu->FindItem(kCommandTables);
            if (tablesItem_.IsSet()) {
                XiStringArray names{10};
                CollectTableNames(names);
                FillTablesMenu(*tablesItem_, MenuLimit(), names, 0);
            }
        } else if (application) {
            (void)application->FlushCollectedErrors();
        }
    }
    XiInterfaceImp& itf = *GetInterface();
    itf.SetMenu(state.sharedMenu->GetMenu());
    itf.AddText(XiString(kToolbarName));
    SetMenuFlag(true);
    state.sharedMenu->ShowToolBars(true, XiHandle<XiWindowImp>(this));
}

void XiRwReportEditorWindowImp::CollectTableNames(XiStringArray& names) const {
    XiRwVisitTableNames(*GetReportPointer(), [&](const XiString& name) { InsertSorted(names, name); });
}

// Number of items that fit in the height of the task window. A client height of 600 and a font
// line of 16 give 18 per item and a limit of 33. Without a task window the height is 0 and the
// lower bound of 2 applies.
int32_t XiRwReportEditorWindowImp::MenuLimit() {
    int32_t height = 0;
    if (XinWindow* task = XinWindowTaskGet()) {
        const XiRect client = XiMake<XiWindowImp>(task)->GetPixelRect();
        height = client.bottom - client.top;
    }
    XiFontHandle font;
    XiFontGetDefault(font);
    int32_t leading = 0, ascent = 0, descent = 0;
    if (font.IsSet())
        font->GetMetrics(&leading, &ascent, &descent);
    const int32_t line = std::max(1, leading + ascent + descent + 2);
    // Below two items "More" would hold every name again, without end.
    return std::max(2, height / line);
}

// Turns a name as XiRwVisitTableNames gives it, or as a user typed it in a Query Open line, into
// the table; null when the database or the table is not found. The pointer is not counted.
XiDbTableImp* XiRwReportEditorWindowImp::ResolveTable(const XiString& reference) const {
    XiRwReportImp& report = *GetReportPointer();
    const char* text = reference.c_str();
    const char* dot = std::strchr(text, '.');
    XiHandle<XiDbDatabaseImp> database;
    XiString tableName = reference;
    // "Orders" is looked up in the current database, "Stock.Orders" in the database named Stock
    // and ".Orders" in the report's first database. Only the first dot separates, so later dots
    // belong to the table name.
    if (!dot) {
        report.GetCurrentDatabase(database);
    } else {
        const XiString databaseName(std::string(text, static_cast<size_t>(dot - text)).c_str());
        tableName = XiString(dot + 1);
        if (databaseName.GetLength() == 0) {
            report.GetDatabaseAt(database, 0);
        } else {
            for (int32_t d = 0; d < report.GetDatabaseCount() && database.IsEmpty(); ++d) {
                XiHandle<XiDbDatabaseImp> candidate;
                report.GetDatabaseAt(candidate, d);
                if (candidate.IsSet() && candidate->GetName().Equals(databaseName))
                    database = candidate;
            }
        }
    }
    if (database.IsEmpty())
        return nullptr;
    // The table's own name goes first; only when that finds nothing are the display names
    // compared, so a display name cannot hide a table that really has the name.
    XiHandle<XiDbTableImp> table;
    database->FindTable(table, tableName);
    if (table.IsSet())
        return table.Get();
    for (int32_t t = 0; t < database->Tables().GetCount(); ++t)
        if (database->Tables().At(t) && TableDisplayName(*database->Tables().At(t)).Equals(tableName))
            return database->Tables().At(t);
    return nullptr;
}

// Fills one level of the Tables submenu, starting at the name at offset, and puts what does not
// fit into a nested "More Tables" item by calling itself.
void XiRwReportEditorWindowImp::FillTablesMenu(XiMenuItemImp& item, int32_t limit, const XiStringArray& names,
                                               int32_t offset) {
    const int32_t count = std::min(names.GetCount(), kMostTables);
    int32_t placed = 0;
    // "More" takes one place, which leaves limit - 1 names for this level. With 70 names and a
    // limit of 30, this level shows names 0 to 28, the next one 29 to 57 and the last one 58 to
    // 69. The item is inserted before the tables.
    if (count - offset > limit) {
        XiMenuItemImp more(XiString("More Tables"), XiString("More Tables"), NextMenuId(), true, false,
                           false);
        FillTablesMenu(more, limit, names, offset + limit - 1);
        (void)item.InsertItem(more, -1);
        placed = 1;
    }
    XiHandle<XiDbDatabaseImp> current;
    GetReportPointer()->GetCurrentDatabase(current);
    // i and placed advance together even when a table is skipped. That keeps the split fixed: the
    // nested level starts at offset + limit - 1, so filling a skipped place with a later name
    // would list that name twice.
    for (int32_t i = offset; i < count && placed < limit && placed < count - offset; ++i, ++placed) {
        const XiString& name = names.At(i);
        XiDbTableImp* table = ResolveTable(name);
        if (!table)
            continue;
        XiString label;
        // The database is put in front only for tables outside the current one, matching how the
        // names were gathered, but with the table's display name after it.
        if (table->GetDatabase() != current.Get() && table->GetDatabase()) {
            label = table->GetDatabase()->GetName();
            label.Append(XiString("."));
        }
        label.Append(TableDisplayName(*table));
        XiMenuItemImp tableItem(label, name, NextMenuId(), true, false, false);
        XiStringArray fields{10};
        for (int32_t f = 0; f < table->GetFieldCount(); ++f) {
            XiDbFieldImp* field = table->FieldAt(f);
            // Fields that share a display name are listed once, as the command text built from
            // that name would be the same for both.
            if (field && !field->IsHidden() && fields.Find(FieldDisplayName(*field)) < 0)
                InsertSorted(fields, FieldDisplayName(*field));
        }
        // A table without a shown field is left out, but takes its place.
        if (fields.GetCount() == 0)
            continue;
        FillFieldsMenu(tableItem, limit, fields, 0, TableDisplayName(*table));
        (void)item.InsertItem(tableItem, -1);
    }
}

// Splits the fields over nested "More Fields" items in the same way as the tables: limit - 1 names
// here, the rest from offset + limit - 1 on.
void XiRwReportEditorWindowImp::FillFieldsMenu(XiMenuItemImp& item, int32_t limit, const XiStringArray& names,
                                               int32_t offset, const XiString& tableLabel) {
    int32_t placed = 0;
    if (names.GetCount() - offset > limit) {
        XiMenuItemImp more(XiString("More Fields"), XiString("More Fields"), NextMenuId(), true, false,
                           false);
        FillFieldsMenu(more, limit, names, offset + limit - 1, tableLabel);
        (void)item.InsertItem(more, -1);
        placed = 1;
    }
    for (int32_t i = offset; i < names.GetCount() && placed < limit; ++i, ++placed) {
        const int32_t id = NextMenuId();
        (void)item.InsertItem(XiMenuItemImp(names.At(i), names.At(i), id, true, false, false), -1);
        // The id is the only link between the menu item and its text. Choosing Amount under Orders
        // brings its id to OnCommand, which finds "Orders.Amount" here and types it.
        XiString text = tableLabel;
        text.Append(XiString("."));
        text.Append(names.At(i));
        State().commandTexts[id] = text;
    }
}

XiMenuImp* XiRwReportEditorWindowImp::GetPalette() const {
    return palette_.Get();
}

void XiRwReportEditorWindowImp::FillPaletteFields(XiMenuItemImp& item, int32_t limit, XiDbTableImp& table,
                                                  int32_t& next, int32_t& left, const XiString& queryName,
                                                  int32_t& id) {
    // Unlike the Tables submenu, which gathers the shown fields first, this walks the table
    // directly. next and left are references shared by the nested calls, so a nested level goes on
    // where this one stopped. left counts the fields not yet looked at, hidden ones included.
    std::vector<XiMenuItemImp*> made;
    int32_t placed = 0;
    // Counted, as the walk below holds it through a handle.
    const auto gathered = XiMake<XiMenuItemImp>(XiString(""), XiString(""), 0, true, false, false);
    // One place is kept for "More Fields" unless a single field is left, which may use it. With a
    // limit of 5, five shown fields fill one level; of six, four stand here and two go into the
    // nested item. A limit below 2 could leave a level without progress, which MenuLimit rules
    // out.
    while (next < table.GetFieldCount() && (placed < limit - 1 || (placed == limit - 1 && left == 1))) {
        XiDbFieldImp* field = table.FieldAt(next++);
        --left;
        if (!field || field->IsHidden())
            continue;
        XiString text = queryName;
        text.Append(XiString("."));
        text.Append(FieldDisplayName(*field));
        (void)gathered->InsertItem(XiMenuItemImp(FieldDisplayName(*field), text, id++, true, false, false), -1);
        ++placed;
    }
    // The fields took their ids first, but the nested item is inserted ahead of them; that is why
    // they wait in gathered until here.
    if (left > 0) {
        XiMenuItemImp more(XiString("More Fields"), XiString("More Fields"), id++, true, false, false);
        FillPaletteFields(more, limit, table, next, left, queryName, id);
        (void)item.InsertItem(more, -1);
    }
    XiMenuIterImp walk{gathered};
    for (bool valid = walk.First(); valid; valid = walk.Next())
        (void)item.InsertItem(*walk.Current(), -1);
}

// Builds the palette for the place where the focus is. Browse Tables is offered regardless, the
// functions only in a field of a Detail row, and variables and query fields only where the row
// says that the control takes expressions.
void XiRwReportEditorWindowImp::ShowPalette(const XiPoint& point) {
    XinCursorWaitBegin();
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    XiHandle<XiControlImp> focus;
    if (itf.IsSet())
        itf->GetFocusControl(focus);
    const bool onField = focus.IsSet() && focus->IsKindOf(XiRwFieldImp::StaticTypeId());
    const bool inDetail =
        onField && currentRow_.IsSet() && currentRow_->IsKindOf(XiRwEditorLineDetailImp::StaticTypeId());
    const bool takesExpressions =
        onField && currentRow_.IsSet() && currentRow_->IsExpressionControl(focus.Get());
    // A set palette_ also tells OnCommand to treat the next command as a choice from this menu.
    palette_ = XiMake<XiMenuImp>(XiString(""));
    // Ids are handed out upwards from here, and the first one belongs to Browse Tables:
    // OnPaletteCommand recognises that item by this number alone.
    int32_t id = kPaletteFirstId;
    (void)palette_->InsertItem(
        XiMenuItemImp(XiString("Browse Tables"), XiString(""), id++, true, false, false), -1);
    if (inDetail) {
        XiMenuItemImp functions(XiString("Functions"), XiString(""), id++, true, false, false);
        static const char* const kFunctions[][2] = {
            {"Page", "Page"},       {"Date", "Date"},     {"Time", "Time"},     {"Min", "Min()"},
            {"Max", "Max()"},       {"Total", "Total()"}, {"Count", "Count()"}, {"Average", "Average()"},
            {"Filter", "Filter()"}, {"Last", "Last()"},
        };
        for (const auto& f : kFunctions)
            (void)functions.InsertItem(
                XiMenuItemImp(XiString(f[0]), XiString(f[1]), id++, true, false, false), -1);
        (void)palette_->InsertItem(functions, -1);
    }
    if (takesExpressions) {
        const int32_t limit = MenuLimit();
        AddGlobalVariables(limit, id);
        // The walk ends at the current row, so queries opened further down are not offered. The
        // prefix typed with a field is the query's name, not the table's: "Q1.Amount" for a query
        // Q1 over Orders.
        const int32_t last = currentRow_->GetRowIndex();
        for (int32_t i = 0; i <= last && i < rows_.GetCount(); ++i) {
            if (!RowAt(i)->IsKindOf(XiRwEditorLineQueryOpenImp::StaticTypeId()))
                continue;
            auto& row = static_cast<XiRwEditorLineQueryOpenImp&>(*RowAt(i));
            XiDbTableImp* table = ResolveTable(row.GetQueryLine().GetText(kRwQueryTableName));
            if (!table)
                continue;
            const XiString queryName = row.GetQueryLine().GetText(kRwQueryQueryName);
            XiMenuItemImp query(queryName, XiString(""), id++, true, false, false);
            int32_t next = 0, left = table->GetFieldCount();
            FillPaletteFields(query, limit, *table, next, left, queryName, id);
            (void)palette_->InsertItem(query, -1);
        }
    }
    XinPoint at{point.vertical, point.horizontal};
    int32_t chosen = 0;
    // Without a native window nothing is shown and chosen stays 0, which drops the palette.
    if (GetNativeWindow())
        chosen = XinWindowMenuPopup(GetNativeWindow(), palette_->GetMenu(), at);
    // A palette closed without a choice must be dropped here; if it stayed set, OnCommand would
    // take the next ordinary menu command for a palette choice.
    if (chosen == 0)
        palette_.Reset();
}

// Adds the submenu only if the application's option flag is set, the report has a parent context
// and that context reports success in building the items. Otherwise the palette simply lacks it.
void XiRwReportEditorWindowImp::AddGlobalVariables(int32_t limit, int32_t& id) {
    const XiCvApplication* application = XiCvApplication::Get();
    if (!application || !application->Definition().GetOptionFlag())
        return;
    XiHandle<XiCvContextImp> context;
    GetReportPointer()->GetParentContext(context);
    if (context.IsEmpty())
        return;
    // The item takes its id before the variables' items, so that the ids
    // follow the order the palette shows them in.
    const auto globals =
        XiMake<XiMenuItemImp>(XiString("Global Variables"), XiString(""), id++, true, false, false);
    if (context->BuildFieldVariableMenu(globals, id, limit))
        (void)palette_->InsertItem(*globals, -1);
}

void XiRwReportEditorWindowImp::OnEvent42(const XiHandle<XiControlImp>&, XiEvent42Record& record) {
    ShowPalette(record.point);
}

void XiRwReportEditorWindowImp::OnPaletteCommand(int32_t id) {
    // The local handle keeps the menu for the lookup below, while palette_ is cleared at once so
    // that later commands are ordinary ones again, whichever way this method returns.
    const XiHandle<XiMenuImp> palette = palette_;
    palette_.Reset();
    if (id == kPaletteFirstId) {
        OpenTableBrowser();
        return;
    }
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    XiHandle<XiControlImp> focus;
    if (itf.IsSet())
        itf->GetFocusControl(focus);
    if (focus.IsEmpty() || !focus->IsKindOf(XiRwFieldImp::StaticTypeId()))
        return;
    // The text to type travels in the item's help text. Headings such as Functions have an empty
    // one and type nothing.
    const XiHandle<XiMenuItemImp> item = palette->FindItem(id);
    if (item.IsEmpty() || !item->GetRecord()->help_text || !item->GetRecord()->help_text[0])
        return;
    InsertTextInField(XiString(item->GetRecord()->help_text));
}

void XiRwReportEditorWindowImp::InsertTextInField(const XiString& text) {
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    XiHandle<XiControlImp> focus;
    if (itf.IsSet())
        itf->GetFocusControl(focus);
    // In a Detail row an expression stands in braces within plain text, so "Orders.Amount" is
    // typed as "{Orders.Amount}". Other rows get the text as it is.
    bool wrap = false;
    if (currentRow_.IsSet() && currentRow_->IsKindOf(XiRwEditorLineDetailImp::StaticTypeId()) &&
        focus.IsSet() && focus->IsKindOf(XiRwFieldImp::StaticTypeId())) {
        wrap = true;
        auto& field = static_cast<XiRwFieldImp&>(*focus);
        const XiString typed = field.GetFieldText();
        int32_t start = 0, end = 0;
        // The search runs back from the start of the selection to the nearest brace. With the
        // caret at the end of "Sum {" it meets the opening brace and adds none; at the end of "{A}
        // " it meets the closing one first, so the new text gets its own pair.
        field.GetSelection(start, end);
        // Inside an opening brace that no closing brace has closed yet the
        // text needs no braces of its own.
        for (int32_t i = std::min(start, typed.GetLength()) - 1; i >= 0; --i) {
            const char c = typed.c_str()[i];
            if (c == '}')
                break;
            if (c == '{') {
                wrap = false;
                break;
            }
        }
    }
    std::string keys = text.c_str();
    if (wrap)
        keys = "{" + keys + "}";
    // Typed as keys, so the text takes the same way into the focused field as the user's typing.
    // The cast keeps characters above 127 from becoming negative key codes.
    for (const char c : keys)
        SendKey(static_cast<uint8_t>(c), false, false, false);
    if (GetNativeWindow())
        XinWindowUpdate(GetNativeWindow());
}

// ---- Rows ----

void XiRwReportEditorWindowImp::CreateRowArea() {
    // Works on the definition's rectangle because the constructor runs this before Open has
    // created the native window; OnSize repeats the split with real sizes. At a width of 900 and a
    // bar of 16, the rows get 0 to 884 and the bar 884 to 900.
    const XiRect R = GetInterface()->GetDefinitionRect();
    const int32_t w = std::max(16, XinMetricGet(kMetricScrollWidth));
    const int32_t height = R.bottom - R.top;
    const int32_t width = R.right - R.left;
    rowArea_ = XiRwRect(0, 0, height, width - w);
    viewHeight_ = height;
    canvas_ = XiMake<XiRectangleImp>(kCanvasId, rowArea_);
    canvas_->SetColor(0, XiColor(kCanvasColor));
    canvas_->SetColor(1, XiColor(kCanvasColor));
    canvas_->SetPixelRect(rowArea_);
    GetInterface()->AddChild(canvas_);
    const XiRect bar = XiRwRect(0, width - w, height, width);
    scrollBar_ = XiMake<XiScrollBarImp>(NextControlId(), bar, false);
    scrollBar_->SetPixelRect(bar);
    GetInterface()->AddChild(scrollBar_);
    thumbPos_ = 0;
    thumbSize_ = 100;
}

// Chooses the row class by the line's kind. A kind without a row gives an empty handle, which
// BuildRows and InsertRowAt skip; therefore a row's index need not equal its line's index in the
// group.
XiHandle<XiRwEditorLineImp> XiRwReportEditorWindowImp::MakeRow(const XiHandle<XiRwReportLineImp>& line) {
    switch (line->GetKind()) {
    case kRwLineQueryOpen:
        return XiMake<XiRwEditorLineQueryOpenImp>(this, line);
    case kRwLineQueryClose:
        return XiMake<XiRwEditorLineCloseImp>(this, XiString("Close Query/Section"), line);
    case kRwLinePageBreak:
        return XiMake<XiRwEditorLineSimpleImp>(this, XiString("Page Break"), line);
    case kRwLineClearHeaders:
        return XiMake<XiRwEditorLineSimpleImp>(this, XiString("Clear Headers"), line);
    case kRwLineDetail:
        return XiMake<XiRwEditorLineDetailImp>(this, line);
    case kRwLineReportStart:
        return XiMake<XiRwEditorLineSimpleImp>(this, XiString("Report Start"), line);
    case kRwLineReportEnd:
        return XiMake<XiRwEditorLineSimpleImp>(this, XiString("Report End"), line);
    case kRwLineSectionOpen:
        return XiMake<XiRwEditorLineSectionOpenImp>(this, line);
    default:
        return XiHandle<XiRwEditorLineImp>();
    }
}

void XiRwReportEditorWindowImp::BuildRows(bool full) {
    totalHeight_ = 0;
    currentRow_.Reset();
    // The rows' controls must leave the interface before the handles go, because a row's
    // destructor does not take them off.
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        RowAt(i)->Detach();
    rows_.RemoveAll();
    XiRwReportLineGroupImp& lines = GetReportPointer()->Lines();
    for (int32_t i = 0; i < lines.GetLineCount(); ++i) {
        XiHandle<XiRwReportLineImp> line;
        lines.GetLineAt(line, i);
        const XiHandle<XiRwEditorLineImp> row = MakeRow(line);
        if (row.IsEmpty())
            continue;
        rows_.Append(row);
        row->Refresh();
    }
    // Titles wait until the list is complete, so that a row can look at the others when it makes
    // its own.
    UpdateRowTitles();
    // The constructor stops here, as Open does the first layout and picks the current row. A full
    // build does both itself and starts again from the top.
    if (!full)
        return;
    scrollOffset_ = 0;
    topRow_ = 0;
    LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
    UpdateScrollBar();
    if (rows_.GetCount() > 0) {
        currentRow_ = XiHandle<XiRwEditorLineImp>(RowAt(0));
        currentRow_->SetCurrent(true, XiRwRowFocus::kTake);
    }
}

// Gives each row its index, indent and position in one pass from the top, and derives topRow_,
// endRow_ and totalHeight_ on the way. It must run after a change of the row list, a row height or
// scrollOffset_; the scroll bar is left to the caller.
void XiRwReportEditorWindowImp::LayoutRows(XiRwRowWidth width, XiRwRowPaint paint) {
    const bool resize = width == XiRwRowWidth::kFitArea;
    const bool redraw = paint == XiRwRowPaint::kNow;
    int32_t y = 0, level = 0;
    const int32_t areaWidth = rowArea_.right - rowArea_.left;
    bool shown = false;
    for (int32_t i = 0; i < rows_.GetCount(); ++i) {
        XiRwEditorLineImp& row = *RowAt(i);
        row.SetRowIndex(i);
        const int32_t kind = row.GetLine()->GetKind();
        // A close steps out before it is placed and an open row steps in after it, so both stand
        // at the same level: Query Open at 0, its Detail at 1, Close Query at 0 again. The bound
        // keeps a surplus close at level 0.
        if (kind == kRwLineQueryClose)
            level = std::max(0, level - 1);
        if (resize)
            row.SetWidth(areaWidth);
        // y counts from the top of the first row. A row starting at 300 with the window scrolled
        // by 120 is placed 180 below the top of the area.
        const int32_t newTop = y - scrollOffset_ + rowArea_.top;
        const int32_t placedLevel = narrowScreen_ ? 0 : level;
        bool isShown = false;
        // A row already at its place is not moved, which saves repainting. Top 0 is also the value
        // of a row not placed yet, so such a row goes through Place. A new width forces placing
        // too, since the right edges change.
        if (!resize && row.GetTop() != 0 && row.GetTop() == newTop && row.GetLevel() == placedLevel)
            isShown = row.IsFrameInView();
        else
            isShown = row.Place(newTop, redraw, placedLevel);
        if (XiRwIsOpenKind(kind))
            ++level;
        // The shown rows form one block: the change to shown gives topRow_, the change back gives
        // endRow_, the first row below the block.
        if (isShown != shown) {
            if (isShown)
                topRow_ = i;
            else
                endRow_ = i;
            shown = isShown;
        }
        y += row.GetHeight();
    }
    // When the last row is shown, no change back occurs in the loop, so the end is set to the row
    // count.
    if (shown)
        endRow_ = rows_.GetCount();
    totalHeight_ = y;
}

void XiRwReportEditorWindowImp::SetCurrentRow(XiRwEditorLineImp* row, bool takeFocus) {
    // The last row, Report End, cannot become current, so nothing can be inserted after it. Asking
    // for the row that is already current does nothing either, not even move the focus.
    if (!row || row == currentRow_.Get() || rows_.GetCount() == 0 || row == RowAt(rows_.GetCount() - 1))
        return;
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    // The old field must lose the focus while its row is still current: leaving a field is what
    // stores its text.
    if (takeFocus && itf.IsSet())
        (void)itf->MoveFocus(0);
    if (currentRow_.IsSet())
        currentRow_->SetCurrent(false, XiRwRowFocus::kLeave);
    currentRow_ = XiHandle<XiRwEditorLineImp>(row);
    // While the interface's flag is set the row is only noted, and OnEvent49 does the scrolling
    // and checks the box later. currentRow_ already names the new row in the meantime.
    if (itf.IsSet() && itf->IsFlagSet()) {
        pendingCurrent_ = true;
        pendingRow_ = row->GetRowIndex();
        return;
    }
    // Scrolling comes before SetCurrent because a row outside the view has hidden controls, which
    // should be shown before one of them takes the focus.
    if (ScrollRowIntoView(row->GetRowIndex())) {
        LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
        UpdateScrollBar();
    }
    row->SetCurrent(true, takeFocus ? XiRwRowFocus::kTake : XiRwRowFocus::kLeave);
}

// Finishes what SetCurrentRow put off. The focus is left where it is, even if the put-off call
// asked to take it.
void XiRwReportEditorWindowImp::OnEvent49() {
    if (pendingCurrent_) {
        if (ScrollRowIntoView(pendingRow_)) {
            LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
            UpdateScrollBar();
        }
        if (currentRow_.IsSet())
            currentRow_->SetCurrent(true, XiRwRowFocus::kLeave);
        pendingCurrent_ = false;
    }
    XiRwReportWindowImp::OnEvent49();
}

// Compares line objects, not contents. The handle is empty for a line that has no row.
XiHandle<XiRwEditorLineImp> XiRwReportEditorWindowImp::FindRowOfLine(const XiRwReportLineImp* line) const {
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        if (RowAt(i)->GetLine().Get() == line)
            return XiHandle<XiRwEditorLineImp>(RowAt(i));
    return XiHandle<XiRwEditorLineImp>();
}

void XiRwReportEditorWindowImp::UpdateRowTitles() {
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        RowAt(i)->UpdateTitle();
}

void XiRwReportEditorWindowImp::RefreshDetailRows() {
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        if (RowAt(i)->IsKindOf(XiRwEditorLineDetailImp::StaticTypeId()))
            RowAt(i)->Refresh();
    // A layout follows because a refreshed row may have another height, which moves the rows below
    // it.
    LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
}

// Changes only topRow_ and scrollOffset_ and answers true if it did; the caller then has to run
// LayoutRows and UpdateScrollBar. A row wholly in view, or already the top row, is left alone even
// if it is taller than the view.
bool XiRwReportEditorWindowImp::ScrollRowIntoView(int32_t index) {
    if (index < 0 || index >= rows_.GetCount())
        return false;
    XiRwEditorLineImp& row = *RowAt(index);
    if (row.IsFrameInView() || index == topRow_)
        return false;
    const int32_t page = viewHeight_ - 10;
    int32_t newTop = topRow_;
    if (index > topRow_) {
        // Adds heights upwards from the wanted row until a page is full. With rows of 30, a page
        // of 120, top row 0 and wanted row 6, the sum reaches 120 at row 3 and j stops at 2, so
        // row 4 becomes the top and rows 4 to 6 take 90.
        int32_t j = index, sum = 0;
        while (j > topRow_ && sum < page) {
            sum += RowAt(j)->GetHeight();
            --j;
        }
        // The bound by index serves a row that fills a page alone: it becomes the top row itself.
        // If the sum stays below a page, moving down by one row is enough.
        newTop = sum >= page ? std::min(index, j + 2) : topRow_ + 1;
        for (int32_t i = topRow_; i < newTop; ++i)
            scrollOffset_ += RowAt(i)->GetHeight();
    } else {
        // Upwards the wanted row becomes the top row, and the heights it passes come off the
        // offset.
        for (int32_t i = index; i < topRow_; ++i)
            scrollOffset_ -= RowAt(i)->GetHeight();
        newTop = index;
    }
    topRow_ = newTop;
    return true;
}

void XiRwReportEditorWindowImp::UpdateScrollBar() {
    // The height is the divisor below, so an empty or not yet laid out list leaves the bar as it
    // was.
    if (totalHeight_ <= 0)
        return;
    // The thumb stands at the hidden part's share of the whole: 300 of 1200 pixels scrolled is a
    // quarter of kScrollScale. The next two corrections keep rounding from showing the very top or
    // the very end while other rows are the top row.
    int32_t pos = static_cast<int16_t>(kScrollScale * scrollOffset_ / totalHeight_);
    if (pos == 0 && topRow_ != 0)
        pos = 1;
    if (pos == kScrollScale && topRow_ != rows_.GetCount() - 1)
        pos = kScrollScale - 1;
    // The size is the view's share of the whole height, cut so that position and size together
    // stay within the scale.
    int32_t size = kScrollScale * viewHeight_ / totalHeight_;
    if (pos + size > kScrollScale)
        size = kScrollScale - pos;
    // Unchanged values are not sent to the native bar again.
    if (pos == thumbPos_ && size == thumbSize_)
        return;
    thumbPos_ = static_cast<int16_t>(pos);
    thumbSize_ = static_cast<int16_t>(size);
    if (scrollBar_->IsCreated() && scrollBar_->GetNativeWindow())
        XinScrollBarDataSet(scrollBar_->GetNativeWindow(), 1, 0, kScrollScale, size, pos);
}

// ---- Lifecycle ----

bool XiRwReportEditorWindowImp::Open() {
    // Layout waits for CreateFrame because the rows were only built by the constructor. Row 0 is
    // then made current directly, as it is the top row and needs no scrolling.
    scrollOffset_ = 0;
    const bool made = CreateFrame();
    // The interface may know the new native window before this object does, so its handle is taken
    // over.
    if (made && !GetNativeWindow())
        SetNative(GetInterface()->GetWindowHandle());
    thumbPos_ = 0;
    LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
    UpdateScrollBar();
    if (rows_.GetCount() > 0) {
        currentRow_ = XiHandle<XiRwEditorLineImp>(RowAt(0));
        currentRow_->SetCurrent(true, XiRwRowFocus::kTake);
    }
    return made;
}

void XiRwReportEditorWindowImp::OnOpen() {
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        RowAt(i)->Refresh();
    XiRwReportWindowImp::OnOpen();
}

bool XiRwReportEditorWindowImp::OnHelp() {
    // The current row names its help topic; a row without one, or no row at all, leads to the
    // contents page.
    XiString topic = currentRow_.IsSet() ? currentRow_->GetName() : XiString();
    if (topic.GetLength() == 0)
        topic = XiString(kContentsTopic);
    (void)XinHelpKeywordShow(GetNativeWindow(), topic.c_str(), AbsoluteHelpFile());
    return false;
}

bool XiRwReportEditorWindowImp::CanClose(bool flag) {
    // The report is asked first, and its refusal keeps the window open without asking the base
    // class.
    XiRwReportImp* report = GetReportPointer();
    if (report && !report->QueryClose())
        return false;
    return XiRwReportWindowImp::CanClose(flag);
}

// Reached from Close, OnDestroy and the destructor, in whatever order they come. attached_ is
// cleared before the group is told, so a second or nested call does nothing.
void XiRwReportEditorWindowImp::DetachFromLines() {
    if (!attached_)
        return;
    attached_ = false;
    if (XiRwReportImp* report = GetReportPointer())
        report->Lines().DetachEditor();
}

bool XiRwReportEditorWindowImp::Close(bool flag) {
    // The base class may give up the last other handle of the window while closing; this one keeps
    // the object valid for the detach below.
    const XiHandle<XiRwReportEditorWindowImp> keep(this);
    if (!XiRwReportWindowImp::Close(flag))
        return false;
    DetachFromLines();
    return true;
}

void XiRwReportEditorWindowImp::OnDestroy() {
    const XiHandle<XiRwReportEditorWindowImp> keep(this);
    // The line group lets go of the window before the base class takes it down, so no call from
    // the group can reach it half destroyed.
    DetachFromLines();
    XiRwReportWindowImp::OnDestroy();
}

bool XiRwReportEditorWindowImp::OnTabChange(const XiHandle<XiControlImp>& control, XiNotifyEvent& notify) {
    // Actions of the window's own scroll bar end here; those of other controls go on to the base
    // class.
    if (control.IsSet() && control.Get() == scrollBar_.Get()) {
        OnScrollBar(notify.action, notify.thumb);
        return true;
    }
    return XiRwReportWindowImp::OnTabChange(control, notify);
}

// ---- Scrolling ----

void XiRwReportEditorWindowImp::ScrollToRow(int32_t index, bool force) {
    // Makes the row the top row, or the highest one that still fills the view. Without force,
    // moving to the present top row does nothing; the scroll bar is left to the caller.
    const int32_t count = rows_.GetCount();
    if (count == 0)
        return;
    index = std::clamp(index, 0, count - 1);
    // The highest useful top row: the last rows that fill the view.
    int32_t sum = 0, k = count;
    // With ten rows of 30 and a view of 100, the last three rows take 90 and a fourth would not
    // fit, so k ends at 7 and a larger index is brought back to 7. If the rows all fit, the top
    // row is 0.
    while (k > 0 && sum + RowAt(k - 1)->GetHeight() < viewHeight_) {
        sum += RowAt(k - 1)->GetHeight();
        --k;
    }
    const int32_t highest = k == 0 ? 0 : k;
    index = std::min(index, highest);
    if (index == topRow_ && !force)
        return;
    int32_t newOffset = 0;
    for (int32_t i = 0; i < index; ++i)
        newOffset += RowAt(i)->GetHeight();
    topRow_ = index;
    // Force is for rows whose heights may have changed: the offset is computed afresh even if the
    // top row stays the same. The focus is not handled on this path, so the caller sees to it.
    if (force) {
        scrollOffset_ = newOffset;
        LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
        return;
    }
    if (newOffset == scrollOffset_)
        return;
    // Only the rows' part and the strip that comes into view are repainted.
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    XiHandle<XiControlImp> focus;
    // The focus is taken off before the rows move and given back at the end, when it is known
    // whether its control is still shown.
    if (itf.IsSet()) {
        itf->GetFocusControl(focus);
        (void)itf->MoveFocus(0);
    }
    XiRect r = rowArea_;
    // Positive when the content moves down, that is when scrolling towards the first row. On the
    // way to the end, a list that stops above the bottom of the area limits the rectangle to its
    // last row and 2 more pixels.
    const int32_t delta = scrollOffset_ - newOffset;
    if (delta < 0 && totalHeight_ - scrollOffset_ < r.bottom - r.top)
        r.bottom = r.top + totalHeight_ - scrollOffset_ + 2;
    InvalidateRect(&r);
    scrollOffset_ = newOffset;
    LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kLater);
    // Moving down by 60 uncovers the top 60 pixels. Moving up by 60 uncovers the bottom 60, taken
    // as 62 so that the border of the last row is covered.
    if (delta > 0)
        r.bottom = r.top + delta;
    else
        r.top = r.bottom - 2 + delta;
    InvalidateRect(&r);
    if (!currentRow_.IsSet())
        return;
    // The same control gets the focus back if it belongs to the current row and is still shown;
    // otherwise the row chooses where the focus goes.
    if (focus.IsSet() && currentRow_->HasControl(focus.Get()) && focus->IsShownItself()) {
        (void)focus->MoveFocus(0);
        currentRow_->SetCurrent(true, XiRwRowFocus::kLeave);
    } else {
        currentRow_->SetCurrent(true, XiRwRowFocus::kTake);
    }
}

// Finds the top row one page up. With rows of 30, a page of 120 and top row 10, the sum is full
// after row 6 and j stops at 5, so the answer is 7 and rows 7 to 9 come into view above the old
// top.
int32_t XiRwReportEditorWindowImp::PageUpRow(int32_t top) const {
    const int32_t page = viewHeight_ - 10;
    int32_t sum = 0, j = top - 1;
    while (j >= 0 && sum < page) {
        sum += RowAt(j)->GetHeight();
        --j;
    }
    if (sum < page)
        return 0;
    const int32_t answer = j + 2; // the last row added, plus one
    // If one row fills the page alone, j + 2 is the old top again; going up by one row keeps the
    // key from getting stuck.
    return answer == top ? top - 1 : answer;
}

// The row that completes the page becomes the new top, so it stays visible: from row 10 with rows
// of 30 and a page of 120, that is row 13. When less than a page is left the answer is the last
// row, which ScrollToRow limits.
int32_t XiRwReportEditorWindowImp::PageDownRow(int32_t top) const {
    const int32_t page = viewHeight_ - 10;
    int32_t sum = 0, j = top;
    while (j < rows_.GetCount() && sum < page) {
        sum += RowAt(j)->GetHeight();
        ++j;
    }
    if (sum < page)
        return rows_.GetCount() - 1;
    const int32_t answer = j - 1; // the last row added
    // A row that fills the page alone would answer itself, so the step is at least one row.
    return answer == top ? top + 1 : answer;
}

int32_t XiRwReportEditorWindowImp::RowAtThumb(int32_t position) const {
    const int32_t count = rows_.GetCount();
    // Turns the thumb position back into pixels and looks for the nearest row top. At half the
    // scale of 400 pixels the target is 200; with rows of 60, the tops around it are 180 and 240,
    // so row 3 at 180 wins.
    const int32_t target = totalHeight_ > 0 ? position * totalHeight_ / kScrollScale : 0;
    int32_t sum = 0, i = 0;
    while (i < count && sum < target) {
        sum += RowAt(i)->GetHeight();
        ++i;
    }
    // A position past the rows gives the last one; with no rows this is -1, which does no harm as
    // ScrollToRow returns before using it.
    if (i >= count)
        return count - 1;
    // sum is now the top of row i; the top of row i - 1 lies one row above.
    if (i > 0 && sum - target > target - (sum - RowAt(i - 1)->GetHeight()))
        return i - 1;
    return i;
}

void XiRwReportEditorWindowImp::OnScrollBar(int32_t action, int32_t thumb) {
    switch (action) {
    case XinScrollLineUp:
        ScrollToRow(topRow_ - 1, false);
        break;
    case XinScrollLineDown:
        ScrollToRow(topRow_ + 1, false);
        break;
    case XinScrollPageUp:
        ScrollToRow(PageUpRow(topRow_), false);
        break;
    case XinScrollPageDown:
        ScrollToRow(PageDownRow(topRow_), false);
        break;
    case XinScrollThumb:
        ScrollToRow(RowAtThumb(thumb), false);
        break;
    default:
        break;
    }
    // ScrollToRow does not touch the bar, so it is brought into line here once for the actions
    // above.
    UpdateScrollBar();
}

bool XiRwReportEditorWindowImp::OnMouseWheel(XiMouseEvent& mouse) {
    // One row for each wheel event, however large the turn; a negative delta goes towards the end.
    if (mouse.wheel_delta == 0)
        return true;
    ScrollToRow(topRow_ + (mouse.wheel_delta < 0 ? 1 : -1), false);
    UpdateScrollBar();
    if (GetNativeWindow())
        XinWindowUpdate(GetNativeWindow());
    return true;
}

bool XiRwReportEditorWindowImp::OnKey(int32_t key, bool shift, bool control, bool alt) {
    (void)shift;
    (void)alt;
    // The index of the Report End row, which the group keys leave out.
    const int32_t last = rows_.GetCount() - 1;
    const int32_t current = currentRow_.IsSet() ? currentRow_->GetRowIndex() : 0;
    if (key == xi_get_pref(kXiPrefNextGroupKey)) {
        // From the row above Report End round to Report Start.
        const int32_t next = current + 1 >= last ? 0 : current + 1;
        SetCurrentRow(RowAt(next), true);
        return true;
    }
    if (key == xi_get_pref(kXiPrefPrevGroupKey)) {
        const int32_t previous = current == 0 ? last - 1 : current - 1;
        SetCurrentRow(RowAt(std::max(0, previous)), true);
        return true;
    }
    switch (key) {
    case XinKeyUp:
        OnScrollBar(XinScrollLineUp, 0);
        return true;
    case XinKeyDown:
        OnScrollBar(XinScrollLineDown, 0);
        return true;
    case XinKeyPageUp:
        OnScrollBar(XinScrollPageUp, 0);
        return true;
    case XinKeyPageDown:
        OnScrollBar(XinScrollPageDown, 0);
        return true;
    case XinKeyHome:
    case XinKeyEnd:
        // Without Control the key is not taken, so Home and End still move the caret within a
        // field.
        if (!control)
            return false;
        ScrollToRow(key == XinKeyHome ? 0 : last, false);
        UpdateScrollBar();
        return true;
    default:
        return false;
    }
}

bool XiRwReportEditorWindowImp::OnWindowKey(XiKeyEvent& key) {
    // A taken key is refused to the layers below, which would act on it too.
    if (OnKey(key.key, key.shift, key.control, key.alt))
        return false;
    return XiRwReportWindowImp::OnWindowKey(key);
}

bool XiRwReportEditorWindowImp::OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& key) {
    // As in OnWindowKey, a key the window has used must not reach the control as well.
    if (OnKey(key.key, key.shift, key.control, key.alt))
        return false;
    return XiRwReportWindowImp::OnChar(control, key);
}

void XiRwReportEditorWindowImp::OnSize(XiSizeEvent& size) {
    // A minimised window has no useful size; the old layout is kept for when it comes back.
    if (size.minimized)
        return;
    XinWindow* native = GetNativeWindow();
    // Too small a window is grown to the minimum, in the direction that is short only. If the
    // placement cannot be read, the layout goes on with the size as given.
    if (native && (size.height < kMinimumHeight || size.width < kMinimumWidth)) {
        XinRect placed{};
        if (XinWindowPlacementGet(native, &placed)) {
            if (size.height < kMinimumHeight)
                placed.bottom = placed.top + kMinimumHeight;
            if (size.width < kMinimumWidth)
                placed.right = placed.left + kMinimumWidth;
            XinWindowRectSet(native, &placed);
            return; // the grown window brings a size event of its own
        }
    }
    const int32_t w = std::max(16, XinMetricGet(kMetricScrollWidth));
    rowArea_ = XiRwRect(0, 0, size.height, size.width - w);
    viewHeight_ = size.height;
    canvas_->SetRect(rowArea_, true);
    scrollBar_->SetRect(XiRwRect(0, size.width - w, size.height, size.width), true);
    // The result is not needed, because the layout with the new width follows in either case.
    if (currentRow_.IsSet())
        (void)ScrollRowIntoView(currentRow_->GetRowIndex());
    LayoutRows(XiRwRowWidth::kFitArea, XiRwRowPaint::kNow);
    UpdateScrollBar();
}

// ---- Commands ----

namespace {

// Kinds that change the level of the rows after them. Adding or removing one means new titles and
// new indents further down.
bool IsNestingKind(int32_t kind) {
    return kind == kRwLineQueryOpen || kind == kRwLineQueryClose || kind == kRwLineSectionOpen;
}

} // namespace

XiRwEditorLineImp* XiRwReportEditorWindowImp::GetClipboardRow() const {
    return clipboardRow_.Get();
}

void XiRwReportEditorWindowImp::OnCommand(XiCommandEvent& command) {
    // Errors of the command are collected while it runs, and the handle below keeps the window
    // alive should the command close it.
    const XiCvErrorCollectGuard collect;
    const XiHandle<XiRwReportEditorWindowImp> keep(this);
    const int32_t id = command.tag;
    // Must come before the switch: palette ids are numbered on their own and mean something else
    // in the menu.
    if (palette_.IsSet()) {
        OnPaletteCommand(id);
        return;
    }
    XiRwEditorLineImp* current = currentRow_.Get();
    // Report Start stays in the report: it cannot be cut, copied or deleted. Report End needs no
    // test, as SetCurrentRow does not make it current.
    const bool onStart = current && current == RowAt(0);
    switch (id) {
    case kCommandInsertClearHeaders:
    case kCommandInsertQueryOpen:
    case kCommandInsertSectionOpen:
    case kCommandInsertClose:
    case kCommandInsertPageBreak:
    case kCommandInsertDetail:
    case kCommandInsertPageHeader:
    case kCommandInsertPageFooter:
        InsertLine(id);
        return;
    case kCommandCut: {
        if (!current || onStart)
            return;
        // The clipboard's handle keeps the row and its line after both are taken out of the window
        // and the report.
        clipboardRow_ = currentRow_;
        const bool nesting = IsNestingKind(clipboardRow_->GetLine()->GetKind());
        DeleteCurrentRow();
        if (nesting)
            UpdateRowTitles();
        EnableMenuItem(kCommandPaste, true);
        return;
    }
    case kCommandCopy:
        if (!current || onStart)
            return;
        // A new row puts its controls on the window when it is made, so the copy is detached at
        // once and serves only as a pattern for pasting.
        clipboardRow_ = current->Clone();
        clipboardRow_->Detach();
        EnableMenuItem(kCommandPaste, true);
        return;
    case kCommandPaste: {
        if (clipboardRow_.IsEmpty() || !current)
            return;
        // Cloned once more for each paste, so the same clipboard row can be pasted repeatedly and
        // the pasted lines stay independent of it.
        const XiHandle<XiRwEditorLineImp> row = clipboardRow_->Clone();
        XiRwReportLineGroupImp& lines = GetReportPointer()->Lines();
        // The line goes into the report before its row goes into the window. The place is looked
        // up among the lines, as row and line indexes can differ.
        lines.InsertAt(row->GetLine(), lines.IndexOf(current->GetLine().Get()) + 1);
        InsertRowAt(row, current->GetRowIndex() + 1);
        if (IsNestingKind(row->GetLine()->GetKind()))
            UpdateRowTitles();
        return;
    }
    case kCommandDelete: {
        if (!current || onStart)
            return;
        const bool nesting = IsNestingKind(current->GetLine()->GetKind());
        DeleteCurrentRow();
        if (nesting)
            UpdateRowTitles();
        return;
    }
    case kCommandFont:
        if (current && current->IsKindOf(XiRwEditorLineDetailImp::StaticTypeId()))
            OpenFontWindow(static_cast<XiRwEditorLineDetailImp&>(*current));
        return;
    case kCommandDesigner:
        if (const auto& makers = XiRwGetReportMakers(); makers.designer)
            makers.designer(XiString());
        return;
    case kCommandWizard:
        if (const auto& makers = XiRwGetReportMakers(); makers.wizard)
            makers.wizard(this);
        return;
    case kCommandTestRun:
        TestRun();
        return;
    case kCommandStackedOn:
    case kCommandStackedOff:
        // Toggles only if the report is not yet in the wanted state: Off acts when details are
        // stacked, On when they are not, and a repeated choice does nothing.
        if ((GetReportPointer()->stackedDetails != 0) == (id == kCommandStackedOff))
            ToggleStackedDetails();
        return;
    case kCommandTables:
    case 32027:
    case 32028:
    case 32029:
        return;
    case kCommandHelpContents:
    case kCommandHelpIndex:
        XiRwReportWindowImp::OnCommand(command);
        return;
    default:
        // Ids below the first field command belong to the report. From there on they are looked up
        // among the field texts, and an unknown id is ignored.
        if (id < kCommandFirstField) {
            PassToReport(command);
            return;
        }
        // A field of the Tables submenu types its name into the focused field.
        if (const auto found = State().commandTexts.find(id); found != State().commandTexts.end()) {
            XiHandle<XiControlImp> focus;
            if (GetInterface().IsSet())
                GetInterface()->GetFocusControl(focus);
            // The text is typed only into a field of a row; with the focus elsewhere the choice
            // has no effect.
            if (focus.IsSet() && focus->IsKindOf(XiRwFieldImp::StaticTypeId()))
                InsertTextInField(found->second);
        }
        return;
    }
}

void XiRwReportEditorWindowImp::InsertLine(int32_t command) {
    if (currentRow_.IsEmpty())
        return;
    // Lets the line group make the line behind the current one first, then builds the row over it.
    // The default case stands for the page footer, the last of the commands OnCommand sends here.
    XiRwReportLineGroupImp& lines = GetReportPointer()->Lines();
    const XiRwReportLineImp* after = currentRow_->GetLine().Get();
    XiHandle<XiRwReportLineImp> line;
    switch (command) {
    case kCommandInsertClearHeaders:
        lines.InsertClearHeaders(line, after);
        break;
    case kCommandInsertQueryOpen:
        lines.InsertQueryOpen(line, after);
        break;
    case kCommandInsertSectionOpen:
        lines.InsertSectionOpen(line, after);
        break;
    case kCommandInsertClose:
        lines.InsertQueryClose(line, after);
        break;
    case kCommandInsertPageBreak:
        lines.InsertPageBreak(line, after);
        break;
    case kCommandInsertDetail:
        lines.InsertDetail(line, after, kRwDetailDetail);
        break;
    case kCommandInsertPageHeader:
        lines.InsertDetail(line, after, kRwDetailPageHeader);
        break;
    default:
        lines.InsertDetail(line, after, kRwDetailPageFooter);
        break;
    }
    if (command == kCommandInsertDetail) {
        // A new detail line looks like the nearest Detail-kind line above it.
        for (int32_t i = currentRow_->GetRowIndex(); i > 0; --i) {
            const XiRwReportLineImp& above = *RowAt(i)->GetLine();
            if (above.GetKind() == kRwLineDetail) {
                // The font is set on the line before MakeRow runs, so the row is built over the
                // finished line. Row 0 is not searched, since it is Report Start.
                static_cast<XiRwReportDetailImp&>(*line).SetXiFont(
                    static_cast<const XiRwReportDetailImp&>(above).GetXiFont());
                break;
            }
        }
    }
    InsertRowAt(MakeRow(line), currentRow_->GetRowIndex() + 1);
    if (command == kCommandInsertQueryOpen || command == kCommandInsertSectionOpen ||
        command == kCommandInsertClose)
        UpdateRowTitles();
}

// Expects the row's line to be in the line group already; this adds only the row, places it, makes
// it current and marks the report modified.
void XiRwReportEditorWindowImp::InsertRowAt(const XiHandle<XiRwEditorLineImp>& row, int32_t index) {
    if (row.IsEmpty())
        return;
    if (const XiHandle<XiInterfaceImp> itf = GetInterface(); itf.IsSet())
        (void)itf->MoveFocus(0);
    XiRect r = rowArea_;
    row->Refresh();
    bool visible = false;
    if (index < rows_.GetCount()) {
        const XiRwEditorLineImp& below = *RowAt(index);
        // True when the new row fits wholly where the row below stands now. Then repainting from
        // there down is enough and the rows can move without immediate redraw; otherwise the
        // layout paints at once.
        visible = below.GetTop() >= r.top && below.GetTop() + row->GetHeight() <= r.bottom;
        if (visible) {
            r.top = below.GetTop();
            InvalidateRect(&r);
        }
    }
    rows_.InsertAt(row, index);
    int32_t level = 0, top = rowArea_.top;
    // The first position comes from the row above: one level deeper if that row opens a query or
    // section, and directly under its bottom edge.
    if (index > 0) {
        const XiRwEditorLineImp& above = *RowAt(index - 1);
        level = above.GetLevel() + (XiRwIsOpenKind(above.GetLine()->GetKind()) ? 1 : 0);
        top = above.GetTop() + above.GetHeight();
    }
    if (row->GetLine()->GetKind() == kRwLineQueryClose)
        level = std::max(0, level - 1);
    // The row needs a position before ScrollRowIntoView can tell whether its frame is in view.
    // LayoutRows then corrects the rest of the list.
    row->SetRowIndex(index);
    (void)row->Place(top, false, narrowScreen_ ? 0 : level);
    (void)ScrollRowIntoView(index);
    LayoutRows(XiRwRowWidth::kKeep, visible ? XiRwRowPaint::kLater : XiRwRowPaint::kNow);
    UpdateScrollBar();
    if (visible) {
        const int32_t kind = row->GetLine()->GetKind();
        XiRect strip = rowArea_;
        strip.top = row->GetTop();
        // An ordinary row needs only its own strip painted. A nesting row shifts the indent of the
        // rows after it, so its strip runs to the bottom of the area.
        if (!IsNestingKind(kind))
            strip.bottom = std::min(strip.bottom, row->GetTop() + row->GetHeight());
        InvalidateRect(&strip);
    }
    SetCurrentRow(row.Get(), true);
    GetReportPointer()->MarkModified();
}

void XiRwReportEditorWindowImp::DeleteCurrentRow() {
    if (currentRow_.IsEmpty() || currentRow_.Get() == RowAt(0))
        return;
    if (const XiHandle<XiInterfaceImp> itf = GetInterface(); itf.IsSet())
        (void)itf->MoveFocus(0);
    // Keeps the row alive after the list and currentRow_ let go of it; its line and controls are
    // still used below.
    const XiHandle<XiRwEditorLineImp> row = currentRow_;
    int32_t index = row->GetRowIndex();
    const int32_t removedAt = index;
    const XiRect r = rowArea_;
    const bool wholly = row->GetTop() >= r.top && row->GetTop() + row->GetHeight() <= r.bottom;
    if (wholly) {
        // Height of what would remain from the top of the view down. If that leaves blank space,
        // index moves up to the first row from which the rest still fits: with a view of 200 and
        // 150 left, a row at -30 gives 180 and is taken, one at -60 gives 210 and is not.
        const int32_t left = totalHeight_ - scrollOffset_ - row->GetHeight();
        if (left < r.bottom - r.top)
            while (index >= 1 && left - RowAt(index - 1)->GetTop() < r.bottom - r.top)
                --index;
        InvalidateRect(&r);
    }
    GetReportPointer()->Lines().Remove(row->GetLine().Get());
    row->Detach();
    // The row after it becomes current; for the row above Report End, the
    // row above it.
    const int32_t count = rows_.GetCount();
    // count still includes the removed row. Of six rows, removing row 3 makes row 4 current;
    // removing row 4 would lead to Report End at 5, so row 3 is taken. The handle is fetched
    // before the removal shifts the indexes.
    const int32_t next = removedAt + 1 < count - 1 ? removedAt + 1 : removedAt - 1;
    const XiHandle<XiRwEditorLineImp> nextRow(RowAt(std::clamp(next, 0, count - 1)));
    rows_.RemoveAt(removedAt);
    currentRow_ = nextRow;
    const int32_t offset = scrollOffset_;
    (void)ScrollRowIntoView(std::min(index, rows_.GetCount() - 1));
    // A partial repaint is right only if the scroll position stayed the same and the old row was
    // wholly visible; in other cases the layout redraws at once.
    const bool sameOffset = offset == scrollOffset_;
    LayoutRows(XiRwRowWidth::kKeep, wholly && sameOffset ? XiRwRowPaint::kLater : XiRwRowPaint::kNow);
    // Called directly because currentRow_ already names this row, and SetCurrentRow would return
    // without doing anything.
    currentRow_->SetCurrent(true, XiRwRowFocus::kTake);
    UpdateScrollBar();
    if (wholly && sameOffset)
        InvalidateRect(&r);
    GetReportPointer()->MarkModified();
}

namespace {

// The window definition of the name in the main project; empty, with the
// project's message collected, when there is none.
XiResource ProjectWindow(const char* name) {
    XiResource definition;
    XiCvApplication* application = XiCvApplication::Get();
    if (!application)
        return definition;
    XiHandle<XiResProjectImp> project;
    application->FindProjectOf(project, XiString());
    if (project.IsSet())
        project->GetResource(definition, XiString(name), kWindowResourceType, XiString("Window"), 0);
    return definition;
}

void FlushErrors() {
    if (XiCvApplication* application = XiCvApplication::Get())
        (void)application->FlushCollectedErrors();
}

// The first argument is the window that OpenFontWindow registered with SetCallback. A call without
// a window or a family changes nothing.
void OnFontChosen(void* window, const XiString* family, uint16_t size, bool bold, bool italic,
                  bool underline) {
    if (window && family)
        static_cast<XiRwReportEditorWindowImp*>(window)->ApplyChosenFont(*family, size, bold, italic,
                                                                         underline);
}

} // namespace

void XiRwReportEditorWindowImp::OpenFontWindow(XiRwEditorLineDetailImp& row) {
    XiResource definition = ProjectWindow("FontDialog");
    if (definition.IsEmpty()) {
        FlushErrors();
        return;
    }
    // The chooser starts from the font of the row's line. Its choice comes back through
    // OnFontChosen to ApplyChosenFont, which acts on the row that is current at that time.
    auto font = XiMake<XiCvFontWindowImp>(definition.Get(), XiHandle<XiWindowImp>(this), XiString(),
                                          XiResAction(), XiResAction(), row.GetDetailLine().GetXiFont());
    font->SetCallback(this, &OnFontChosen);
    // The context is prepared before the variables are loaded, and the window is opened only after
    // both.
    XiCvPrepareWindowContext(font->GetCvInterface(), true);
    font->LoadVariables();
    (void)font->Open();
    FlushErrors();
}

void XiRwReportEditorWindowImp::OpenTableBrowser() {
    XiResource definition = ProjectWindow("TableBrowser");
    if (definition.IsEmpty()) {
        FlushErrors();
        return;
    }
    auto browser = XiMake<XiCvWindowImp>(definition.Get(), XiHandle<XiWindowImp>(this),
                                         XiString("TableBrowser"), XiResAction(), XiResAction());
    FlushErrors();
    XiCvPrepareWindowContext(browser->GetCvInterface(), true);
    (void)browser->Open();
}

void XiRwReportEditorWindowImp::ToggleStackedDetails() {
    // Taking the focus away first stores a text being edited; the refresh below would otherwise
    // show the property's old value.
    if (const XiHandle<XiInterfaceImp> itf = GetInterface(); itf.IsSet())
        (void)itf->MoveFocus(0);
    XiRwReportImp& report = *GetReportPointer();
    report.stackedDetails = report.stackedDetails ? 0 : 1;
    for (int32_t i = 0; i < rows_.GetCount(); ++i)
        if (RowAt(i)->IsKindOf(XiRwEditorLineDetailImp::StaticTypeId()))
            RowAt(i)->Refresh();
    // Forced, because the refreshed Detail rows may have new heights and the offset must be summed
    // again even if the top row stays the same.
    ScrollToRow(currentRow_.IsSet() ? currentRow_->GetRowIndex() : 0, true);
    if (currentRow_.IsSet())
        currentRow_->SetCurrent(true, XiRwRowFocus::kTake);
    UpdateScrollBar();
}

void XiRwReportEditorWindowImp::ApplyChosenFont(const XiString& family, int32_t size, bool bold, bool italic,
                                                bool underline) {
    if (currentRow_.IsEmpty())
        return;
    // The code for a family that matches none of the names below.
    int32_t code = 3;
    if (family.Compare("times", true) == 0)
        code = 2;
    else if (family.Compare("system", true) == 0)
        code = 0;
    else if (family.Compare("fixed", true) == 0)
        code = 1;
    else if (family.Compare("verdana", true) == 0)
        code = 4;
    XiFontHandle font;
    XiFontGet(font, code, size, bold, italic, underline);
    // A font can change the height of the row. Only then do the rows below have to move and the
    // scroll bar be recomputed.
    const int32_t height = currentRow_->GetHeight();
    currentRow_->SetFont(font);
    if (currentRow_->GetHeight() != height) {
        (void)ScrollRowIntoView(currentRow_->GetRowIndex());
        LayoutRows(XiRwRowWidth::kKeep, XiRwRowPaint::kNow);
        UpdateScrollBar();
    }
}

void XiRwReportEditorWindowImp::TestRun() {
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    XiHandle<XiControlImp> focus;
    if (itf.IsSet())
        itf->GetFocusControl(focus);
    // Moving the focus away and back makes the field store its text, so the run uses what the user
    // sees.
    if (focus.IsSet()) {
        (void)itf->MoveFocus(0);
        (void)focus->MoveFocus(0);
    }
    const XiHandle<XiRwReportImp> report = GetReport();
    const auto consumer = XiMake<XiRwReportNullImp>(report);
    // The note at the end appears only after Prepare has succeeded; Reset then ends the prepared
    // state before it is shown.
    if (!report->Prepare(consumer))
        return;
    report->Reset();
    XiString text;
    LookupString(text, kMsgTestRunDone);
    if (XiApplication* application = XiApplication::Get())
        application->Note("%s", text.c_str());
}

void XiRwReportEditorWindowImp::PassToReport(XiCommandEvent& command) {
    // Remembered to see whether the command changed the current row. The focus is taken off first,
    // so the report works with the stored text of the field.
    const XiHandle<XiRwEditorLineImp> current = currentRow_;
    const XiHandle<XiInterfaceImp> itf = GetInterface();
    XiHandle<XiControlImp> focus;
    if (itf.IsSet())
        itf->GetFocusControl(focus);
    if (focus.IsSet())
        (void)itf->MoveFocus(0);
    GetReportPointer()->HandleCommand(this, command.tag);
    // After a change of row the new row has dealt with the focus itself, so the old field must not
    // take it back.
    if (focus.IsEmpty() || currentRow_.Get() != current.Get())
        return;
    XiHandle<XiControlImp> now;
    itf->GetFocusControl(now);
    // The interface itself counts as no focus. A control that the command gave the focus to keeps
    // it.
    if (now.IsEmpty() || now.Get() == itf.Get())
        (void)focus->MoveFocus(0);
}

// ---- The line group's calls ----

void XiRwReportEditorWindowImp::TextFormChanged(bool textForm) {
    CheckMenuItem(kCommandTextForm, textForm);
}

void XiRwReportEditorWindowImp::ShowLine(const XiRwReportLineImp& line) {
    const XiHandle<XiRwEditorLineImp> row = FindRowOfLine(&line);
    if (row.IsSet())
        SetCurrentRow(row.Get(), true);
}

void XiRwReportEditorWindowImp::ShowColumn(const XiRwReportLineImp& line, int32_t column) {
    const XiHandle<XiRwEditorLineImp> row = FindRowOfLine(&line);
    if (row.IsEmpty())
        return;
    SetCurrentRow(row.Get(), true);
    // FocusColumn is called even if the row was current already, when SetCurrentRow does nothing;
    // so a second call can move between columns of one line.
    if (row->IsKindOf(XiRwEditorLineDetailImp::StaticTypeId()))
        static_cast<XiRwEditorLineDetailImp*>(row.Get())->FocusColumn(column);
}

namespace {

void ClearHelpFile() {
    XiRwSetHelpFile(XiString());
}

} // namespace

// Both steps take no window and work on shared state, so they can run after the last editor window
// has gone.
void XiRwRegisterEditorShutdown() {
    XiRwModuleShutdownSteps steps;
    steps.clearHelpFile = &ClearHelpFile;
    steps.releaseEditor = &XiRwReportEditorWindowImp::ReleaseSharedMenu;
    XiRwSetModuleShutdownSteps(steps);
}
