/*
 * Writes trees of definition nodes into blocks of a temporary record file, reads them back through
 * a binary stream and compares bytes, values and reported error codes. The fixture owns the file
 * and one error group, which the file, the writers and the streams share, so tests whose cases
 * expect errors clear the group before each case. WriteNode and BlockOf produce a finished block,
 * whose first position Stream opens and ReadTree turns into a tree again. BlockOf takes raw bytes,
 * which lets a test feed the reader records that the writer refuses or would not produce.
 */
#include "core/defs/binary_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/blob.h"
#include "core/date_time.h"
#include "core/defs/call_node.h"
#include "core/defs/scope.h"
#include "core/expr/expr_conditional.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_unary.h"
#include "tests/core/expr/literal_check.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Makes a definition for a single test. Composites need their own class, whose constructor takes
// no kind. The name may stay empty because a record carries only the id; tests give one where a
// name is looked up or where it is itself written, as with call arguments.
XiResProperty Def(XiResKeywordId id, XiResPropertyKind kind, const char* name = "") {
    if (kind == kXiKindComposite)
        return XiResProperty(new XiResCompositePropertyImp(XiString(name), id));
    return XiResProperty(new XiResPropertyImp(XiString(name), id, kind));
}

// Wraps a value as a literal expression, so that it can stand as an operand of the overloaded
// expression operators.
XiExpr Lit(const XiValue& value) {
    return XiExpr(new XiExprValueImp(value));
}

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep runs that happen at the same time out of
        // each other's directory.
        dir_ = fs::temp_directory_path() / ("qn_records_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier process with the same id would bring old records into the
        // test, so it is emptied first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The group has to exist before the file is made, because the file is handed it at
        // construction, as the writers and streams are later.
        errors_ = XiHandle<XiErrorGroupImp>(new XiErrorGroupImp());
        path_ = (dir_ / "records.qnb").string();
        file_ = XiHandle<XiResBinaryFileImp>(new XiResBinaryFileImp(path_.c_str(), 1, errors_, true));
    }
    void TearDown() override {
        // The file's handle is dropped before the directory goes, since some systems refuse to
        // delete a file that is still open.
        file_.Reset();
        fs::remove_all(dir_);
    }

    // Writes the node (a root writes only its children) into a new block and
    // gives the block's bytes.
    Bytes WriteNode(const XiResNode& node, uint32_t* first = nullptr) {
        XiResBinaryBlock block;
        file_->NewBlock(block);
        XiHandle<XiResOutputBinaryImp> output(new XiResOutputBinaryImp(block, errors_));
        // A failed write is recorded without stopping the helper, so the caller still gets
        // whatever bytes the block holds. Tests that expect a refusal therefore cannot use this
        // helper.
        EXPECT_TRUE(node->WriteTo(output, kXiNoRootHeader, kXiWriteInOrder));
        // The block is finished before its position is taken, because the bytes are then read back
        // through a second block object opened at that position.
        EXPECT_TRUE(block->Finish());
        if (first)
            *first = block->GetFirstPosition();
        return BlockBytes(block->GetFirstPosition());
    }
    Bytes BlockBytes(uint32_t first) {
        Bytes bytes;
        // A block that received nothing has no first position, so there is nothing to open and the
        // result is empty.
        if (first == XiResBinaryDataImp::kNone)
            return bytes;
        XiResBinaryBlock block;
        file_->OpenBlock(block, first);
        uint8_t byte;
        // Reading one byte at a time makes the loop stop exactly at the end of the block, without
        // knowing its length beforehand.
        while (block->Read(&byte, 1))
            bytes.push_back(byte);
        return bytes;
    }
    // A block holding exactly these bytes.
    uint32_t BlockOf(const Bytes& bytes) {
        // Goes past the record writer and its checks, so the bytes may be cut short, claim false
        // lengths or hold unknown kinds.
        XiResBinaryBlock block;
        file_->NewBlock(block);
        EXPECT_TRUE(block->Write(bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_TRUE(block->Finish());
        return block->GetFirstPosition();
    }
    // With both flags 0 the stream is self-describing: the kind byte of each record decides how it
    // is decoded. A non-zero offsets flag makes the nodes carry an offset from which they can be
    // read again, and a non-zero schema flag makes the definitions decide the decoding.
    XiHandle<XiResBinaryStreamImp> Stream(uint32_t first, uint8_t offsets = 0, uint8_t schema = 0) {
        XiResBinaryBlock block;
        file_->OpenBlock(block, first);
        return XiHandle<XiResBinaryStreamImp>(new XiResBinaryStreamImp(block, errors_, offsets, schema));
    }
    // Reads every record under a root of the definition, as the definition
    // reader does; at most limit nodes.
    static XiResNode ReadTree(XiResBinaryStreamImp& stream, const XiResProperty& rootDefinition,
                              const XiResScope& context = XiResScope(), int limit = 10000) {
        XiResNode root(new XiResNodeImp(rootDefinition, 1, true));
        // One count serves the whole recursion, so the limit bounds the tree and not each level. A
        // stream that kept giving nodes would still end the test after 10000 of them.
        int count = 0;
        ReadInto(stream, root, context, count, limit);
        return root;
    }
    static void ReadInto(XiResBinaryStreamImp& stream, const XiResNode& parent, const XiResScope& context,
                         int& count, int limit) {
        XiResNode child;
        // ReadNode gives false at the end of a composite as well as at the end or damage of the
        // stream, and in each case only this level ends here. After damage the outer levels ask
        // once more and get false too, which unwinds the recursion.
        while (count < limit && stream.ReadNode(parent->GetProperty(), context, child)) {
            ++count;
            parent->AddChild(child, kXiLinkParent);
            // The children must be read right away: their records follow the composite's header
            // directly, and the next ReadNode on this stream delivers the first of them.
            if (child->GetKind() == kXiKindComposite)
                ReadInto(stream, child, context, count, limit);
        }
    }
    // Gives the codes in the order they were reported. Comparing the result with a list of one
    // code therefore checks both the code and that it was reported just once.
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < errors_->GetErrorCount(); ++i)
            codes.push_back(errors_->GetErrorAt(i)->GetCode());
        return codes;
    }

    fs::path dir_;
    std::string path_;
    XiHandle<XiErrorGroupImp> errors_;
    XiHandle<XiResBinaryFileImp> file_;
};

// Pins the bytes themselves, since a layout change made in writer and reader alike would still
// pass the round trips. A record is a four-byte id with the low byte first, one kind byte and the
// payload: id 5 with the 16-bit integer 10 gives 05 00 00 00, then 05, then 0A 00.
TEST_F(RecordTest, RecordsHaveTheirByteLayout) {
    struct Case {
        const char* what;
        XiResNode node;
        Bytes bytes;
    };
    XiResNode integer(new XiResNodeImp(Def(5, kXiKindInteger), 1, false));
    EXPECT_TRUE(integer->SetValue(XiValue(static_cast<int16_t>(10))));
    XiResNode text(new XiResNodeImp(Def(3, kXiKindString), 1, false));
    EXPECT_TRUE(text->SetValue(XiValue("ab")));
    // Without children a composite still writes two records: its own header, and an end record
    // with the id FF FF FF FF and the composite kind 1. The reader finds the end of the children
    // only by that second record.
    XiResNode composite(new XiResNodeImp(Def(2, kXiKindComposite), 1, false));
    // No expression is set, and the record still needs a payload: the single code 0x0D says that
    // the expression is empty.
    XiResNode empty(new XiResNodeImp(Def(9, kXiKindExpression), 1, false));
    XiResNode blob(new XiResNodeImp(Def(6, kXiKindBinary), 1, false));
    // The last byte is zero on purpose of the check: the length must come from the count of 3
    // written before the data, not from a terminator.
    const uint8_t data[3] = {0xDE, 0xAD, 0x00};
    blob->SetBinary(XiHandle<XiBlobImp>(new XiBlobImp(3, data)));
    XiResNode number(new XiResNodeImp(Def(7, kXiKindDouble), 1, false));
    EXPECT_TRUE(number->SetValue(XiValue(1.5)));

    const Case cases[] = {
        {"integer", integer, {0x05, 0, 0, 0, 0x05, 0x0A, 0x00}},
        {"string", text, {0x03, 0, 0, 0, 0x04, 0x02, 0x00, 'a', 'b'}},
        {"empty composite", composite, {0x02, 0, 0, 0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"empty expression", empty, {0x09, 0, 0, 0, 0x09, 0x0D}},
        {"binary with its bytes", blob, {0x06, 0, 0, 0, 0x0A, 3, 0, 0, 0, 0xDE, 0xAD, 0x00}},
        {"double", number, {0x07, 0, 0, 0, 0x07, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WriteNode(c.node), c.bytes);
    }
    EXPECT_TRUE(Codes().empty());
}

// Every kind and every expression code comes back from a self-describing
// read as it was written.
TEST_F(RecordTest, SelfDescribingRoundTrip) {
    // The id -1 is usable here only because a root's header is not written. As a record of its own
    // it would be refused, as the test of refused values shows with BeginComposite.
    XiResProperty schema = Def(-1, kXiKindComposite);
    XiResProperty window = Def(20, kXiKindComposite, "Window");
    XiResNode root(new XiResNodeImp(schema, 1, true));
    XiResNode composite(new XiResNodeImp(window, 1, false));
    root->AddChild(composite, kXiLinkParent);

    struct Simple {
        XiResKeywordId id;
        XiResPropertyKind kind;
        XiValue value;
    };
    // The keywords 1234 and -5 both fit the 16 bits a keyword record has, and -5 shows that the
    // sign survives. The string holds a line break, quotes and a backslash, which need no escaping
    // because its length is written in front.
    const Simple simples[] = {
        {21, kXiKindName, XiValue("Title")},
        {22, kXiKindKeyword, XiValue(static_cast<int32_t>(1234))},
        {23, kXiKindString, XiValue("line\n\"quoted\" \\ end")},
        {24, kXiKindInteger, XiValue(static_cast<int16_t>(-12))},
        {25, kXiKindLong, XiValue(static_cast<int32_t>(-2000000000))},
        {26, kXiKindDouble, XiValue(3.14159265358979)},
        {27, kXiKindBoolean, XiValue(true)},
        {28, kXiKindKeyword, XiValue(static_cast<int32_t>(-5))},
    };
    for (const Simple& s : simples) {
        XiResNode node(new XiResNodeImp(Def(s.id, s.kind), 1, false));
        ASSERT_TRUE(node->SetValue(s.value));
        composite->AddChild(node, kXiLinkParent);
    }

    // The braces matter: with parentheses the line would declare a function that returns a
    // XiValue. The value is made as a string and then set to null, so a null literal with a type
    // is what gets written.
    XiValue nullValue{XiString()};
    nullValue->SetNull(true);
    // The three cover a date without a time, a time with zeros in the date places, and a full
    // stamp. The leap day and the last millisecond of a year are edges at which a wrong conversion
    // would shift the value.
    XiDateTime date(new XiDateTimeImp(2024, 2, 29, -1, -1, -1, -1));
    XiDateTime time(new XiDateTimeImp(0, 0, 0, 13, 45, 7, 250));
    XiDateTime stamp(new XiDateTimeImp(1999, 12, 31, 23, 59, 59, 999));
    XiExpr name(new XiExprIdentifierImp("Customer.Name"));
    const XiExpr expressions[] = {
        Lit(XiValue(static_cast<int32_t>(2))) + Lit(XiValue(static_cast<int32_t>(3))),
        name == Lit(XiValue("x")),
        -name,
        XiExpr(new XiExprTernaryImp(31, Lit(XiValue(true)), Lit(XiValue(static_cast<int16_t>(1))),
                                    Lit(XiValue(0.25)))),
        Lit(nullValue),
        Lit(XiValue(date)),
        Lit(XiValue(time)),
        Lit(XiValue(stamp)),
    };
    // Calls: by name with named arguments (code 10), and a whole call node
    // (code 11).
    XiHandle<XiResCompositePropertyImp> maxDefinition(new XiResCompositePropertyImp(XiString("Max"), -1));
    XiResNode arguments(new XiResNodeImp(maxDefinition, 0, false));
    for (int32_t i = 1; i <= 2; ++i) {
        XiResProperty argument(new XiResPropertyImp(XiString(i == 1 ? "a" : "b"), i, kXiKindExpression));
        maxDefinition->AddProperty(argument, 0);
        XiResNode node(new XiResNodeImp(argument, argument->GetOrdinal(), false));
        node->SetExpression(i == 1 ? name : Lit(XiValue(static_cast<int32_t>(7))));
        arguments->AddChild(node, kXiLinkParent);
    }
    XiResNode callNode(new XiResNodeImp(Def(70, kXiKindComposite), 1, false));
    XiResNode callArgument(new XiResNodeImp(Def(71, kXiKindString), 1, false));
    EXPECT_TRUE(callArgument->SetValue(XiValue("x")));
    callNode->AddChild(callArgument, kXiLinkParent);
    const XiExpr calls[] = {
        XiExpr(new XiExprGenericFunctionImp(XiString("Max"), arguments, 0)),
        XiExpr(new XiExprGenericFunctionImp(XiString(), callNode, 1)),
        // A statement called by its name, as script text reads one: written
        // as its call node all the same, read back in statement form.
        XiExpr(new XiExprGenericFunctionImp(XiString("Exit"), callNode, 1)),
    };
    // The counter runs on through both loops: the three calls take the ids 40 to 42 and the eight
    // expressions 43 to 50, clear of the fixed ids 60 and 61 below. Distinct ids let the trace
    // name the record that failed.
    XiResKeywordId id = 40;
    for (const XiExpr& expr : calls) {
        XiResNode node(new XiResNodeImp(Def(id++, kXiKindExpression), 1, false));
        ASSERT_TRUE(node->SetExpression(expr));
        composite->AddChild(node, kXiLinkParent);
    }
    for (const XiExpr& expr : expressions) {
        XiResNode node(new XiResNodeImp(Def(id++, kXiKindExpression), 1, false));
        ASSERT_TRUE(node->SetExpression(expr));
        composite->AddChild(node, kXiLinkParent);
    }
    composite->AddChild(XiResNode(new XiResNodeImp(Def(60, kXiKindExpression), 1, false)), kXiLinkParent);
    const uint8_t data[] = {1, 2, 3, 0, 255};
    XiResNode blob(new XiResNodeImp(Def(61, kXiKindBinary), 1, false));
    blob->SetBinary(XiHandle<XiBlobImp>(new XiBlobImp(sizeof data, data)));
    composite->AddChild(blob, kXiLinkParent);

    uint32_t first = 0;
    WriteNode(root, &first);
    auto stream = Stream(first);
    // The root for reading gets a fresh definition that knows no children, so the kinds and values
    // can come only from the records.
    XiResNode back = ReadTree(*stream, Def(-1, kXiKindComposite));
    ASSERT_EQ(back->GetChildCount(), 1);
    XiResNodeImp* readComposite = back->ChildAt(0);
    EXPECT_EQ(readComposite->GetKeywordId(), 20);
    EXPECT_EQ(readComposite->GetKind(), kXiKindComposite);
    // This has to stop the test on a mismatch, because the loop below indexes both trees with the
    // same number.
    ASSERT_EQ(readComposite->GetChildCount(), composite->GetChildCount());

    for (int32_t i = 0; i < composite->GetChildCount(); ++i) {
        const XiResNodeImp* written = composite->ChildAt(i);
        const XiResNodeImp* read = readComposite->ChildAt(i);
        SCOPED_TRACE(written->GetKeywordId());
        EXPECT_EQ(read->GetKeywordId(), written->GetKeywordId());
        EXPECT_EQ(read->GetKind(), written->GetKind());
        // The id is all a record says about its definition, so a definition made from the record
        // alone has no name.
        EXPECT_TRUE(read->GetProperty()->GetName().IsEmpty());
        switch (written->GetKind()) {
        case kXiKindExpression:
            if (written->GetExpression().IsEmpty()) {
                EXPECT_TRUE(read->GetExpression().IsEmpty());
                EXPECT_TRUE(read->GetProperty()->IsExpressionA());
            } else {
                ASSERT_TRUE(read->GetExpression().IsSet());
                EXPECT_TRUE(read->GetExpression()->IsEqual(written->GetExpression()));
                if (written->GetExpression().HoldsKind<XiExprGenericFunctionImp>()) {
                    const auto* call = static_cast<XiExprGenericFunctionImp*>(written->GetExpression().Get());
                    // The static_cast below checks nothing itself, so the kind of the expression
                    // read must be certain before it is cast.
                    ASSERT_TRUE(read->GetExpression().HoldsKind<XiExprGenericFunctionImp>());
                    EXPECT_EQ(static_cast<XiExprGenericFunctionImp*>(read->GetExpression().Get())
                                  ->IsStatementForm(),
                              call->IsStatementForm());
                }
                EXPECT_EQ(read->GetExpression()->GetTypeCode(), written->GetExpression()->GetTypeCode());
            }
            break;
        case kXiKindBinary:
            // The sizes must agree before the bytes are compared, or memcmp could read beyond a
            // shorter blob.
            ASSERT_EQ(read->GetBlob()->GetSize(), sizeof data);
            EXPECT_EQ(std::memcmp(read->GetBlob()->GetData(), data, sizeof data), 0);
            break;
        default:
            // Equality of the values alone is not enough: -12 as a 16-bit integer must not come
            // back as a long. Text, type code, length and the type object itself are therefore
            // compared as well.
            EXPECT_EQ(read->GetValue()->Compare(written->GetValue(), kXiNullsFirst), 0);
            EXPECT_STREQ(read->GetValue().AsString().c_str(), written->GetValue().AsString().c_str());
            EXPECT_EQ(read->GetValue()->GetTypeCode(), written->GetValue()->GetTypeCode());
            EXPECT_EQ(read->GetValue()->GetLength(), written->GetValue()->GetLength());
            EXPECT_TRUE(read->GetValue()->GetType().SameObject(written->GetValue()->GetType()));
        }
    }
    // Orders follow the records, and each node names the binary file.
    EXPECT_LT(readComposite->ChildAt(0)->GetOrder(), readComposite->ChildAt(1)->GetOrder());
    ASSERT_TRUE(readComposite->SourceReferenceField().IsSet());
    XiString message;
    readComposite->SourceReferenceField()->FormatMessage(message, XiString("m"));
    EXPECT_NE(std::string(message.c_str()).find(path_), std::string::npos);
    EXPECT_TRUE(Codes().empty());
}

// Against the definitions: the definition's kind decodes the value, and a
// record of a keyword the definitions do not know is passed over whole.
TEST_F(RecordTest, ReadLiteralsActAsTheValuesTheyWereReadAs) {
    // Each literal is written as the left operand of a sum and read back;
    // the read node must act as a literal of the value the reader's type
    // gives for the record's payload.
    struct Case {
        const char* what;
        XiValue written;
        // A function and not a value, so that each call builds a new value that no earlier use can
        // have changed.
        std::function<XiValue()> read;
        bool keepsPayload;
    };
    // One of the cases below captures this text by reference, so it must outlive them.
    const std::string longText(40, 'q');
    Case cases[] = {
        {"long", XiValue(int32_t(-70000)), [] { return XiValue(kXiLiteralType, int32_t(-70000)); }, true},
        {"long extreme", XiValue(int32_t(INT32_MIN)),
         [] { return XiValue(kXiLiteralType, int32_t(INT32_MIN)); }, true},
        {"double", XiValue(1.0 / 3), [] { return XiValue(kXiLiteralType, 1.0 / 3); }, true},
        {"float as double", XiNewValueOfCode(kXiTypeFloat),
         [] { return XiValue(kXiLiteralType, static_cast<double>(0.1f)); }, true},
        {"true", XiValue(true), [] { return XiValue(kXiLiteralType, true); }, true},
        {"false", XiValue(false), [] { return XiValue(kXiLiteralType, false); }, true},
        {"text", XiValue("hi \"there\""), [] { return XiValue(kXiLiteralType, XiString("hi \"there\"")); },
         true},
        {"empty text", XiValue(""), [] { return XiValue(kXiLiteralType, XiString("")); }, true},
        {"long text", XiValue(longText.c_str()),
         [&] { return XiValue(kXiLiteralType, XiString(longText.c_str())); }, true},
        {"short stays a value", XiValue(int16_t(-3)), [] { return XiValue(int16_t(-3)); }, false},
    };
    XiResProperty schema = Def(-1, kXiKindComposite);
    XiResProperty expressionDef = Def(30, kXiKindExpression);
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the float case arrives without its number. Assigning 0.1 rounds it to the nearest
        // float, which as a double is about 0.10000000149; that is why the case expects 0.1f
        // widened to double and not 0.1.
        if (c.written->GetTypeCode() == kXiTypeFloat)
            c.written.AssignValue(XiValue(0.1));
        XiResNode root(new XiResNodeImp(schema, 1, true));
        XiResNode node(new XiResNodeImp(expressionDef, 1, false));
        ASSERT_TRUE(node->SetExpression(Lit(c.written) + XiExpr(new XiExprIdentifierImp("x"))));
        root->AddChild(node, kXiLinkParent);
        uint32_t first = 0;
        WriteNode(root, &first);
        // Each call opens the block anew and reads a new tree, so no literal shares state with one
        // read before. The result stays unset when the tree has not exactly one child or that
        // child has no expression, which leaves the failure to the check instead of a crash here.
        // Child 0 of the sum is the left operand, the literal under test.
        auto make = [&] {
            auto stream = Stream(first);
            XiResNode back = ReadTree(*stream, schema);
            XiExpr left;
            if (back->GetChildCount() == 1 && back->ChildAt(0)->GetExpression().IsSet())
                back->ChildAt(0)->GetExpression()->GetChild(left, 0);
            return left;
        };
        exprtest::ExpectLiteralOf(make, c.read, c.keepsPayload);
        EXPECT_TRUE(Codes().empty());
    }
}

TEST_F(RecordTest, SchemaModeDecodesByTheDefinition) {
    XiHandle<XiResCompositePropertyImp> schema(new XiResCompositePropertyImp());
    schema->AddProperty(Def(7, kXiKindLong, "Width"), 0);
    schema->AddProperty(Def(8, kXiKindString, "Title"), 0);
    const Bytes bytes = {// id 7 marked as a string, but holding the 4 bytes of a long
                         7, 0, 0, 0, 4, 0x2A, 0, 0, 0,
                         // an unknown composite with a child, then its end
                         99, 0, 0, 0, 1, 98, 0, 0, 0, 4, 1, 0, 'z', 0xFF, 0xFF, 0xFF, 0xFF, 1,
                         // an unknown long
                         97, 0, 0, 0, 6, 1, 2, 3, 4,
                         // id 8, a string
                         8, 0, 0, 0, 4, 2, 0, 'o', 'k',
                         // id 8 again, with a kind byte no record has
                         8, 0, 0, 0, 0xEE, 2, 0, 'n', 'o'};
    // In this mode the definition found by id decides the decoding: id 7 is marked 4 for a string,
    // yet it is read as the long 2A 00 00 00, which is 42. For an id with no definition the kind
    // byte still counts, since it tells how much to pass over.
    auto stream = Stream(BlockOf(bytes), 0, 1);
    XiResNode root = ReadTree(*stream, schema);
    // Three of the five top-level records remain: id 7 and id 8 twice. The unknown composite 99 is
    // passed over through its own end record, together with its child 98, and the unknown long 97
    // by its four bytes.
    ASSERT_EQ(root->GetChildCount(), 3);
    EXPECT_EQ(root->ChildAt(2)->GetValue().AsString(), "no");
    EXPECT_EQ(root->ChildAt(0)->GetProperty()->GetName(), "Width");
    EXPECT_EQ(root->ChildAt(0)->GetValue().AsLong(), 42);
    EXPECT_EQ(root->ChildAt(1)->GetValue().AsString(), "ok");
    EXPECT_TRUE(Codes().empty());

    // The actions definition of the scope (or an enclosing one) is asked next.
    XiHandle<XiResCompositePropertyImp> actions(new XiResCompositePropertyImp(XiString("Actions"), 500));
    actions->AddProperty(Def(97, kXiKindLong, "Beep"), 0);
    XiResScope outer(new XiResScopeImp());
    outer->SetActionsSchema(actions);
    // The inner scope has no actions definition of its own, so finding id 97 proves that the
    // search goes on to the parent scope.
    XiResScope inner(new XiResScopeImp());
    inner->SetParent(outer);
    // The first stream has been read to its end, so the same bytes go into a new block for the
    // second reading.
    auto again = Stream(BlockOf(bytes), 0, 1);
    XiResNode withActions = ReadTree(*again, schema, inner);
    // Id 97 is now known and keeps its place between ids 7 and 8, hence index 1; id 99 is still
    // passed over. Its bytes 01 02 03 04 are read low byte first, giving 0x04030201.
    ASSERT_EQ(withActions->GetChildCount(), 4);
    EXPECT_EQ(withActions->ChildAt(1)->GetProperty()->GetName(), "Beep");
    EXPECT_EQ(withActions->ChildAt(1)->GetValue().AsLong(), 0x04030201);
}

TEST_F(RecordTest, ValuesTheFormatCannotHoldAreRefused) {
    XiResBinaryBlock block;
    file_->NewBlock(block);
    XiHandle<XiResOutputBinaryImp> output(new XiResOutputBinaryImp(block, errors_));
    // A string's length is stored in two signed bytes, so 32767 is the longest that fits; 32768
    // would read back as a negative length. The keyword -32768 below is likewise the lowest value
    // its 16 bits can hold.
    const std::string longest(32767, 'x');
    const std::string tooLong(32768, 'x');
    EXPECT_TRUE(output->WriteString(Def(3, kXiKindString), XiString(longest.c_str())));
    EXPECT_TRUE(output->WriteKeywordValue(Def(4, kXiKindKeyword), -32768));
    // Taken after the accepted records and before the refused ones, so that any growth seen at the
    // end would come from a refused record.
    const uint32_t before = file_->GetStoreSize();

    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the long text is
        // passed as an argument instead.
        bool (*write)(XiResOutputBinaryImp&, const std::string&);
    };
    const Case cases[] = {
        {"string of 32768 bytes",
         [](XiResOutputBinaryImp& out, const std::string& text) {
             return out.WriteString(Def(3, kXiKindString), XiString(text.c_str()));
         }},
        {"name of 32768 bytes",
         [](XiResOutputBinaryImp& out, const std::string& text) {
             return out.WriteName(Def(2, kXiKindName), XiString(text.c_str()));
         }},
        {"keyword beyond 16 bits",
         [](XiResOutputBinaryImp& out, const std::string&) {
             return out.WriteKeywordValue(Def(4, kXiKindKeyword), 70000);
         }},
        {"keyword beyond 16 bits, as a node writes it",
         [](XiResOutputBinaryImp& out, const std::string&) {
             return out.WriteKeyword(Def(4, kXiKindKeyword), -40000);
         }},
        {"record without keyword id",
         [](XiResOutputBinaryImp& out, const std::string&) {
             // The id -1 would be written as FF FF FF FF, which together with the composite kind
             // is exactly the record that ends a composite.
             return out.BeginComposite(Def(-1, kXiKindComposite));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors_->Clear();
        // The same writer serves each case in turn, so a refusal must also leave it fit for the
        // next call.
        EXPECT_FALSE(c.write(*output, tooLong));
        EXPECT_EQ(Codes(), (std::vector<int32_t>{101}));
    }
    EXPECT_TRUE(block->Finish());
    // Nothing of the refused records reached the file.
    EXPECT_EQ(file_->GetStoreSize(), before);
}

// Damaged record streams: each reports 111 once and ends; none hangs,
// reads beyond the block or allocates what it claims.
TEST_F(RecordTest, DamagedRecordsEndTheReading) {
    // Builds the five bytes that start a record. The id is given as one byte, which is enough for
    // the small ids used here.
    auto header = [](uint8_t id, uint8_t kind) { return Bytes{id, 0, 0, 0, kind}; };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Deep operators whose last operand is missing.
    Bytes deep = header(9, 9);
    for (int i = 0; i < 5000; ++i)
        deep.insert(deep.end(), {7, 8});

    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Several cases claim more than is there: the first string claims 0x40 = 64 bytes and has two,
    // the first blob claims 0x7FFFFFFF bytes and has none. In the composite case the child record
    // is complete, yet the block ends before the end record, which counts as damage inside a
    // composite although the end of the block is the normal end at the root.
    const Case cases[] = {
        {"string longer than the block", join({header(3, 4), {0x40, 0x00, 'a', 'b'}})},
        {"negative string length", join({header(3, 4), {0x00, 0x80}})},
        {"unknown kind", join({header(3, 11), {0, 0}})},
        {"time key of other characters",
         join({header(9, 9), {15, 9, 0, '1', '2', '0', '0', '0', '0', '0', '/', '0'}})},
        {"blob larger than the file", join({header(6, 10), {0xFF, 0xFF, 0xFF, 0x7F}})},
        {"blob cut short", join({header(6, 10), {9, 0, 0, 0, 1, 2}})},
        {"operator code of no operator", join({header(9, 9), {8, 99, 3, 1, 0, 0, 0, 3, 1, 0, 0, 0}})},
        {"operand missing", join({header(9, 9), {7, 8, 13}})},
        {"deep expression cut short", deep},
        {"date of the wrong length", join({header(9, 9), {14, 3, 0, '1', '2', '3'}})},
        {"composite without its end", join({header(2, 1), header(3, 5), {1, 0}})},
        {"header cut short", Bytes{3, 0, 0}},
        {"call node without a record", join({header(9, 9), {11}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors_->Clear();
        auto stream = Stream(BlockOf(c.bytes));
        // The tree is thrown away, since nodes read before the damage do not matter here; what
        // counts is that the call returns and what it reported.
        ReadTree(*stream, Def(-1, kXiKindComposite));
        EXPECT_TRUE(stream->IsDamaged());
        EXPECT_EQ(Codes(), (std::vector<int32_t>{111}));
        // Further reads give nothing and report nothing more.
        XiResNode node;
        EXPECT_FALSE(stream->ReadNode(Def(-1, kXiKindComposite), XiResScope(), node));
        EXPECT_EQ(Codes().size(), 1u);
    }
}

TEST_F(RecordTest, OffsetsReadANodeAgain) {
    XiResNode root(new XiResNodeImp(Def(-1, kXiKindComposite), 1, true));
    for (int16_t i = 0; i < 5; ++i) {
        // Id and value both follow from the index, as 10 + i and 100 + i, so a node read from a
        // wrong offset shows up in either check.
        XiResNode node(new XiResNodeImp(Def(10 + i, kXiKindInteger), 1, false));
        EXPECT_TRUE(node->SetValue(XiValue(static_cast<int16_t>(100 + i))));
        root->AddChild(node, kXiLinkParent);
    }
    uint32_t first = 0;
    WriteNode(root, &first);
    XiResNode back;
    {
        // The inner block limits the life of this handle, so that afterwards only the offsets in
        // the tree can still hold the stream.
        auto stream = Stream(first, 1);
        back = ReadTree(*stream, Def(-1, kXiKindComposite));
    }
    // The stream is gone; the offsets keep it alive.
    ASSERT_EQ(back->GetChildCount(), 5);
    // The order jumps back and then forward, so each reading must really go to its own offset
    // instead of going on from the last one.
    for (int32_t i : {3, 0, 4}) {
        ASSERT_TRUE(back->ChildAt(i)->GetOffset().IsSet());
        XiResNode again;
        back->ChildAt(i)->GetOffset()->ReadAgain(again);
        ASSERT_TRUE(again.IsSet());
        EXPECT_EQ(again->GetKeywordId(), 10 + i);
        EXPECT_EQ(again->GetValue().AsInt(), 100 + i);
    }
}

TEST_F(RecordTest, CallArgumentsNeedTheirExpressions) {
    XiResBinaryBlock block;
    file_->NewBlock(block);
    XiHandle<XiResOutputBinaryImp> output(new XiResOutputBinaryImp(block, errors_));
    XiHandle<XiResCompositePropertyImp> callDefinition(new XiResCompositePropertyImp(XiString("Max"), -1));
    XiResNode arguments(new XiResNodeImp(callDefinition, 0, false));
    XiResNode a(new XiResNodeImp(Def(1, kXiKindExpression, "a"), 1, false));
    a->SetExpression(Lit(XiValue(static_cast<int32_t>(4))));
    arguments->AddChild(a, kXiLinkParent);
    ASSERT_TRUE(output->WriteExprList(arguments));
    EXPECT_TRUE(block->Finish());
    // An argument list has no record header. It starts with the count 1 in two bytes, then comes
    // the name with its two-byte length 1 and the letter a, and then the literal: code 3 and the
    // long 4 in four bytes.
    EXPECT_EQ(BlockBytes(block->GetFirstPosition()), (Bytes{1, 0, 1, 0, 'a', 3, 4, 0, 0, 0}));

    // An expression record may be empty, but an argument may not: b has no expression, so the
    // whole list is refused even though a alone was accepted above.
    arguments->AddChild(XiResNode(new XiResNodeImp(Def(2, kXiKindExpression, "b"), 2, false)), kXiLinkParent);
    XiResBinaryBlock second;
    file_->NewBlock(second);
    XiHandle<XiResOutputBinaryImp> again(new XiResOutputBinaryImp(second, errors_));
    EXPECT_FALSE(again->WriteExprList(arguments));
}

// Expressions of any depth are written and read back without recursion on
// the machine stack: the records read back write the same bytes again.
TEST_F(RecordTest, DeepExpressionsRoundTrip) {
    // Large enough that one stack frame or more per level would be a real load. The 9999 operators
    // of each chain join 10000 operands, nested on the left in the sum and on the right in the
    // product, so that both operand positions become deep.
    const int32_t terms = 10000;
    XiExpr a(new XiExprIdentifierImp("a"));
    XiExpr leftChain = a;
    for (int32_t i = 1; i < terms; ++i)
        leftChain = leftChain + a;
    XiExpr rightChain = a;
    for (int32_t i = 1; i < terms; ++i)
        rightChain = a * rightChain;
    XiExpr negations = Lit(XiValue(static_cast<int32_t>(1)));
    for (int32_t i = 0; i < terms; ++i)
        negations = -negations;
    // Here the depth lies in the last of three operands, so two finished operands precede each
    // further level.
    XiExpr conditions = a;
    for (int32_t i = 0; i < terms; ++i)
        conditions = XiExpr(new XiExprTernaryImp(31, a, Lit(XiValue(true)), conditions));
    struct Case {
        const char* what;
        XiExpr expr;
    };
    const Case cases[] = {
        {"a + a + ... + a", leftChain},
        {"a * (a * (...))", rightChain},
        {"- - ... 1", negations},
        {"nested conditions", conditions},
    };
    XiResProperty schema = Def(-1, kXiKindComposite);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors_->Clear();
        XiResNode root(new XiResNodeImp(schema, 1, true));
        XiResNode node(new XiResNodeImp(Def(9, kXiKindExpression), 1, false));
        ASSERT_TRUE(node->SetExpression(c.expr));
        root->AddChild(node, 1);
        uint32_t first = 0;
        const Bytes written = WriteNode(root, &first);
        // More than one byte per term shows that the chain was written at full length and not
        // folded into something shorter.
        ASSERT_GT(written.size(), static_cast<size_t>(terms));
        auto stream = Stream(first);
        XiResNode back = ReadTree(*stream, Def(-1, kXiKindComposite));
        EXPECT_FALSE(stream->IsDamaged());
        ASSERT_EQ(back->GetChildCount(), 1);
        ASSERT_TRUE(back->ChildAt(0)->GetExpression().IsSet());
        EXPECT_EQ(back->ChildAt(0)->GetExpression()->GetOperatorCode(), c.expr->GetOperatorCode());
        // Comparing the bytes covers each level of the expression, while the operator code above
        // looks only at the outermost one.
        EXPECT_EQ(WriteNode(back), written);
        EXPECT_TRUE(Codes().empty());
    }
}

// A date or time literal is written in a form that reads back to the same
// value; one the keys cannot hold is refused (101) and nothing is written.
TEST_F(RecordTest, DateAndTimeLiteralsReadBackOrAreRefused) {
    // A value of the type, assigned (converted) from the source.
    auto typed = [](int32_t typeCode, const XiValue& source) {
        // The value starts as a null of the wanted type and is then assigned, so the source is
        // converted and the type code stays the one asked for.
        XiValue value(XiValueType(new XiValueTypeImp(typeCode)), kXiNullValue);
        value->Assign(source);
        return value;
    };
    auto date = [](int32_t year, int32_t month, int32_t day) {
        return XiValue(XiDateTime(new XiDateTimeImp(year, month, day, -1, -1, -1, -1)));
    };
    struct Case {
        const char* what;
        XiValue value;
        bool refused;
    };
    // The hour case is 100 * 3600 * 1000 = 360000000 milliseconds, which fits an int, so it is the
    // writing that has to refuse it and not the arithmetic that spoils it.
    const Case cases[] = {
        {"time from -1", typed(kXiTypeTime, XiValue(-1)), false},
        {"date-time with a null time", typed(kXiTypeDateTime, date(2024, 5, 6)), false},
        {"date from day 0", typed(kXiTypeDate, XiValue(0)), false},
        {"hour 100", typed(kXiTypeTime, XiValue(100 * 3600 * 1000)), true},
        {"year 12345", date(12345, 1, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors_->Clear();
        ASSERT_TRUE(c.value.IsSet());
        XiResNode root(new XiResNodeImp(Def(-1, kXiKindComposite), 1, true));
        XiResNode node(new XiResNodeImp(Def(9, kXiKindExpression), 1, false));
        ASSERT_TRUE(node->SetExpression(Lit(c.value)));
        root->AddChild(node, 1);
        // The writing is spelled out here because WriteNode expects success, while some of these
        // cases must fail.
        XiResBinaryBlock block;
        file_->NewBlock(block);
        XiHandle<XiResOutputBinaryImp> output(new XiResOutputBinaryImp(block, errors_));
        const bool written = root->WriteTo(output, 0, 0);
        EXPECT_TRUE(block->Finish());
        if (c.refused) {
            EXPECT_FALSE(written);
            EXPECT_EQ(Codes(), (std::vector<int32_t>{101}));
            // The header of record 9 comes before the literal, so a block without any position
            // shows that not even the header went out before the literal was refused.
            EXPECT_EQ(block->GetFirstPosition(), XiResBinaryDataImp::kNone);
            continue;
        }
        ASSERT_TRUE(written);
        auto stream = Stream(block->GetFirstPosition());
        XiResNode back = ReadTree(*stream, Def(-1, kXiKindComposite));
        EXPECT_TRUE(Codes().empty());
        ASSERT_EQ(back->GetChildCount(), 1);
        XiExpr expr = back->ChildAt(0)->GetExpression();
        ASSERT_TRUE(expr.IsSet());
        XiValue value;
        // The literal is evaluated to get its value back as a caller would see it, including the
        // type code and the null state.
        expr->Evaluate(value, XiExprContext(new XiExprContextImp(1u)));
        ASSERT_TRUE(value.IsSet());
        EXPECT_EQ(value->GetTypeCode(), c.value->GetTypeCode());
        EXPECT_EQ(value->IsNull(), c.value->IsNull());
        XiDateTime was, is;
        c.value.AsDateTime(was);
        value.AsDateTime(is);
        ASSERT_TRUE(was.IsSet() && is.IsSet());
        // The null state of each half is compared on its own: 2024-05-06 with no time must not
        // come back as that day at midnight.
        EXPECT_EQ(is->IsDateNull(), was->IsDateNull());
        EXPECT_EQ(is->IsTimeNull(), was->IsTimeNull());
        EXPECT_EQ(is->Compare(*was), 0);
    }
}

} // namespace
