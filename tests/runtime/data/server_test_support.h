#pragma once

// A stand-in application whose server session answers from scripted
// replies and records every request as text: "tag=value" per property,
// composites as "tag{...}", expressions by their evaluated text, binary
// data as "tag#size".

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/blob.h"
#include "runtime/app/application.h"
#include "runtime/data/server_exchange.h"
#include "script/model/variable_context.h"
#include "tests/runtime/app/runtime_test_support.h"

namespace servertest {

inline std::string Render(const XiResNodeImp* node);

inline std::string RenderChildren(const XiResNodeImp* node) {
    std::string text;
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        if (i)
            text += ' ';
        text += Render(node->ChildAt(i));
    }
    return text;
}

inline std::string Render(const XiResNodeImp* node) {
    std::string text = std::to_string(node->GetKeywordId());
    XiString value;
    switch (node->GetKind()) {
    case kXiKindNone:
        return text;
    case kXiKindComposite:
        return text + "{" + RenderChildren(node) + "}";
    case kXiKindBinary:
        return text + "#" + std::to_string(node->GetBlob().IsSet() ? node->GetBlob()->GetSize() : 0);
    case kXiKindExpression: {
        XiValue evaluated;
        if (node->GetExpression().IsSet())
            node->GetExpression()->Evaluate(evaluated, XiExprContext(XiMake<XiResVariableContextImp>()));
        if (evaluated.IsSet())
            evaluated->ToString(value);
        return text + "=" + value.c_str();
    }
    default:
        if (node->GetValue().IsSet())
            node->GetValue()->ToString(value);
        return text + "=" + value.c_str();
    }
}

// The application: a session that can be switched off, an option
// "Encrypt", and one scripted reply per request (an empty one when none is
// left).
class FakeServerApplication : public XiCvApplication {
public:
    bool HasServerSession() const override { return session; }
    void RequestServerMessage(XiResNode& out, const XiResNode& message) override {
        sent.push_back(message.IsSet() ? RenderChildren(message.Get()) : std::string());
        requests.push_back(message);
        out.Reset();
        if (!replies.empty()) {
            out = replies.front();
            replies.pop_front();
        }
    }
    void GetServerOption(XiString& out, const XiString& name) const override {
        out = XiString(encrypted && name.Equals(XiString("Encrypt")) ? "True" : "");
    }

    bool session = true;
    bool encrypted = true;
    std::deque<XiResNode> replies;
    std::vector<std::string> sent;
    std::vector<XiResNode> requests; // the same requests as nodes
};

// The script text of the expression property of the tag inside the
// request's first composite; "<none>" when there is none.
inline std::string ExpressionText(const XiResNode& request, int32_t tag) {
    if (request.IsEmpty() || request->GetChildCount() == 0)
        return "<none>";
    const XiResNodeImp* message = request->ChildAt(0);
    for (int32_t i = 0; i < message->GetChildCount(); ++i) {
        const XiResNodeImp* property = message->ChildAt(i);
        if (property->GetKeywordId() != tag || property->GetExpression().IsEmpty())
            continue;
        XiString text;
        property->GetExpression()->ToTextAs(text, kXiTextScript);
        return text.c_str();
    }
    return "<none>";
}

// Builds a reply the way the server writes one.
class Reply {
public:
    Reply& Tag(int32_t tag) {
        request_.AddPresence(tag);
        return *this;
    }
    Reply& Text(int32_t tag, const char* text) {
        request_.AddText(tag, XiString(text), kXiKindString);
        return *this;
    }
    Reply& Bool(int32_t tag, bool flag) {
        request_.AddBool(tag, flag);
        return *this;
    }
    Reply& Long(int32_t tag, int32_t value) {
        request_.AddLong(tag, value);
        return *this;
    }
    Reply& Short(int32_t tag, int32_t value) {
        request_.AddShort(tag, value);
        return *this;
    }
    Reply& Value(int32_t tag, const XiValue& value) {
        request_.AddValue(tag, value);
        return *this;
    }
    Reply& Bytes(int32_t tag, const std::string& bytes) {
        request_.AddBinary(tag, bytes.data(), static_cast<uint32_t>(bytes.size()));
        return *this;
    }
    Reply& Begin(int32_t tag) {
        request_.Begin(tag);
        return *this;
    }
    Reply& End(int32_t tag) {
        request_.End(tag);
        return *this;
    }
    XiResNode Node() const { return request_.Root(); }

private:
    XiCvServerRequest request_;
};

class ServerTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        delete application;
        server = new FakeServerApplication;
        application = server;
    }
    void Answer(const Reply& reply) { server->replies.push_back(reply.Node()); }
    void Answer(const XiResNode& reply) { server->replies.push_back(reply); }
    void AnswerEmpty() { server->replies.push_back(XiResNode()); }

    FakeServerApplication* server = nullptr;
};

} // namespace servertest
