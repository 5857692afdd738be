// A report file from outside bytes, read as a report is opened: the binary
// form when it starts with the magic, else the text form against the
// shipped report strings. What reads is saved and read again; a save of a
// report that was read must read back to the same report, so the second
// save must write the same bytes as the first (names that change at each
// save, lines lost or doubled, fields that drift all show there).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "core/defs/string_set.h"
#include "core/message_text.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_support.h"
#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "report/doc/report.h"
#include "report/doc/report_text.h"
#include "xin/dialogs.h"

namespace {

// The texts of the shipped report strings, read once from their definitions.
const std::map<int32_t, std::string>& ReportTexts() {
    static const std::map<int32_t, std::string> texts = [] {
        std::map<int32_t, std::string> out;
        std::ifstream in(QN_REPORT_STRINGS_FILE);
        const std::regex definition(R"re(String \{ Id\( (\d+) \) Text\( "([^"]*)" \) \})re");
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (std::regex_search(line, match, definition))
                out[std::stoi(match[1])] = match[2];
        }
        if (out.empty()) {
            std::fprintf(stderr, "fuzz: no report strings in %s\n", QN_REPORT_STRINGS_FILE);
            std::abort();
        }
        return out;
    }();
    return texts;
}

class ReportStrings : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        const auto found = ReportTexts().find(id);
        return found == ReportTexts().end() ? XiString() : XiString(found->second.c_str());
    }
};

void Prepare() {
    static bool done = false;
    if (done)
        return;
    done = true;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    plat::EnableTestMode();
    XinDialogsInstall();
    // Messages are acknowledged, every other question cancelled.
    plat::SetTestAnswerer([](const plat::TestQuestion& question) {
        return question.kind == plat::TestQuestionKind::kMessage ? std::string("1") : std::string();
    });
}

std::string BinaryOf(const XiRwReportImp& report) {
    std::ostringstream out;
    if (!report.WriteBinary(out)) {
        std::fprintf(stderr, "fuzz: a report that was read cannot be written\n");
        std::abort();
    }
    return out.str();
}

// Reads the bytes as the named file's contents; false when they are no report.
bool ReadReport(XiRwReportImp& report, const std::string& name, const std::string& bytes) {
    WriteFuzzFile(name, bytes.data(), bytes.size());
    std::ifstream in(name, std::ios::binary);
    return report.ReadFile(XiString(name.c_str()), in);
}

} // namespace

int FuzzReportFile(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    Prepare();
    InFuzzDirectory here;
    XiStringTableAppend(new ReportStrings);
    XiRwReleaseReportTextSchema();
    const std::string input(reinterpret_cast<const char*>(data), size);

    const auto report = XiMake<XiRwReportImp>(uint8_t{0});
    if (!ReadReport(*report, "input.rpt", input)) {
        XiRwReleaseReportTextSchema();
        return 0;
    }
    const std::string first = BinaryOf(*report);
    const auto again = XiMake<XiRwReportImp>(uint8_t{0});
    std::istringstream saved(first);
    if (!again->ReadBinary(saved)) {
        std::fprintf(stderr, "fuzz: a saved report cannot be read\n");
        std::abort();
    }
    if (BinaryOf(*again) != first) {
        std::fprintf(stderr, "fuzz: a saved report reads back different\n");
        std::abort();
    }

    // The text form of what was read is written and read as well.
    if (report->WriteText(XiString("written.rpt"))) {
        const auto text = XiMake<XiRwReportImp>(uint8_t{0});
        (void)ReadReport(*text, "written.rpt", ReadFuzzFile("written.rpt"));
    }
    XiRwReleaseReportTextSchema();
    return 0;
}
