#pragma once

#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/error.h"
#include "db/core/client.h"
#include "db/core/foreign_key.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "db/views/view.h"
#include "runtime/lists/list.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiCvMatrixListImp;

// The type code of the matrix list in the object map.
constexpr XiResKeywordId kXiTypeMatrixList = 3620;
// Keywords of the matrix list's definition.
enum : XiResKeywordId {
    kXiKwMatrixRowTitle = 3615,      // expression: text of the row-heading column
    kXiKwMatrixRowColumn = 3616,     // the row-heading column (with the list's view)
    kXiKwMatrixTemplate = 3617,      // the column template (with the column view)
    kXiKwMatrixCells = 3618,         // the cells definition
    kXiKwMatrixSharedWidth = 3759,   // every matrix column has one width
    kXiKwMatrixFixedColumns = 1611,  // leading columns that do not scroll
    kXiKwMatrixAfterWrite = 3295,    // action run after a cell was written
    kXiKwMatrixBeforeEdit = 3296,    // action run when a cell takes the focus
    kXiKwMatrixHeading = 3619,       // a column's heading composite
    kXiKwMatrixHeadingTitle = 1065,  // inside it: the title of each made column
    kXiKwMatrixHeadingTip = 1754,    // the tool tip
    kXiKwMatrixHeadingBitmap = 3606, // a conditional bitmap
    kXiKwCellsFilter = 3614,         // inside the cells: the cell filter
    kXiKwCellsColumn = 3123,         // the cell column's properties (into the template)
    kXiKwCellsRowKey = 3612,         // the foreign key that takes the row's key
    kXiKwCellsColumnKey = 3613,      // the foreign key that takes the column's key
    kXiKwCellsRowName = 3664,        // the name of the cell's access row
    kXiKwCellsIndex = 3923,          // the lookup index, by name
    kXiKwCellsTableName = 2033,      // the cell table, by name
    kXiKwMatrixConfig = 3170,        // the layout: { 1050 id, 3945 { 1555 }, 3944 { 1555 } }
    kXiKwMatrixConfigId = 1050,
    kXiKwMatrixConfigWidth = 1555,
    kXiKwMatrixConfigColumns = 3944, // the shared width of the matrix columns
    kXiKwMatrixConfigRowColumn = 3945,
};
// Messages of the matrix list.
enum : int32_t {
    kXiMsgMatrixUncoveredIndexField = 3134, // the field's name
    kXiMsgMatrixKeyFieldColumn = 3135,      // a cell column over a primary-key field
};
// The error code of a cell that cannot be written, and of the reports of
// the lookup index check.
constexpr int32_t kXiErrMatrixWrite = 106;
constexpr int32_t kXiErrMatrixDefinition = 101;

// A column of a matrix list. The template (read from 3617, completed by
// the cells definition's cell column) holds the heading expressions (title,
// tool tip, conditional bitmaps) and the column's bound field in the cell
// table; each made column is a copy of it standing for one record of the
// column view, its key record, and shows in each row the cell record of
// that row and that column. A made column shares the template's bitmaps;
// its own heading expressions stay empty.
class XiCvMatrixColumnImp : public XiCvColumnImp {
    XI_TYPE_KIND(XiCvMatrixColumnImp, XiCvColumnImp)

public:
    // The template: the node's heading composite (3619) holds the column's
    // own properties; anything outside it is the column view's reference.
    XiCvMatrixColumnImp(XiResourceImp& node, XiCvMatrixListImp* list, XiCvInterfaceImp* interface);
    // A made column: a copy of the template keeping a copy of the record.
    XiCvMatrixColumnImp(const XiCvMatrixColumnImp& templateColumn, const XiDbRowImp& record);
    XiCvMatrixColumnImp(const XiCvMatrixColumnImp& other);

    // One property of the cells definition's cell column: 3022 binds the
    // column to that field of the cell row group (a primary-key field of the
    // cell table is reported, 3135, and stays bound); others are the bound
    // column's.
    bool ReadCellColumnProperty(XiResourceImp& node, XiCvMatrixListImp* list, XiCvInterfaceImp* interface);
    // The heading expressions bound in the context (a failure empties one).
    void BindHeading(const XiHandle<XiResVariableContextImp>& context);
    XiString EvaluateTitle(const XiExprContext& context);
    XiString EvaluateToolTip(const XiExprContext& context);
    // The bitmap of the first heading bitmap whose condition holds; empty
    // when none holds.
    XiHandle<XiBitmapImp> SelectHeadingBitmap(const XiExprContext& context);
    // Whether the title, else the tool tip, depends on one of the changes.
    bool RefersToObject(const XiHandleArray& changes, XiCvContextImp& context) const;
    // The column record the made column stands for; empty in the template.
    const XiDbRow& GetKeyRecord() const noexcept { return keyRecord_; }
    XiCvMatrixListImp* GetMatrixList() const;

    // The cell value of the row: the edit buffer's column while this
    // column's cell of that row holds the focus, else the cell record's
    // (found, or prepared when the cell has none).
    XiDbColumnImp* GetRowColumn(const XiDbRowGroupImp& row) const override;
    // The value goes into the edit buffer.
    void SetValue(const XiDbRowGroupImp& row, const XiValue& value) override;
    // The value items cycle the cell's value and write it at once (no
    // validation action); false when dealt with.
    bool CycleValue(int32_t position, const XiDbRowGroup& record, bool choose) override;
    // The validation action in the interface's context; the row is not
    // made current (a cell's row is no row of the list's own records).
    bool ValidateValue(int32_t position, const XiValue& previous) override;
    // The heading, read-only state and tool tip as every column's; then
    // the value, tool tip, colours, fonts and display format are asked in
    // the interface's and the edit buffer's contexts: the whole column is
    // fetched again, or only the focused cell when it stands here.
    void RefreshDependents(const XiHandleArray& changes) override;
    // On the heading: the heading menu (none without one, and the list is
    // not asked), once a cell of this column holds the focus; on the cells
    // the column base's menus.
    void ShowPopupMenuAt(const XiPoint& point) override;
    void Clone(XiHandle<XiCvColumnImp>& out) const override;
    void MakeCell(XiHandle<XiCellImp>& out, const XiObj& cellRecord) override;
    // A width the user dragged reaches every matrix column first when the
    // list shares one; then the bound column's handling.
    bool OnEvent40(const XiHandle<XiControlImp>& control, XiEvent40Record& record) override;

private:
    ActionExpression title_;           // 1065 in 3619
    ActionExpression toolTip_;         // 1754 in 3619
    XiHandleArray headingBitmaps_{10}; // XiCvCellExpressionBitmapImp, 3606 in 3619; shared with copies
    XiDbRow keyRecord_;                // the made column's record; empty in the template
};

// The row-heading column of a matrix list: a bound column over the list's
// view that shows the rows' own fields. Its definition holds its column
// properties inside 3619 and the list view's reference outside it.
class XiCvMatrixRowColumnImp : public XiCvColumnImp {
    XI_TYPE_KIND(XiCvMatrixRowColumnImp, XiCvColumnImp)

public:
    XiCvMatrixRowColumnImp(XiResourceImp& node, XiCvMatrixListImp* list, XiCvInterfaceImp* interface);
    XiCvMatrixRowColumnImp(const XiCvMatrixRowColumnImp& other) = default;

    void Clone(XiHandle<XiCvColumnImp>& out) const override;
    // On a row heading with a heading menu: the focus moves into that row
    // first (a note 3121 and no menu when no cell of the row takes it),
    // then the menu of the row headings; elsewhere the list's menu.
    void ShowPopupMenuAt(const XiPoint& point) override;
    // The layout: 3945 { 1555 width }; other properties are reported (602).
    void WriteConfig(XiResNodeBuilder& builder) override;
    void ReadConfig(XiResourceImp& reader, const XiCvLayoutOptions& options) override;
};

// The runtime cell of a matrix list: it reads the cell record into the
// edit buffer when it takes the focus and writes it when it loses it; the
// null key clears the cell's field.
class XiCvMatrixCellImp : public XiCvCellImp {
    XI_TYPE_KIND(XiCvMatrixCellImp, XiCvCellImp)

public:
    XiCvMatrixCellImp(const XiObj& record, XiCvMatrixColumnImp& column) : XiCvCellImp(record, column) {}

    bool OnGetFocus(const XiHandle<XiControlImp>& control) override;
    // The text into the edit buffer, then the write; false keeps the focus.
    bool OnLoseFocus(XiFocusEvent& record) override;
    bool OnChar(const XiHandle<XiControlImp>& control, XiKeyEvent& record) override;
    XiCvMatrixListImp* GetMatrixList() const;
    // The record of the list row the cell stands in; empty when none.
    XiDbRow GetRowRecord() const;
};

// The client through which the matrix list follows its column view: an
// inserted record adds a column at its place, an update moves or retitles
// it, a delete removes it, a change of the whole table rebuilds them.
class XiCvMatrixColumnClientImp : public XiDbClientImp {
    XI_TYPE_KIND(XiCvMatrixColumnClientImp, XiDbClientImp)

public:
    // REQUIRES: list is not null; the list removes the client before it goes.
    explicit XiCvMatrixColumnClientImp(XiCvMatrixListImp* list) noexcept : list_(list) { assert(list_); }
    void OnInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    void OnDelete(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnRefresh(XiDbTableImp& table, bool defer) override;

private:
    XiCvMatrixListImp* list_; // not counted
};

// The client through which the matrix list follows its cell table: the
// cell of a changed record is drawn again (the old and the new cell when
// the record's key moved); a change of the whole table redraws the list.
class XiCvMatrixCellsClientImp : public XiDbClientImp {
    XI_TYPE_KIND(XiCvMatrixCellsClientImp, XiDbClientImp)

public:
    // REQUIRES: list is not null; the list removes the client before it goes.
    explicit XiCvMatrixCellsClientImp(XiCvMatrixListImp* list) noexcept : list_(list) { assert(list_); }
    void OnInsert(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) override;
    void OnDelete(XiDbTableImp& table, const XiDbRowImp& row) override;
    void OnRefresh(XiDbTableImp& table, bool defer) override;

private:
    XiCvMatrixListImp* list_; // not counted
};

// The cross-tab list (3620). Its rows are the records of the list view,
// shown by the row-heading column; every further column stands for one
// record of the column view, in that view's order, and is a copy of the
// column template; each cell shows and edits the one record of the cell
// table whose row foreign key holds the row record's key, whose column
// foreign key holds the column record's key and whose other lookup-index
// fields take the right-hand sides of the cell filter's equalities. A cell
// without record shows a prepared one (keys and filter fields set, the rest
// at defaults); writing such a cell inserts it.
//
// The first Refresh registers the two clients and builds the columns;
// every later one rebuilds the key positions and brings the columns in
// line with the column view (RebuildMatrixColumns), so that the grid keeps
// one column per record and every change arrives once.
//
// The focused cell's record is edited in the edit buffer (a second group
// over the cell table) from BeginCellEdit until WriteCell. GUI thread only.
class XiCvMatrixListImp : public XiCvListImp {
    XI_TYPE_KIND(XiCvMatrixListImp, XiCvListImp)

public:
    // A list without definition (for callers that assemble one).
    XiCvMatrixListImp() = default;
    // Reads every property of the node; one nobody takes is reported.
    XiCvMatrixListImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvMatrixListImp() override;

    static XiHandle<XiImp>& Create(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& argument,
                                   const XiHandle<XiResInterfaceImp>& interface);

    // --- Definition -----------------------------------------------------------------

    bool ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                      const XiHandle<XiResInterfaceImp>& context) override;
    // A view definition (3152) or a table reference read into the view.
    bool ReadSourceView(XiResourceImp& node, XiCvInterfaceImp* interface, XiDbView& target);
    // The list view, read by the row-heading column's definition.
    void SetListView(const XiDbView& view, const XiError& errors) { SetView(view, errors); }
    XiDbView& ColumnViewRef() noexcept { return columnView_; }

    // --- Hook events ------------------------------------------------------------------

    void BindNames(const XiHandle<XiResVariableContextImp>& context) override;
    void Refresh() override;
    void RefreshDependents(const XiHandleArray& changes) override;
    // 3170 { 1050 id, the row-heading column's 3945, and with the shared
    // width 3944 { 1555 the first matrix column's width } }.
    void WriteConfig(XiResNodeBuilder& builder) override;
    void ReadConfig(XiResourceImp& reader, const XiCvLayoutOptions& options) override;
    void OnCellRequest(const XiHandle<XiControlImp>& control, XiCellRequest& request) override;
    // Rows are neither entered, left nor redrawn as rows: the cells are.
    void RedrawRow(int32_t row) override { (void)row; }
    bool OnRowLoseFocus(XiCvRowImp& row) override;
    bool OnRowGetFocus(XiCvRowImp& row) override;
    // A user's new width of a matrix column reaches every matrix column
    // when the list shares one.
    void ChangeColumnWidth(int32_t position, int32_t width) override;

    // --- Columns ----------------------------------------------------------------------

    // A copy of the template for the record, titled from it, added to the
    // list; at its place in the column view's order unless withoutPositioning.
    void AddMatrixColumn(const XiDbRowImp& record, bool withoutPositioning);
    // Moves the column to its place in the column view's order among the
    // others: after every one that does not sort after it.
    void PositionColumn(XiCvMatrixColumnImp& column);
    // The matrix column whose key record equals the record on the column
    // table's primary key; null when none.
    XiCvMatrixColumnImp* FindMatrixColumn(const XiDbRowImp& record) const;
    void UpdateMatrixColumn(const XiDbRowImp& oldRecord, const XiDbRowImp& newRecord);
    void DeleteMatrixColumn(const XiDbRowImp& record);
    // One column per record of the column view again: kept columns are
    // updated, missing ones added, the others removed.
    void RebuildMatrixColumns();
    // With the shared width every matrix column takes the width.
    void SetMatrixColumnWidths(int32_t width);
    // The matrix columns among the children, in order.
    std::vector<XiCvMatrixColumnImp*> MatrixColumns() const;
    XiCvMatrixRowColumnImp* GetRowColumn() const noexcept { return rowColumn_.Get(); }
    XiCvMatrixColumnImp* GetColumnTemplate() const noexcept { return template_.Get(); }
    const XiDbView& GetColumnView() const noexcept { return columnView_; }
    bool HasSharedWidth() const noexcept { return sharedWidth_ != 0; }
    int32_t GetFixedColumns() const noexcept { return fixedColumns_; }

    // --- Cell records -------------------------------------------------------------------

    // The variable context of the cell row group; empty without one.
    XiHandle<XiResVariableContextImp> CellRowGroupContext() const;
    // The pairs of the cell filter: fields of the cell access row with the
    // expressions they must equal. False at the first term that is no
    // equality on a cell field or AND of such; the pairs before it stay.
    bool AnalyseCellFilter(const XiExpr& filter);
    // Each field of the lookup index is covered by a foreign key or a filter
    // pair; an uncovered one is reported (101, 3134) and the check goes on.
    void CheckLookupIndex();
    // The cell record of the row and column records into the cell access
    // row; null when the cell table holds none.
    XiDbAccessRowImp* FindCell(const XiDbRowImp& rowRecord, const XiDbRowImp& columnRecord);
    // A new cell record with its key and filter fields set, the rest at
    // defaults or null, in the cell access row.
    XiDbAccessRowImp* PrepareCell(const XiDbRowImp& rowRecord, const XiDbRowImp& columnRecord);
    // The column at the index of the cell's record, found or prepared.
    XiDbColumnImp* GetCellValue(const XiDbRowImp& rowRecord, const XiDbRowImp& columnRecord, int32_t index);
    // A value the lookup index needs from the filter is null: nothing is
    // written then.
    bool HasNullFilterValue();
    // The edit buffer takes the cell row group's record, unchanged; then the
    // before-edit action runs.
    void BeginCellEdit();
    // Writes a changed edit buffer: an update of the record it was read
    // with when that was found, else an insert, in a transaction of its own
    // that is rolled back when the write fails. Without a database nothing
    // is written and 106 is reported. True when nothing needed writing.
    [[nodiscard]] bool WriteCell();
    void RunAfterWriteAction();
    void SetEditValue(int32_t index, const XiValue& value);
    // The null key: an existing cell record's field becomes null.
    void ClearCell(XiCvMatrixCellImp& cell);
    // The paste: each text into the cell of its column, an empty text
    // clearing an existing cell; the texts start again from the first when
    // the columns outnumber them.
    bool AssignFieldsFromText(XiDbRowGroupImp& group, XiCvDeltaRowGroupImp& undo,
                              const std::vector<XiString>& fields, XiCellRangeImp& selection) override;
    // A cell record changed elsewhere: its cell is drawn again, and a
    // focused one's edit buffer takes the record.
    void CellChanged(const XiDbRowImp& cellRecord);
    // The matrix cell of this list that holds the focus; empty when none.
    // The interface makes a new cell object for each question.
    XiHandle<XiCvMatrixCellImp> FocusCell() const;
    // Whether the focused cell is the column's cell in the row of the record.
    bool IsFocusCell(const XiCvMatrixColumnImp& column, const XiDbRowImp& rowRecord) const;

    const XiDbTable& GetCellTable() const noexcept { return cellTable_; }
    const XiDbRowGroup& GetCellGroup() const noexcept { return cellGroup_; }
    const XiDbRowGroup& GetEditBuffer() const noexcept { return editBuffer_; }
    int32_t GetFilterPairCount() const noexcept { return static_cast<int32_t>(filterFields_.size()); }
    int32_t GetCellIndexPosition() const noexcept { return cellIndex_; }
    const XiHandle<XiDbForeignKeyImp>& GetRowForeignKey() const noexcept { return rowForeignKey_; }
    const XiHandle<XiDbForeignKeyImp>& GetColumnForeignKey() const noexcept { return columnForeignKey_; }
    const XiDbRowGroup& GetColumnRowGroup() const noexcept { return columnGroup_; }

private:
    // The steps of reading the definition.
    void ReadCellsDefinition(XiResourceImp& node, XiCvInterfaceImp* interface);
    bool ReadCellTable(XiResourceImp& node, XiCvInterfaceImp* interface, XiDbTable& target);
    XiHandle<XiDbForeignKeyImp> FindCellForeignKey(XiResourceImp& node);
    void ReadCellsProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    // The steps of Refresh: the key positions, the first registration of the
    // clients and columns, and the later refreshes' rebuild.
    void BuildKeyPositions(const XiDbView& view, std::vector<int32_t>& out) const;
    void RegisterClients();
    void ReadAllColumns();
    // The column row group takes the record, then the column's heading.
    void ApplyHeading(XiCvMatrixColumnImp& column, const XiDbRowImp& record);
    // Cell lookup: the key values and filter values into the cell access row.
    // REQUIRES: the cell row group is set.
    void CopyKeyValues(const XiDbForeignKeyImp* key, const XiDbRowImp& source,
                       const std::vector<int32_t>& positions);
    void ApplyFilterValues();
    bool IsCellField(const XiExpr& operand, XiValue& field);
    XiDbDatabaseImp* CellDatabase() const;
    void ReportNoDatabase();
    // The XI row that shows the row record; -1 when none.
    int32_t RowOfRecord(const XiDbRowImp& rowRecord);
    void RefreshCell(int32_t row, const XiCvMatrixColumnImp& column);
    // The debug check: the cell table, its row group and the edit buffer are
    // set together or not at all (ReadProperty makes them as one).
    bool CellPartsAgree() const noexcept {
        return cellGroup_.IsSet() == cellTable_.IsSet() && editBuffer_.IsSet() == cellTable_.IsSet();
    }

    XiDbTable cellTable_;                          // the cell records' table
    XiHandle<XiDbTableImp> ownCellTable_;          // a table the definition made, adopted by the interface
    XiDbView columnView_;                          // the columns' records
    XiDbRowGroup cellGroup_;                       // one access row over the cell table; the cells' context
    XiDbRowGroup editBuffer_;                      // the focused cell's record
    XiHandle<XiDbForeignKeyImp> columnForeignKey_; // 3613
    XiHandle<XiDbForeignKeyImp> rowForeignKey_;    // 3612
    XiHandle<XiCvMatrixColumnImp> template_;       // 3617
    ActionExpression rowTitle_;                    // 3615
    XiResAction beforeEdit_, afterWrite_;          // 3296, 3295
    ActionExpression cellFilter_;                  // 3614
    XiHandle<XiCvMatrixColumnClientImp> columnClient_;
    XiHandle<XiCvMatrixCellsClientImp> cellsClient_;
    XiHandle<XiCvMatrixRowColumnImp> rowColumn_; // 3616
    XiDbRowGroup columnGroup_;                   // reading position of the column view
    int32_t fixedColumns_ = 1;                   // 1611
    uint8_t sharedWidth_ = 0;                    // 3759
    XiError cellsErrors_;                        // where the cells definition stood
    int32_t cellIndex_ = 0;                      // 3923: position of the lookup index
    std::vector<XiValue> filterFields_;          // values of cell access row columns
    std::vector<XiExpr> filterValues_;           // what each must equal, same order
    std::vector<XiExpr> indexFilterValues_;      // those the lookup index needs (index 0 only)
    std::vector<int32_t>
        columnKeyPositions_; // column indexes of the column table's key in the column view's row
    std::vector<int32_t> rowKeyPositions_; // the same for the row table in the list view's row
    bool clientsRegistered_ = false;       // the first Refresh registered both clients
    bool cellFound_ = false;               // the cell access row holds a stored record
    bool editFound_ = false;               // the edit buffer's record was stored before
};

// Registers the matrix list's creator under 3620.
void RegisterMatrixList();
