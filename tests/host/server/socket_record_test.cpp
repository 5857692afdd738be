/*
 * Checks the byte form of messages in both directions: trees built here are serialized and
 * compared with literal bytes, and literal bytes are read back into trees. A property is written
 * as a four-byte id, low byte first, then a kind byte, then a value whose shape depends on the
 * kind. Composites hold further properties up to an end mark, and the message itself closes with
 * one more. An empty result from the reader means the whole body was refused.
 */
#include "host/server/socket_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/blob.h"
#include "core/defs/property_def.h"
#include "core/expr/expr_convert.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_unary.h"
#include "host/server/message_frame.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A composite needs its own property class; the general one takes the kind as an argument. Names
// are left empty because the byte form carries the id and not the name.
XiResProperty Def(XiResKeywordId id, XiResPropertyKind kind) {
    if (kind == kXiKindComposite)
        return XiResProperty(new XiResCompositePropertyImp(XiString(), id));
    return XiResProperty(new XiResPropertyImp(XiString(), id, kind));
}

// An unset value leaves the node without one. A set value must be accepted for the kind, and a
// refusal is reported as a test failure here, not later as puzzling bytes.
XiResNode Leaf(XiResKeywordId id, XiResPropertyKind kind, const XiValue& value) {
    XiResNode node(new XiResNodeImp(Def(id, kind), 1, false));
    if (value.IsSet()) {
        EXPECT_TRUE(node->SetValue(value));
    }
    return node;
}

Bytes Body(const XiResNode& root) {
    Bytes body;
    SerializeMessage(root, body);
    return body;
}

// Scope and header are defaults, so the outcome depends on the body's bytes alone.
XiNetworkResource Read(const Bytes& body) {
    return ReadMessageBody(body.data(), static_cast<uint32_t>(body.size()), XiResScope(), MessageHeader());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Stands where the next property's id would be, so a reader tells the two apart by these four
// bytes. Each open composite takes one, and the message takes one more.
const Bytes kEnd = {0xFF, 0xFF, 0xFF, 0xFF};

TEST(SocketRecord, CountedStringsTakeTheShortestLengthForm) {
    struct Case {
        uint64_t length;
        Bytes prefix;
    };
    // Up to 254 the count is one byte. From 255 an FF leads to a 16-bit count, and from 65534 a
    // further FFFF leads to a 32-bit one: 70000 is 0x11170, hence 70 11 01 00. The 16-bit form has
    // to stop at 65533, because 65534 would be written FF FE FF, the mark for two-byte text, and
    // 65535 would look like the step to 32 bits.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'q');
        XiResNode root = NewMessageRoot();
        root->AddChild(Leaf(4711, kXiKindString, XiValue(XiString(text.c_str()))), kXiLinkParent);
        const Bytes body = Body(root);
        // The id 4711 is 0x1267, so its bytes are 67 12 00 00; 04 is the string kind.
        const Bytes head = {0x67, 0x12, 0x00, 0x00, 0x04};
        // Five bytes of id and kind, the length prefix, the text itself and the four bytes of the
        // end mark. For length 255 that is 5 + 3 + 255 + 4 = 267.
        ASSERT_EQ(body.size(), head.size() + c.prefix.size() + c.length + 4);
        EXPECT_EQ(Bytes(body.begin(), body.begin() + 5), head);
        EXPECT_EQ(Bytes(body.begin() + 5, body.begin() + 5 + c.prefix.size()), c.prefix);
        // And the text comes back whole.
        XiNetworkResource message = Read(body);
        ASSERT_TRUE(message.IsSet());
        ASSERT_TRUE(message->Next());
        EXPECT_EQ(message->GetString().GetLength(), static_cast<int32_t>(c.length));
    }
}

TEST(SocketRecord, SmallBodiesHaveTheirByteLayout) {
    struct Case {
        const char* what;
        XiResNode child; // empty: a message without properties
        Bytes bytes;
    };
    // The empty composite shows the nesting rule: one end mark closes it and a second closes the
    // message. A long takes four bytes, so -2 is FE FF FF FF, while a keyword takes two, so 0x1234
    // is 34 12.
    const Case cases[] = {
        {"empty message", XiResNode(), kEnd},
        {"empty composite", XiResNode(new XiResNodeImp(Def(4551, kXiKindComposite), 1, false)),
         Concat({{0xC7, 0x11, 0, 0, 0x01}, kEnd, kEnd})},
        // A property without value travels as an empty name.
        {"kind 0", XiResNode(new XiResNodeImp(Def(4563, kXiKindNone), 1, false)),
         Concat({{0xD3, 0x11, 0x00, 0x00, 0x02, 0x00}, kEnd})},
        {"long", Leaf(4503, kXiKindLong, XiValue(static_cast<int32_t>(-2))),
         Concat({{0x97, 0x11, 0, 0, 0x06, 0xFE, 0xFF, 0xFF, 0xFF}, kEnd})},
        {"keyword", Leaf(4002, kXiKindKeyword, XiValue(static_cast<int32_t>(0x1234))),
         Concat({{0xA2, 0x0F, 0, 0, 0x03, 0x34, 0x12}, kEnd})},
        {"empty expression", XiResNode(new XiResNodeImp(Def(9, kXiKindExpression), 1, false)),
         Concat({{0x09, 0, 0, 0, 0x09, 0x0D}, kEnd})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XiResNode root = NewMessageRoot();
        if (c.child.IsSet())
            root->AddChild(c.child, kXiLinkParent);
        EXPECT_EQ(Body(root), c.bytes);
    }
}

// A tree of every kind, nested, is read back into a tree that writes the
// same bytes.
TEST(SocketRecord, EveryKindRoundTrips) {
    // Comparing bytes covers the whole tree at once, including order and nesting. The id 4008 is
    // used for both the inner composite and a string in it, so the two must be kept apart by
    // position and kind.
    XiResNode root = NewMessageRoot();
    XiResNode outer(new XiResNodeImp(Def(4006, kXiKindComposite), 1, false));
    XiResNode inner(new XiResNodeImp(Def(4008, kXiKindComposite), 1, false));
    root->AddChild(outer, kXiLinkParent);
    outer->AddChild(inner, kXiLinkParent);
    inner->AddChild(Leaf(4007, kXiKindName, XiValue("a\\b.txt")), kXiLinkParent);
    inner->AddChild(Leaf(4008, kXiKindString, XiValue("\xE9t\xE9")), kXiLinkParent);
    inner->AddChild(Leaf(4009, kXiKindInteger, XiValue(static_cast<int16_t>(-7))), kXiLinkParent);
    inner->AddChild(Leaf(4010, kXiKindDouble, XiValue(2.5)), kXiLinkParent);
    inner->AddChild(Leaf(4011, kXiKindBoolean, XiValue(true)), kXiLinkParent);
    XiResNode blob(new XiResNodeImp(Def(4012, kXiKindBinary), 1, false));
    // Holds FF and FE among its bytes to show that binary data is taken by its count and not
    // searched for marks.
    const uint8_t data[5] = {0, 1, 0xFF, 0xFE, 7};
    blob->SetBinary(XiHandle<XiBlobImp>(new XiBlobImp(5, data)));
    inner->AddChild(blob, kXiLinkParent);
    XiResNode expression(new XiResNodeImp(Def(4013, kXiKindExpression), 1, false));
    XiExpr name(new XiExprIdentifierImp("Total"));
    expression->SetExpression(name + XiExpr(new XiExprValueImp(XiValue(static_cast<int32_t>(3)))));
    inner->AddChild(expression, kXiLinkParent);
    root->AddChild(Leaf(4547, kXiKindString, XiValue("App")), kXiLinkParent);

    const Bytes body = Body(root);
    XiNetworkResource message = Read(body);
    ASSERT_TRUE(message.IsSet());
    EXPECT_EQ(Body(message->GetRoot()), body);
    // The walk meets every property in order, down to the last (it answers
    // false once at the end of each composite).
    std::vector<XiResKeywordId> ids;
    // A plain loop until false would stop at the end of the inner composite. Nine properties, the
    // ends of two composites and then 4547 make twelve steps; the last two add nothing.
    for (int step = 0; step < 14; ++step) {
        if (message->Next())
            ids.push_back(message->GetKeywordId());
    }
    EXPECT_EQ(ids, (std::vector<XiResKeywordId>{4006, 4008, 4007, 4008, 4009, 4010, 4011, 4012, 4013, 4547}));
}

TEST(SocketRecord, ExpressionItemsReadAsTheirNodes) {
    // Tag 7 with operator 45 is the convert-to-variable node.
    const Bytes convert = Concat({{1, 0, 0, 0, 0x09, 0x07, 45, 0x00, 0x01, 'x'}, kEnd});
    XiNetworkResource message = Read(convert);
    ASSERT_TRUE(message.IsSet());
    ASSERT_TRUE(message->Next());
    const XiExpr& expr = message->GetCurrent()->GetExpression();
    ASSERT_TRUE(expr.IsSet());
    EXPECT_TRUE(expr->IsKindOf(XiExprConvertToVariableImp::StaticTypeId()));

    // A call by name with no arguments: tag, name, 16-bit 0.
    const Bytes call = Concat({{1, 0, 0, 0, 0x09, 0x0A, 0x03, 'N', 'o', 'w', 0x00, 0x00}, kEnd});
    message = Read(call);
    ASSERT_TRUE(message.IsSet());
    EXPECT_EQ(Body(message->GetRoot()), call);

    // A tag beyond the table is an empty expression, and reading goes on.
    const Bytes unknown = Concat({{1, 0, 0, 0, 0x09, 0x33}, {2, 0, 0, 0, 0x08, 0x01}, kEnd});
    message = Read(unknown);
    ASSERT_TRUE(message.IsSet());
    ASSERT_TRUE(message->Next());
    EXPECT_TRUE(message->GetCurrent()->GetExpression().IsEmpty());
    ASSERT_TRUE(message->Next());
    EXPECT_EQ(message->GetKeywordId(), 2);
}

TEST(SocketRecord, TwoByteTextBecomesWindows1252) {
    // "é€" as two 16-bit units.
    const Bytes body = Concat({{1, 0, 0, 0, 0x04, 0xFF, 0xFE, 0xFF, 0x02, 0xE9, 0x00, 0xAC, 0x20}, kEnd});
    XiNetworkResource message = Read(body);
    ASSERT_TRUE(message.IsSet());
    ASSERT_TRUE(message->Next());
    EXPECT_STREQ(message->GetString().c_str(), "\xE9\x80");
}

// What a peer sends is not trusted: a body that claims more than it holds,
// or nests without end, is refused whole and nothing is allocated for it.
TEST(SocketRecord, DamagedBodiesAreRefused) {
    // A thousand composites opened inside one another, five bytes each, with nothing to close
    // them.
    Bytes deep;
    for (int i = 0; i < 1000; ++i)
        deep.insert(deep.end(), {1, 0, 0, 0, 0x01});
    struct Case {
        const char* what;
        Bytes body;
    };
    // The length cases climb through the prefix forms: the 32-bit count is 0x7FFFFFF0, and the
    // 64-bit one is 2^31, one more than int32_t can hold. Binary data has a plain four-byte count,
    // here 0x40000000. In the composite case the single end mark closes the composite and none
    // remains for the message. The last case repeats the two-byte mark, which may stand once
    // before a length.
    const Case cases[] = {
        {"no end mark", {1, 0, 0, 0, 0x08, 0x01}},
        {"string past the body", Concat({{1, 0, 0, 0, 0x04, 0x05, 'a', 'b'}, kEnd})},
        {"32-bit length past the body",
         Concat({{1, 0, 0, 0, 0x04, 0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F}, kEnd})},
        {"64-bit length above 2^31",
         Concat({{1, 0, 0, 0, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0},
                 kEnd})},
        {"binary past the body", Concat({{1, 0, 0, 0, 0x0A, 0x00, 0x00, 0x00, 0x40}, kEnd})},
        {"truncated header", {1, 0, 0}},
        {"composite closed, message not", Concat({{1, 0, 0, 0, 0x01}, kEnd})},
        {"nesting too deep", deep},
        {"double mark",
         Concat({{1, 0, 0, 0, 0x04, 0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x01, 0x41, 0x00}, kEnd})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Read(c.body).IsEmpty());
    }
}

// Kind 0B is followed immediately by the next property. The reader must take no value bytes for
// it, or it would lose its place and miss id 2.
TEST(SocketRecord, UnknownKindIsKeptWithoutValue) {
    const Bytes body = Concat({{1, 0, 0, 0, 0x0B}, {2, 0, 0, 0, 0x08, 0x01}, kEnd});
    XiNetworkResource message = Read(body);
    ASSERT_TRUE(message.IsSet());
    ASSERT_TRUE(message->Next());
    EXPECT_EQ(message->GetKeywordId(), 1);
    ASSERT_TRUE(message->Next());
    EXPECT_EQ(message->GetKeywordId(), 2);
    EXPECT_TRUE(message->GetBoolean());
}

} // namespace
