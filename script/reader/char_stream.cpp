#include "script/reader/char_stream.h"

XiResCharStreamImp::XiResCharStreamImp(const XiError& errors, const XiHandleBase& owner)
    : symbols_(XiMake<XiResSymbolTableImp>(XiString())), errors_(errors), owner_(owner.Get()) {
    condStack_.Reserve(10);
}

XiResCharStreamImp::~XiResCharStreamImp() = default;

void XiResCharStreamImp::GetFileName(XiString& out) {
    out.Empty();
}

bool XiResCharStreamImp::NextToken() {
    return ReadToken(false);
}

void XiResCharStreamImp::PushBackToken() {
    pushedTokens_.Append(token_);
}

void XiResCharStreamImp::GetReference(XiResErrorReference& out) {
    out = XiMake<XiResErrorReferenceImp>();
}

void XiResCharStreamImp::GetOffset(XiResOffset& out) {
    out.Reset();
}

bool XiResCharStreamImp::SeekToOffset(const XiResOffset&) {
    return false;
}

int32_t XiResCharStreamImp::ReadCharSlow(bool raw) {
    // What follows may refill or free the window's buffer, and what it
    // records comes after the pending span.
    if (recording_)
        FlushRecorded();
    // A loop, not a recursion: any number of joined lines or ended includes
    // in a row is read in constant stack.
    for (;;) {
        int32_t c;
        if (pushedChar_ != -1) {
            // A pushed-back character is never examined again.
            c = pushedChar_;
            pushedChar_ = pushedChar2_;
            pushedChar2_ = -1;
        } else {
            c = ReadRawChar();
            if (!raw && c == '/') {
                c = ReadAfterSlash();
            } else if (!raw && c == '\\') {
                const int32_t next = ReadRawChar();
                if (next == '\n') {
                    // Both are dropped; the next character is read as usual.
                    raw = false;
                    continue;
                }
                pushedChar_ = next;
            }
        }
        if (c == -1 && CloseInclude()) {
            // The end of an included file reads as a newline. It is pushed
            // directly: the recorded text has nothing of the end to take back.
            pushedChar2_ = pushedChar_;
            pushedChar_ = '\n';
            raw = false;
            continue;
        }
        // The end of input is no character: recording it would put a stray
        // 0xFF byte into source texts that are later written back to files.
        if (recording_ && c != -1)
            recordedText_.AppendChar(static_cast<char>(c));
        return c;
    }
}

int32_t XiResCharStreamImp::ReadAfterSlash() {
    const int32_t next = ReadRawChar();
    if (next == '*') {
        int32_t previous = 0;
        for (;;) {
            const int32_t x = ReadRawChar();
            if (x == -1 || (previous == '*' && x == '/'))
                break;
            previous = x;
        }
        OnComment();
        return ' ';
    }
    if (next == '/') {
        for (;;) {
            const int32_t x = ReadRawChar();
            if (x == -1 || x == '\n')
                break;
        }
        OnComment();
        return '\n';
    }
    pushedChar_ = next;
    return '/';
}

void XiResCharStreamImp::UngetCharSlow(int32_t c) {
    if (c == -1)
        return;
    pushedChar2_ = pushedChar_;
    pushedChar_ = c;
    DropLastRecorded();
}

int32_t XiResCharStreamImp::PeekCharSlow(bool raw) {
    int32_t c = ReadChar(raw);
    UngetChar(c);
    return c;
}

XiResNode XiResCharStreamImp::ReadNode(const XiResProperty& def, const XiResScope& context,
                                       bool recordReference) {
    XiResNode node;
    bool gotNode = false;
    while (!stop_) {
        node.Reset();
        gotNode = false;
        if (ParseProperty(def, context, node, gotNode, recordReference))
            break;
    }
    if (stop_ || !gotNode)
        return XiResNode();
    return node;
}

void XiResCharStreamImp::ReportText(int32_t code, const XiString& text) {
    XiResErrorReference reference;
    GetReference(reference);
    ReportTextAt(reference, code, text);
}

void XiResCharStreamImp::ReportTextAt(const XiResErrorReference& reference, int32_t code,
                                      const XiString& text) {
    if (errors_.IsEmpty())
        return;
    if (reference.IsEmpty()) {
        errors_->Report(code, text);
        return;
    }
    XiString decorated;
    reference->FormatMessage(decorated, text);
    errors_->Report(code, decorated);
}

void XiResCharStreamImp::ResetPosition() {
    pushedTokens_.RemoveAll();
    pushedChar_ = -1;
    pushedChar2_ = -1;
    condStack_.Clear();
    condState_ = 0;
    expansions_.clear();
}
