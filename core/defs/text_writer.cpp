/*
 * Writes definition nodes as indented script text to a C stream. Most write methods turn their
 * value into text and leave it to WriteProperty to put indentation, name and value on one line,
 * while composites raise and lower the depth that Indent reads. A failed stream write does not
 * stop the output: it sets a flag, the write method still answers true, and the failure comes out
 * in the result of Close. A caller that must know whether the file is complete therefore has to
 * call Close and look at its answer.
 */
#include "core/defs/text_writer.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "core/blob.h"
#include "core/defs/property_def.h"
#include "core/expr/expr_context.h"
#include "core/expr/expr_node.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "platform/os/crt.h"

XiResOutputTextImp::XiResOutputTextImp(const XiString& fileName, const XiError& errors, int32_t mode)
    : XiResOutputImp(errors) {
    if (mode == 0)
        file_ = std::fopen(fileName.c_str(), "w");
    else if (mode == 1)
        file_ = std::fopen(fileName.c_str(), "a+");
    // Without a receiver the failure is silent, and only IsOpen tells of it.
    if (file_ || errors.IsEmpty())
        return;
    XiString message;
    LookupString(message, kXiMsgCannotWriteFile, fileName);
    errors->Report(104, message);
}

XiResOutputTextImp::~XiResOutputTextImp() {
    // A caller that wants to know whether the text reached the disk closes
    // first; here nobody is left to tell.
    (void)Close();
}

bool XiResOutputTextImp::Close() {
    if (!file_)
        return false;
    // An earlier failed write already settles the answer, so the flush is skipped then.
    bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
    // The close stands first in the condition so that it runs even when the text has already
    // failed; the other order would leave the file open.
    ok = (std::fclose(file_) == 0) && ok;
    // The null makes a second Close, such as the destructor's, answer false without touching the
    // closed stream.
    file_ = nullptr;
    return ok;
}

// Expects an open file; the callers test file_ first. A short count is only remembered here, for
// Close to report.
void XiResOutputTextImp::Put(const XiString& text) {
    size_t n = static_cast<size_t>(text.GetLength());
    if (std::fwrite(text.c_str(), 1, n, file_) != n)
        failed_ = true;
}

void XiResOutputTextImp::Indent() {
    for (uint32_t i = 0; i < depth_; ++i)
        if (std::fputs("  ", file_) < 0)
            failed_ = true;
}

// A definition without a name but with id 25 gives "@25"; with no definition at all the number is
// kXiNoKeywordId.
void XiResOutputTextImp::PropertyName(XiString& out, const XiHandle<XiResBasePropertyImp>& definition) {
    if (definition.IsSet() && !definition->GetName().IsEmpty()) {
        out = definition->GetName();
        return;
    }
    out.Format("@%d", definition.IsSet() ? definition->GetId() : kXiNoKeywordId);
}

bool XiResOutputTextImp::WriteProperty(const XiHandle<XiResBasePropertyImp>& definition,
                                       const XiString& value) {
    if (!file_)
        return false;
    // Name, value and line feed are joined first and go out in one write after the indentation. At
    // depth 1 the name Width and the value "( 12 )" give two blanks and then "Width( 12 )".
    XiString line;
    PropertyName(line, definition);
    line += value;
    line += '\n';
    Indent();
    Put(line);
    return true;
}

namespace {

// "( value )", the value part of most property lines.
XiString Parenthesised(const XiString& value) {
    XiString text("( ");
    text += value;
    text += " )";
    return text;
}

} // namespace

bool XiResOutputTextImp::IsBinary() {
    return false;
}

bool XiResOutputTextImp::WriteInclude(const XiString& fileName) {
    if (!file_)
        return false;
    // An include line starts in the first column, whatever the depth is.
    XiString line;
    line.Format("#include \"%s\"\n", fileName.c_str());
    Put(line);
    return true;
}

bool XiResOutputTextImp::BeginComposite(const XiHandle<XiResBasePropertyImp>& definition) {
    if (!WriteProperty(definition, XiString(" {")))
        return false;
    // Raised only after the opening line is out, so that "Name {" stands at the parent's level and
    // the children one level deeper.
    ++depth_;
    return true;
}

bool XiResOutputTextImp::EndComposite() {
    // The depth test keeps an unmatched end from wrapping the unsigned counter round to a huge
    // indentation.
    if (!file_ || depth_ == 0)
        return false;
    // Lowered before indenting, so that the closing brace lines up with the line that opened the
    // composite.
    --depth_;
    Indent();
    if (std::fputs("}\n", file_) < 0)
        failed_ = true;
    return true;
}

bool XiResOutputTextImp::WriteName(const XiHandle<XiResBasePropertyImp>& definition, const XiString& text) {
    // The common path would put two blanks between the parentheses for an empty name.
    if (text.IsEmpty())
        return WriteProperty(definition, XiString("()"));
    return WriteProperty(definition, Parenthesised(text));
}

bool XiResOutputTextImp::WriteString(const XiHandle<XiResBasePropertyImp>& definition, const XiString& text) {
    XiString escaped("\"");
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            escaped += "\\n";
        } else if (c == '"') {
            escaped += "\\\"";
        } else if (c == '\\') {
            // Without this case a backslash followed by the letter n in the text could not be told
            // from an escaped line feed.
            escaped += "\\\\";
        } else {
            escaped += c;
        }
    }
    escaped += '"';
    return WriteProperty(definition, Parenthesised(escaped));
}

bool XiResOutputTextImp::WriteKeyword(const XiHandle<XiResBasePropertyImp>& definition, int32_t keyword) {
    XiString value;
    if (definition.IsSet() && !definition->GetName().IsEmpty())
        definition->GetKeywordName(value, keyword);
    // A value the definition has no name for is written by its number,
    // which the reader takes back as the same value.
    if (value.IsEmpty())
        value.Format("%d", keyword);
    return WriteProperty(definition, Parenthesised(value));
}

bool XiResOutputTextImp::WriteInteger(const XiHandle<XiResBasePropertyImp>& definition, int16_t number) {
    XiString value;
    value.Format("%d", static_cast<int>(number));
    return WriteProperty(definition, Parenthesised(value));
}

bool XiResOutputTextImp::WriteLong(const XiHandle<XiResBasePropertyImp>& definition, int32_t number) {
    XiString value;
    value.Format("%d", number);
    return WriteProperty(definition, Parenthesised(value));
}

void XiResOutputTextImp::FormatDouble(XiString& out, double number) {
    char text[64];
    // 0.1 comes out as "0.1" and is kept. One third comes out as "0.333333", which reads back as a
    // different number, so the longer "0.3333333333333333" replaces it.
    plat::FormatC(text, sizeof text, "%g", number);
    // "%g" keeps six significant digits; when that loses the value, the
    // shortest text that reads back equal is written instead.
    double back = 0.0;
    const char* end = text + std::strlen(text);
    std::from_chars_result read = std::from_chars(text, end, back);
    // A text that is not read to its very end counts as lost, and so does not-a-number, which
    // never compares equal to itself.
    if (read.ec != std::errc() || read.ptr != end || back != number) {
        // One byte is held back because to_chars writes no terminator. The shortest form of a
        // double takes at most 24 characters, so the buffer is large enough.
        std::to_chars_result result = std::to_chars(text, text + sizeof text - 1, number);
        *result.ptr = '\0';
    }
    out = text;
}

bool XiResOutputTextImp::WriteDouble(const XiHandle<XiResBasePropertyImp>& definition, double number) {
    XiString value;
    FormatDouble(value, number);
    return WriteProperty(definition, Parenthesised(value));
}

bool XiResOutputTextImp::WriteBoolean(const XiHandle<XiResBasePropertyImp>& definition, uint8_t flag) {
    return WriteProperty(definition, Parenthesised(XiString(flag ? "True" : "False")));
}

bool XiResOutputTextImp::WriteBinary(const XiHandle<XiResBasePropertyImp>& definition,
                                     const XiHandle<XiBlobImp>& blob) {
    XiString value;
    // A missing blob is written like one of size 0: "( BINARY( 0 ) )".
    value.Format("BINARY( %u )", blob.IsSet() ? blob->GetSize() : 0u);
    return WriteProperty(definition, Parenthesised(value));
}

void XiResOutputTextImp::ExpressionText(XiString& out, const XiExpr& expr) {
    XiExprTextInfo info(new XiExprTextInfoImp(kXiTextScript, true));
    expr->ToText(out, info);
}

bool XiResOutputTextImp::WriteExpression(const XiHandle<XiResBasePropertyImp>& definition,
                                         const XiExpr& expr) {
    XiString value;
    if (expr.IsSet())
        ExpressionText(value, expr);
    else if (definition.IsEmpty() || !definition->IsExpressionA())
        value = "NULL";
    return WriteProperty(definition, Parenthesised(value));
}

bool XiResOutputTextImp::WriteStatement(const XiHandle<XiResBasePropertyImp>&, const XiExpr& expr) {
    if (!file_)
        return false;
    // A statement has no property name, so it builds its own line instead of going through
    // WriteProperty, and the definition is ignored.
    XiString line;
    if (expr.IsSet())
        ExpressionText(line, expr);
    else
        line = "NULL";
    line += '\n';
    Indent();
    Put(line);
    return true;
}

bool XiResOutputTextImp::WriteExprToken(uint8_t, int32_t, const uint8_t*) {
    return false;
}

bool XiResOutputTextImp::WriteExprList(const XiHandle<XiResNodeImp>&) {
    return false;
}

bool XiResOutputTextImp::WriteText(const XiString& text) {
    if (!file_)
        return false;
    // The text goes out as given; indentation and line feeds are up to the caller.
    Put(text);
    return true;
}
