#pragma once
// Fixtures of the query tests: a file database in a temporary folder with
// two tables, rows inserted from texts, a row group over both tables, the
// debug log kept in memory, and helpers that drain pipes into texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "core/xin_services.h"
#include "db/core/access_row.h"
#include "db/query/index_scan_pipe.h"
#include "db/query/pipe.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace querytest {

inline std::vector<std::string>& LogLines() {
    static std::vector<std::string> lines;
    return lines;
}

inline void KeepLine(const XiString& line) {
    LogLines().push_back(line.c_str());
}

// Passes its input on and counts how often it was read.
class CountingPipe : public XiDbPipeImp {
    XI_TYPE_OWN(CountingPipe)

public:
    explicit CountingPipe(const XiDbPipe& input) : input_(input) {}
    int32_t GetCount() override { return input_->GetCount(); }
    void GetSortOrder(XiDbSortOrder& out) override { input_->GetSortOrder(out); }
    void AddAttribute(const XiHandle<XiDbArrayPositionImp>& position) override {
        input_->AddAttribute(position);
    }
    void First(XiDbRecord& out) override {
        ++firsts;
        input_->First(out);
    }
    void Next(XiDbRecord& out) override {
        ++nexts;
        input_->Next(out);
    }
    void MakeNullRecord(XiDbRecord& out) override { input_->MakeNullRecord(out); }
    void Dump(int32_t depth) override { input_->Dump(depth); }

    int32_t firsts = 0;
    int32_t nexts = 0;

private:
    XiDbPipe input_;
};

// T (row index 0): Id, Name, Num, Amount; key Id; index I on Num, N on Name.
// U (row index 1): Id, Ref, Tag; key Id; index ByRef on Ref, RefTag on (Ref, Tag).
class QueryTest : public fileengtest::FileDbTest {
protected:
    void SetUp() override {
        FileDbTest::SetUp();
        LogLines().clear();
        previousSink_ = XinSetDebugLogSink(&KeepLine);
        db = Define("Name( Q ) Version( \"1\" )\n"
                    "Table { Name( T )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Name ) DataType( VarString ) Length( 20 ) }\n"
                    "  Field { Name( Num ) DataType( LongInt ) }\n"
                    "  Field { Name( Amount ) DataType( Double ) }\n"
                    "  Key { Part( Id ) }\n"
                    "  Index { Name( I ) Part( Num ) }\n"
                    "  Index { Name( N ) Part( Name ) } }\n"
                    "Table { Name( U )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Ref ) DataType( LongInt ) }\n"
                    "  Field { Name( Tag ) DataType( VarString ) Length( 20 ) }\n"
                    "  Key { Part( Id ) }\n"
                    "  Index { Name( ByRef ) Part( Ref ) }\n"
                    "  Index { Name( RefTag ) Part( Ref ) Part( Tag ) } }\n");
        ASSERT_TRUE(db->Create(XiString("q"), XiString(), XiString(), XiString()));
        t = Table(XiDbDatabase(db.Get()), "T");
        u = Table(XiDbDatabase(db.Get()), "U");
        group = XiMake<XiDbRowGroupImp>(*t);
        ASSERT_TRUE(group->AddAccessRow(XiDbAccessRow(new XiDbAccessRowImp(XiString("U"), *u)), XiError()));
    }
    void TearDown() override {
        XinSetDebugLogSink(previousSink_);
        group.Reset();
        FileDbTest::TearDown();
    }

    // Inserts one record per entry, values in field order (null: nullptr).
    void Fill(XiDbKFS2TableImp& table, const std::vector<std::vector<const char*>>& records) {
        for (const auto& values : records)
            ASSERT_TRUE(Insert(table, *Row(table, values)));
    }
    static XiDbIndex IndexOf(XiDbKFS2TableImp& table, const char* name) {
        for (int32_t i = 0; i < table.GetIndexCount(); ++i) {
            XiDbIndex index;
            table.GetIndex(index, i);
            if (index->GetName() == name)
                return index;
        }
        return XiDbIndex();
    }
    static XiDbIndex IndexAt(XiDbKFS2TableImp& table, int32_t position) {
        XiDbIndex index;
        table.GetIndex(index, position);
        return index;
    }
    static XiHandle<XiDbArrayPositionImp> At(int32_t row, int32_t column) {
        return XiMake<XiDbArrayPositionImp>(row, column);
    }
    // An order of ascending positions {row, column}.
    static XiDbSortOrder Order(std::vector<std::pair<int32_t, int32_t>> positions) {
        XiDbSortOrder order(new XiDbSortOrderImp());
        for (auto [row, column] : positions)
            order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(At(row, column), false));
        return order;
    }
    // Every record of the table in the index's order, at the row index.
    static XiDbPipe ScanOf(XiDbKFS2TableImp& table, int32_t rowIndex, const char* index) {
        return XiDbPipe(new XiDbKFSIndexScanPipeImp(table, rowIndex, IndexOf(table, index)));
    }
    // An expression reading the row group's column at the position.
    XiExpr ColumnExpr(int32_t row, int32_t column) const {
        return XiExpr(new XiExprVariableImp(group->GetColumn(*At(row, column))->GetVariable(), 0));
    }
    // The text of the record's value at the position: "null", "-" when the
    // record does not answer.
    static std::string ValueText(XiDbRecordImp& record, int32_t row, int32_t column) {
        XiValue value = XiDbRecordValue(record, *At(row, column));
        if (value.IsEmpty())
            return "-";
        if (value->IsNull())
            return "null";
        return value.AsString().c_str();
    }
    // Every record the pipe yields from First, as texts of the columns
    // ({row, column}), joined by ",".
    static std::vector<std::string> Drain(XiDbPipeImp& pipe,
                                          std::vector<std::pair<int32_t, int32_t>> columns) {
        std::vector<std::string> out;
        XiDbRecord record;
        for (pipe.First(record); record.IsSet(); pipe.Next(record)) {
            std::string text;
            for (auto [row, column] : columns)
                text += (text.empty() ? "" : ",") + ValueText(*record, row, column);
            out.push_back(text);
            if (out.size() > 1000)
                break; // a pipe that never ends fails the comparison instead of hanging
        }
        return out;
    }

    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbKFS2TableImp* t = nullptr;
    XiDbKFS2TableImp* u = nullptr;
    XiDbRowGroup group; // access row 0 over T, 1 over U

private:
    XinDebugLogSink previousSink_ = nullptr;
};

} // namespace querytest
