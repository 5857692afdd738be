#pragma once

// The reader of an import's source file: buffered, byte by byte, with one
// byte of look-ahead, stepping back over up to five bytes (also across a
// refill), a line counter for messages, the file offset for progress, and
// positioning for a second pass.
//
// The file is read as text: a CR LF pair reaches the readers as one LF, a
// lone CR is an ordinary byte, and a byte 0x1A ends the data. Bytes are
// handed out as they stand (0-255).

#include <cassert>
#include <cstdint>

#include "core/error.h"
#include "core/string.h"

class XiDbImportSource {
public:
    static constexpr int32_t kBufferSize = 8202;
    static constexpr int32_t kKeep = 5; // bytes that Unget may step back over

    explicit XiDbImportSource(const XiError& errors);
    ~XiDbImportSource();

    XiDbImportSource(const XiDbImportSource&) = delete;
    XiDbImportSource& operator=(const XiDbImportSource&) = delete;

    // Opens the file for reading; a failure is reported (code 102, message
    // 2027 with the name) and leaves the source closed and its name as it was.
    void Open(const XiString& fileName);
    void Close();
    bool IsOpen() const noexcept { return file_ >= 0; }

    // The next byte (0-255), or -1 at the end of the data.
    int Get() {
        if (position_ < limit_)
            return buffer_[position_++];
        return GetFallback();
    }
    // Get; a line feed raises the line number.
    int GetCountingLines() {
        const int c = Get();
        if (c == '\n')
            ++line_;
        return c;
    }
    // The next byte without taking it; -1 at the end of the data.
    int Peek();
    // Steps back over the last byte read.
    // REQUIRES: fewer than kKeep steps in a row, and a byte was read.
    void Unget() {
        assert(position_ > 0);
        --position_;
    }
    bool AtEnd();
    // Empties the buffer and moves the file position (origin 0 start, 1
    // current, 2 end); the new file offset.
    int32_t Seek(int32_t offset, int32_t origin);
    // Line 1, then back to the start of the file.
    void Rewind();
    // The offset of the next byte in the data.
    int32_t Tell() const;
    // Reports the code with message 610 (line, file name, detail).
    void ReportError(int32_t code, const XiString& detail);

    // True once a read of the file failed (reported, with the system's
    // cause): what was read before it is all the data there is, and a run
    // over it is not whole.
    bool ReadFailed() const noexcept { return readFailed_; }
    int32_t GetLine() const noexcept { return line_; }
    const XiString& GetFileName() const noexcept { return fileName_; }
    const XiError& GetErrorReceiver() const noexcept { return errors_; }

private:
    // The buffer's marks in order: 0 <= position <= limit <= count <= size.
    bool BufferIsConsistent() const noexcept {
        return 0 <= position_ && position_ <= limit_ && limit_ <= count_ && count_ <= kBufferSize;
    }
    int GetFallback();
    void Refill();
    // Reads raw bytes of the file as text into out; the number stored.
    int32_t ReadText(uint8_t* out, int32_t room);

    int32_t file_ = -1;
    XiString fileName_;
    int32_t line_ = 1;
    XiError errors_;
    uint8_t* buffer_;
    int32_t count_ = 0;    // valid bytes in the buffer
    int32_t limit_ = 0;    // bytes Get hands out before it refills
    int32_t position_ = 0; // the next byte in the buffer
    // Text-mode state of the raw file: its offset read so far, a CR held
    // back until the next byte shows whether LF follows, and the end seen.
    int32_t rawOffset_ = 0;
    bool heldCr_ = false;
    bool ended_ = false;
    bool readFailed_ = false; // kept through Seek and Rewind, until the next Open
};
