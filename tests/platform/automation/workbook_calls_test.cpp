#include "platform/automation/workbook_calls.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

// A stored (uncompressed) zip package of the parts given; the directory
// entry of the part named `claimed` states the sizes given instead of its
// own, and the end record states a directory `overrun` bytes longer than it
// is, as a damaged file may.
struct Part {
    std::string name, bytes;
};

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

std::string StoredZip(const std::vector<Part>& parts, const std::string& claimed, uint32_t storedSize,
                      uint32_t unpackedSize, uint32_t overrun) {
    std::string out, directory;
    for (const Part& part : parts) {
        const auto offset = static_cast<uint32_t>(out.size());
        const auto size = static_cast<uint32_t>(part.bytes.size());
        const uint32_t crc = Crc32(part.bytes);
        Put(out, 0x04034b50, 4);
        Put(out, 20, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 2), Put(out, 0, 2);
        Put(out, crc, 4), Put(out, size, 4), Put(out, size, 4);
        Put(out, static_cast<uint32_t>(part.name.size()), 2), Put(out, 0, 2);
        out += part.name + part.bytes;
        const bool lies = part.name == claimed;
        Put(directory, 0x02014b50, 4);
        Put(directory, 20, 2), Put(directory, 20, 2), Put(directory, 0, 2), Put(directory, 0, 2);
        Put(directory, 0, 2), Put(directory, 0, 2);
        Put(directory, crc, 4), Put(directory, lies ? storedSize : size, 4);
        Put(directory, lies ? unpackedSize : size, 4);
        Put(directory, static_cast<uint32_t>(part.name.size()), 2), Put(directory, 0, 2), Put(directory, 0, 2);
        Put(directory, 0, 2), Put(directory, 0, 2), Put(directory, 0, 4), Put(directory, offset, 4);
        directory += part.name;
    }
    const auto start = static_cast<uint32_t>(out.size());
    out += directory;
    Put(out, 0x06054b50, 4);
    Put(out, 0, 2), Put(out, 0, 2);
    Put(out, static_cast<uint32_t>(parts.size()), 2), Put(out, static_cast<uint32_t>(parts.size()), 2);
    Put(out, static_cast<uint32_t>(directory.size()) + overrun, 4), Put(out, start, 4), Put(out, 0, 2);
    return out;
}

int64_t PeakKilobytes() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The reader allocates the sizes a package's directory claims before it
// reads a byte: a small damaged package claiming a part of 4 GiB stored, or
// unpacked past any workbook part, or claiming it in a directory that
// overruns the end record, is refused as unreadable without the memory it
// asks for, while the same package with its true sizes reads.
TEST(WorkbookModule, PackageClaimingPartsPastItsSizeIsRefusedUnread) {
    const QnWorkbookCalls* calls = plat::LoadWorkbook();
    ASSERT_NE(calls, nullptr);
    const std::vector<Part> parts = {
        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
        {"content.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
         "<office:body><office:spreadsheet><table:table table:name=\"S\"><table:table-row>"
         "<table:table-cell office:value-type=\"float\" office:value=\"2.5\"><text:p>2.5</text:p>"
         "</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
         "</office:document-content>"}};
    const uint32_t trueSize = static_cast<uint32_t>(parts[1].bytes.size());
    const struct {
        const char* name;
        uint32_t stored, unpacked, overrun;
        bool reads;
    } cases[] = {
        {"true sizes", trueSize, trueSize, 0, true},
        {"stored size of 4 GiB", 0xffffffffu, trueSize, 0, false},
        {"unpacked size past any part", trueSize, 0xfffffff0u, 0, false},
        {"4 GiB in a directory past its end", 0xffffffffu, trueSize, 64, false},
    };
    const std::string path = testing::TempDir() + "workbook_calls_sizes.ods";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << StoredZip(parts, "content.xml", c.stored, c.unpacked, c.overrun);
        }
        const int64_t before = PeakKilobytes();
        const Reading r = Read(*calls, path);
        EXPECT_LT(PeakKilobytes() - before, int64_t{512} * 1024) << "kilobytes more at the peak";
        ASSERT_TRUE(r.unpacked);
        EXPECT_EQ(r.ok, c.reads) << r.why;
        if (c.reads) {
            const Cell* cell = r.sheet.Find(0, 0);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->number, 2.5);
        } else {
            EXPECT_FALSE(r.why.empty());
        }
    }
    std::remove(path.c_str());
}

} // namespace
