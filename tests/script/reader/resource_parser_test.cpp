/*
 * Reads resource text into trees of nodes under a small schema and checks the values, the kept
 * source text, the messages, and the way back through the binary and text writers. Text passes
 * from a character stream through a parser to a reader, whose root the tests walk; First asks the
 * stream itself for one node. The later fixtures add a binary store, and a root definition that
 * names no property. Errors gather in one list for the whole test, so a test that reads several
 * faulty texts clears it before each.
 */
#include "script_test_util.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/defs/binary_memory.h"
#include "core/defs/binary_record.h"
#include "core/defs/call_node.h"
#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "script/model/expr_parser.h"
#include "core/defs/text_writer.h"
#include "script/reader/text_parser.h"

namespace {

using script_test::ScriptTest;
using script_test::Tree;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// The id is what the tests find a node by, and the kind decides how the value in parentheses is
// read: Expr(a * 2) stays a tree, whereas Name(1 + 2) is worked out to 3.
XiResProperty Simple(const char* name, XiResKeywordId id, XiResPropertyKind kind) {
    return XiMake<XiResPropertyImp>(XiString(name), id, kind);
}

// Root { Name(integer) Window { Title Width Height Ratio Visible Expr Kind Ident Data Flag }
//        Actions { Statement } } — Actions holds call statements.
struct Schema {
    Schema() {
        root = XiMake<XiResCompositePropertyImp>(XiString("Root"), -1);
        window = XiMake<XiResCompositePropertyImp>(XiString("Window"), 100);
        // Window alone is marked repeatable; several tests put many of them side by side.
        window->SetRepeatable(true);
        window->AddProperty(Simple("Title", 101, kXiKindString), 0);
        window->AddProperty(Simple("Width", 102, kXiKindInteger), 0);
        window->AddProperty(Simple("Height", 103, kXiKindLong), 0);
        window->AddProperty(Simple("Ratio", 104, kXiKindDouble), 0);
        window->AddProperty(Simple("Visible", 105, kXiKindBoolean), 0);
        window->AddProperty(Simple("Expr", 106, kXiKindExpression), 0);
        auto kind = XiMake<XiResKeywordPropertyImp>(XiString("Kind"), 107);
        // A keyword is stored as its number and its name is matched without regard to case:
        // Kind(small) gives 2.
        kind->AddKeyword(XiMake<XiResKeywordImp>(XiString("Big"), 1));
        kind->AddKeyword(XiMake<XiResKeywordImp>(XiString("Small"), 2));
        window->AddProperty(XiResProperty(kind), 0);
        window->AddProperty(Simple("Ident", 108, kXiKindName), 0);
        window->AddProperty(Simple("Data", 109, kXiKindBinary), 0);
        window->AddProperty(Simple("Flag", 110, kXiKindNone), 0);
        actions = XiMake<XiResCompositePropertyImp>(XiString("Actions"), 1043);
        // A call such as DoIt{ ... } inside Actions becomes a node with this id, and the call
        // itself is the node's expression.
        actions->AddProperty(Simple("Statement", 1045, kXiKindExpression), 0);
        root->AddProperty(Simple("Name", 200, kXiKindInteger), 0);
        root->AddProperty(XiResProperty(window), 0);
        root->AddProperty(XiResProperty(actions), 0);
    }
    XiHandle<XiResCompositePropertyImp> root;
    XiHandle<XiResCompositePropertyImp> window;
    XiHandle<XiResCompositePropertyImp> actions;
};

class ResourceParserTest : public ScriptTest {
protected:
    // The text read as a whole tree under the root definition.
    XiResNode Read(const char* text) {
        // The stream is kept in the member and not in a local, so that a test can ask it after the
        // reading whether it was stopped. The errors are not cleared here.
        stream = Stream(text);
        auto parser = XiMake<XiResParseImp>(stream, XiError(errors), 0);
        XiResourceImp reader(XiResStream(parser), XiResProperty(schema.root), XiMake<XiResScopeImp>(),
                             XiError(errors), nullptr, 0, 1, 1);
        // The reader is a local and ends here; the handle returned keeps the tree alive without
        // it.
        return reader.GetRoot();
    }
    // The first top-level node of the text, read with ReadNode.
    XiResNode First(const char* text) {
        stream = Stream(text);
        // No parser or reader takes part here. The handle comes back empty when the text holds no
        // node.
        return stream->ReadNode(XiResProperty(schema.root), XiResScope(), false);
    }

    Schema schema;
    XiHandle<XiResCharStreamImp> stream;
};

TEST_F(ResourceParserTest, ValuesByKind) {
    XiResNode root = Read("Name(1 + 2)\n"
                          "Window {\n"
                          "  Title(\"T\" + \"x\") Width(10) Height(40000) Ratio(1.5) Visible(TRUE)\n"
                          "  Expr(a * 2) Kind(small) Ident(\"abc\") Data(blob) Flag()\n"
                          "}\n");
    // The message is streamed only if the assertion fails, and then there is at least one error to
    // index.
    ASSERT_TRUE(Codes().empty()) << Errors()[0].text;
    ASSERT_EQ(root->GetChildCount(), 2);
    XiResNodeImp* name = root->ChildAt(0);
    EXPECT_EQ(name->GetKeywordId(), 200);
    EXPECT_EQ(name->GetValue().AsLongInt(), 3);
    XiResNodeImp* window = root->ChildAt(1);
    ASSERT_EQ(window->GetChildCount(), 10);
    // Finding the properties by id keeps the checks below free of the order of the children.
    auto child = [&](XiResKeywordId id) {
        XiResNode out;
        window->FindChild(out, id);
        return out;
    };
    // The two strings are a constant expression and are joined while reading: "T" + "x" gives Tx.
    EXPECT_STREQ(child(101)->GetValue().AsString().c_str(), "Tx");
    EXPECT_EQ(child(102)->GetValue().AsLongInt(), 10);
    // 40000 is past 32767, the most a signed 16-bit number holds, so it shows that the long kind
    // keeps the wider range.
    EXPECT_EQ(child(103)->GetValue().AsLongInt(), 40000);
    EXPECT_DOUBLE_EQ(child(104)->GetValue().AsDouble(), 1.5);
    EXPECT_TRUE(child(105)->GetValue().AsBoolean());
    EXPECT_EQ(Tree(child(106)->GetExpression()), "*(a,2)");
    EXPECT_EQ(child(107)->GetValue().AsLongInt(), 2);
    EXPECT_STREQ(child(108)->GetValue().AsString().c_str(), "abc");
    // For Data and Flag just the presence of a node is checked; Flag() has no value between its
    // parentheses.
    EXPECT_TRUE(child(109).IsSet());
    EXPECT_TRUE(child(110).IsSet());
}

// A keyword value without a name is written by its number and read back so.
TEST_F(ResourceParserTest, KeywordValuesByNumber) {
    XiResNode root = Read("Window { Kind(77) } Window { Kind(2) }");
    ASSERT_TRUE(Codes().empty()) << Errors()[0].text;
    ASSERT_EQ(root->GetChildCount(), 2);
    // 77 belongs to no keyword of the schema and is kept as it is, while 2 below is the number
    // that the name Small would give.
    EXPECT_EQ(root->ChildAt(0)->ChildAt(0)->GetValue().AsLongInt(), 77);
    EXPECT_EQ(root->ChildAt(1)->ChildAt(0)->GetValue().AsLongInt(), 2);
}

TEST_F(ResourceParserTest, SourceTextIsKeptForLongerValues) {
    XiResNode root = Read("Name(10) Window { Width(5) Height( 7 ) }");
    ASSERT_TRUE(Codes().empty()) << Errors()[0].text;
    EXPECT_STREQ(root->ChildAt(0)->GetRawSourceText().c_str(), "10");
    XiResNodeImp* window = root->ChildAt(1);
    // A text of a single character is not kept, so Width(5) has none, while "10" is. Blanks inside
    // the parentheses belong to the text and count towards its length.
    EXPECT_FALSE(window->ChildAt(0)->HasSourceText());
    EXPECT_STREQ(window->ChildAt(1)->GetRawSourceText().c_str(), " 7 ");
}

// Source texts that repeat share their text once a text has had many
// values: every node still shows exactly what was written for it, and a
// change to one node's text leaves the others as they were.
TEST_F(ResourceParserTest, RepeatedSourceTextsStayThoseOfTheirNodes) {
    std::string text;
    std::vector<std::string> written;
    // The five values repeat to different degrees: the width is the same in all 120 windows, the
    // visible flag has two texts, the expression five, the title seven, and the heights are all
    // different. Shared and unshared texts are thus mixed in one reading.
    for (int w = 0; w < 120; ++w) {
        const std::string pieces[] = {"\"Title " + std::to_string(w % 7) + "\"", " 7 ",
                                      std::to_string(w * 1000), w % 3 ? "TRUE" : "FALSE",
                                      "a * " + std::to_string(w % 5) + " + b"};
        text += "Window { Title(" + pieces[0] + ") Width(" + pieces[1] + ") Height(" + pieces[2] +
                ") Visible(" + pieces[3] + ") Expr(" + pieces[4] + ") }\n";
        // The pieces are stored in the order in which they stand in the window, so property p of
        // window w is found again at w * 5 + p.
        written.insert(written.end(), std::begin(pieces), std::end(pieces));
    }
    XiResNode root = Read(text.c_str());
    ASSERT_TRUE(Codes().empty()) << Errors()[0].text;
    ASSERT_EQ(root->GetChildCount(), 120);
    for (int w = 0; w < 120; ++w) {
        XiResNodeImp* window = root->ChildAt(w);
        ASSERT_EQ(window->GetChildCount(), 5);
        for (int p = 0; p < 5; ++p) {
            const std::string& expected = written[static_cast<size_t>(w * 5 + p)];
            XiResNodeImp* node = window->ChildAt(p);
            // Window 0 writes its height as "0", a single character; this is the one value of the
            // 600 without a source text.
            ASSERT_EQ(node->HasSourceText(), expected.size() > 1) << "window " << w << " property " << p;
            if (node->HasSourceText()) {
                EXPECT_EQ(node->GetRawSourceText().c_str(), expected) << "window " << w << " property " << p;
            }
        }
    }
    // Windows 0 and 35 wrote the same title (35 % 7 == 0).
    root->ChildAt(0)->ChildAt(0)->SetSourceText(XiString("\"Changed\""));
    EXPECT_STREQ(root->ChildAt(0)->ChildAt(0)->GetRawSourceText().c_str(), "\"Changed\"");
    EXPECT_STREQ(root->ChildAt(35)->ChildAt(0)->GetRawSourceText().c_str(), "\"Title 0\"");
    // The far end of the tree is looked at too: 119 % 5 is 4.
    EXPECT_STREQ(root->ChildAt(119)->ChildAt(4)->GetRawSourceText().c_str(), "a * 4 + b");
}

TEST_F(ResourceParserTest, ValueErrors) {
    // Each text is paired with all its messages in the order reported. Data(a b) is the one case
    // with more than one, and it ends in 107 with 621, the pair that also closes three of the four
    // cases in ErrorsThatStopTheParser.
    struct Case {
        const char* text;
        Pairs codes;
    } cases[] = {
        {"Window { Kind(Huge) }", {{101, 624}}},
        {"Window { Kind(70000) }", {{101, 607}}},
        {"Window { Kind(\"Big\") }", {{101, 607}}},
        {"Window { Ident(\"a b\") }", {{101, 607}}},
        {"Window { Ident(1) }", {{101, 607}}},
        {"Window { Title(5) }", {{101, 609}}},
        {"Window { Width(x) }", {{101, 608}}},
        {"Window { Data(a b) }", {{101, 614}, {101, 615}, {107, 621}}},
        {"Window { Flag(1) }", {{101, 614}}},
        {"Window { Width{ 1 } }", {{101, 619}}},
        {"Window ( 1 ) Name(1)", {{101, 600}}},
        {"Other(1) Name(2)", {{101, 601}}},
        {"} Name(1)", {{101, 622}}},
    };
    for (const Case& c : cases) {
        // Read adds to the list, so messages of the previous case would be compared with this one.
        errors->Clear();
        Read(c.text);
        EXPECT_EQ(Codes(), c.codes) << c.text;
    }
}

TEST_F(ResourceParserTest, ReadingGoesOnAfterAValueError) {
    XiResNode root = Read("Window { Width(x) Height(4) } Name(6)");
    EXPECT_EQ(Codes(), (Pairs{{101, 608}}));
    XiResNode window, name;
    root->FindChild(window, 100);
    root->FindChild(name, 200);
    ASSERT_TRUE(window.IsSet() && name.IsSet());
    // Height is the one child left: a property whose value is refused leaves no node behind, not
    // even an empty one, and the window and the Name after it are still read.
    EXPECT_EQ(window->GetChildCount(), 1);
    EXPECT_EQ(name->GetValue().AsLongInt(), 6);
}

TEST_F(ResourceParserTest, ErrorsThatStopTheParser) {
    struct Case {
        const char* text;
        Pairs codes;
    } cases[] = {
        {"Window { Title(\"x\")", {{101, 611}}},
        {"Window { 5 }", {{101, 615}, {107, 621}}},
        {"Window Name(1)", {{101, 612}, {107, 621}}},
        {"Name 1", {{101, 613}, {107, 621}}},
    };
    for (const Case& c : cases) {
        errors->Clear();
        Read(c.text);
        EXPECT_EQ(Codes(), c.codes) << c.text;
        EXPECT_TRUE(stream->IsStopped()) << c.text;
        // Asking once more shows that the stop lasts: the stream gives an empty node instead of
        // going on from the place of the error.
        EXPECT_TRUE(stream->ReadNode(XiResProperty(schema.root), XiResScope(), false).IsEmpty());
    }
}

TEST_F(ResourceParserTest, FirstNodeAndEmptyTexts) {
    // The symbol is replaced before the value is worked out: 4 * 2 = 8.
    XiResNode name = First("#define X 4\nName(X * 2)");
    ASSERT_TRUE(name.IsSet());
    EXPECT_EQ(name->GetValue().AsLongInt(), 8);
    // A text with no node at all is no error, whether it is empty or holds just a directive.
    EXPECT_TRUE(First("").IsEmpty());
    EXPECT_TRUE(First("#define A\n").IsEmpty());
    EXPECT_TRUE(Codes().empty());
}

TEST_F(ResourceParserTest, IncludeResourceAndCallStatements) {
    // The word is no property of the schema, yet it gives a node, with an id of its own and the
    // name in parentheses as its value.
    XiResNode include = First("includeresource(Other)");
    ASSERT_TRUE(include.IsSet());
    EXPECT_EQ(include->GetKeywordId(), 1101);
    EXPECT_STREQ(include->GetValue().AsString().c_str(), "Other");

    XiResNode root = Read("Actions { DoIt{ A(1) B(x + 1) } }");
    ASSERT_TRUE(Codes().empty()) << Errors()[0].text;
    ASSERT_EQ(root->GetChildCount(), 1);
    XiResNodeImp* actions = root->ChildAt(0);
    ASSERT_EQ(actions->GetChildCount(), 1);
    XiResNodeImp* statement = actions->ChildAt(0);
    EXPECT_EQ(statement->GetKeywordId(), 1045);
    // The kind has to be asserted before the static_cast below, which checks nothing itself.
    ASSERT_TRUE(statement->GetExpression().HoldsKind<XiExprGenericFunctionImp>());
    auto* call = static_cast<XiExprGenericFunctionImp*>(statement->GetExpression().Get());
    EXPECT_STREQ(call->GetName().c_str(), "DoIt");
    // The arguments A and B are the children of the call node.
    EXPECT_EQ(call->GetCallNode()->GetChildCount(), 2);

    errors->Clear();
    // Braces make the call. With parentheses DoIt is taken for a property, and the schema has none
    // of that name, as with Other(1) in ValueErrors.
    Read("Actions { DoIt(1) }");
    EXPECT_EQ(Codes(), (Pairs{{101, 601}}));
}

// The value as a whole: type code, whether of the reader's type of the
// code, length, flags, text and stored bits.
std::string DescribeValue(const XiValue& value) {
    if (value.IsEmpty())
        return "none";
    XiValueImp& v = *value;
    std::ostringstream out;
    // The type is compared by address: a type object that is equal in content but not the shared
    // one shows as own.
    out << "code " << v.GetTypeCode()
        << (v.GetType().Get() == XiLiteralValueType(v.GetTypeCode()).Get() ? " literal" : " own")
        << " length " << v.GetLength() << " null " << v.IsNull() << " init " << v.IsInitialised()
        << " elements " << v.GetElementCount() << " text '" << value.AsString().c_str() << "'";
    // Text is taken by its length and not up to the first zero byte, so a wrong length shows in
    // the description.
    if (const char* text = v.GetText())
        out << " bytes '" << std::string(text, static_cast<size_t>(v.GetLength())) << "'";
    else if (void* data = v.DataPointer(); data && v.GetLength() <= 8) {
        // The limit of eight bytes keeps the copy inside bits, and starting from zero leaves no
        // stray bytes behind a shorter value. On a little-endian machine a 32-bit 24 shows as 18,
        // in hexadecimal.
        uint64_t bits = 0;
        std::memcpy(&bits, data, static_cast<size_t>(v.GetLength()));
        out << " bits " << std::hex << bits;
    }
    return out.str();
}

// Records the previous value each change notice of the node shows.
class PreviousValueClient : public XiResNodeClientImp {
    XI_TYPE_KIND(PreviousValueClient, XiImp)

public:
    explicit PreviousValueClient(XiResNodeImp* node) : XiResNodeClientImp(0), node_(node) {}
    void NodeUpdated(const XiResNode&, const XiResNodeUpdate&) override {
        // The previous value is asked for during the notice, so the text records what a listener
        // can see at that moment, once for each notice.
        seen += DescribeValue(node_->GetPreviousValue()) + "; ";
    }
    void Detach() override {}
    void NodeDestroyed() override {}

    std::string seen;

private:
    // A plain pointer that owns nothing: the node has to outlive the client, which the test takes
    // off the node before dropping it.
    XiResNodeImp* node_;
};

// These members are public because the test's lambdas reach them through a ReadLiteralTest
// reference, which protected access from the derived test class would not allow.
class ReadLiteralTest : public ResourceParserTest {
public:
    // The bytes the binary writer gives for the node.
    std::vector<uint8_t> BinaryForm(XiResNodeImp& node) {
        XiResBinaryBlock block;
        Store().NewBlock(block);
        XiHandle<XiResOutputBinaryImp> output(new XiResOutputBinaryImp(block, XiError(errors)));
        EXPECT_TRUE(node.WriteTo(output, kXiNoRootHeader, kXiWriteInOrder));
        // The block is finished before it is opened for reading below; its position is noted so
        // that it can be found again.
        EXPECT_TRUE(block->Finish());
        lastBlock_ = block->GetFirstPosition();
        XiResBinaryBlock reading;
        Store().OpenBlock(reading, lastBlock_);
        std::vector<uint8_t> bytes;
        uint8_t byte;
        // The length is not known beforehand: bytes are read one at a time until Read fails at the
        // end of the block.
        while (reading->Read(&byte, 1))
            bytes.push_back(byte);
        return bytes;
    }
    // The node read back from its binary form against the window's definitions.
    XiResNode ReadBinary(XiResNodeImp& node) {
        (void)BinaryForm(node);
        XiResBinaryBlock block;
        // BinaryForm has just left the position in lastBlock_. The block is opened anew because
        // the reading there has run to its end.
        Store().OpenBlock(block, lastBlock_);
        XiHandle<XiResBinaryStreamImp> binary(new XiResBinaryStreamImp(block, XiError(errors), 0, 1));
        XiResNode out;
        // The node is a property of a window, so the window's definition and not the root's is the
        // one in which its id is looked up.
        EXPECT_TRUE(binary->ReadNode(XiResProperty(schema.window), XiResScope(), out));
        return out;
    }
    // The one property of "Window { ... }" read from the text.
    XiResNode ReadText(const std::string& property) {
        XiResNode root = Read(("Window { " + property + " }").c_str());
        EXPECT_EQ(root->GetChildCount(), 1);
        EXPECT_EQ(root->ChildAt(0)->GetChildCount(), 1);
        // The handle made here holds the property on its own, as root goes when the function
        // returns.
        return XiResNode(root->ChildAt(0)->ChildAt(0));
    }
    // What the callers of a node see of it.
    std::string Describe(XiResNodeImp& node) {
        XiString value, display, source, definition;
        node.GetValueText(value);
        node.GetValueDisplayText(display);
        node.GetSourceText(source);
        node.GetText(definition, 0, 0);
        std::ostringstream out;
        out << "value text " << value.c_str() << " | display " << display.c_str() << " | source "
            << source.c_str() << " (" << node.HasSourceText() << ") | text " << definition.c_str()
            << " | binary";
        // The texts have been asked for by now and the binary form is written from the same node;
        // the value is described last, so a change made by any of these questions would show in
        // it.
        for (uint8_t byte : BinaryForm(node))
            out << ' ' << static_cast<int>(byte);
        out << " | " << DescribeValue(node.GetValue());
        return out.str();
    }

    // Made at the first call and then kept for the whole test, so that a position noted by
    // BinaryForm still leads to its block when ReadBinary opens it.
    XiResBinaryMemImp& Store() {
        if (store_.IsEmpty())
            store_ = XiHandle<XiResBinaryMemImp>(new XiResBinaryMemImp(XiError(errors), nullptr, 0));
        return *store_;
    }

private:
    XiHandle<XiResBinaryMemImp> store_;
    // Each call of BinaryForm overwrites this, so ReadBinary has to open the block before another
    // node is written.
    uint32_t lastBlock_ = 0;
};

// A literal read from text or from a binary project is the same node as
// one whose value was given directly, whatever is asked of it first: its
// value (type, flags, length, data), texts, written form, equality, and
// setting the same or another value (result, notices, previous value).
TEST_F(ReadLiteralTest, ALiteralReadIsTheSameNodeAsOneGivenTheValueWhateverIsAskedFirst) {
    struct Case {
        const char* name;
        const char* text;
        XiValue expected; // the value read
        XiValue other;    // another value to set
    };
    // Expected values carry the type of the property's kind: Width(10) is a 16-bit number,
    // Height(40000) a 32-bit one. The other value is often of a different type, as 2.0 or "12" for
    // a long, so conversion is compared too. In the case with blanks around it is 5 again, without
    // the literal type, which has both nodes set to an equal number.
    const Case cases[] = {
        {"string", "Title(\"Field 0 of window 1\")", XiValue(kXiLiteralType, XiString("Field 0 of window 1")),
         XiValue("other")},
        {"long string", "Title(\"a caption well beyond the room a value has inside\")",
         XiValue(kXiLiteralType, XiString("a caption well beyond the room a value has inside")),
         XiValue("x")},
        {"empty string", "Title(\"\")", XiValue(kXiLiteralType, XiString("")), XiValue("x")},
        {"name", "Ident(Field0_1)", XiValue(kXiLiteralType, XiString("Field0_1")), XiValue("Other")},
        {"name written as a string", "Ident(\"abc\")", XiValue(kXiLiteralType, XiString("abc")),
         XiValue("abd")},
        {"keyword", "Kind(small)", XiValue(kXiLiteralType, int32_t(2)), XiValue(int32_t(1))},
        {"keyword by number", "Kind(77)", XiValue(kXiLiteralType, int32_t(77)), XiValue(int32_t(2))},
        {"integer", "Width(10)", XiValue(kXiLiteralType, int16_t(10)), XiValue(int32_t(-3))},
        {"long", "Height(40000)", XiValue(kXiLiteralType, int32_t(40000)), XiValue(int32_t(40020))},
        {"long, evaluated", "Height(3 * 8)", XiValue(kXiLiteralType, int32_t(24)), XiValue(2.0)},
        {"long, negative", "Height(-7)", XiValue(kXiLiteralType, int32_t(-7)), XiValue("12")},
        {"long, blanks around", "Height( 5 )", XiValue(kXiLiteralType, int32_t(5)), XiValue(int32_t(5))},
        {"double", "Ratio(1.5)", XiValue(kXiLiteralType, 1.5), XiValue(2.25)},
        {"double of many digits", "Ratio(0.1)", XiValue(kXiLiteralType, 0.1), XiValue(int32_t(3))},
        {"true", "Visible(TRUE)", XiValue(kXiLiteralType, true), XiValue(false)},
        {"false", "Visible(FALSE)", XiValue(kXiLiteralType, false), XiValue(true)},
    };
    struct Touch {
        const char* name;
        bool sets; // changes the value: the value read is no longer the expected one
        // Puts one question to a node and gives the answer as text, so that the node read and the
        // node given can be compared without the right answer being spelled out here.
        std::function<std::string(ReadLiteralTest&, XiResNodeImp&, const Case&)> answer;
    };
    const Touch touches[] = {
        {"value", false,
         [](ReadLiteralTest&, XiResNodeImp& n, const Case&) { return DescribeValue(n.GetValue()); }},
        {"value text", false,
         [](ReadLiteralTest&, XiResNodeImp& n, const Case&) {
             XiString text;
             n.GetValueText(text);
             return std::string(text.c_str());
         }},
        {"display text", false,
         [](ReadLiteralTest&, XiResNodeImp& n, const Case&) {
             XiString text;
             n.GetValueDisplayText(text);
             return std::string(text.c_str());
         }},
        {"whole description", false,
         [](ReadLiteralTest& t, XiResNodeImp& n, const Case&) { return t.Describe(n); }},
        {"binary form", false,
         [](ReadLiteralTest& t, XiResNodeImp& n, const Case&) {
             std::string bytes;
             for (uint8_t byte : t.BinaryForm(n))
                 bytes += std::to_string(byte) + " ";
             return bytes;
         }},
        {"equality", false,
         [](ReadLiteralTest&, XiResNodeImp& n, const Case& c) {
             // Both partners are new nodes with the property and order of n, so they can differ
             // from it by the value alone. Equality is asked in both directions, since either side
             // may be the one whose value has not been asked for yet.
             XiResNode same = XiMake<XiResNodeImp>(n.GetProperty(), n.GetOrder(), false);
             EXPECT_TRUE(same->SetValue(c.expected));
             XiResNode other = XiMake<XiResNodeImp>(n.GetProperty(), n.GetOrder(), false);
             (void)other->SetValue(c.other);
             return std::to_string(n.IsEqual(*same)) + std::to_string(same->IsEqual(n)) +
                    std::to_string(n.IsEqual(*other)) + std::to_string(other->IsEqual(n));
         }},
        {"setting the same value", false,
         [](ReadLiteralTest&, XiResNodeImp& n, const Case& c) {
             return std::to_string(n.SetValue(c.expected)) + std::to_string(n.HasSourceText());
         }},
        {"setting another value", true,
         [](ReadLiteralTest&, XiResNodeImp& n, const Case& c) {
             return std::to_string(n.SetValue(c.other)) + std::to_string(n.HasSourceText());
         }},
        {"setting another value, listened", true,
         [](ReadLiteralTest&, XiResNodeImp& n, const Case& c) {
             auto client = XiMake<PreviousValueClient>(&n);
             // The client listens during the one change alone, so what it has seen holds the
             // notices of that change and no others.
             n.AddClient(client);
             const bool set = n.SetValue(c.other);
             n.RemoveClient(client.Get());
             return std::to_string(set) + " " + client->seen;
         }},
    };
    for (const Case& c : cases) {
        // Each of the 16 cases is run from text and from binary with each of the 9 touches, 288
        // rounds in all. Every round makes new nodes, because the first question put to a node is
        // the thing under test.
        for (bool binary : {false, true}) {
            for (const Touch& touch : touches) {
                SCOPED_TRACE(std::string(c.name) + (binary ? ", binary" : ", text") + ", first " +
                             touch.name);
                errors->Clear();
                // Up to the touch below, nothing may ask this node for its value: the calls in
                // between take its property, its order and its source text, or replace it.
                XiResNode read = ReadText(c.text);
                ASSERT_TRUE(Codes().empty()) << Errors()[0].text;
                XiResNode given = XiMake<XiResNodeImp>(read->GetProperty(), read->GetOrder(), false);
                (void)given->GetValue();
                ASSERT_TRUE(given->SetValue(c.expected));
                // In the binary round the node from the text gives way to one read back from the
                // binary form of given. In the text round given receives the source text, which a
                // value set directly does not bring along and which Describe would show as a
                // difference.
                if (binary)
                    read = ReadBinary(*given);
                else if (read->HasSourceText())
                    given->SetSourceText(read->GetRawSourceText());
                EXPECT_EQ(touch.answer(*this, *read, c), touch.answer(*this, *given, c));
                // Once the first question is answered everything else is compared too, so a touch
                // that left the two nodes in different states is found here.
                EXPECT_EQ(Describe(*read), Describe(*given));
                // After a touch that sets a value, the one read is gone and there is nothing left
                // to hold against c.expected; the comparison of the two nodes has to do.
                if (!touch.sets) {
                    EXPECT_EQ(DescribeValue(read->GetValue()), DescribeValue(c.expected));
                }
                EXPECT_TRUE(Codes().empty());
            }
        }
    }
    // A tree of them released unread lets go of every payload.
    std::string all;
    for (const Case& c : cases)
        all += "Window { " + std::string(c.text) + " }\n";
    errors->Clear();
    // The tree is a temporary that ends with this statement, having been asked for nothing but the
    // number of its children.
    EXPECT_EQ(Read(all.c_str())->GetChildCount(), static_cast<int32_t>(std::size(cases)));
    EXPECT_TRUE(Codes().empty());
}

// --- Properties named by their ids ------------------------------------------------------------

class KeywordIdNameTest : public ResourceParserTest {
protected:
    // The node as the text writer writes it (without the root's header).
    std::string Written(const XiResNode& node) {
        const std::string path = (std::filesystem::path(::testing::TempDir()) / "qn_id_names.txt").string();
        {
            // The inner block ends the writer's life before the file is opened for reading.
            XiHandle<XiResOutputTextImp> out(new XiResOutputTextImp(XiString(path.c_str()), XiError(errors), 0));
            EXPECT_TRUE(node->WriteTo(out, 0, 0));
            EXPECT_TRUE(out->Close());
        }
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // Closed before the removal, because some systems refuse to remove a file that is still
        // open.
        in.close();
        std::filesystem::remove(path);
        return text.str();
    }
    // The text read under a root whose definition names no property.
    XiResource ReadOpen(const std::string& text) {
        stream = Stream(text.c_str());
        auto parser = XiMake<XiResParseImp>(stream, XiError(errors), 0);
        // The root definition has no name and no properties, so a property in the text can be
        // recognised by its @ and id alone. The reader itself is returned, as the tests step
        // through it with Next.
        return XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(XiMake<XiResCompositePropertyImp>()),
                                     XiMake<XiResScopeImp>(), XiError(errors), nullptr, 0, 1, 1);
    }
};

TEST_F(KeywordIdNameTest, ANodeBuiltWithoutSchemaReadsBackFromItsText) {
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>());
    // The assertions leave just the lambda when they fail, not the test, and they need it to
    // return nothing.
    const auto add = [&](XiResKeywordId id, XiResPropertyKind kind, const XiValue& value) {
        ASSERT_TRUE(builder.AddProperty(id, kind));
        ASSERT_TRUE(builder.SetValue(value));
    };
    add(1514, kXiKindLong, XiValue(-8));
    add(1555, kXiKindInteger, XiValue(static_cast<int16_t>(40)));
    add(1600, kXiKindKeyword, XiValue(3));
    add(1601, kXiKindBoolean, XiValue(true));
    add(1602, kXiKindString, XiValue("a \"b\"\nc"));
    // Quotes and a line end inside the string have to be written in a form that reads back as the
    // same characters.
    add(1603, kXiKindDouble, XiValue(2.5));
    ASSERT_TRUE(builder.AddProperty(3170, kXiKindComposite));
    // From here until the matching EndComposite, properties go inside 3170. The empty 3945 is
    // nested in it, so it has to be ended first.
    add(1050, kXiKindLong, XiValue(7));
    ASSERT_TRUE(builder.AddProperty(3945, kXiKindComposite));
    ASSERT_TRUE(builder.EndComposite(3945));
    ASSERT_TRUE(builder.EndComposite(3170));
    const std::string text = Written(builder.Root());
    // A property without a name is written as @ and its id, the form that ReadOpen depends on.
    ASSERT_NE(text.find("@1514( -8 )"), std::string::npos) << text;

    XiResource reader = ReadOpen(text);
    EXPECT_EQ(Codes(), Pairs{}) << text;
    // From here on the order of the calls is fixed: each Next moves to the following property, and
    // the getters speak of the one reached last.
    ASSERT_TRUE(reader->Next());
    EXPECT_EQ(reader->GetKeywordId(), 1514);
    EXPECT_EQ(reader->GetLong(), -8) << "a negative number is a constant expression";
    ASSERT_TRUE(reader->Next());
    EXPECT_EQ(reader->GetInteger(), 40) << "a number serves a 16-bit getter";
    ASSERT_TRUE(reader->Next());
    EXPECT_EQ(reader->GetKeyword(), 3) << "a keyword without a name was written as its number";
    ASSERT_TRUE(reader->Next());
    EXPECT_TRUE(reader->GetBoolean());
    ASSERT_TRUE(reader->Next());
    EXPECT_STREQ(reader->GetString().c_str(), "a \"b\"\nc");
    ASSERT_TRUE(reader->Next());
    // 2.5 has an exact binary form, so plain equality will do after the way through text.
    EXPECT_EQ(reader->GetDouble(), 2.5);
    ASSERT_TRUE(reader->Next());
    EXPECT_EQ(reader->GetKeywordId(), 3170);
    // This steps into the composite, so the next property is its first child, 1050, and not
    // whatever follows 3170.
    ASSERT_TRUE(reader->ExpectComposite());
    ASSERT_TRUE(reader->Next());
    EXPECT_EQ(reader->GetLong(), 7);
    ASSERT_TRUE(reader->Next());
    EXPECT_EQ(reader->GetKeywordId(), 3945);
    EXPECT_TRUE(reader->ExpectComposite()) << "an empty composite stays one";
    // Three levels are open at this point, the empty 3945, 3170 and the root, and Next returns
    // false for each of them.
    EXPECT_FALSE(reader->Next());
    EXPECT_FALSE(reader->Next());
    EXPECT_FALSE(reader->Next());
    EXPECT_EQ(Codes(), Pairs{});
    // The second reader is a temporary; the root's handle keeps the tree after it is gone.
    const XiResNode again = ReadOpen(Written(reader->GetRoot()))->GetRoot();
    EXPECT_TRUE(again->IsEqual(*reader->GetRoot())) << "written and read again, the tree is the same";
    EXPECT_EQ(Codes(), Pairs{});
}

TEST_F(KeywordIdNameTest, WhereAnIdNameIsTakenAndWhereRefused) {
    // Under the schema @101 finds the definition of Title, name included, while under the open
    // root the definition made for an id has an empty name. 4294967296 is 2 to the power of 32,
    // one more than 32 bits can hold, so it is refused instead of wrapping round to 0.
    const struct {
        const char* name;
        const char* text;
        bool open;
        XiResKeywordId id;    // the node read; 0 none
        const char* name2;    // its definition's name
        Pairs codes;
    } cases[] = {
        {"a schema's definition is found by its id", "Window { @101( \"T\" ) }", false, 101, "Title", {}},
        {"an id the schema does not know is no property", "Window { @999( 1 ) }", false, 0, "", {{101, 601}}},
        {"an id past 32 bits is no id", "@4294967296( 1 )", true, 0, "", {{101, 601}}},
        {"a value that is no constant stays an expression", "@12( a + 1 )", true, 12, "", {}},
        {"an empty value", "@12()", true, 12, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors->Clear();
        XiResNode root = c.open ? ReadOpen(c.text)->GetRoot() : Read(c.text);
        EXPECT_EQ(Codes(), c.codes);
        XiResNode found;
        // A std::function and not auto, so that the lambda can call itself by name. The node
        // passed in is not compared, just the nodes below it, and if several had the id the last
        // one met would be kept.
        std::function<void(const XiResNode&)> walk = [&](const XiResNode& node) {
            for (int32_t i = 0; i < node->GetChildCount(); ++i) {
                XiResNode child;
                node->GetChild(child, i);
                if (child->GetKeywordId() == c.id)
                    found = child;
                walk(child);
            }
        };
        walk(root);
        // Asserted both ways: a refused id must leave no node, and an accepted one must leave a
        // node to check.
        ASSERT_EQ(found.IsSet(), c.id != 0);
        if (found.IsSet()) {
            EXPECT_STREQ(found->GetProperty()->GetName().c_str(), c.name2);
        }
    }
}

} // namespace
