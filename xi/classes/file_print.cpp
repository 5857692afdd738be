/*
 * Prints a text file as wrapped lines on pages, or sends a file's bytes unchanged to a printer
 * queue. For text, Print opens the file and the printer and runs PrintLoop through XinCall; the
 * loop measures the font, collects a page of lines from ReadLine and draws them with PrintPage.
 * Break splits a line that is too wide and leaves the rest in pending_text_, which ReadLine uses
 * up before it reads on from the file. SendRaw shares none of this state.
 */
#include "xi/classes/file_print.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/message_text.h"
#include "platform/gdi/raw_print.h"
#include "platform/os/file_share.h"
#include "xin/app.h"
#include "xin/drawing.h"
#include "xin/fonts.h"
#include "xin/printing/print.h"

namespace {

constexpr int kNewline = 10;
constexpr int kFormFeed = 12;

XiFilePrintImp* g_printing = nullptr; // the job whose loop XinCall runs

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// ---- text printing ----

bool XiFilePrintImp::Print() {
    file_ = CreateFileFor(file_name_);
    if (file_.IsNull() || !file_->Open(kXiFsOpenRead)) {
        file_.Reset();
        return false;
    }
    XinPrintSetup setup;
    XinPrintRecordInit(&setup);
    setup.show_dialog = 0; // the default printer
    printer_ = XinPrintRecordCreate(&setup);
    if (!printer_) {
        (void)file_->Close();
        file_.Reset();
        return false;
    }
    // PrintLoopEntry is static and finds its job through g_printing. The earlier value is put back
    // afterwards, so a job started inside another one's loop does not leave the outer one without
    // its pointer.
    XiFilePrintImp* outer = g_printing;
    g_printing = this;
    const int32_t result = XinCall(PrintLoopEntry, 0);
    g_printing = outer;
    (void)file_->Close();
    file_.Reset();
    return result != 0;
}

int32_t XiFilePrintImp::PrintLoopEntry(int32_t) {
    return g_printing ? g_printing->PrintLoop() : 0;
}

void XiFilePrintImp::CloseJob() {
    // The window was created from the printer record, so it goes first. Both pointers are cleared,
    // which makes a second call do nothing.
    if (print_window_)
        XinPrintWindowDestroy(print_window_);
    print_window_ = nullptr;
    if (printer_)
        XinPrintRecordDestroy(printer_);
    printer_ = nullptr;
}

int32_t XiFilePrintImp::PrintLoop() {
    std::string title = "Printing file \"";
    title += file_name_.c_str();
    title += '"';
    print_window_ = XinPrintWindowCreate(printer_, title.c_str());
    if (!print_window_) {
        CloseJob();
        return 0;
    }
    XiFontGet(font_, 0, 10, false, false, false);
    CXinFont* font = font_->GetXinFont();
    XinWindowFontMap(print_window_, font);
    XinFontMetricsGet(font, &leading_, &ascent_, &descent_);
    int32_t page_height = 0;
    XinPrintPageSizeGet(printer_, &page_height, &page_width_);
    const int32_t line_height = leading_ + ascent_ + descent_;
    const int32_t i_width = TextWidth("i", 1);
    // Metrics that make no sense end the job instead of dividing by zero.
    if (line_height <= 0 || i_width <= 0 || page_width_ <= 0) {
        CloseJob();
        return 0;
    }
    lines_per_page_ = std::max<int32_t>(page_height / line_height, 1);
    // A line is measured only when it ends or fills this buffer, so the buffer should hold more
    // than a page width of ordinary text. With a page 600 wide and an "i" of 4 it is 600 / 4 * 3 /
    // 2 = 225 characters.
    StartReading(file_, page_width_, std::max<int32_t>((page_width_ / i_width * 3) / 2, 1));
    for (;;) {
        std::vector<std::string> lines;
        LineKind kind = kLine;
        while (static_cast<int32_t>(lines.size()) < lines_per_page_) {
            std::string line;
            kind = ReadLine(line);
            if (kind == kFailed) {
                CloseJob();
                return 0;
            }
            if (kind == kEnd)
                break;
            lines.push_back(std::move(line));
            if (kind == kPageBreak)
                break;
        }
        if (!PrintPage(lines)) {
            CloseJob();
            return 0;
        }
        if (kind == kEnd)
            break;
    }
    CloseJob();
    return 1;
}

bool XiFilePrintImp::PrintPage(const std::vector<std::string>& lines) {
    // The call gets the address of print_window_ and may change it, so the drawing settings are
    // made after it, afresh for each page.
    if (!XinPrintPageStart(printer_, &print_window_))
        return false;
    XiDrawTools tools;
    XinDrawToolsNormalGet(&tools);
    XinWindowDrawToolsSet(print_window_, &tools);
    XinWindowColorTextForeSet(print_window_, 0x80000000u);
    XinWindowTextOpaqueSet(print_window_, 0);
    CXinFont* font = font_->GetXinFont();
    const int32_t line_height = leading_ + ascent_ + descent_;
    // A page may come in several bands; the same lines are drawn from the top for each of them.
    while (XinPrintBandNext()) {
        int32_t y = 0;
        for (const std::string& line : lines) {
            // With leading 2, ascent 10 and descent 3 a line is 15 high: the second one is clipped
            // to 15 through 30 and has its baseline at 15 + 2 + 10 = 27.
            const XiRect clip{y, 0, y + line_height, page_width_};
            XinWindowClipSet(print_window_, &clip);
            XinWindowFontMap(print_window_, font);
            if (!line.empty())
                XinWindowTextDraw(print_window_, font, 0, y + leading_ + ascent_, line.c_str(),
                                  static_cast<int32_t>(line.size()));
            y += line_height;
        }
        XinWindowClipSet(print_window_, nullptr);
    }
    return XinPrintPageEnd(printer_) != 0;
}

int32_t XiFilePrintImp::TextWidth(const char* text, int32_t length) {
    if (length <= 0 || font_.IsNull())
        return 0;
    return std::max<int32_t>(XinFontTextWidthGet(font_->GetXinFont(), text, length), 0);
}

void XiFilePrintImp::StartReading(const XiHandle<XiFsFileImp>& file, int32_t page_width,
                                  int32_t buffer_size) {
    file_ = file;
    page_width_ = page_width;
    line_buffer_size_ = std::max<int32_t>(buffer_size, 1);
    pending_ = false;
    pending_text_.clear();
    pending_position_ = 0;
}

XiFilePrintImp::LineKind XiFilePrintImp::ReadLine(std::string& out) {
    out.clear();
    // The cast to unsigned char keeps a pending byte of 255 from looking like the -1 that ends the
    // file.
    auto next_char = [this]() -> int {
        if (pending_ && pending_position_ < pending_text_.size())
            return static_cast<unsigned char>(pending_text_[pending_position_++]);
        pending_ = false;
        pending_text_.clear();
        pending_position_ = 0;
        return file_.IsSet() ? file_->GetChar() : -1;
    };
    for (;;) {
        const int c = next_char();
        if (c < 0) {
            // The file reports an error and its end alike: a job cut short
            // by a read error must not answer that every page was printed.
            if (file_.IsSet() && file_->HasError() > 0)
                return kFailed;
            if (out.empty())
                return kEnd;
            (void)Break(out, 0);
            return kLine;
        }
        // The ending character is not stored in out. If "abc def" and a form feed do not fit, "abc
        // " comes back as kLine and the form feed waits behind "def", so the page ends after the
        // last piece.
        if (c == kNewline || c == kFormFeed) {
            // A line that did not fit gets its ending character back after the rest.
            if (Break(out, static_cast<char>(c)))
                return c == kFormFeed ? kPageBreak : kLine;
            return kLine;
        }
        out += static_cast<char>(c);
        if (static_cast<int32_t>(out.size()) >= line_buffer_size_) {
            (void)Break(out, 0);
            return kLine;
        }
    }
}

bool XiFilePrintImp::Break(std::string& line, char ending) {
    const int32_t n = static_cast<int32_t>(line.size());
    if (n == 0 || TextWidth(line.data(), n) <= page_width_)
        return true;
    // The longest prefix within the width, at least one character.
    int32_t low = 1, high = n - 1;
    // Binary search; mid is rounded up so that low = mid makes progress. If 8 characters of "hello
    // world" fit, the range starts as 1 to 10, mid is 6, 8 and then 9, and low ends at 8.
    while (low < high) {
        const int32_t mid = (low + high + 1) / 2;
        if (TextWidth(line.data(), mid) <= page_width_)
            low = mid;
        else
            high = mid - 1;
    }
    int32_t cut = low;
    // Looks back for a blank to cut after: in that example the space at 5 makes cut 6, and "world"
    // is the rest. A blank at index low lies just past the prefix, so the whole prefix stays.
    for (int32_t i = low; i >= 0; --i)
        if (IsBlank(line[static_cast<size_t>(i)])) {
            if (i < low)
                cut = i + 1;
            break;
        }
    std::string rest = line.substr(static_cast<size_t>(cut));
    if (ending)
        rest += ending;
    line.resize(static_cast<size_t>(cut));
    // Pending text not yet read must stay behind the new rest, or characters would be lost or
    // change order when a pushed-back line is broken again.
    pending_text_ = rest + pending_text_.substr(std::min(pending_position_, pending_text_.size()));
    pending_position_ = 0;
    pending_ = true;
    return false;
}

// ---- raw printing ----

bool XiFilePrintRawImp::SendRaw() {
    const std::string path = plat::ResolvePath(file_name_.c_str());
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return false;
    }
    const long size = std::ftell(file);
    // ftell answers -1 on failure, so only an empty file gets true here; a failed seek back comes
    // with a size of at least 1 and gets false.
    if (size < 1 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return size == 0;
    }
    std::string queue = printer_name_.c_str();
    if (queue.empty()) {
        XinPrintSetup setup;
        XinPrintRecordInit(&setup);
        setup.show_dialog = 1;
        XinPrinterRecord* record = XinPrintRecordCreate(&setup);
        if (record)
            XinPrintRecordDestroy(record);
        if (!record && setup.status == kXinPrintCancelled) {
            std::fclose(file);
            return true;
        }
        queue = setup.printer_name;
    }
    if (queue.empty() || !plat::RawPrintHasQueue(queue)) {
        std::fclose(file);
        if (errors_.IsSet()) {
            XiString message;
            LookupString(message, kXiMsgRawPrint);
            (void)errors_->Report(kXiErrRawPrint, message);
        }
        return false;
    }
    const uintptr_t job = plat::RawPrintStart(queue, std::string());
    if (!job) {
        std::fclose(file);
        return false;
    }
    char buffer[kChunk];
    long left = size;
    // The size taken at the start is what is sent: 2500 bytes go as 1022, 1022 and 456. A file
    // that has shrunk since then gives a short read, which cancels the job.
    while (left > 0) {
        const size_t want = static_cast<size_t>(std::min<long>(left, kChunk));
        // A chunk that cannot be read or sent ends the job: nothing half-sent stays queued.
        if (std::fread(buffer, 1, want, file) != want ||
            !plat::RawPrintWrite(job, buffer, static_cast<int32_t>(want))) {
            plat::RawPrintCancel(job);
            std::fclose(file);
            return false;
        }
        left -= static_cast<long>(want);
    }
    std::fclose(file);
    return plat::RawPrintFinish(job);
}
