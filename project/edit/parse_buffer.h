#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/node.h"
#include "core/defs/scope.h"
#include "core/error.h"
#include "core/string.h"
#include "project/edit/res_edit_buffer.h"
#include "script/reader/char_stream.h"

// One buffer being read by a parse buffer: the range of pieces, the piece
// and character being read and the line count.
struct XiResParseFrame {
    XiHandle<XiResEditBufferImp> buffer;
    XiResEditDescriptor* firstPiece = nullptr;
    XiResEditDescriptor* lastPiece = nullptr;    // null: to the end of the list
    XiResEditDescriptor* currentPiece = nullptr; // null at the end
    const char* next = nullptr;                  // next character; null at the end
    int32_t position = 0;                        // text position of the next character
    int32_t remaining = 0;                       // characters left in the current piece
    bool enteredPiece = false;                   // the last character began a new piece
    int32_t line = 1;
    bool afterNewline = false; // the line count rises with the next character

    // Starts reading at piece (at position), up to last.
    void Start(XiResEditDescriptor* piece, XiResEditDescriptor* last, int32_t start);
};

// A character stream that reads script text straight out of an edit
// buffer's pieces, so that the ordinary preprocessor and resource parser run
// over it, and that records through the parser's hooks which node and which
// kind of text every piece holds. The nodes of the previous parse are reused
// wherever the text still defines the same property, so node identity
// survives editing. Includes are read from the included file's own buffer.
// One parse buffer serves one Run; GUI thread only.
class XiResParseBufferImp : public XiResCharStreamImp {
    XI_TYPE_KIND(XiResParseBufferImp, XiResCharStreamImp)
public:
    // Reads from first to last (null: to the end) of the buffer's current
    // list; start is first's text position. A fresh variable context is made
    // when none is given.
    XiResParseBufferImp(const XiHandle<XiResEditBufferImp>& buffer, XiResEditDescriptor* first,
                        XiResEditDescriptor* last, int32_t start, const XiError& errors,
                        const XiResScope& context, const XiString& fileName);
    ~XiResParseBufferImp() override;

    // Parses the range; the buffer's hook is suppressed meanwhile.
    void Run();
    int32_t GetCurrentPosition() const;
    // False when some piece starts the definition of a non-root node that
    // has no parent.
    bool AreAllPropertiesAttached() const;

    bool IsOpen() override { return true; }
    void GetFileName(XiString& out) override { out = fileName_; }
    int32_t ReadRawChar() override;
    bool OpenInclude(const XiString& name) override;
    bool CloseInclude() override;
    void GetReference(XiResErrorReference& out) override;

    void OnSyntaxError() override;
    void OnDirective() override;
    void OnRedefinition() override;
    void OnComment() override;
    void OnNodeStart(XiResNode& node) override;
    void OnCompositeEnd() override;
    void OnNodeEnd() override;
    void OnValueStart() override { ++valueDepth_; }
    void OnValueEnd() override { --valueDepth_; }
    void OnMacroExpanded() override;
    void OnTokenStart() override { inMacro_ = false; }

private:
    bool FrameHasText() const { return frame_ && frame_->next != nullptr; }
    void Split();
    void Record(int32_t textType);
    void RecordPiece(XiResEditDescriptor* piece, int32_t textType, bool startsNew);
    void FollowTree(XiResEditDescriptor* piece, const XiResNode& oldParent, const XiResNode& oldNode,
                    bool oldStarted);
    // The sibling after which the property of the piece goes: walking back
    // over the preceding pieces.
    XiResNode FindSibling(XiResEditDescriptor* piece) const;
    void Flush();
    static bool IsAncestorOrSelf(const XiResNodeImp* node, const XiResNodeImp* of);
    void RequestFullReparse();
    XiResEditBufferImp& FrameBuffer() const { return *frame_->buffer; }

    XiResParseFrame* frame_ = nullptr;        // the buffer being read; owned
    XiResParseFrame* pendingFrame_ = nullptr; // an include opened, not yet entered; owned
    XiPtrArray includeStack_{10};             // frames of the including buffers; owned
    bool returnPending_ = false;              // the next read returns to the including frame
    XiString fileName_;
    XiResEditDescriptor* markStart_ = nullptr;              // first piece not yet recorded
    XiResEditDescriptor* markEnd_ = nullptr;                // end of the range being recorded
    bool splitPending_ = false;                             // the next character begins a new piece
    XiResNode currentNode_;                                 // the composite whose properties are parsed
    XiResNode currentProperty_;                             // the property being parsed; empty between them
    XiResNode pendingChild_, pendingParent_, pendingAfter_; // inserted at the next flush
    int32_t parseState_ = 1;                                // 1 between properties, 2 inside a value
    int32_t depth_ = 0;                                     // nesting depth of composites
    XiResScope context_;                                    // where expressions are bound
    int32_t valueDepth_ = 0;                                // values being read; node hooks wait meanwhile
    bool inMacro_ = false;                                  // the tokens come from one macro expansion
    int32_t startedCount_ = 0;                              // starts and ends recorded in that expansion
    // The pieces of the last characters read from the frame, so that a
    // recorded range ends at the piece of the last character the reader
    // kept (not one it only looked at and gave back).
    XiResEditDescriptor* readPieces_[3] = {};
    int32_t readCount_ = 0;
};
