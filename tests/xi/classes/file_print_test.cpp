/*
 * Checks text print jobs and raw print jobs on files written to the test's output folder. Line
 * breaking is tested without printing: a subclass measures text by its character count, and Lines
 * pulls the result out of StartReading and ReadLine. Whole text jobs are judged by the pages of
 * the PDF they leave. Raw jobs go to a table of hook functions that record into whatever server
 * g_server points at, so a raw test sets that pointer before it installs the hook and sends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gdi/raw_print.h"
#include "tests/xi/classes/print_fixture.h"
#include "xi/classes/disk_files.h"
#include "xi/classes/file_print.h"

namespace xi_test {
namespace {

// Widths counted in characters, so that a page is so many characters wide.
class CountingPrint : public XiFilePrintImp {
public:
    using XiFilePrintImp::XiFilePrintImp;

protected:
    // One unit for each character, whatever the glyph: a page width of 80 therefore holds exactly
    // 80 characters, and the expected lines need no font.
    int32_t TextWidth(const char*, int32_t length) override { return length; }
};

class FilePrint : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        // CreateFileFor finds a plain path only through a registered handler, so this comes before
        // any job opens its file.
        RegisterDiskProtocol();
    }
    void TearDown() override {
        ClearProtocols();
        // Runs after a failed ASSERT too, so the hook does not stay installed for the next test.
        plat::SetRawPrintHook(nullptr);
        PrintTest::TearDown();
    }
    std::string File(const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the path is returned. Binary mode keeps them unchanged.
        std::ofstream(Out(name), std::ios::binary) << bytes;
        return Out(name);
    }
    // Every line and page break of the text on a page so many characters wide.
    std::vector<std::string> Lines(const std::string& text, int32_t width, int32_t buffer = 1000) {
        // The lines come from the file given to StartReading, so the job's own path plays no part.
        CountingPrint job(XiString("unused"));
        XiHandle<XiFsFileImp> file = CreateFileFor(XiString(File("lines.txt", text).c_str()));
        EXPECT_TRUE(file->Open(kXiFsOpenRead));
        job.StartReading(file, width, buffer);
        std::vector<std::string> out;
        std::string line;
        // A reader that never reports the end stops after 1000 lines and fails the comparison
        // instead of hanging the test.
        for (int guard = 0; guard < 1000; ++guard) {
            const XiFilePrintImp::LineKind kind = job.ReadLine(line);
            if (kind == XiFilePrintImp::kEnd)
                break;
            // The mark tells a line ended by a form feed from one ended by a newline or by the
            // width.
            out.push_back(line + (kind == XiFilePrintImp::kPageBreak ? "<FF>" : ""));
        }
        (void)file->Close();
        return out;
    }
};

TEST_F(FilePrint, LinesBreakAfterSpacesInsideLongWordsAndAtPageBreaks) {
    // 30 words of 10 characters make 300. The cut at 80 falls just after a space, which stays on
    // its line, so the lines hold 80, 80, 80 and 60 characters.
    std::string words;
    for (int i = 0; i < 30; ++i)
        words += "abcdefghi ";
    const std::string row(80, 'w');
    struct Case {
        const char* name;
        std::string text;
        int32_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"300 characters on 80",
         words,
         80,
         {words.substr(0, 80), words.substr(80, 80), words.substr(160, 80), words.substr(240)}},
        {"a word wider than the page",
         std::string(200, 'x'),
         80,
         {std::string(80, 'x'), std::string(80, 'x'), std::string(40, 'x')}},
        {"form feed", "abc\fdef\n", 80, {"abc<FF>", "def"}},
        {"a long line before a form feed", row + "yy\fz", 80, {row, "yy<FF>", "z"}},
        {"narrower than a character", "abc", 0, {"a", "b", "c"}},
        {"carriage returns stay", "a\rb\n", 80, {"a\rb"}},
        {"a full line buffer", "abcdefgh", 80, {"abc", "def", "gh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the last case gets a buffer of 3: "abcdefgh" then comes out as "abc", "def" and
        // "gh" although the width of 80 would hold it whole.
        EXPECT_EQ(Lines(c.text, c.width, std::string(c.name) == "a full line buffer" ? 3 : 1000), c.lines);
    }
}

TEST_F(FilePrint, TextFilesPrintPageByPage) {
    XiFilePrintImp paged(XiString(File("paged.txt", "abc\fdef\n").c_str()));
    ASSERT_TRUE(paged.Print());
    plat::PumpUntilIdle();
    ASSERT_EQ(qn_test::PdfPages(Out("printed.pdf")), 2);
    EXPECT_TRUE(Has(PageText(Out("printed.pdf"), 1), "abc"));
    EXPECT_TRUE(Has(PageText(Out("printed.pdf"), 2), "def"));
    EXPECT_FALSE(Has(PageText(Out("printed.pdf"), 2), "abc"));

    // This job writes the same printed.pdf, so a count of 1 also shows that the two pages from
    // before were replaced.
    XiFilePrintImp empty(XiString(File("empty.txt", "").c_str()));
    ASSERT_TRUE(empty.Print());
    plat::PumpUntilIdle();
    EXPECT_EQ(qn_test::PdfPages(Out("printed.pdf")), 1) << "one blank page";

    XiFilePrintImp missing(XiString(Out("missing.txt").c_str()));
    EXPECT_FALSE(missing.Print());

    // A folder opens for reading, but its first read fails: a read error
    // fails the job instead of ending it as an empty file would.
    std::filesystem::create_directories(Out("folder.txt"));
    XiFilePrintImp unreadable(XiString(Out("folder.txt").c_str()));
    EXPECT_FALSE(unreadable.Print());
}

// A print server standing in for CUPS: its queues, the chunks it took.
struct RawServer {
    std::vector<std::string> queues = {"Office"};
    std::vector<int32_t> chunks;
    std::string bytes;
    int started = 0, finished = 0, cancelled = 0;
    // Index of the chunk to refuse. No chunk count equals -1, so by default all are taken.
    int fail_at_chunk = -1;
};
// The hook's lambdas capture nothing, so they reach the current test's server through this
// pointer.
RawServer* g_server = nullptr;

const plat::RawPrintHook kRawHook = {
    [](const std::string& queue) {
        return std::find(g_server->queues.begin(), g_server->queues.end(), queue) != g_server->queues.end();
    },
    [](const std::string&, const std::string&) -> uintptr_t {
        return static_cast<uintptr_t>(++g_server->started);
    },
    [](uintptr_t, const void* data, int32_t size) {
        // A refused chunk is not recorded, so the count stays put and a second attempt would be
        // refused as well.
        if (static_cast<int>(g_server->chunks.size()) == g_server->fail_at_chunk)
            return false;
        g_server->chunks.push_back(size);
        g_server->bytes.append(static_cast<const char*>(data), static_cast<size_t>(size));
        return true;
    },
    [](uintptr_t) {
        ++g_server->finished;
        return true;
    },
    [](uintptr_t) { ++g_server->cancelled; },
};

TEST_F(FilePrint, RawFilesGoToTheQueueInChunksOfAtMost1022Bytes) {
    RawServer server;
    g_server = &server;
    plat::SetRawPrintHook(&kRawHook);
    std::string bytes;
    // The pattern repeats every 256 bytes and 1022 is no multiple of that, so swapped or repeated
    // chunks would not compare equal below.
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>(i * 13);
    const std::string file = File("raw.prn", bytes);
    XiFilePrintRawImp raw(XiString(file.c_str()), XiString("Office"), XiError());
    EXPECT_TRUE(raw.SendRaw());
    EXPECT_EQ(server.chunks, (std::vector<int32_t>{1022, 1022, 956}));
    EXPECT_EQ(server.bytes, bytes);
    EXPECT_EQ(server.finished, 1);

    // An empty file: true, nothing sent.
    server = RawServer();
    XiFilePrintRawImp empty(XiString(File("empty.prn", "").c_str()), XiString("Office"), XiError());
    EXPECT_TRUE(empty.SendRaw());
    EXPECT_EQ(server.started, 0);

    // No such queue: 106 with message 753.
    auto errors = XiMake<XiErrorImp>();
    XiFilePrintRawImp nowhere(XiString(file.c_str()), XiString("Nowhere"), XiError(errors));
    EXPECT_FALSE(nowhere.SendRaw());
    EXPECT_EQ(errors->GetCode(), kXiErrRawPrint);
    EXPECT_STREQ(errors->GetMessage().c_str(), "#753 %s|%s");

    // A failing chunk ends the job.
    server = RawServer();
    // The first chunk is taken and the second refused, so the job fails midway and has to end by
    // cancelling, not finishing.
    server.fail_at_chunk = 1;
    XiFilePrintRawImp failing(XiString(file.c_str()), XiString("Office"), XiError());
    EXPECT_FALSE(failing.SendRaw());
    EXPECT_EQ(server.cancelled, 1);
    EXPECT_EQ(server.finished, 0);

    XiFilePrintRawImp missing(XiString(Out("missing.prn").c_str()), XiString("Office"), XiError());
    EXPECT_FALSE(missing.SendRaw());
    g_server = nullptr;
}

TEST_F(FilePrint, WithoutAPrinterNameTheUserChoosesOrCancels) {
    RawServer server;
    g_server = &server;
    plat::SetRawPrintHook(&kRawHook);
    const std::string file = File("raw.prn", "ESC data");
    struct Case {
        const char* name;
        const char* answer;
        int started;
    } cases[] = {{"chosen", "Office", 1}, {"cancelled", "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning keeps the object's address, so g_server stays valid while the counters start
        // again for each case.
        server = RawServer();
        plat::SetTestAnswerer([&](const plat::TestQuestion&) { return std::string(c.answer); });
        XiFilePrintRawImp raw(XiString(file.c_str()), XiString(), XiError());
        // Cancelling is no failure: SendRaw answers true in both cases, and only the server's
        // record shows whether a job was started.
        EXPECT_TRUE(raw.SendRaw());
        EXPECT_EQ(server.started, c.started);
        EXPECT_EQ(server.bytes, c.started ? "ESC data" : "");
    }
    g_server = nullptr;
}

} // namespace
} // namespace xi_test
