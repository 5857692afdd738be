#pragma once

#include <cstdint>

#include "core/defs/stream.h"
#include "script/reader/char_stream.h"

// Makes a script text source usable as a definition stream: the definition
// reader pulls nodes from it as from a binary block. It adapts a character
// stream (a file or string stream), whose layers do all the parsing, and
// keeps it alive; offsets recorded while reading keep this parser alive.
class XiResParseImp : public XiResStreamImp {
    XI_TYPE_KIND(XiResParseImp, XiResStreamImp)

public:
    // With recordOffsets every node read gets a text offset to read it again.
    XiResParseImp(const XiResCharStream& stream, const XiError& errors, uint8_t recordOffsets);
    ~XiResParseImp() override = default;

    bool IsText() override { return true; }
    // The character stream's current file name.
    void GetSourceName(XiString& out) override;
    void SetKeepReading(uint8_t flag) override { keepReading_ = flag; }
    // One node under the parent definition; true when a node came back (its
    // offset then names this parser) or keep-reading is set.
    bool ReadNode(const XiResProperty& parentDefinition, const XiHandle<XiResScopeImp>& context,
                  XiResNode& out) override;
    // The next token, then one value expression, end of input allowed.
    XiExpr& ReadExpression(XiExpr& out, const XiHandle<XiResScopeImp>& context,
                           const XiString& subjectName) override;
    void MakeOffset(XiResOffset& out) override;
    bool SeekOffset(const XiResOffset& offset) override;
    void EndRead() override { endFlag_ = 0; }

    const XiResCharStream& GetCharStream() const noexcept { return stream_; }

private:
    XiResCharStream stream_;  // the character stream read
    uint8_t keepReading_ = 0; // ReadNode answers true even without a node
    uint8_t endFlag_ = 0;     // cleared by EndRead
    uint8_t recordOffsets_;   // nodes get text offsets
};

using XiResParse = XiHandle<XiResParseImp>;
