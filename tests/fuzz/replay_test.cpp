// Every input the fuzz targets were ever fed that mattered: the seed corpora
// and the reproducers of faults once found, kept under tests/data/fuzz/, and
// large hostile inputs generated here. Each must end quickly with a report or
// a result, never a crash, a hang or a sanitizer report.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"

namespace {

namespace fs = std::filesystem;

const char* const kTargets[] = {"script_text",    "binary_project", "binary_record", "value_text",
                                "script_project", "dbase",          "bitmaps",       "edit_buffer",
                                "file_database",  "file_set_writes", "message_frame", "edit_template",
                                "workbook",       "graph_data",    "report_file",
                                "recorder_files", "text_editor",    "list_paste"};

fs::path DataDirectory() {
    return fs::path(QN_SOURCE_DIR) / "tests" / "data" / "fuzz";
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Seconds an entry takes for the input.
double SecondsFor(FuzzEntry entry, const std::string& input) {
    const auto start = std::chrono::steady_clock::now();
    entry(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class StoredInputs : public ::testing::TestWithParam<const char*> {};

TEST_P(StoredInputs, EachFileEndsQuickly) {
    const FuzzEntry entry = FindFuzzEntry(GetParam());
    ASSERT_NE(entry, nullptr);
    const fs::path folder = DataDirectory() / GetParam();
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator(folder))
        files.push_back(item.path());
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_LT(SecondsFor(entry, ReadAll(file)), 10.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, StoredInputs, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param); });

std::string Repeat(const std::string& piece, int count) {
    std::string out;
    out.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// A script project whose definitions give a sheet with a formula (an
// expression) and a nested composite, and whose one resource is the text.
std::string SheetProject(const std::string& resource) {
    return "StringResource { Name( Texts ) FileName( \"strings.qnr\" ) ResourceType( Strings ) }\n"
           "ScriptDefinition( \"defs.qnr\" )\n"
           "Resource { Name( Main ) FileName( \"main.qnw\" ) ResourceType( Sheet ) }\n"
           "\n@@@\n"
           "Version( \"1\" )\n"
           "Property { Name( Sheet ) Id( 1200 ) Type( Composite )\n"
           "  Property { Name( Formula ) Id( 1201 ) Type( Expression ) }\n"
           "  Property { Name( Box ) Id( 1202 ) Type( Composite ) Repeatable( True )\n"
           "    Property { Name( Box ) Id( 1202 ) Type( Composite ) Repeatable( True ) } }\n"
           "  Property { Name( Note ) Id( 1203 ) Type( String ) Repeatable( True ) }\n"
           "  Property { Name( Size ) Id( 1204 ) Type( Long ) }\n"
           "}\n"
           "Property { Name( Frame ) Id( 1300 ) Type( Composite )\n"
           "  Property { Name( Width ) Id( 1301 ) Type( Long ) } }\n"
           "\n@@@\n"
           "String { Id( 500 ) Text( \"Property\" ) }\nString { Id( 501 ) Text( \"Name\" ) }\n"
           "String { Id( 502 ) Text( \"Id\" ) }\nString { Id( 503 ) Text( \"Type\" ) }\n"
           "String { Id( 504 ) Text( \"Repeatable\" ) }\nString { Id( 505 ) Text( \"Include\" ) }\n"
           "String { Id( 509 ) Text( \"Composite\" ) }\nString { Id( 512 ) Text( \"Long\" ) }\n"
           "String { Id( 513 ) Text( \"String\" ) }\nString { Id( 521 ) Text( \"Expression\" ) }\n"
           "String { Id( 522 ) Text( \"Version\" ) }\n"
           "\n@@@\n" +
           resource;
}

struct Generated {
    const char* name;
    const char* target;
    std::function<std::string()> make;
    double seconds; // the most the input may take (sanitized debug build, under load)
};

// Inputs too large to keep as files; each once crashed or ran for minutes.
const Generated kGenerated[] = {
    {"PassOverRecordsInARow", "binary_record",
     [] {
         // Self-describing: keyword id 1848, kind 0 (a dropped string of length 0).
         std::string record;
         PutU32(record, 1848);
         record += std::string("\0\0\0", 3);
         return std::string(1, '\0') + Repeat(record, 150000);
     },
     10.0},
    {"NestedCompositesInText", "script_text",
     [] { return Repeat("Resource {\n", 50000) + Repeat("}\n", 50000); }, 10.0},
    {"NestedBoxesInAResource", "script_project",
     [] { return SheetProject(Repeat("Box {\n", 50000) + Repeat("}\n", 50000)); }, 10.0},
    {"ManyUnaryMinus", "script_project",
     [] { return SheetProject("Formula( " + Repeat("-", 50000) + "1 )\n"); }, 10.0},
    // The same on a property whose value is folded to a constant.
    {"ManyUnaryMinusFolded", "script_project",
     [] { return SheetProject("Size( " + Repeat("- ", 50000) + "1 )\n"); }, 10.0},
    {"LongOperatorChain", "script_project",
     [] { return SheetProject("Formula( 1" + Repeat(" + 1", 40000) + " )\n"); }, 10.0},
    {"NestedCallStatements", "script_project",
     [] {
         return SheetProject("Formula( " + Repeat("Frame { Width( ", 2000) + "1" + Repeat(" ) }", 2000) +
                             " )\n");
     },
     10.0},
    {"NestedMacroArguments", "script_text",
     [] { return "#define F(x) x\nVersion( " + Repeat("F(", 6000) + "\"1\"" + Repeat(")", 6000) + " )\n"; },
     10.0},
    {"OneMegabyteString", "script_text",
     [] { return "Description( \"" + std::string(1 << 20, 'a') + "\" )\n"; }, 10.0},
    {"ManySiblingProperties", "script_project", [] { return SheetProject(Repeat("Note( \"n\" )\n", 50000)); },
     10.0},
};

class GeneratedInputs : public ::testing::TestWithParam<Generated> {};

TEST_P(GeneratedInputs, EndsQuickly) {
    const Generated& input = GetParam();
    const FuzzEntry entry = FindFuzzEntry(input.target);
    ASSERT_NE(entry, nullptr);
    EXPECT_LT(SecondsFor(entry, input.make()), input.seconds);
}

INSTANTIATE_TEST_SUITE_P(Hostile, GeneratedInputs, ::testing::ValuesIn(kGenerated),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
