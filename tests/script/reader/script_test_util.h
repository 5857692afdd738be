#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/message_text.h"
#include "script/reader/char_stream.h"
#include "script/reader/string_stream.h"
#include "core/values/operator_tables.h"

namespace script_test {

// Message texts "#<id> <args>" for every id but the position formats and
// the ids whose default texts the reader supplies, so that tests can read
// the id of each message.
class IdStrings : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        if (id == 610 || id == 768 || id == 734 || id == 554)
            return XiString();
        XiString text;
        text.Format("#%d %%s|%%s", static_cast<int>(id));
        return text;
    }
};

// One reported error: its code and the message id read from its text (-1
// when the text carries none).
struct Reported {
    int32_t code;
    int32_t id;
    std::string text;
};

inline int32_t IdOf(const std::string& text) {
    // 554 keeps its default text (IdStrings): known by that text.
    if (text.find("Illegal character 0x") != std::string::npos)
        return 554;
    size_t at = text.rfind(": #");
    at = at == std::string::npos ? text.find('#') : at + 2;
    if (at == std::string::npos || at + 1 >= text.size() ||
        !isdigit(static_cast<unsigned char>(text[at + 1])))
        return -1;
    return std::atoi(text.c_str() + at + 1);
}

// Installs the id texts for the test and collects every error reported.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearStringTable();
        XiStringTableAppend(new IdStrings);
        errors = XiMake<XiErrorGroupImp>(0);
    }
    void TearDown() override { ClearStringTable(); }

    std::vector<Reported> Errors() const {
        std::vector<Reported> out;
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i) {
            XiErrorImp* e = errors->GetErrorAt(i);
            std::string text = e->GetMessage().c_str();
            out.push_back({e->GetCode(), IdOf(text), text});
        }
        return out;
    }
    // The (code, id) pairs reported, in order.
    std::vector<std::pair<int32_t, int32_t>> Codes() const {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const Reported& r : Errors())
            out.emplace_back(r.code, r.id);
        return out;
    }

    XiHandle<XiResCharStreamImp> Stream(const char* text) {
        return XiMake<XiResStringStreamImp>(XiString(text), XiError(errors));
    }

    XiHandle<XiErrorGroupImp> errors;
};

// A token in a compact form: "n:abc" name, "s:abc" string, "i:12" integer,
// "f:1.5" double, "b:1" boolean, "(" ")" "{" "}", "o:41" operator, "c:xx" comment.
inline std::string Describe(const XiResTokenImp& t) {
    char buffer[64];
    switch (t.GetKind()) {
    case kXiTokenName:
        return "n:" + std::string(t.GetText().c_str());
    case kXiTokenString:
        return "s:" + std::string(t.GetText().c_str());
    case kXiTokenInteger:
        return "i:" + std::to_string(t.GetValue().AsLongInt());
    case kXiTokenFloat:
        std::snprintf(buffer, sizeof buffer, "f:%g", t.GetValue().AsDouble());
        return buffer;
    case kXiTokenBoolean:
        return std::string("b:") + (t.GetValue().AsBoolean() ? "1" : "0");
    case kXiTokenOpen:
        return "(";
    case kXiTokenClose:
        return ")";
    case kXiTokenBegin:
        return "{";
    case kXiTokenEnd:
        return "}";
    case kXiTokenOperator:
        return "o:" + std::to_string(t.GetCode());
    case kXiTokenComment:
        return "c:" + std::string(t.GetText().c_str());
    default:
        return "?";
    }
}

// Every token of the stream, described, joined by blanks.
inline std::string AllTokens(XiResCharStreamImp& stream) {
    std::string out;
    while (stream.NextToken()) {
        if (!out.empty())
            out += ' ';
        out += Describe(*stream.GetToken());
    }
    return out;
}

// An expression tree in prefix form: operators by their script text, leaves
// by their script text.
inline std::string Tree(const XiExpr& e) {
    if (e.IsEmpty())
        return "<empty>";
    int32_t code = e->GetOperatorCode();
    if (code == 0) {
        XiString text;
        e->TextInForm(text, 0);
        return text.c_str();
    }
    XiString op;
    GetOperatorText(op, 0, code);
    std::string out = op.c_str();
    static const char* const kUnary[] = {"post++", "post--", "++", "--", "u+", "u-"};
    if (code >= kXiOpPostIncrement && code <= kXiOpNegate)
        out = kUnary[code - kXiOpPostIncrement];
    if (code == kXiOpIndex)
        out = "[";
    while (!out.empty() && out.front() == ' ')
        out.erase(0, 1);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    out += "(";
    for (int32_t i = 0;; ++i) {
        XiExpr child;
        e->GetChild(child, i);
        if (child.IsEmpty())
            break;
        if (i > 0)
            out += ",";
        out += Tree(child);
    }
    return out + ")";
}

} // namespace script_test
