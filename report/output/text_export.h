#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/message_ids.h"
#include "core/object.h"
#include "core/string.h"
#include "report/doc/report_consumer.h"

class XiRwOutputColumnImp;

// Writes the detail lines of a report to a text file as fixed-width
// columns: each column gets width x charsPerInch / 100 characters, cut or
// padded by its alignment; word-wrapped columns go on in further rows with
// the other columns blank. Rows end with CR LF. Page headers, page footers
// and the markers are not written.
//
// The whole export happens in the constructor: made, it has run; callers
// release it and read the file. Without a file name it asks for one with
// the save dialog; a cancelled dialog writes nothing and shows nothing.
class XiRwReportExportImp : public XiRwReportConsumerImp {
    XI_TYPE_KIND(XiRwReportExportImp, XiRwReportConsumerImp)

public:
    // REQUIRES: charsPerInch > 0.
    XiRwReportExportImp(const XiHandle<XiRwReportImp>& report, const XiString& directory,
                        uint32_t charsPerInch, const XiString& targetName);
    ~XiRwReportExportImp() override;

    // Writes a detail line's rows; other kinds are passed over. False, with
    // message 812 shown and the file closed, when a row cannot be written or
    // is wider than kRowWidthLimit characters.
    [[nodiscard]] bool OutputLine(const XiHandle<XiRwOutputLineImp>& line) override;

private:
    // Opens the target, asking for one when there is none; false when the
    // export is not to be made (the reason shown, or the dialog cancelled).
    bool OpenOutput();
    // Opens the file of the name; on failure shows 812. created tells
    // whether the name did not exist before.
    bool OpenFile(const std::string& name, bool& created);
    void Fail();
    // Writes the rows gathered so far; false, with 812 shown and the file
    // closed, when they cannot be written.
    bool WritePending();
    // Appends the cell fitted to n characters by the alignment.
    static void AppendCell(std::string& row, const char* text, size_t length, uint32_t alignment, size_t n);

    XiString directory_;                    // start directory of the file dialog
    std::unique_ptr<std::ofstream> stream_; // open while the run writes; null otherwise
    XiString targetName_;                   // the file to write; empty: ask
    uint32_t charsPerInch_;                 // characters per inch of column width
    // Rows not yet handed to the stream; written when they pass the limit.
    static constexpr size_t kPendingLimit = 64 * 1024;
    // The widest row written, in characters: above what any stored report
    // asks for (a setting of 32767 characters per inch, the most the text
    // form keeps, over a report 327.67 inches wide), so that only a setting
    // out of all measure (the binary form keeps 32 bits) meets it, and
    // fails with 812 instead of building rows of gigabytes.
    static constexpr size_t kRowWidthLimit = size_t{1} << 24;
    std::string pending_;
    // Per column of the line being written, the vectors kept from line to
    // line: its text (read in place where the column holds one literal,
    // else a copy held only while the line is written, so that the report
    // refills its literals in place), its width in characters and a
    // word-wrapped column's pieces.
    std::vector<const XiString*> cells_;
    std::vector<XiString> texts_;
    std::vector<size_t> widths_;
    std::vector<std::vector<XiString>> pieces_;
};

// Makes the export the report's output for text-export runs.
void XiRwRegisterTextExport();
