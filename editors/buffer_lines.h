#pragma once

#include <cstdint>

class XiEditBufferImp;
class XiEditDescriptor;

// Line feeds of an edit buffer's text found piece by piece, with memchr
// over each piece's bytes rather than a piece lookup per character: the
// text editor's walks over long texts (the caret's line far below the
// pane, the first visible line of a text of many lines) go through these.
// The buffer is only read; its finger moves. GUI thread only.
namespace xi_buffer_lines {

// The piece that holds offset and the offset's index in it; null at or
// past the end of the text (index 0 then).
const XiEditDescriptor* PieceAt(XiEditBufferImp& buffer, int32_t offset, int32_t* index);
// The line feeds in [from, to); the buffer's count of all of them makes a
// range that spans most of the text cheap.
int32_t CountFeeds(XiEditBufferImp& buffer, int32_t from, int32_t to);
// The offset of the last line feed in [from, to), -1 when there is none.
int32_t LastFeed(XiEditBufferImp& buffer, int32_t from, int32_t to);
// The offset just after the n-th line feed at or after from, -1 when the
// text has fewer. REQUIRES: n >= 1.
int32_t AfterFeedForward(XiEditBufferImp& buffer, int32_t from, int32_t n);
// The offset of the n-th line feed before `before`, counted backwards, -1
// when the text has fewer. REQUIRES: n >= 1.
int32_t FeedBackward(XiEditBufferImp& buffer, int32_t before, int32_t n);

} // namespace xi_buffer_lines
