/*
 * Checks how a source position gets into an error message and how long it stays valid. References
 * format the position, nodes hand back the references they were given, and an error reference
 * decorates a message before passing it to its target. The last tests cover the answers of the
 * base stream and offsets that read a node a second time. Much here turns on lifetime: handles are
 * dropped on purpose before the remaining objects are asked.
 */
#include <gtest/gtest.h>

#include "core/defs/resource_reader.h"
#include "core/defs/source_offset.h"
#include "core/defs/stream.h"
#include "core/defs/scope.h"
#include "tests/core/defs/defs_test_support.h"

using namespace defstest;

namespace {

class ReferenceTest : public ::testing::Test {
protected:
    // One test adds its own format to the string table. Left in place, it would change the
    // messages expected by the tests that run afterwards.
    void TearDown() override { ClearStringTable(); }
};

TEST_F(ReferenceTest, ReferencesPutThePositionInFront) {
    struct Case {
        XiResErrorReference reference;
        const char* expected;
    };
    const Case cases[] = {
        {XiMake<XiResErrorReferenceImp>(), "x"},
        {XiMake<XiResFileReferenceImp>(XiString("a.qnp"), 12, XiString()),
         "Error in line 12 of file a.qnp: x"},
        {XiMake<XiResFileReferenceImp>(XiString("a.qnp"), 12, XiString("R")),
         "Error in resource R, line 12 of file a.qnp: x"},
        {XiMake<XiResBinaryReferenceImp>(XiString("p.qnb")), "Error in binary file p.qnb: x"},
    };
    for (const Case& c : cases) {
        XiString out;
        c.reference->FormatMessage(out, XiString("x"));
        EXPECT_STREQ(out.c_str(), c.expected);
    }
    // The project's texts replace the default formats.
    XiStringTableAppend(new FixedStringSet({{610, "Line %ld in %s: %s"}}));
    XiString out;
    // The same object was formatted with the default text above and now gives the new one, so the
    // format is looked up at each call and not kept from construction. The line fills %ld, then
    // come the file and the message.
    cases[1].reference->FormatMessage(out, XiString("x"));
    EXPECT_STREQ(out.c_str(), "Line 12 in a.qnp: x");
}

// References for other lines of one file and resource give the same names
// and their own lines, whichever of them is let go of first.
TEST_F(ReferenceTest, ReferencesOfOneSourceKeepTheirNamesAndLines) {
    XiHandle<XiResFileReferenceImp> first =
        XiMake<XiResFileReferenceImp>(XiString("a.qnp"), 3, XiString("R"));
    // This constructor takes the names from an existing reference and only the line anew. The
    // third is made from the second, so its names come down from the first through a chain of two
    // copies.
    XiHandle<XiResFileReferenceImp> second = XiMake<XiResFileReferenceImp>(*first, 4);
    XiHandle<XiResFileReferenceImp> third = XiMake<XiResFileReferenceImp>(*second, 9);
    // The source of the names goes before its copies are asked, and the second goes before the
    // third is formatted. Names that lived only as long as the first reference would fail here.
    first.Reset();
    EXPECT_STREQ(second->GetFileName().c_str(), "a.qnp");
    EXPECT_STREQ(second->GetResourceName().c_str(), "R");
    EXPECT_EQ(second->GetLine(), 4u);
    second.Reset();
    XiString out;
    third->FormatMessage(out, XiString("x"));
    EXPECT_STREQ(out.c_str(), "Error in resource R, line 9 of file a.qnp: x");
}

// What a node's reference formats.
std::string Placed(XiResNodeImp& node) {
    const XiResErrorReference& reference = node.SourceReferenceField();
    // An empty field is told apart from a plain reference, which formats to the bare "x".
    if (reference.IsEmpty())
        return "<none>";
    XiString out;
    reference->FormatMessage(out, XiString("x"));
    return out.c_str();
}

// A node keeps a script line's reference as its line and names; whatever is
// asked of it later gives the file, resource and line it was given, however
// many sources come and go in between, and other references are kept as
// they are.
TEST_F(ReferenceTest, NodesGiveBackTheReferencesTheyWereGiven) {
    const XiResProperty property = Prop("A", 1, kXiKindInteger);
    enum class Kind { kFile, kBinary, kPlain, kNone };
    struct Case {
        const char* name;
        Kind kind;
        const char* file;
        uint32_t line;
        const char* resource;
        const char* expected;
    };
    const Case cases[] = {
        {"file", Kind::kFile, "a.qnp", 12, "", "Error in line 12 of file a.qnp: x"},
        {"resource", Kind::kFile, "b.qnp", 7, "R", "Error in resource R, line 7 of file b.qnp: x"},
        {"high line", Kind::kFile, "c.qnp", 0x7fffffff, "S",
         "Error in resource S, line 2147483647 of file c.qnp: x"},
        {"line 0", Kind::kFile, "d.qnp", 0, "", "Error in line 0 of file d.qnp: x"},
        {"binary", Kind::kBinary, "p.qnb", 0, "M", "Error in resource M of binary file p.qnb: x"},
        {"plain", Kind::kPlain, "", 0, "", "x"},
        {"none", Kind::kNone, "", 0, "", "<none>"},
    };
    std::vector<XiResNode> nodes;
    // Raw pointers are kept because handles would keep the references alive and hide a node that
    // failed to hold on to its own. They serve for comparing addresses and must not be
    // dereferenced.
    std::vector<XiResErrorReferenceImp*> given;
    for (const Case& c : cases) {
        XiResErrorReference reference;
        if (c.kind == Kind::kFile)
            reference = XiMake<XiResFileReferenceImp>(XiString(c.file), c.line, XiString(c.resource));
        else if (c.kind == Kind::kBinary)
            reference = XiMake<XiResBinaryReferenceImp>(XiString(c.file), XiString(c.resource));
        else if (c.kind == Kind::kPlain)
            reference = XiMake<XiResErrorReferenceImp>();
        XiResNode node = XiMake<XiResNodeImp>(property, 1, false);
        node->SetSourceReference(reference);
        nodes.push_back(node);
        given.push_back(reference.Get());
    }
    // Only the nodes hold what they were given; new sources come and go.
    for (int i = 0; i < 50; ++i)
        XiMake<XiResFileReferenceImp>(XiString("other.qnp"), 99, XiString("O"));
    std::vector<XiResErrorReference> others;
    for (int i = 0; i < 50; ++i)
        others.push_back(XiMake<XiResFileReferenceImp>(XiString("other.qnp"), 99, XiString("O")));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        XiResNode& node = nodes[i];
        EXPECT_EQ(Placed(*node), cases[i].expected);
        // Asked again: the same object.
        XiResErrorReferenceImp* first = node->SourceReferenceField().Get();
        EXPECT_EQ(node->SourceReferenceField().Get(), first);
        // For a file reference the node may hand out a different object with the same content, so
        // the address is compared only for the other kinds.
        if (cases[i].kind != Kind::kFile) {
            EXPECT_EQ(first, given[i]);
        }
        // Copied to another node, or set again from itself.
        XiResNode copy = XiMake<XiResNodeImp>(property, 1, false);
        copy->SetSourceReference(node->SourceReferenceField());
        // The argument comes from the node being set, so the setter must not lose the old
        // reference before it has taken over the new one.
        node->SetSourceReference(node->SourceReferenceField());
        EXPECT_EQ(Placed(*copy), cases[i].expected);
        EXPECT_EQ(Placed(*node), cases[i].expected);
        // The name refers to the element in the vector, so this drops the vector's handle. The
        // copy has to manage without the node it was filled from.
        node.Reset();
        EXPECT_EQ(Placed(*copy), cases[i].expected);
    }
}

// A node keeps the line it was given when the stream's reference moves on.
TEST_F(ReferenceTest, ANodeKeepsItsLineWhenTheReferenceMovesOn) {
    XiHandle<XiResFileReferenceImp> latest = XiMake<XiResFileReferenceImp>(XiString("a.qnp"), 3, XiString());
    latest->MoveToLine(5);
    XiResNode node = XiMake<XiResNodeImp>(Prop("A", 1, kXiKindInteger), 1, false);
    node->SetSourceReference(latest);
    latest->MoveToLine(8);
    EXPECT_EQ(Placed(*node), "Error in line 5 of file a.qnp: x");
    EXPECT_EQ(latest->GetLine(), 8u);
}

// Clearing empties a subtree's references; the names a node kept last as
// long as the node.
TEST_F(ReferenceTest, ClearingEmptiesTheSubtree) {
    XiResNode root = NodeOf(Composite("Root", 1));
    XiResNode child = XiMake<XiResNodeImp>(Prop("A", 1, kXiKindInteger), 1, false);
    // The child is linked before the references are cleared, as the call on the root reaches it
    // through the tree.
    ASSERT_TRUE(root->AddChild(child, kXiLinkParent));
    root->SetSourceReference(XiMake<XiResFileReferenceImp>(XiString("a.qnp"), 1, XiString()));
    child->SetSourceReference(XiMake<XiResFileReferenceImp>(XiString("a.qnp"), 2, XiString()));
    root->ClearSourceReferences();
    EXPECT_EQ(Placed(*root), "<none>");
    EXPECT_EQ(Placed(*child), "<none>");
}

TEST_F(ReferenceTest, AnErrorReferenceDecoratesAndForwards) {
    XiHandle<XiErrorGroupImp> target = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorReferenceImp> receiver =
        XiMake<XiErrorReferenceImp>(target, XiMake<XiResBinaryReferenceImp>(XiString("p.qnb")));
    // The position is added before forwarding, so the receiver and its target both hold the
    // decorated text with the code 101 unchanged.
    EXPECT_TRUE(receiver->Report(101, XiString("m")));
    EXPECT_EQ(receiver->GetCode(), 101);
    EXPECT_STREQ(receiver->GetMessage().c_str(), "Error in binary file p.qnb: m");
    EXPECT_EQ(Errors(target), (std::vector<std::string>{"101: Error in binary file p.qnb: m"}));
    // Clearing also goes through to the target, which loses its collected errors as well as its
    // code.
    receiver->Clear();
    EXPECT_EQ(receiver->GetCode(), 0);
    EXPECT_EQ(target->GetCode(), 0);
    EXPECT_EQ(target->GetErrorCount(), 0);
}

TEST_F(ReferenceTest, TheBaseStreamAnswersWithNothing) {
    XiResNode empty = NodeOf(Composite("Root", 1));
    XiHandle<TreeStream> stream(new TreeStream(empty, false, XiError()));
    XiResStreamImp& base = *stream;
    XiResOffset offset;
    // Naming the class in the call bypasses virtual dispatch, so the base version runs even where
    // TreeStream overrides it.
    base.XiResStreamImp::MakeOffset(offset);
    EXPECT_TRUE(offset.IsEmpty());
    EXPECT_FALSE(base.XiResStreamImp::SeekOffset(offset));
    XiResErrorReference reference;
    base.XiResStreamImp::MakeErrorReference(reference);
    ASSERT_TRUE(reference.IsSet());
    // The base gives a plain reference and not an empty handle, so the result can be used for
    // formatting, where it adds no position.
    EXPECT_FALSE(reference.HoldsKind<XiResFileReferenceImp>());
    // The name starts out filled so that its being cleared can be seen.
    XiString name("x");
    base.XiResStreamImp::GetSourceName(name);
    EXPECT_STREQ(name.c_str(), "");
}

TEST_F(ReferenceTest, AnOffsetReadsItsNodeAgainAfterTheReaderIsGone) {
    XiHandle<XiResCompositePropertyImp> schema = Composite("Strings", -1);
    XiResProperty text = Prop("Text", 28, kXiKindString);
    XiResNode source = NodeOf(schema);
    AddValue(source, Prop("Id", 3, kXiKindInteger), XiValue(int32_t(1)));
    AddValue(source, text, XiValue("kept"));

    XiResOffset offset;
    XiHandle<TreeStream> stream(new TreeStream(source, false, XiError(), true));
    {
        XiResourceImp reader(XiResStream(stream), schema, XiMake<XiResScopeImp>(), XiError(),
                             nullptr, 0, 0, 1);
        reader.Next();
        // The first step stands on Id and the second on Text. The offset is taken for the property
        // the reader stands on, which is why "kept" is read later.
        reader.Next();
        reader.GetSourceOffset(offset);
    }
    // The raw pointer does not keep the stream alive. It stays usable below only because the
    // offset holds a handle of its own.
    XiResStreamImp* raw = stream.Get();
    stream.Reset(); // only the offset holds the stream now
    ASSERT_TRUE(offset.IsSet());
    EXPECT_EQ(offset->GetStream().Get(), raw);
    EXPECT_EQ(offset->GetDefinition().Get(), schema.Get());

    XiResNode again;
    offset->ReadAgain(again);
    ASSERT_TRUE(again.IsSet());
    EXPECT_STREQ(again->GetValue().AsString().c_str(), "kept");
    // Each reading has a scope of its own, with no parent.
    auto* tree = static_cast<TreeStream*>(raw);
    // Holding the first scope in a handle keeps it alive, so the second cannot be created at the
    // same address and make the comparison meaningless.
    XiResScope first = tree->lastContext_;
    offset->ReadAgain(again);
    ASSERT_TRUE(tree->lastContext_.IsSet());
    EXPECT_NE(tree->lastContext_.Get(), first.Get());
    EXPECT_EQ(tree->lastContext_->GetParentPointer(), nullptr);

    XiResOffset lone = XiMake<XiResOffsetBinaryImp>(1, 2, 3);
    // An offset made from numbers alone has no stream to read from. The node left over from the
    // reading before is cleared, not kept.
    lone->ReadAgain(again);
    EXPECT_TRUE(again.IsEmpty());
}

} // namespace
