#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "report/doc/line_group.h"
#include "report/editor/editor_shutdown.h"
#include "report/output/report_preview.h"

class XiDbTableImp;
class XiMenuImp;
class XiMenuItemImp;
class XiRectangleImp;
class XiResMenuImp;
class XiResourceImp;
class XiRwEditorLineDetailImp;
class XiRwEditorLineImp;
class XiRwReportImp;
class XiScrollBarImp;

// Whether LayoutRows first gives each row the row area's width (after the
// window's size changed), and whether the rows it moves are drawn again at
// once or when the window next paints.
enum class XiRwRowWidth : uint8_t { kKeep, kFitArea };
enum class XiRwRowPaint : uint8_t { kLater, kNow };

// The line-by-line editor of one report: a window over the main frame whose
// white canvas shows one row per report line, in the order of the report's
// line group, nested rows indented 10 pixels per level (not at all on a task
// window narrower than 800), with a vertical scroll bar at its right. Every
// edit goes straight into the report's lines; saving is the report's own
// business, and a modified report is never closed without its prompt.
//
// The window scrolls by whole rows: rows from topRow on are shown, and
// scrollOffset is the sum of the heights of the rows above topRow.
//
// States: constructed (rows exist, nothing shown, no row current) -> Open
// (native window, rows placed, row 0 current) -> closed (detached from the
// line group) -> released. The window attaches itself to the report's line
// group while it lives, so that the group can rebuild and refresh its rows.
//
// Class-wide: the menu "ReportMenu" built by the first window given a menu
// definition and shared by every later one, and the count of live windows.
// GUI thread only.
class XiRwReportEditorWindowImp : public XiRwReportWindowImp, public XiRwLineEditorLink {
    XI_TYPE_KIND(XiRwReportEditorWindowImp, XiRwReportWindowImp)

public:
    static constexpr const char* kTitle = "Edit Report";
    static constexpr const char* kMenuName = "ReportMenu";
    static constexpr const char* kToolbarName = "Report Writer";
    static constexpr int32_t kCanvasId = 300;
    static constexpr int32_t kCommandTables = 2014;
    // The window's right edge is never left of this.
    static constexpr int32_t kMinimumRight = 610;
    // A task window narrower than this shows no indent.
    static constexpr int32_t kNarrowScreen = 800;
    static constexpr int32_t kScrollScale = 1000;
    static constexpr int32_t kMinimumHeight = 160;
    // Commands of "ReportMenu".
    enum Command : int32_t {
        kCommandCut = 1014,
        kCommandCopy = 1015,
        kCommandPaste = 1016,
        kCommandFont = 1017,
        kCommandDesigner = 1018,
        kCommandWizard = 1019,
        kCommandTestRun = 1020,
        kCommandInsertClearHeaders = 2002,
        kCommandInsertQueryOpen = 2003,
        kCommandInsertSectionOpen = 2004,
        kCommandInsertClose = 2005,
        kCommandInsertPageBreak = 2006,
        kCommandInsertDetail = 2007,
        kCommandInsertPageHeader = 2008,
        kCommandInsertPageFooter = 2009,
        kCommandStackedOn = 2011,
        kCommandDelete = 2012,
        kCommandStackedOff = 2013,
        kCommandFirstField = 4000,
    };
    // The palette's first item; its items count up from it.
    static constexpr int32_t kPaletteFirstId = 100;
    // The note after a test run without errors.
    static constexpr int32_t kMsgTestRunDone = 840;
    static constexpr int32_t kMinimumWidth = 610;

    // The menu definition is a reader at a menu definition, or null for a
    // window without menu and toolbar.
    XiRwReportEditorWindowImp(const XiHandle<XiRwReportImp>& report, XiResourceImp* menuDefinition);
    ~XiRwReportEditorWindowImp() override;

    // Makes the native window, places the rows and makes row 0 current;
    // answers whether the window was made.
    [[nodiscard]] bool Open();

    // ---- Rows ----
    // Every row made anew from the report's lines; full also scrolls to the
    // top, lays the rows out and makes row 0 current.
    void BuildRows(bool full);
    // Places every row, one below the other from the top of the row area.
    void LayoutRows(XiRwRowWidth width, XiRwRowPaint paint);
    // Nothing for the current row or the last (Report End) row. While the
    // interface's focus is moving the change waits for OnEvent49.
    void SetCurrentRow(XiRwEditorLineImp* row, bool takeFocus);
    // The row of the line (same object), or empty.
    XiHandle<XiRwEditorLineImp> FindRowOfLine(const XiRwReportLineImp* line) const;
    void UpdateRowTitles();
    // Scrolls the least so that the row is wholly shown; true when the top
    // row changed. Nothing is placed.
    bool ScrollRowIntoView(int32_t index);
    // The scroll bar shows the view on the 0..1000 scale.
    void UpdateScrollBar();
    // Makes the row (clamped, and no further down than the last rows that
    // fill the view) the top row; force lays everything out again, else
    // only what moved is repainted.
    void ScrollToRow(int32_t index, bool force);
    // The top row a page up or down from the top row; a page always moves
    // at least one row.
    int32_t PageUpRow(int32_t top) const;
    int32_t PageDownRow(int32_t top) const;
    // The row whose top is nearest the thumb position (0..1000).
    int32_t RowAtThumb(int32_t position) const;
    // A scroll bar action (an XinScrollAction): a line or a page up or down,
    // or the thumb at the position.
    void OnScrollBar(int32_t action, int32_t thumb);
    // The editor's keys: the next and previous row keys (preferences 36 and
    // 37), the arrows, the pages and Control with Home or End; true when the
    // key was taken.
    bool OnKey(int32_t key, bool shift, bool control, bool alt);
    XiRect GetRowArea() const noexcept { return rowArea_; }

    int32_t GetRowCount() const noexcept { return rows_.GetCount(); }
    XiRwEditorLineImp* RowAt(int32_t index) const { return rows_.AtAs<XiRwEditorLineImp>(index); }
    XiRwEditorLineImp* GetCurrentRow() const;
    int32_t GetTopRow() const noexcept { return topRow_; }
    int32_t GetEndRow() const noexcept { return endRow_; }
    int32_t GetScrollOffset() const noexcept { return scrollOffset_; }
    int32_t GetTotalHeight() const noexcept { return totalHeight_; }
    int32_t GetViewHeight() const noexcept { return viewHeight_; }
    int32_t GetThumbPos() const noexcept { return thumbPos_; }
    int32_t GetThumbSize() const noexcept { return thumbSize_; }
    bool IsNarrowScreen() const noexcept { return narrowScreen_; }
    XiRectangleImp* GetCanvas() const;
    XiScrollBarImp* GetScrollBar() const;
    // The Tables item of the shared menu, filled by the window that built it.
    XiMenuItemImp* GetTablesItem() const;

    // ---- Commands ----
    // The editor's own commands (inserting, cutting, copying, pasting and
    // deleting lines, stacked details, the test run, the designer and the
    // wizard); the report's commands go to the report.
    void OnCommand(XiCommandEvent& command) override;
    // Puts the new row at the index, below the row above it at its nesting
    // level, and makes it current; the report is modified.
    void InsertRowAt(const XiHandle<XiRwEditorLineImp>& row, int32_t index);
    // Removes the current row and its line (never Report Start); the row
    // after it becomes current, the row above for the last line.
    void DeleteCurrentRow();
    // Inverts the report's stacked-details flag (not a modification) and
    // rebuilds the Detail rows.
    void ToggleStackedDetails();
    // The font of the current Detail row's line, by family name, size and
    // bold, italic, underline.
    void ApplyChosenFont(const XiString& family, int32_t size, bool bold, bool italic, bool underline);
    XiRwEditorLineImp* GetClipboardRow() const;

    // ---- The palette and the Tables submenu ----
    // Fills the item with the tables of the names from offset on, at most
    // limit items, the last ones chained under "More Tables" (first).
    void FillTablesMenu(XiMenuItemImp& item, int32_t limit, const XiStringArray& names, int32_t offset);
    // The same for the field names of a table; each field item types
    // "table.field".
    void FillFieldsMenu(XiMenuItemImp& item, int32_t limit, const XiStringArray& names, int32_t offset,
                        const XiString& tableLabel);
    // The popup of tables, functions and the fields of the queries above
    // for the focused report field, at a point of the window.
    void ShowPalette(const XiPoint& point);
    // The palette while it is shown; null otherwise.
    XiMenuImp* GetPalette() const;
    // Types the text into the focused field as keys, in braces in a Detail
    // row unless the caret stands inside braces.
    void InsertTextInField(const XiString& text);
    // Items of one menu: the task window's height in default-font lines,
    // at least 2 (a lower window still fills its menus).
    static int32_t MenuLimit();
    // The table of a Query Open line's table reference: "table" in the
    // current database, ".table" in the first, "db.table" in the named one;
    // null when none.
    XiDbTableImp* ResolveTable(const XiString& reference) const;

    // ---- Class-wide state ----
    static XiResMenuImp* GetSharedMenu();
    // Releases the shared menu (the report writer's shutdown).
    static void ReleaseSharedMenu();
    static int32_t GetWindowCount();
    // The field commands of the Tables submenu.
    static int32_t GetFieldCommandCount();

    // ---- The line group's calls ----
    void TextFormChanged(bool textForm) override;
    void ShowLine(const XiRwReportLineImp& line) override;
    void ShowColumn(const XiRwReportLineImp& line, int32_t column) override;
    void BuildRows() override { BuildRows(true); }
    // Every Detail row reloads itself; then the rows are laid out.
    void RefreshDetailRows() override;

    // ---- Window events ----
    bool Close(bool flag) override;
    // The report's own prompt: false keeps the window.
    bool CanClose(bool flag) override;
    // Every row reloads its fields, then the base.
    void OnOpen() override;
    void OnDestroy() override;
    // The deferred current row.
    void OnEvent49() override;
    // Keyword help on the current row's name ("Contents" when it has none).
    bool OnHelp() override;
    // The scroll bar's events scroll the rows.
    bool OnTabChange(const XiHandle<XiControlImp>& control, XiNotifyEvent& notify) override;
    // One row per wheel event, whatever its delta.
    bool OnMouseWheel(XiMouseEvent& mouse) override;
    // The editor's keys first, in the window and in its fields.
    bool OnWindowKey(XiKeyEvent& key) override;
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& key) override;
    // The palette at the point of a context-menu request.
    void OnEvent42(const XiHandle<XiControlImp>& control, XiEvent42Record& record) override;
    // Keeps at least 160 x 610; the rows take the new width.
    void OnSize(XiSizeEvent& size) override;

private:
    void BuildMenus(XiResourceImp& menuDefinition);
    // The sorted table names of the report's shown databases and tables.
    void CollectTableNames(XiStringArray& names) const;
    // Adds the "Global Variables" submenu of the report's parent context when
    // the application offers its global variables and the context has any.
    void AddGlobalVariables(int32_t limit, int32_t& id);
    // The palette's items for the fields of a table, left of them at most.
    void FillPaletteFields(XiMenuItemImp& item, int32_t limit, XiDbTableImp& table, int32_t& next,
                           int32_t& left, const XiString& queryName, int32_t& id);
    // A command while the palette is shown.
    void OnPaletteCommand(int32_t id);
    void CreateRowArea();
    // A new row for the line by its kind; empty for a kind without a row.
    XiHandle<XiRwEditorLineImp> MakeRow(const XiHandle<XiRwReportLineImp>& line);
    // Commands 2002 to 2009: a line of the kind after the current row's.
    void InsertLine(int32_t command);
    void TestRun();
    // The project's "FontDialog" window over the Detail row's font, and its
    // "TableBrowser"; the collected lookup errors when there is none.
    void OpenFontWindow(XiRwEditorLineDetailImp& row);
    void OpenTableBrowser();
    // Runs a report command with the focused field's text stored first.
    void PassToReport(XiCommandEvent& command);
    // Detaches the window from the line group once.
    void DetachFromLines();

    XiHandle<XiMenuItemImp> tablesItem_; // item 2014 of the shared menu; empty without one
    XiHandle<XiMenuImp> palette_;        // the popup while it is shown
    XiHandle<XiRectangleImp> canvas_;    // the white rectangle behind the rows
    XiRect rowArea_{};                   // the canvas in window coordinates
    XiHandle<XiScrollBarImp> scrollBar_; // vertical, right of the canvas
    XiHandleArray rows_{10};             // XiRwEditorLineImp; row i edits line i
    XiHandle<XiRwEditorLineImp> currentRow_;
    XiHandle<XiRwEditorLineImp> clipboardRow_; // kept by Cut and Copy
    int32_t totalHeight_ = 0;                  // the heights of all rows
    int32_t scrollOffset_ = 0;                 // the heights of the rows above topRow
    int32_t viewHeight_ = 0;                   // rowArea's height
    int32_t topRow_ = 0;                       // the first row shown
    int32_t endRow_ = 0;                       // after the last row shown
    int16_t thumbPos_ = 0, thumbSize_ = 100;
    bool narrowScreen_ = false;
    bool pendingCurrent_ = false; // a SetCurrentRow waits for OnEvent49
    int32_t pendingRow_ = 0;
    bool attached_ = false; // attached to the report's line group
};
