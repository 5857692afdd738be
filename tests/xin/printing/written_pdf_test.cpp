// The check of a written PDF file: files made by hand from the layout's
// end (the offset of the last cross-reference section, the end mark), whole
// and cut short in each way a failed write can leave them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "xin/printing/written_pdf.h"

namespace {

namespace fs = std::filesystem;

// A PDF of one object whose last section is the given text, with its end
// pointing at that section.
std::string Pdf(const std::string& section) {
    std::string text = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const size_t offset = text.size();
    text += section + "trailer\n<< /Size 2 /Root 1 0 R >>\n";
    return text + "startxref\n" + std::to_string(offset) + "\n%%EOF\n";
}

TEST(WrittenPdfTest, OnlyAFileWithItsEndAndItsSectionInPlaceIsWhole) {
    const fs::path folder = fs::path(testing::TempDir()) / ("written_pdf_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string table = "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n";
    const std::string whole = Pdf(table);
    const size_t body = whole.find("<<");
    const struct {
        const char* name;
        std::string bytes;
        bool whole;
    } cases[] = {
        {"a table", whole, true},
        {"a stream section", Pdf("2 0 obj\n<< /Type /XRef >>\nstream\nendstream\nendobj\n"), true},
        {"blanks after the end mark", whole + "\n\n", true},
        {"the end mark lost", whole.substr(0, whole.size() - 3), false},
        {"cut before its end", whole.substr(0, whole.size() / 2), false},
        {"bytes lost in the middle", whole.substr(0, body) + whole.substr(body + 6), false},
        {"an offset past the end", whole.substr(0, whole.find("startxref")) + "startxref\n99999\n%%EOF\n",
         false},
        {"an offset of too many digits",
         whole.substr(0, whole.find("startxref")) + "startxref\n0000000000000000000045\n%%EOF\n", false},
        {"no offset", whole.substr(0, whole.find("startxref")) + "startxref\n%%EOF\n", false},
        {"not a PDF", "%PDX" + whole.substr(4), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / "out.pdf").string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(XinPdfIsWhole(path), c.whole);
        EXPECT_EQ(XinKeepPdfIfWhole(path), c.whole);
        EXPECT_EQ(fs::exists(path), c.whole) << "a file cut short is removed, a whole one kept";
        fs::remove(path);
    }
    EXPECT_FALSE(XinPdfIsWhole((folder / "none.pdf").string()));
    fs::remove_all(folder);
}

} // namespace
