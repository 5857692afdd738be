#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include <QString>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"
#include "report/doc/line_group.h"
#include "report/expr/report_utilities.h"

class QPrinter;
class XiBitmapImp;
class XiCvContextImp;
class XiDbDatabaseImp;
class XiDbRowGroupImp;
class XiDbViewImp;
class XiDbViewListImp;
class XiRwOutputLineImp;
class XiRwQueryImp;
class XiRwReportConsumerImp;
class XiResourceImp;
class XiWindowImp;
struct XinPrinterRecord;
struct XinWindow;

// The commands a report answers (HandleCommand).
enum ReportCommand : int32_t {
    kRwCommandNew = 1001,
    kRwCommandOpen = 1002,
    kRwCommandRetitle = 1003,
    kRwCommandClose = 1004,
    kRwCommandSave = 1005,
    kRwCommandSaveAs = 1006,
    kRwCommandPrint = 1007,
    kRwCommandPreview = 1009,
    kRwCommandExport = 1010,
    kRwCommandCloseToo = 1011,
    kRwCommandWritePdf = 1021,
    kRwCommandWidth = 2001,
    kRwCommandTextForm = 2015,
    kRwCommandExportChars = 2016,
};

// How RunByMode outputs a report.
enum ReportRunMode : int32_t {
    kRwRunPrint = 0,
    kRwRunTextExport = 1,
    kRwRunPreview = 2,
    kRwRunPdf = 3,
};

// The report document: the settings of one report (page, fonts, export,
// preview), its ordered lines, the views its queries may use, where it is
// stored and in which form, and the state of the current run.
//
// The report owns its line group and through it every line; lines and group
// point back with plain pointers, so the report outlives them. The view
// list, the run context and the page bitmap are shared through handles.
//
// Run states: idle -> prepared (run context made, lines bound) -> stepping
// (currentLine moving, queryStack growing and shrinking) -> finished ->
// reset. A failed preparation or step ends in Reset through the consumer.
// GUI thread only.
class XiRwReportImp : public XiImp {
    XI_TYPE_KIND(XiRwReportImp, XiImp)

public:
    // A new report: Report Start and Report End, the default settings and a
    // new, empty view list. ownContext chooses the parent context and the
    // project (see GetParentContext).
    explicit XiRwReportImp(uint8_t ownContext);
    // The same over the given view list (shared).
    XiRwReportImp(const XiHandle<XiDbViewListImp>& viewList, uint8_t ownContext);
    // Releases a printer record that is still set.
    ~XiRwReportImp() override;
    XiRwReportImp(const XiRwReportImp&) = delete;
    XiRwReportImp& operator=(const XiRwReportImp&) = delete;

    // ---- Document state ----
    virtual void ClearModified() { modified_ = 0; }
    void MarkModified() noexcept { modified_ = 1; }
    bool IsModified() const noexcept { return modified_ != 0; }
    // Stores a changed flag and tells an attached editor window; an equal
    // value sends nothing.
    void SetTextForm(uint8_t flag);
    uint8_t GetTextForm() const noexcept { return textForm_; }
    // The file name, or "(untitled)"; the window title is "Report " and it.
    void GetTitle(XiString& out) const;
    void GetWindowTitle(XiString& out) const;
    // Shrinks every Detail line's columns to the report width.
    void FitColumns();
    // Scales the columns of every Detail line whose widths plus 3 pixels of
    // gap per column reach the report width by width / that total, cut to
    // whole pixels; narrower lines stay. Nothing without a positive width.
    void FitColumnsToWidth();

    // ---- Settings ----
    double GetTopMargin() const noexcept { return topMargin; }
    double GetBottomMargin() const noexcept { return bottomMargin; }
    double GetLeftMargin() const noexcept { return leftMargin; }
    double GetRightMargin() const noexcept { return rightMargin; }
    uint8_t GetAllowPreviewEdit() const noexcept { return allowPreviewEdit; }
    // Margins in inches, stored as given.
    void SetTopMargin(double inches) noexcept { topMargin = inches; }
    void SetBottomMargin(double inches) noexcept { bottomMargin = inches; }
    void SetLeftMargin(double inches) noexcept { leftMargin = inches; }
    void SetRightMargin(double inches) noexcept { rightMargin = inches; }
    // Stores whether allow is non-zero.
    void SetAllowEdit(int allow) noexcept { allowPreviewEdit = allow != 0 ? 1 : 0; }
    int16_t GetWidth() const noexcept { return width_; }
    // Does not mark the report modified.
    void SetWidth(int16_t width) noexcept { width_ = width; }
    int16_t GetVersion() const noexcept { return version; }
    void SetOrientation(int32_t value) noexcept { orientation = value; }
    uint8_t GetOwnContext() const noexcept { return ownContext_; }
    XiRwReportLineGroupImp& Lines() const noexcept { return *lineGroup; }

    // ---- Context and database lookups (through the parent context) ----
    // The application's context (ownContext 0) or the application's own
    // context for reports, falling back to the application's context when
    // that is empty (ownContext 1); empty without an application.
    void GetParentContext(XiHandle<XiCvContextImp>& out) const;
    void GetDatabaseAt(XiHandle<XiDbDatabaseImp>& out, int32_t index) const;
    int32_t GetDatabaseCount() const;
    void GetCurrentDatabase(XiHandle<XiDbDatabaseImp>& out) const;
    // The ';'-separated directories in which reports are looked for.
    void GetProjectSearchPath(XiString& out) const;
    XiHandle<XiCvContextImp> GetRunContext() const;

    // ---- View and line lookups ----
    // A view of the view list with exactly that name.
    bool HasView(const XiString& name) const;
    void FindView(XiHandle<XiDbViewImp>& out, const XiString& name) const;
    // The view of the first Query Open line of that query name; empty when none.
    void FindQueryView(XiHandle<XiDbViewImp>& out, const XiString& queryName) const;
    void FindQueryRowGroup(XiHandle<XiDbRowGroupImp>& out, const XiString& queryName) const;
    // The lines of the named query's block as seen from the line index:
    // (open, index) while the block is still open there, else the block's
    // (open, close) widened over surplus closes; (0, 0) when no line before
    // the index opens a query of that name.
    XiRwLineSpan FindQuerySpan(int16_t lineIndex, const XiString& queryName) const;
    // The open line that the Query Close at the index closes; empty when none.
    void FindOpenLine(XiHandle<XiRwReportLineImp>& out, int32_t closeIndex) const;
    // The Query Close that closes the open line at the index; empty when none.
    void FindCloseLine(XiHandle<XiRwReportLineImp>& out, int32_t openIndex) const;

    // Draws the page bitmap, when one is set, at the window's origin.
    void DrawPageBitmap(XinWindow* window) const;

    // ---- The run ----
    // Binds every line once, in order, under a fresh run context linked
    // under the parent context. A line that fails has its error text shown,
    // its row pointed at, the report reset: false.
    [[nodiscard]] bool Prepare(const XiHandle<XiRwReportConsumerImp>& consumer);
    // Runs the whole report into the consumer; a complete run ends with an
    // end-of-pass line (level 0) and an end-of-report line.
    void Generate(const XiHandle<XiRwReportConsumerImp>& consumer);
    // Runs up to kFetchSteps steps, going on where the last call stopped;
    // no closing lines.
    void FetchMore(const XiHandle<XiRwReportConsumerImp>& consumer);
    // Forgets the run position and clears every line's run state.
    void Reset();
    // Pushes the query (opened at the current line) and fetches its first
    // row; without one the run skips to the block's Query Close.
    void OpenQuery(const XiHandle<XiRwQueryImp>& query, const XiHandle<XiRwReportConsumerImp>& consumer);
    // Ends a pass of the innermost query: loops back to the line after its
    // open line while it has another row, else closes it. False when the
    // consumer refused the end-of-pass line.
    [[nodiscard]] bool CloseTopQuery(const XiHandle<XiRwReportConsumerImp>& consumer);
    // Moves currentLine to just before the Query Close of the current block.
    void SkipToClose();
    // ---- Files, prompts and commands ----
    // Looks for the file in the directory, then in each directory of the
    // project's search path, and reads it in its form; a file older than
    // version 200 is upgraded and saved again. The current directory is
    // never changed. False (shown) when it was not found or not read; a
    // failed read leaves the report cleared.
    [[nodiscard]] bool Load(const XiString& directory, const XiString& fileName);
    // The binary form when the stream starts with the magic, else the text
    // form read from the named file.
    [[nodiscard]] bool ReadFile(const XiString& fileName, std::istream& in);
    // One child of the text form's report node: a setting, else a line.
    [[nodiscard]] bool ReadTextProperty(XiResourceImp& reader);
    // Writes the text form into the file; false when the schema is missing
    // or the file could not be written.
    [[nodiscard]] bool WriteText(const XiString& fileName) const;
    // Writes the report in its form through a temporary file beside the
    // target that replaces it only when complete; an empty name asks for
    // one (SaveAs). False (message 812) when writing failed: the old file is
    // then untouched.
    [[nodiscard]] bool Save(const XiString& directory, const XiString& fileName);
    [[nodiscard]] bool SaveAs(const XiString& directory, const XiString& fileName);
    // Asks for a report file and loads it.
    [[nodiscard]] bool Open();
    // Offers to save changes, then empties the report; false when the user
    // cancelled or the save failed.
    [[nodiscard]] bool ConfirmClose();
    // 0 Save, 1 Discard, 2 Cancel.
    int32_t AskSaveChanges();
    // Whether the editor window may close.
    [[nodiscard]] bool QueryClose();
    void AskWidth();
    void AskExportCharsPerInch();
    // A menu command from the window that issued it (may be null).
    void HandleCommand(XiWindowImp* window, int32_t command);

    // Loads the file and outputs it by mode; false when the load, the dry
    // run or the mode failed (each has shown its message).
    // REQUIRES: the report is held by a handle (the consumers take handles).
    [[nodiscard]] bool RunByMode(const XiString& directory, const XiString& fileName, ReportRunMode mode,
                                 const XiString& outputName, QPrinter* printer);

    // ---- The binary file form ----
    // Reads the header and the lines of a binary report; a version above 200
    // or a damaged header is shown to the user. On failure the report is
    // cleared (a new report's defaults); the form becomes binary either way.
    [[nodiscard]] bool ReadBinary(std::istream& in);
    // Writes the form of version 200; false when the stream failed or a line
    // could not be written.
    [[nodiscard]] bool WriteBinary(std::ostream& out) const;
    // Reads and drops the block that files before version 109 carry ahead of
    // their lines; false when the stream ran out.
    [[nodiscard]] static bool SkipOldHeader(std::istream& in);

    // Empties the report: only Report Start and Report End, no file, the
    // binary form, version 200, width 750, no stacked details, 10 characters
    // per inch, unmodified. Fonts, margins, orientation, expand level, the
    // free texts and the preview option are kept.
    void Clear();

    // Run state, for the lines and consumers.
    int32_t GetCountedLevel() const noexcept { return countedLevel_; }
    int16_t GetCurrentLine() const noexcept { return currentLine_; }
    bool IsFinished() const noexcept { return finished_ != 0; }
    // A preview starts fetching a prepared run from where it stands.
    void ClearFinished() noexcept { finished_ = 0; }
    // A closed preview marks its run finished, so that nothing fetches
    // more rows of it.
    void MarkFinished() noexcept { finished_ = 1; }
    int32_t GetQueryCount() const noexcept { return queryStack_.GetCount(); }
    // Whether the innermost open query found no row when it opened; false
    // with none open.
    bool IsTopQueryRowless() const;

    static constexpr int32_t kFetchSteps = 150;
    // The version the binary and text forms are written in; older files are
    // read and upgraded, newer ones refused.
    static constexpr int32_t kCurrentVersion = 200;

    // ---- Settings read and written as plain members by their users ----
    QString defaultExpandLevel = "All";      // the preview's default expand level
    QString defaultFontFamily = "Arial";     // report-wide default font family
    int16_t defaultFontSize = 10;            // its point size
    XinPrinterRecord* printRecord = nullptr; // owned printer record while printing, or null
    XiString userText1;                      // free texts stored with the report
    XiString userText2;
    XiHandle<XiRwReportLineGroupImp> lineGroup; // the lines, Report Start ... Report End
    XiHandle<XiDbViewListImp> viewList;         // views Query Open lines may reuse by name
    uint8_t stackedDetails = 0;                 // the editor shows Detail rows stacked
    XiString directory;                         // directory of the report file
    XiString fileName;                          // its name, without directory
    int16_t version = 200;                      // format version
    XiHandle<XiBitmapImp> pageBitmap;           // drawn at each page's origin; may be empty
    int32_t exportCharsPerInch = 10;            // text export: characters per inch of width
    double topMargin = 0.5;                     // page margins in inches
    double bottomMargin = 0.5;
    double leftMargin = 0.25;
    double rightMargin = 0.25;
    int32_t orientation = 0;      // 0 portrait, 1 landscape
    uint8_t allowPreviewEdit = 1; // the preview allows editing

private:
    void MakeLineGroup();
    // The text form of the named file.
    [[nodiscard]] bool ReadTextFile(const XiString& fileName);
    // Command 1007: the printer dialog, then the XI print consumer, or the
    // text export when printing to a file was chosen.
    void PrintThroughXi();
    // Command 1021: asks for a PDF file and prints into it.
    void WritePdfThroughXi();
    // One step of the engine at currentLine; false when the run failed.
    // At the end with nothing open it marks the report finished.
    [[nodiscard]] bool StepOnce(const XiHandle<XiRwReportConsumerImp>& consumer, bool rewind);
    // Hands a closing or control line without columns to the consumer: the
    // kept marker made again when no consumer holds it, else a new one.
    bool Emit(const XiHandle<XiRwReportConsumerImp>& consumer, uint32_t kind, uint16_t level);
    // Debug check of the run state: the counted levels are open queries,
    // and the engine's line is never before the first.
    void CheckRunState() const;

    uint8_t finished_ = 0;                // the engine ran past the last line with nothing open
    int16_t width_ = 750;                 // hundredths of an inch
    uint8_t modified_ = 0;                // unsaved changes
    XiHandleArray queryStack_{10};        // open queries (XiRwQueryImp), innermost at 0
    int32_t countedLevel_ = 0;            // open queries that count as a nesting level
    int16_t currentLine_ = 0;             // the line the engine runs next
    uint8_t textForm_ = 1;                // saved in the text (1) or binary (0) form
    XiHandle<XiCvContextImp> runContext_; // context of the current or last run
    XiHandle<XiRwOutputLineImp> marker_;  // the last marker line Emit made; dropped after a run
    uint8_t ownContext_;                  // see GetParentContext
};
