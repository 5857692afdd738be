#include "platform/automation/workbook_calls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/automation/workbook_sheet.h"

namespace {

using plat::workbook::Cell;
using plat::workbook::Sheet;

// The reading the module answers for a file, unpacked.
struct Reading {
    bool unpacked = false;
    bool ok = false;
    std::string why;
    Sheet sheet;
};

Reading Read(const QnWorkbookCalls& calls, const std::string& path) {
    uint64_t size = 0;
    char* packed = calls.read_book(path.c_str(), &size);
    Reading r;
    if (!packed)
        return r;
    r.unpacked = plat::workbook::UnpackReading(std::string(packed, size), r.ok, r.why, r.sheet);
    calls.free_bytes(packed);
    return r;
}

// The spreadsheet module is built beside the programs and found at the first
// workbook: a build that leaves it out, or a loader that looks in the wrong
// place, fails every transfer to or from a spreadsheet.
TEST(WorkbookModule, LoadsOnFirstUseWithEveryCall) {
    const QnWorkbookCalls* calls = plat::LoadWorkbook();
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(calls->version, plat::kQnWorkbookVersion);
    EXPECT_EQ(plat::LoadWorkbook(), calls) << "loaded once and kept";
    EXPECT_NE(calls->read_book, nullptr);
    EXPECT_NE(calls->free_bytes, nullptr);
    EXPECT_NE(calls->write_book, nullptr);
}

// A sheet crosses the module as bytes both ways: what is written comes back
// cell for cell, with the kinds the file format keeps (a plain-number text
// becomes a number), and a file that cannot be read answers a reason, not
// a crash and not an empty success.
TEST(WorkbookModule, SheetRoundTripsThroughTheModule) {
    const QnWorkbookCalls* calls = plat::LoadWorkbook();
    ASSERT_NE(calls, nullptr);
    Sheet sheet;
    sheet.At(0, 0) = Cell{Cell::kText, true, 0, "Name"};
    sheet.At(0, 1) = Cell{Cell::kText, false, 0, "M\xfcller"}; // Windows-1252 u-umlaut
    sheet.At(1, 0) = Cell{Cell::kNumber, false, 2.5, ""};
    sheet.At(1, 1) = Cell{Cell::kText, false, 0, "-12"};
    sheet.At(2, 2) = Cell{Cell::kBool, false, 1, ""};
    const std::string path = testing::TempDir() + "workbook_calls_test.xlsx";
    const std::string packed = plat::workbook::PackReading(true, "", sheet);
    ASSERT_NE(calls->write_book(path.c_str(), packed.data(), packed.size()), 0);

    const Reading back = Read(*calls, path);
    std::remove(path.c_str());
    ASSERT_TRUE(back.unpacked);
    ASSERT_TRUE(back.ok) << back.why;
    struct Expected {
        int32_t row, column;
        Cell::Kind kind;
        double number;
        const char* text;
    } cases[] = {{0, 0, Cell::kText, 0, "Name"}, {0, 1, Cell::kText, 0, "M\xfcller"},
                 {1, 0, Cell::kNumber, 2.5, ""}, {1, 1, Cell::kNumber, -12, ""},
                 {2, 2, Cell::kBool, 1, ""},     {2, 0, Cell::kEmpty, 0, ""}};
    for (const Expected& e : cases) {
        SCOPED_TRACE(testing::Message() << "row " << e.row << " column " << e.column);
        const Cell* cell = back.sheet.Find(e.row, e.column);
        const Cell empty;
        const Cell& got = cell ? *cell : empty;
        EXPECT_EQ(got.kind, e.kind);
        EXPECT_EQ(got.number, e.number);
        EXPECT_EQ(got.text, e.text);
    }

    const Reading missing = Read(*calls, testing::TempDir() + "no_such_workbook.xlsx");
    ASSERT_TRUE(missing.unpacked);
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.why.empty());
}

} // namespace
