// What the text before the caret is, for the resource editor: on a name,
// inside a value, inside a composite's body, or after a definition.
#include <cctype>

#include "project/edit/res_edit_buffer.h"

namespace {

// Reads the buffer's characters from a position up to a limit.
struct Reader {
    XiResEditBufferImp& buffer;
    int32_t at;
    int32_t limit;

    bool AtLimit() const { return at >= limit; }
    char Peek() { return buffer.GetChar(at); }
    void SkipBlanks() {
        while (!AtLimit() && std::isspace(static_cast<unsigned char>(Peek())))
            ++at;
    }
};

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// After "{": only blanks up to a "}" complete the (empty) composite.
int32_t ReadBody(Reader& r, const XiResEditDescriptor& p, XiResNode& out) {
    r.SkipBlanks();
    if (r.AtLimit()) {
        out = p.node;
        return kXiPositionInComposite;
    }
    if (r.Peek() != '}')
        return kXiPositionInvalid;
    out = p.parent;
    return kXiPositionAfter;
}

// After "(": the value is read on, over quoted strings, until its
// parentheses balance.
int32_t ReadValue(Reader& r, const XiResEditDescriptor& p, XiResNode& out) {
    int32_t open = 1;
    for (; !r.AtLimit(); ++r.at) {
        const char c = r.Peek();
        if (c == '"') {
            for (++r.at; !r.AtLimit() && r.Peek() != '"'; ++r.at) {
            }
            if (r.AtLimit())
                break;
        } else if (c == '(') {
            ++open;
        } else if (c == ')' && --open == 0) {
            out = p.parent;
            return kXiPositionAfter;
        }
    }
    return kXiPositionInValue;
}

// The text of a definition: a name, then "(" or "{".
int32_t ReadDefinition(Reader& r, const XiResEditDescriptor& p, XiResNode& out) {
    r.SkipBlanks();
    const int32_t nameStart = r.at;
    while (!r.AtLimit() && IsNameChar(r.Peek()))
        ++r.at;
    const bool named = r.at > nameStart;
    r.SkipBlanks();
    if (r.AtLimit()) {
        out = named ? p.node : p.parent;
        return named ? kXiPositionOnName : kXiPositionAfter;
    }
    const char c = r.Peek();
    if (!named || (c != '(' && c != '{'))
        return kXiPositionInvalid;
    ++r.at;
    return c == '{' ? ReadBody(r, p, out) : ReadValue(r, p, out);
}

// Text between definitions: blanks, line comments and at most one "}".
int32_t ReadBetween(Reader& r, const XiResEditDescriptor& p, XiResNode& out) {
    int32_t code = kXiPositionInComposite;
    while (!r.AtLimit()) {
        const char c = r.Peek();
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++r.at;
        } else if (c == '/' && r.at + 1 < r.limit && r.buffer.GetChar(r.at + 1) == '/') {
            while (!r.AtLimit() && r.Peek() != '\n')
                ++r.at;
            if (r.AtLimit())
                return kXiPositionInvalid;
        } else if (c == '}' && code == kXiPositionInComposite) {
            code = kXiPositionAfter;
            ++r.at;
        } else {
            return kXiPositionInvalid;
        }
    }
    out = p.parent;
    return code;
}

} // namespace

int32_t XiResEditDescriptor::ClassifyPosition(XiResEditBufferImp& buffer, int32_t limit, int32_t position,
                                              XiResNode& out) {
    if (startedNodes.GetCount() > 0) {
        if (node.IsSet()) {
            out = node;
        } else if (parent.IsSet()) {
            out = parent;
        } else {
            for (int32_t i = 0; i < startedNodes.GetCount(); ++i)
                if (startedNodes.At(i).IsSet()) {
                    out = XiResNode::Cast(startedNodes.At(i));
                    break;
                }
        }
        return kXiPositionOnName;
    }
    // The piece being typed into carries no record of its own yet: its
    // predecessor's is the one that counts.
    XiResEditDescriptor* p = this;
    if (p == buffer.GetPendingDescriptor() && p->Prev()) {
        p = p->Prev();
        position -= static_cast<int32_t>(p->GetLength());
    }
    while (p->Prev() && p->Prev()->node.Get() == p->node.Get() &&
           p->Prev()->parent.Get() == p->parent.Get()) {
        p = p->Prev();
        position -= static_cast<int32_t>(p->GetLength());
    }
    Reader reader{buffer, position, limit};
    return p->node.IsSet() ? ReadDefinition(reader, *p, out) : ReadBetween(reader, *p, out);
}
