// The text editor control over a 20 MB file (400,000 lines of 50 bytes)
// against QPlainTextEdit, both 80 x 40 characters in the pinned fixed-pitch
// font at 10 points, offscreen. The measures, the sides in turns:
//   load      the file read and the first page painted
//   end       Ctrl+End and a paint
//   page up   100 Page Ups, each painted
//   find      100 searches forward for a word that occurs 100 times
//   typing    1,000 characters with an Enter after every tenth, typed ten
//             lines before the end, each key painted: the median and the
//             99th percentile of a key
//   paste     1 MB of lines pasted where the typing ended, and a paint
// Why they do the same work: both read the same bytes from the file, paint
// the whole pane after every step (ours through its paint operation into
// the window, the peer through render() into an image of the pane's size),
// take the same keys (the peer's typing through QTest's key clicks), search
// from the start of the text and paste the same text, which each side puts
// on the clipboard before its timing starts. Each measure
// answers a checksum that both sides must agree on: the text length, the
// caret offset at the end, the number of page ups that moved the caret up
// (each side pages by its own page height, so their lines need not meet)
// and the offsets of every match; after typing and after the paste, the
// caret offset and the text length.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "editors/text_editor.h"
#include "tests/xi/controls/probe_support.h"
#include "xi/lib/edit_menu.h"
#include "xi/lib/preferences.h"
#include "xin/services/scroll_clipboard.h"

namespace {

constexpr int kLines = 400000;
constexpr int kLineBytes = 50; // with its line feed
constexpr int kColumns = 80;
constexpr int kRowsShown = 40;
constexpr int kPageUps = 100;
constexpr int kMatches = 100;
constexpr char kWord[] = "needle";
constexpr int kTyped = 1100;          // keys typed: every eleventh an Enter
constexpr int kTypeLinesFromEnd = 10; // typing starts at the start of that line from the end
constexpr int kPasteBytes = 1 << 20;
constexpr int32_t kClipboardText = 0; // the clipboard's text format

// The key typed at step i: a letter, or an Enter after every ten letters.
char TypedKey(int i) {
    return i % 11 == 10 ? '\n' : static_cast<char>('a' + i % 26);
}

// The text pasted: whole lines of 50 bytes.
const std::string& PasteText() {
    static const std::string text = [] {
        std::string t;
        while (t.size() + kLineBytes <= kPasteBytes)
            t += std::string(kLineBytes - 1, 'p') + "\n";
        return t;
    }();
    return text;
}

// The median and the 99th percentile of the times of single keys.
bench::Round Percentile(std::vector<double> times, double rank, uint64_t check) {
    std::sort(times.begin(), times.end());
    bench::Round r;
    r.check = check;
    r.ok = !times.empty();
    if (r.ok)
        r.seconds =
            times[std::min(times.size() - 1, static_cast<size_t>(rank * static_cast<double>(times.size())))];
    return r;
}

const bool kFontsPinned = [] {
    setenv("FONTCONFIG_FILE", QN_BENCH_FONTS_CONF, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

// The file: every 4,000th line holds the word once, the others none.
std::string MakeFile() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qn_text_editor_bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "text.txt").string();
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (int i = 0; i < kLines; ++i) {
        char head[32];
        std::snprintf(head, sizeof head, "%07d ", i);
        line = head;
        line += i % (kLines / kMatches) == 7 ? kWord : "lorem.";
        while (line.size() < kLineBytes - 1)
            line += static_cast<char>('a' + (line.size() + i) % 26);
        line += '\n';
        out << line;
    }
    return path;
}

// Our side: an interface window holding the editor.
class EditorSide {
public:
    explicit EditorSide(const char* path) : path_(path) {
        itf_ = ProbeInterface("XI-Editor-Bench-Main", "XI-Editor-Bench", XiRect{0, 0, 900, 1100});
        editor_ = XiMake<XiTextEditorImp>(100, XiRect{});
        XiFontHandle mono;
        editor_->SetFont(XiFontGet(mono, 0, 10, false, false, false));
        editor_->SetPixelRect(XiRect{0, 0, 700, 900});
        itf_->AddChild(editor_);
        window_ = XiMake<XiWindowImp>(itf_);
        window_->SetName(XiString("XI-Editor-Bench"));
        if (!window_->CreateFrame())
            std::abort();
        ProbeStopAnswering();
        editor_->RebuildLineStarts(); // measures the font
        const XiTextViewState& v = editor_->View();
        cw_ = v.char_width;
        lh_ = v.line_height;
        // The pane holds 80 columns and 40 whole lines.
        const int32_t bar = static_cast<int32_t>(xi_get_pref(kXiPrefVBarWidth));
        XiRect r{0, 0, v.margin_top + 1 + kRowsShown * lh_ + 1 + v.margin_bottom,
                 v.margin_left + kColumns * cw_ + bar + 1 + v.margin_right};
        editor_->SetPixelRect(r);
        plat::PumpUntilIdle();
    }
    ~EditorSide() {
        editor_.Reset();
        ProbeShutDown();
        window_.Reset();
        itf_.Reset();
    }
    EditorSide(const EditorSide&) = delete;
    EditorSide& operator=(const EditorSide&) = delete;
    int32_t CharWidth() const { return cw_; }
    int32_t LineHeight() const { return lh_; }

    std::vector<bench::Round> Rounds() {
        std::vector<bench::Round> out;
        out.push_back(bench::TimeRound([&] {
            editor_->NewBuffer();
            editor_->SetFirstVisibleLine(0);
            if (!editor_->LoadFromFile(path_))
                return uint64_t{0};
            Paint();
            return static_cast<uint64_t>(editor_->GetBuffer()->GetLength());
        }));
        out.push_back(bench::TimeRound([&] {
            Key(kXiKeyEnd, true);
            Paint();
            return static_cast<uint64_t>(editor_->View().caret_offset);
        }));
        out.push_back(bench::TimeRound([&] {
            uint64_t moved = 0;
            for (int i = 0; i < kPageUps; ++i) {
                const int32_t before = editor_->View().caret_offset;
                Key(kXiKeyPageUp, false);
                Paint();
                moved += editor_->View().caret_offset < before ? 1 : 0;
            }
            return moved;
        }));
        editor_->SetCaret(0);
        out.push_back(bench::TimeRound([&] {
            uint64_t sum = bench::kCheckStart;
            for (int i = 0; i < kMatches; ++i) {
                if (!editor_->FindNext(XiString(kWord), false, true, false))
                    return uint64_t{0};
                sum = bench::MixValue(sum, static_cast<int64_t>(editor_->View().sel_start));
            }
            return sum;
        }));
        editor_->SetCaret(editor_->GetBuffer()->GetLength() - kTypeLinesFromEnd * kLineBytes);
        Paint();
        std::vector<double> keys;
        for (int i = 0; i < kTyped; ++i) {
            const char c = TypedKey(i);
            const double start = bench::ProcessSeconds();
            Key(c == '\n' ? 13 : c, false);
            Paint();
            keys.push_back(bench::ProcessSeconds() - start);
        }
        out.push_back(Percentile(keys, 0.5, Where()));
        out.push_back(Percentile(keys, 0.99, Where()));
        const std::string& paste = PasteText();
        (void)XinClipboardPut(kClipboardText, static_cast<int32_t>(paste.size()), paste.data());
        out.push_back(bench::TimeRound([&] {
            editor_->OnMenuCommand(kXiTagPaste);
            Paint();
            return Where();
        }));
        return out;
    }

private:
    // The caret offset and the text length.
    uint64_t Where() const {
        uint64_t sum =
            bench::MixValue(bench::kCheckStart, static_cast<int64_t>(editor_->View().caret_offset));
        return bench::MixValue(sum, static_cast<int64_t>(editor_->GetBuffer()->GetLength()));
    }
    void Key(int32_t key, bool control) {
        XiKeyEvent event;
        event.key = key;
        event.control = control;
        (void)editor_->OnChar(XiHandle<XiControlImp>(editor_.Get()), event);
    }
    void Paint() { editor_->OnPaint(XiRect{}); }

    const char* path_;
    XiHandle<XiInterfaceImp> itf_;
    XiHandle<XiWindowImp> window_;
    XiHandle<XiTextEditorImp> editor_;
    int32_t cw_ = 0, lh_ = 0;
};

// The peer: a QPlainTextEdit whose viewport shows as many columns and lines.
class PlainTextSide {
public:
    PlainTextSide(const char* path, int32_t cw, int32_t lh) : path_(path) {
        QFont font(QStringLiteral("Liberation Mono"));
        font.setPointSize(10);
        edit_.setFont(font);
        edit_.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit_.setAttribute(Qt::WA_DontShowOnScreen);
        edit_.resize(kColumns * cw + 100, kRowsShown * lh + 100);
        edit_.show();
        QCoreApplication::processEvents();
        const int chromeW = edit_.width() - edit_.viewport()->width();
        const int chromeH = edit_.height() - edit_.viewport()->height();
        edit_.resize(chromeW + kColumns * cw, chromeH + kRowsShown * lh);
        QCoreApplication::processEvents();
        image_ = QImage(edit_.size(), QImage::Format_RGB32);
    }

    std::vector<bench::Round> Rounds() {
        std::vector<bench::Round> out;
        out.push_back(bench::TimeRound([&] {
            QFile file(QString::fromLocal8Bit(path_));
            if (!file.open(QIODevice::ReadOnly))
                return uint64_t{0};
            edit_.setPlainText(QString::fromLatin1(file.readAll()));
            Paint();
            // The text without the final line feed's empty block counts it back.
            return static_cast<uint64_t>(edit_.document()->characterCount() - 1);
        }));
        out.push_back(bench::TimeRound([&] {
            Key(Qt::Key_End, Qt::ControlModifier);
            Paint();
            return static_cast<uint64_t>(edit_.textCursor().position());
        }));
        out.push_back(bench::TimeRound([&] {
            uint64_t moved = 0;
            for (int i = 0; i < kPageUps; ++i) {
                const int before = edit_.textCursor().position();
                Key(Qt::Key_PageUp, Qt::NoModifier);
                Paint();
                moved += edit_.textCursor().position() < before ? 1 : 0;
            }
            return moved;
        }));
        QTextCursor start = edit_.textCursor();
        start.setPosition(0);
        edit_.setTextCursor(start);
        out.push_back(bench::TimeRound([&] {
            uint64_t sum = bench::kCheckStart;
            for (int i = 0; i < kMatches; ++i) {
                if (!edit_.find(QString::fromLatin1(kWord), QTextDocument::FindCaseSensitively))
                    return uint64_t{0};
                sum = bench::MixValue(sum, static_cast<int64_t>(edit_.textCursor().selectionStart()));
            }
            return sum;
        }));
        QTextCursor near = edit_.textCursor();
        near.setPosition(Length() - kTypeLinesFromEnd * kLineBytes);
        edit_.setTextCursor(near);
        Paint();
        std::vector<double> keys;
        for (int i = 0; i < kTyped; ++i) {
            const char c = TypedKey(i);
            const double start = bench::ProcessSeconds();
            if (c == '\n')
                QTest::keyClick(&edit_, Qt::Key_Return);
            else
                QTest::keyClicks(&edit_, QString(QChar::fromLatin1(c)));
            Paint();
            keys.push_back(bench::ProcessSeconds() - start);
        }
        out.push_back(Percentile(keys, 0.5, Where()));
        out.push_back(Percentile(keys, 0.99, Where()));
        QGuiApplication::clipboard()->setText(QString::fromLatin1(PasteText().c_str()));
        out.push_back(bench::TimeRound([&] {
            edit_.paste();
            Paint();
            return Where();
        }));
        return out;
    }

private:
    int Length() const { return edit_.document()->characterCount() - 1; }
    uint64_t Where() const {
        uint64_t sum =
            bench::MixValue(bench::kCheckStart, static_cast<int64_t>(edit_.textCursor().position()));
        return bench::MixValue(sum, static_cast<int64_t>(Length()));
    }
    void Key(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&edit_, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(&edit_, &release);
    }
    void Paint() {
        QPainter painter(&image_);
        edit_.render(&painter);
    }

    const char* path_;
    QPlainTextEdit edit_;
    QImage image_;
};

void BM_TextEditorAgainstQPlainTextEdit(benchmark::State& state) {
    const std::string path = MakeFile();
    XinAppBase app("xi-text-editor-bench");
    {
        EditorSide ours(path.c_str());
        PlainTextSide peer(path.c_str(), ours.CharWidth(), ours.LineHeight());
        const std::vector<bench::Paired> paired =
            bench::RunPairedPhases([&] { return ours.Rounds(); }, [&] { return peer.Rounds(); });
        bench::Report(state, "QPlainTextEdit",
                      {{"editor load and first paint, 20 MB", ">= 1.0"},
                       {"editor Ctrl+End and paint, 20 MB", ">= 1.0"},
                       {"editor 100 Page Ups painted, 20 MB", ">= 1.0"},
                       {"editor 100 FindNext, 20 MB", ">= 1.0"},
                       {"editor typing near the end, median key", ">= 1.0"},
                       {"editor typing near the end, p99 key", ">= 1.0"},
                       {"editor paste 1 MB near the end", ">= 1.0"}},
                      paired);
    }
    ProbeLibraryEnd();
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_TextEditorAgainstQPlainTextEdit)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
