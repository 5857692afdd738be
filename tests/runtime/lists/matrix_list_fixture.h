#pragma once

// A fixture of the matrix list's tests: a file database of the newer kind
// in a temporary folder holding the rows (RowT: Id, Name), the columns
// (ColT: Id, Ord, Title, ordered by Ord) and the cells (Cells: Row, Col,
// Kind, Slot, Value; keyed by all but Value, with foreign keys to RowT and
// ColT and a second index ByCol), and a matrix list read into a window
// whose variables K and S the default cell filter "c.Kind == K AND S ==
// c.Slot" names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/expr/expr_identifier.h"
#include "runtime/lists/matrix_list.h"
#include "runtime/windows/interface.h"
#include "tests/runtime/lists/list_fixture.h"

namespace matrixtest {

using namespace listtest;

// One cell record: row, column, kind, slot, value (-1: null).
struct Cell {
    int32_t row, col, kind, slot, value;
};
// One column record: id, order, title.
struct Col {
    int32_t id, ord;
    const char* title;
};

inline XiExpr Ident(const char* text) {
    return XiExpr(new XiExprIdentifierImp(XiString(text)));
}
inline XiExpr Number(int32_t n) {
    return XiExpr(XiValue(n));
}

// The matrix list's message texts, showing their id and arguments.
class MatrixIds : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        switch (id) {
        case 3134:
            return XiString("3134 %s");
        case 3135:
            return XiString("3135");
        case 3121:
            return XiString("3121");
        case 2091:
            return XiString("2091");
        default:
            return XiString("");
        }
    }
};

class MatrixTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        XiStringTableAppend(new MatrixIds);
        RegisterMatrixList();
        grid = runtimetest::NewFileDatabase(
            *application,
            "Name( Grid ) Version( \"1.0\" ) "
            "Table { Name( RowT ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( Name ) DataType( VarString ) Length( 10 ) AllowNull( true ) } Key { Part( Id ) } "
            "} "
            "Table { Name( ColT ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( Ord ) DataType( LongInt ) AllowNull( true ) } "
            "Field { Name( Title ) DataType( VarString ) Length( 10 ) AllowNull( true ) } Key { Part( Id ) } "
            "} "
            "Table { Name( Cells ) Field { Name( Row ) DataType( LongInt ) } Field { Name( Col ) DataType( "
            "LongInt ) "
            "} Field { Name( Kind ) DataType( LongInt ) } Field { Name( Slot ) DataType( LongInt ) } "
            "Field { Name( Value ) DataType( LongInt ) AllowNull( true ) } "
            "Key { Part( Row ) Part( Col ) Part( Kind ) Part( Slot ) } "
            "Index { Name( ByCol ) Part( Col ) Part( Row ) Part( Kind ) Part( Slot ) } "
            "ForeignKey { Name( ToRow ) Part( Row ) Table( RowT ) } "
            "ForeignKey { Name( ToCol ) Part( Col ) Table( ColT ) } }",
            fileengtest::FileDatabaseSchema(), dir / "grid", dbErrors);
        ASSERT_TRUE(grid.IsSet());
        application->GetRootContext()->AddDatabase(grid);
        for (const char* name : {"RowT", "ColT", "Cells"}) {
            XiDbTable table;
            grid->FindTable(table, XiString(name));
            ASSERT_TRUE(table.IsSet()) << name;
            tables.push_back(table);
        }
        filter = (Ident("c.Kind") == Ident("K")) && (Ident("S") == Ident("c.Slot"));
    }
    void TearDown() override {
        window.Reset();
        tables.clear();
        grid.Reset();
        ListTest::TearDown();
    }

    XiDbTable& RowTable() { return tables[0]; }
    XiDbTable& ColTable() { return tables[1]; }
    XiDbTable& CellTable() { return tables[2]; }

    // Inserts, updates or deletes records of a table, each in a transaction
    // of its own, as another context of the program would.
    void InsertRecord(XiDbTable& table, const std::vector<XiValue>& values) {
        ASSERT_TRUE(grid->BeginTransaction(false));
        XiDbRow row(new XiDbRowImp(*table));
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].IsSet())
                (void)row->ColumnAt(static_cast<int32_t>(i))->GetValue()->AssignFrom(values[i]);
            else
                row->ColumnAt(static_cast<int32_t>(i))->GetValue()->SetNull(true);
        ASSERT_TRUE(table->InsertRecord(*row, false));
        ASSERT_TRUE(grid->EndTransaction(true));
    }
    // The stored record whose first field is the key (RowT, ColT).
    XiDbRow Stored(XiDbTable& table, int32_t id) {
        XiDbRow key(new XiDbRowImp(*table));
        (void)key->ColumnAt(0)->GetValue()->AssignFrom(XiValue(id));
        XiDbIndex index;
        table->GetIndex(index, 0);
        XiDbRow out(new XiDbRowImp(*table));
        return table->FindRecord(index, *key, *out, XiHandleBase()) ? out : XiDbRow();
    }
    void UpdateColumn(int32_t id, int32_t ord, const char* title) {
        XiDbRow old = Stored(ColTable(), id);
        ASSERT_TRUE(old.IsSet());
        XiDbRow now(new XiDbRowImp(*old));
        now->CopyValuesFrom(*old);
        (void)now->ColumnAt(1)->GetValue()->AssignFrom(XiValue(ord));
        (void)now->ColumnAt(2)->GetValue()->AssignFrom(XiValue(title));
        ASSERT_TRUE(grid->BeginTransaction(false));
        ASSERT_TRUE(ColTable()->UpdateRecord(*old, *now));
        ASSERT_TRUE(grid->EndTransaction(true));
    }
    void DeleteColumn(int32_t id) {
        XiDbRow old = Stored(ColTable(), id);
        ASSERT_TRUE(old.IsSet());
        ASSERT_TRUE(grid->BeginTransaction(false));
        ASSERT_TRUE(ColTable()->DeleteRecord(*old, XiHandleBase()));
        ASSERT_TRUE(grid->EndTransaction(true));
    }
    void Fill(const std::vector<int32_t>& rowIds, const std::vector<Col>& cols,
              const std::vector<Cell>& cells) {
        for (int32_t id : rowIds)
            InsertRecord(RowTable(), {XiValue(id), XiValue(("r" + std::to_string(id)).c_str())});
        for (const Col& c : cols)
            InsertRecord(ColTable(), {XiValue(c.id), XiValue(c.ord), XiValue(c.title)});
        for (const Cell& c : cells)
            InsertRecord(CellTable(), {XiValue(c.row), XiValue(c.col), XiValue(c.kind), XiValue(c.slot),
                                       c.value < 0 ? XiValue() : XiValue(c.value)});
    }

    // The matrix list's definition: the row-heading column over RowT, the
    // template over ColT sorted by Ord titled by ColT.Title, and the cells
    // over Cells (access row c) showing c.Value through the filter.
    std::vector<Prop> MatrixDefinition(std::vector<Prop> cellsMore = {}, std::vector<Prop> listMore = {}) {
        std::vector<Prop> cells = {Text(2033, "Grid.Cells"),
                                   Text(3664, "c"),
                                   Text(3612, "ToRow"),
                                   Text(3613, "ToCol"),
                                   Composite(3123, {Expr(3022, "c.Value")}),
                                   Expr(3614, "@filter")};
        cells.insert(cells.end(), cellsMore.begin(), cellsMore.end());
        std::vector<Prop> list = {
            Int(1050, 7),
            Composite(3616,
                      {Text(2033, "Grid.RowT"), Composite(3619, {Int(1050, 8), Expr(3022, "RowT.Name")})}),
            Composite(3617, {Composite(3152, {Text(2033, "Grid.ColT"), Composite(2077, {Text(2026, "Ord")})}),
                             Composite(3619, {Int(1050, 9), Expr(1065, "ColT.Title")})}),
            Composite(3618, std::move(cells))};
        list.insert(list.end(), listMore.begin(), listMore.end());
        return list;
    }
    // The window of the matrix list, shown with K = 1 and S = 0; null when
    // the window made none.
    XiCvMatrixListImp* Show(const std::vector<Prop>& definition) { return ShowWith(definition); }
    // The same with the variables Heading ("rows") and Limit (3) as well.
    XiCvMatrixListImp* ShowWith(const std::vector<Prop>& definition) {
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Definition"), -1));
        AddWithFilter(builder, Composite(kXiTypeMatrixList, definition));
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), readErrors);
        window = XiMake<XiCvWindowImp>(reader.Get(), XiHandle<XiWindowImp>(), XiString("W"), XiResAction(),
                                       XiResAction());
        AddVariable(window->GetContext(), "K", XiValue(int32_t{1}));
        AddVariable(window->GetContext(), "S", XiValue(int32_t{0}));
        AddVariable(window->GetContext(), "Heading", XiValue("rows"));
        AddVariable(window->GetContext(), "Limit", XiValue(int32_t{3}));
        EXPECT_TRUE(window->Show());
        return Find<XiCvMatrixListImp>(window, 7);
    }
    // The Add of the window fixture, with the cell filter's placeholder
    // replaced by the fixture's filter expression (none when it is empty).
    void AddWithFilter(XiResNodeBuilder& builder, const Prop& p) {
        if (const auto* name = std::get_if<wintest::Name>(&p.value); name && name->text == "@limit") {
            ASSERT_TRUE(builder.AddProperty(p.id, kXiKindExpression));
            ASSERT_TRUE(builder.SetExpression(filterOfView));
            return;
        }
        if (const auto* name = std::get_if<wintest::Name>(&p.value); name && name->text == "@filter") {
            if (filter.IsSet()) {
                ASSERT_TRUE(builder.AddProperty(p.id, kXiKindExpression));
                ASSERT_TRUE(builder.SetExpression(filter));
            }
            return;
        }
        if (!p.composite) {
            wintest::Add(builder, p);
            return;
        }
        ASSERT_TRUE(builder.AddProperty(p.id, kXiKindComposite));
        for (const Prop& child : p.children)
            AddWithFilter(builder, child);
        ASSERT_TRUE(builder.EndComposite(p.id));
    }

    // The titles of the matrix columns in order.
    static std::vector<std::string> Titles(const XiCvMatrixListImp& list) {
        std::vector<std::string> out;
        for (XiCvMatrixColumnImp* column : list.MatrixColumns()) {
            XiString text;
            column->GetText(text);
            out.emplace_back(text.c_str());
        }
        return out;
    }
    // The grid as the list shows it: per row "id|cell|cell...", an empty
    // text for a null cell.
    static std::vector<std::string> Grid(XiCvMatrixListImp& list) {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < list.GetRecordCount(); ++i) {
            XiDbRowGroup record;
            if (!list.RecordAt(i, record))
                break;
            std::string line = record->GetFirstRow()->ColumnAt(0)->GetValue().AsString().c_str();
            for (XiCvMatrixColumnImp* column : list.MatrixColumns()) {
                XiDbColumnImp* cell = column->GetRowColumn(*record);
                line += "|";
                if (cell && !cell->GetValue()->IsNull())
                    line += cell->GetValue().AsString().c_str();
            }
            lines.push_back(line);
        }
        return lines;
    }
    // The number of stored cell records, counted by a fresh view.
    int32_t CellCount() { return XiMake<XiDbViewImp>(*CellTable())->GetRecordCount(); }
    // The stored Value of a cell ("null", or "none" without record).
    std::string StoredValue(int32_t row, int32_t col, int32_t kind = 1, int32_t slot = 0) {
        XiDbRow key(new XiDbRowImp(*CellTable()));
        const int32_t parts[] = {row, col, kind, slot};
        for (int32_t i = 0; i < 4; ++i)
            (void)key->ColumnAt(i)->GetValue()->AssignFrom(XiValue(parts[i]));
        XiDbIndex index;
        CellTable()->GetIndex(index, 0);
        XiDbRow out(new XiDbRowImp(*CellTable()));
        if (!CellTable()->FindRecord(index, *key, *out, XiHandleBase()))
            return "none";
        const XiValue value = out->ColumnAt(4)->GetValue();
        return value->IsNull() ? "null" : value.AsString().c_str();
    }

    XiDbDatabase grid;
    std::vector<XiDbTable> tables;
    XiExpr filter;
    XiExpr filterOfView; // the column view's filter where "@limit" stands
    XiHandle<XiCvWindowImp> window;
};

// What sqlite3 answers for the pivot of the same records: one line per
// row in Id order, "id|value|..." with one LEFT JOIN per column record in
// the order (Ord, Id), each on kind 1 and slot 0.
inline std::vector<std::string> SqlitePivot(const std::vector<int32_t>& rowIds, const std::vector<Col>& cols,
                                            const std::vector<Cell>& cells) {
    std::string sql = "CREATE TABLE r(id INTEGER);CREATE TABLE c(id INTEGER, ord INTEGER);"
                      "CREATE TABLE x(row INTEGER, col INTEGER, kind INTEGER, slot INTEGER, value INTEGER);";
    for (int32_t id : rowIds)
        sql += "INSERT INTO r VALUES(" + std::to_string(id) + ");";
    for (const Col& c : cols)
        sql += "INSERT INTO c VALUES(" + std::to_string(c.id) + "," + std::to_string(c.ord) + ");";
    for (const Cell& c : cells)
        sql += "INSERT INTO x VALUES(" + std::to_string(c.row) + "," + std::to_string(c.col) + "," +
               std::to_string(c.kind) + "," + std::to_string(c.slot) + "," +
               (c.value < 0 ? std::string("NULL") : std::to_string(c.value)) + ");";
    // The column order comes from sqlite too.
    std::vector<Col> ordered = cols;
    std::sort(ordered.begin(), ordered.end(),
              [](const Col& a, const Col& b) { return a.ord != b.ord ? a.ord < b.ord : a.id < b.id; });
    std::string select = "SELECT r.id";
    std::string joins;
    for (size_t i = 0; i < ordered.size(); ++i) {
        const std::string alias = "j" + std::to_string(i);
        select += ", " + alias + ".value";
        joins += " LEFT JOIN x " + alias + " ON " + alias + ".row = r.id AND " + alias +
                 ".col = " + std::to_string(ordered[i].id) + " AND " + alias + ".kind = 1 AND " + alias +
                 ".slot = 0";
    }
    sql += select + " FROM r" + joins + " ORDER BY r.id;";
    return SqliteLines(sql);
}

} // namespace matrixtest
