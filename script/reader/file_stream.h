#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/array.h"
#include "core/error.h"
#include "core/string.h"
#include "script/reader/char_stream.h"

// One open source file of a file stream. Windows line ends (CR LF) read as
// one newline, so line numbers and texts are the same as for LF files.
struct XiResOpenFile {
    XiResOpenFile(FILE* file, const XiString& filePath);
    ~XiResOpenFile();

    XiResOpenFile(const XiResOpenFile&) = delete;
    XiResOpenFile& operator=(const XiResOpenFile&) = delete;

    // The next byte (0 to 255) with CR LF turned into LF; -1 at the end.
    int32_t Read() {
        if (window.next == end && !Fill())
            return -1;
        int32_t c = static_cast<uint8_t>(*window.next++);
        if (c == '\r') {
            if (window.next == end && !Fill())
                return c;
            if (*window.next == '\n')
                c = static_cast<uint8_t>(*window.next++);
        }
        return c;
    }
    // The file position of the next byte.
    uint32_t Tell() const noexcept { return static_cast<uint32_t>(bufferStart + (window.next - buffer)); }
    // Moves to a file position; false when the file cannot seek there.
    bool Seek(uint32_t position);
    bool Fill();
    // Opens the character stream's window up to the end of the bytes read,
    // or closes it while a newline is the last byte read (the next byte
    // starts a line and must be counted).
    void UpdateWindow() noexcept { window.fastLimit = atLineStart ? buffer : end; }

    FILE* handle;                          // the open file
    XiString path;                         // the path it was opened under
    std::string canonical;                 // the file's canonical path, to recognise it under any name
    int32_t line = 1;                      // the number of the line being read
    uint8_t atLineStart = 0;               // a newline was the last character read
    char buffer[16384];                    // bytes read ahead
    XiResRawWindow window{buffer, buffer}; // the next byte in the buffer; what ReadChar may take
    const char* end = buffer;              // end of the bytes in the buffer
    long bufferStart = 0;                  // file position of buffer[0]
};

// The paths that opening the name tries, in order: the name itself, then
// for each piece of the include path (separated by ";" or ",") the piece, a
// "/" unless it ends with one, and the name. A piece shorter than two
// characters that a separator follows stands for no directory; the last
// piece counts at any length.
void XiIncludeCandidates(const XiString& name, const XiString& includePath, XiStringArray& out);

// Script text read from files: the file it is opened on and those that
// #include lines name, searched along an include path ("dir;dir" or with
// ","). It counts lines for messages (a newline belongs to the line it
// ends) and can return to a position that GetOffset gave. Includes nest up
// to a fixed depth; a file that would include itself, however it is named,
// is refused.
class XiResFileStreamImp : public XiResCharStreamImp {
    XI_TYPE_KIND(XiResFileStreamImp, XiResCharStreamImp)

public:
    // Includes may nest this deep before an include is refused.
    static constexpr int32_t kMaxIncludeDepth = 64;

    // Opens the file (directly or through the include path); when it cannot,
    // reports 102 / 605 to the receiver and the stream is not open.
    XiResFileStreamImp(const XiString& fileName, const XiString& includePath, const XiError& errors,
                       const XiHandleBase& owner, const XiString& resourceName);
    ~XiResFileStreamImp() override;

    bool IsOpen() override { return current_ && current_->handle; }
    void GetFileName(XiString& out) override;
    int32_t ReadRawChar() override {
        if (!current_)
            return -1;
        if (current_->atLineStart) {
            ++current_->line;
            current_->atLineStart = 0;
            current_->UpdateWindow();
        }
        int32_t c = current_->Read();
        if (c == '\n') {
            current_->atLineStart = 1;
            current_->UpdateWindow();
        }
        return c;
    }
    bool OpenInclude(const XiString& fileName) override;
    bool CloseInclude() override;
    void GetReference(XiResErrorReference& out) override;
    void GetOffset(XiResOffset& out) override;
    bool SeekToOffset(const XiResOffset& offset) override;

    // Opens the name itself or along the include path as the current file.
    bool OpenSourceFile(const XiString& name);
    using XiResCharStreamImp::ResetPosition;

    const XiString& GetIncludePath() const noexcept { return includePath_; }
    const XiString& GetResourceName() const noexcept { return resourceName_; }
    int32_t GetIncludeDepth() const noexcept { return includeStack_.GetCount(); }
    // The line being read; 0 without a file.
    int32_t GetLine() const noexcept { return current_ ? current_->line : 0; }

private:
    bool TryOpen(const XiString& path);
    // Makes the file the current one and ReadChar's window its buffer.
    void SetCurrent(XiResOpenFile* file) noexcept {
        current_ = file;
        window_ = file ? &file->window : nullptr;
    }

    XiString includePath_;                          // directories searched, separated by ";" or ","
    XiResOpenFile* current_ = nullptr;              // the file being read; owned
    XiPtrArray includeStack_{10};                   // suspended files (XiResOpenFile, owned), innermost last
    XiString resourceName_;                         // handed to every file reference
    XiHandle<XiResFileReferenceImp> lastReference_; // the latest reference, for the next one on its line
};
