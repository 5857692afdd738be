#pragma once

// Export items: the layout of exported values and the text items. Every
// value reaches the file through XiDbExportItemImp::WriteValue.

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/defs/resource_reader.h"
#include "core/string.h"
#include "db/core/progress_bar.h"
#include "db/rules/impexp/import_export.h"
#include "db/views/view.h"

// Keyword ids of export item nodes and layout properties.
enum XiDbExportKeyword : int32_t {
    kXiKwExportField = 2026,
    kXiKwExportText = 2079,
    kXiKwExportDatabaseName = 2080,
    kXiKwExportLineEnd = 2090,
    kXiKwExportRecord = 2099,
    kXiKwExportLinks = 2100,
    kXiKwExportViewName = 2101,
    kXiKwExportExpression = 2102,
    kXiKwExportRecordCount = 2103,
    kXiKwExportWidth = 2081,
    kXiKwExportQuoted = 2082,
    kXiKwExportRightAligned = 2106,
};

// The output of one export run: the file, written through a buffer of its
// own. Not tabbed, the file is written in text mode: each line feed reaches
// the file as CR LF.
struct ExportWriter {
    std::FILE* file = nullptr;
    bool separatorPending = false;
    bool textMode = true;

    ExportWriter() = default;
    ExportWriter(const ExportWriter&) = delete;
    ExportWriter& operator=(const ExportWriter&) = delete;
    ~ExportWriter() { (void)Close(); }

    // False when the file cannot be made, or is there and may not be
    // written. The bytes go to a new file beside the one at the path, which
    // takes its place only once Close has it whole, so that a run cut short
    // (a full disk) leaves a file of that name as it was. A device or a pipe
    // is written into; so is a file that may be written in a folder that
    // may not, as the only way left.
    [[nodiscard]] bool Open(const char* path, bool tabbed);
    // True when everything written reached the file, and the file is under
    // the name Open was given; otherwise a file written beside is removed.
    [[nodiscard]] bool Close();
    // Writes a character, or length characters at text.
    // REQUIRES: the writer is open (between a successful Open and Close).
    void Put(char c) {
        assert(file);
        if (used_ + 2 > kBufferSize)
            Flush();
        if (c == '\n' && textMode)
            buffer_[used_++] = '\r';
        buffer_[used_++] = c;
        assert(used_ <= kBufferSize);
    }
    void Put(const char* text, int32_t length);

private:
    static constexpr int32_t kBufferSize = 32768;
    // Texts up to this long take Put's byte-by-byte path.
    static constexpr int32_t kShortText = 64;
    // Hands the buffer to the file.
    void Flush();
    void PutRaw(const char* text, int32_t length);

    // Sets file, and the names of a file written beside; false when no
    // file can be written for the path.
    [[nodiscard]] bool OpenFile(const char* path);

    bool failed_ = false;
    int32_t used_ = 0;
    std::string temporary_; // the file written beside; empty when written in place
    std::string replaced_;  // the file the one beside takes the place of
    char buffer_[kBufferSize];
};

class XiDbExportItemImp : public XiDbImportExportImp {
    XI_TYPE_KIND(XiDbExportItemImp, XiDbImportExportImp)

public:
    explicit XiDbExportItemImp(XiDbImportExportImp* parent) : XiDbImportExportImp(parent) {}

    virtual int32_t GetRecordCount() { return 0; }
    // The parent's view; empty without one.
    virtual void GetView(XiHandle<XiDbViewImp>& out);
    virtual void Write(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
                       int32_t tabbed);
    // Answered by the export definition; every other item passes them up.
    virtual bool AddForwardRef(XiHandleBase* target, const XiString& name, XiTypeId kind);
    virtual void ItemCreated(const XiHandleBase& item);

    // Width, quotes and alignment; false for any other property.
    bool ReadProperty(XiResourceImp& reader);
    // Writes one value: the separator when the value is separated and one is
    // pending, the quotes, the text escaped (quoted) or fitted to the width.
    void WriteValue(ExportWriter& writer, const XiString& text, int32_t tabbed) const {
        WriteValue(writer, text.c_str(), text.GetLength(), tabbed);
    }
    // The same for length characters at chars.
    void WriteValue(ExportWriter& writer, const char* chars, int32_t length, int32_t tabbed) const;

    bool IsRightAligned() const noexcept { return rightAligned_ != 0; }
    void SetRightAligned(bool flag) noexcept { rightAligned_ = flag ? 1 : 0; }

private:
    uint8_t rightAligned_ = 0;
};

// A fixed text: the node's own text, a line end, the database's name or the
// view's name.
class XiDbExportTextImp : public XiDbExportItemImp {
    XI_TYPE_KIND(XiDbExportTextImp, XiDbExportItemImp)

public:
    XiDbExportTextImp(XiDbImportExportImp* parent, const XiString& text, bool separated);

    void Write(ExportWriter& writer, const XiDbProgressBar& progress, int32_t* counter,
               int32_t tabbed) override;
    const XiString& GetText() const noexcept { return text_; }

    // The creators of the registry (2079, 2090, 2080, 2101).
    static XiDbExportItemImp* MakeText(XiResourceImp& reader, XiDbImportExportImp* parent,
                                       const XiResVariableContext& context);
    static XiDbExportItemImp* MakeLineEnd(XiResourceImp& reader, XiDbImportExportImp* parent,
                                          const XiResVariableContext& context);
    static XiDbExportItemImp* MakeDatabaseName(XiResourceImp& reader, XiDbImportExportImp* parent,
                                               const XiResVariableContext& context);
    static XiDbExportItemImp* MakeViewName(XiResourceImp& reader, XiDbImportExportImp* parent,
                                           const XiResVariableContext& context);

private:
    // The layout properties of the node; others are reported.
    void ReadLayout(XiResourceImp& reader);

    XiString text_;
};
