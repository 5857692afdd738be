/*
 * Finds and counts line feeds in a text held as a chain of pieces, scanning the bytes piece by
 * piece. Walks enter the chain through PieceAt; forward ones then follow GetNext, the backward one
 * in LastFeed follows GetPrev until the header. CountFeeds rests on CountDirect, and FeedBackward
 * repeats LastFeed. Offsets count bytes from the start of the text, ranges are half open, and the
 * public range functions clamp their bounds instead of refusing them.
 */
#include "editors/buffer_lines.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "project/edit/edit_buffer.h"

namespace xi_buffer_lines {

namespace {

// The line feeds in [from, to) counted through the pieces.
int32_t CountDirect(XiEditBufferImp& buffer, int32_t from, int32_t to) {
    int32_t index = 0;
    int32_t at = from;
    int32_t feeds = 0;
    // Only the first piece is entered part way, so index drops to 0 for those after it.
    for (const XiEditDescriptor* piece = PieceAt(buffer, from, &index); piece && at < to;
         piece = piece->GetNext(0), index = 0) {
        const char* text = piece->GetText(buffer) + index;
        const int32_t n = std::min(static_cast<int32_t>(piece->GetLength()) - index, to - at);
        feeds += static_cast<int32_t>(std::count(text, text + n, '\n'));
        at += n;
    }
    return feeds;
}

} // namespace

// A negative offset is taken as 0. The index is the offset less the piece's start: offset 12 in a
// piece that starts at 10 gives 2.
const XiEditDescriptor* PieceAt(XiEditBufferImp& buffer, int32_t offset, int32_t* index) {
    *index = 0;
    if (!buffer.GetFirstDescriptor() || offset >= buffer.GetLength())
        return nullptr;
    const XiEditDescriptor* finger = buffer.FindDescriptor(std::max(offset, 0));
    const XiEditDescriptor* piece = finger->GetFound();
    if (piece)
        *index = std::max(offset, 0) - static_cast<int32_t>(finger->GetFoundPosition());
    return piece;
}

int32_t CountFeeds(XiEditBufferImp& buffer, int32_t from, int32_t to) {
    const int32_t length = buffer.GetLength();
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    // The bytes outside the range are fewer than those inside: count them
    // and take them from the buffer's total.
    if (from + (length - to) < to - from)
        return buffer.CountLines() - CountDirect(buffer, 0, from) - CountDirect(buffer, to, length);
    return CountDirect(buffer, from, to);
}

int32_t LastFeed(XiEditBufferImp& buffer, int32_t from, int32_t to) {
    from = std::max(from, 0);
    to = std::min(to, buffer.GetLength());
    if (to <= from)
        return -1;
    const XiEditDescriptor* header = buffer.GetFirstDescriptor();
    int32_t index = 0;
    const XiEditDescriptor* piece = PieceAt(buffer, to - 1, &index);
    // The bytes before `end` are still to be looked at; `take` of them lie
    // in the piece at hand.
    int32_t end = to;
    // The byte at to - 1 is in the range, hence the + 1: with to 10 and a piece that starts at 6,
    // index is 3 and take is 4.
    int32_t take = index + 1;
    while (piece && piece != header && end > from) {
        const int32_t n = std::min(take, end - from);
        const char* text = piece->GetText(buffer) + (take - n);
        if (const void* feed = memrchr(text, '\n', static_cast<size_t>(n)))
            return end - n + static_cast<int32_t>(static_cast<const char*>(feed) - text);
        end -= n;
        piece = piece->GetPrev();
        take = piece && piece != header ? static_cast<int32_t>(piece->GetLength()) : 0;
    }
    return -1;
}

int32_t AfterFeedForward(XiEditBufferImp& buffer, int32_t from, int32_t n) {
    assert(n >= 1);
    int32_t index = 0;
    int32_t at = std::max(from, 0);
    for (const XiEditDescriptor* piece = PieceAt(buffer, at, &index); piece;
         piece = piece->GetNext(0), index = 0) {
        const char* text = piece->GetText(buffer);
        const int32_t size = static_cast<int32_t>(piece->GetLength());
        while (index < size) {
            const void* feed = std::memchr(text + index, '\n', static_cast<size_t>(size - index));
            if (!feed) {
                at += size - index;
                break;
            }
            const int32_t step = static_cast<int32_t>(static_cast<const char*>(feed) - (text + index)) + 1;
            at += step;
            index += step;
            // Both at and index already stand past the feed here. With feeds at 1 and 3, from 0
            // and n 2 give 4; a feed that ends the text gives the text's length.
            if (--n == 0)
                return at;
        }
    }
    return -1;
}

int32_t FeedBackward(XiEditBufferImp& buffer, int32_t before, int32_t n) {
    assert(n >= 1);
    int32_t p = std::min(before, buffer.GetLength());
    while (p > 0) {
        const int32_t feed = LastFeed(buffer, 0, p);
        if (feed == -1)
            return -1;
        if (--n == 0)
            return feed;
        // The end is exclusive, so the feed just found is not met again: with feeds at 1 and 3,
        // before 5 and n 2, the second search covers [0, 3) and returns 1.
        p = feed;
    }
    return -1;
}

} // namespace xi_buffer_lines
