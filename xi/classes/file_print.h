#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"
#include "xi/classes/file_protocols.h"

struct XinWindow;
struct XinPrinterRecord;

// Prints a text file page by page on the default printer, for the file
// actions: lines broken to the page width (after a space or tab where
// there is one, inside a word where there is none, at least one character a
// line), pages to the page height and at form feeds. Made for one call.
// GUI thread only.
class XiFilePrintImp : public XiImp {
    XI_TYPE_OWN(XiFilePrintImp)

public:
    explicit XiFilePrintImp(const XiString& file_name) : file_name_(file_name) {}
    ~XiFilePrintImp() override = default;
    XiFilePrintImp(const XiFilePrintImp&) = delete;
    XiFilePrintImp& operator=(const XiFilePrintImp&) = delete;

    // True when every page was printed.
    [[nodiscard]] bool Print();

    // What reading one line gave: kFailed when the file reported a read
    // error, which ends the job as a failure, never as the file's end.
    enum LineKind { kLine, kPageBreak, kEnd, kFailed };
    // Reads the next line into out (pending text first, then the open file),
    // broken to the page width. For the print loop and its tests.
    LineKind ReadLine(std::string& out);
    // Sets what ReadLine reads from and breaks to.
    void StartReading(const XiHandle<XiFsFileImp>& file, int32_t page_width, int32_t buffer_size);

protected:
    // The width of the text in the print font.
    virtual int32_t TextWidth(const char* text, int32_t length);

private:
    int32_t PrintLoop();
    static int32_t PrintLoopEntry(int32_t);
    // Breaks line to the page width: true when it fitted; else the rest
    // (and the ending character, when not 0) goes back to the pending text.
    bool Break(std::string& line, char ending);
    bool PrintPage(const std::vector<std::string>& lines);
    void CloseJob();

    bool pending_ = false; // pending text waits to be read before the file
    XiString file_name_;
    size_t pending_position_ = 0;  // the next pending character
    std::string pending_text_;     // pushed back by line breaking
    int32_t line_buffer_size_ = 0; // characters a line collects before it is broken
    int32_t page_width_ = 0;       // device units
    int32_t lines_per_page_ = 0;
    XiFontHandle font_;
    XiHandle<XiFsFileImp> file_; // held only while printing
    XinWindow* print_window_ = nullptr;
    XinPrinterRecord* printer_ = nullptr;
    int32_t leading_ = 0, ascent_ = 0, descent_ = 0;
};

// Error code and message of a printer that takes no raw data.
constexpr int32_t kXiErrRawPrint = 106;
constexpr int32_t kXiMsgRawPrint = 753;

// Sends a file's bytes unchanged to a printer queue (files that already
// hold printer commands), in chunks of at most 1022 bytes. An empty
// printer name asks the user for the printer. Made for one call.
class XiFilePrintRawImp : public XiImp {
    XI_TYPE_OWN(XiFilePrintRawImp)

public:
    XiFilePrintRawImp(const XiString& file_name, const XiString& printer_name, const XiError& errors)
        : file_name_(file_name), printer_name_(printer_name), errors_(errors) {}

    // True when sent (also for an empty file, which sends nothing, and when
    // the user cancels the choice of printer).
    [[nodiscard]] bool SendRaw();

    static constexpr int32_t kChunk = 1022;

private:
    XiString file_name_;
    XiString printer_name_; // empty: ask the user
    XiError errors_;        // may be empty
};
