#include "db/rules/impexp/import_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "core/message_ids.h"
#include "core/message_text.h"
#include "db/core/db_messages.h"

namespace {

constexpr int32_t kCodeFile = 102;
constexpr uint8_t kEndOfData = 0x1A;

} // namespace

XiDbImportSource::XiDbImportSource(const XiError& errors)
    : errors_(errors), buffer_(new uint8_t[kBufferSize]) {}

XiDbImportSource::~XiDbImportSource() {
    Close();
    delete[] buffer_;
}

void XiDbImportSource::Open(const XiString& fileName) {
    const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        XiString detail;
        LookupString(detail, kXiMsgFileNotOpened, fileName);
        ReportError(kCodeFile, detail);
        return;
    }
    Close();
    file_ = descriptor;
    fileName_ = fileName;
    count_ = limit_ = position_ = 0;
    rawOffset_ = 0;
    heldCr_ = ended_ = readFailed_ = false;
}

void XiDbImportSource::Close() {
    if (file_ >= 0)
        ::close(file_);
    file_ = -1;
}

int XiDbImportSource::GetFallback() {
    Refill();
    if (position_ == count_)
        return -1;
    return buffer_[position_++];
}

int XiDbImportSource::Peek() {
    assert(BufferIsConsistent());
    if (position_ < count_)
        return buffer_[position_];
    Refill();
    return position_ == count_ ? -1 : buffer_[position_];
}

bool XiDbImportSource::AtEnd() {
    if (position_ >= limit_)
        Refill();
    return position_ == count_;
}

void XiDbImportSource::Refill() {
    // Keep up to kKeep bytes before the position for Unget, and what is
    // still unread.
    const int32_t keep = std::min(count_, kKeep);
    const int32_t start = std::max(position_ - keep, 0);
    const int32_t kept = count_ - start;
    if (start > 0)
        std::memmove(buffer_, buffer_ + start, static_cast<size_t>(kept));
    position_ -= start;
    count_ = kept + ReadText(buffer_ + kept, kBufferSize - kept);
    limit_ = count_ == kBufferSize ? count_ - kKeep : count_;
    assert(BufferIsConsistent());
}

int32_t XiDbImportSource::ReadText(uint8_t* out, int32_t room) {
    int32_t stored = 0;
    while (stored == 0 && !ended_ && file_ >= 0 && room > 1) {
        // A CR held from the last block goes in front of the new bytes.
        const int32_t front = heldCr_ ? 1 : 0;
        const ssize_t got = ::read(file_, out + front, static_cast<size_t>(room - front));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && !readFailed_) {
            // Not the end of the data: a run must not take what it read
            // so far for the whole file.
            readFailed_ = true;
            ReportError(kCodeFile, XiString(std::strerror(errno)));
        }
        if (got <= 0) {
            ended_ = true;
            if (heldCr_) {
                heldCr_ = false;
                out[0] = '\r';
                return 1;
            }
            return 0;
        }
        rawOffset_ += static_cast<int32_t>(got);
        if (heldCr_)
            out[0] = '\r';
        heldCr_ = false;
        const int32_t end = front + static_cast<int32_t>(got);
        for (int32_t i = 0; i < end; ++i) {
            const uint8_t c = out[i];
            if (c == kEndOfData) {
                ended_ = true;
                break;
            }
            if (c == '\r') {
                // Whether it starts a CR LF pair shows only with the next byte.
                if (i + 1 == end) {
                    heldCr_ = true;
                    break;
                }
                if (out[i + 1] == '\n')
                    continue;
            }
            out[stored++] = c;
        }
    }
    return stored;
}

int32_t XiDbImportSource::Seek(int32_t offset, int32_t origin) {
    count_ = limit_ = position_ = 0;
    heldCr_ = ended_ = false;
    if (file_ < 0)
        return -1;
    const int whence = origin == 2 ? SEEK_END : origin == 1 ? SEEK_CUR : SEEK_SET;
    const off_t moved = ::lseek(file_, offset, whence);
    rawOffset_ = moved < 0 ? 0 : static_cast<int32_t>(moved);
    return moved < 0 ? -1 : static_cast<int32_t>(moved);
}

void XiDbImportSource::Rewind() {
    line_ = 1;
    (void)Seek(0, 0);
}

int32_t XiDbImportSource::Tell() const {
    // Each byte in the buffer stands for at least one byte of the file, so
    // the offset grows with the reading and ends at the file's size.
    assert(BufferIsConsistent());
    return rawOffset_ - (count_ - position_) - (heldCr_ ? 1 : 0);
}

void XiDbImportSource::ReportError(int32_t code, const XiString& detail) {
    if (errors_.IsEmpty())
        return;
    XiString text;
    LookupString(text, kXiMsgErrorInLine, line_, fileName_, detail);
    (void)errors_->Report(code, text);
}
