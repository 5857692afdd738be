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
    cases[1].reference->FormatMessage(out, XiString("x"));
    EXPECT_STREQ(out.c_str(), "Line 12 in a.qnp: x");
}

// References for other lines of one file and resource give the same names
// and their own lines, whichever of them is let go of first.
TEST_F(ReferenceTest, ReferencesOfOneSourceKeepTheirNamesAndLines) {
    XiHandle<XiResFileReferenceImp> first =
        XiMake<XiResFileReferenceImp>(XiString("a.qnp"), 3, XiString("R"));
    XiHandle<XiResFileReferenceImp> second = XiMake<XiResFileReferenceImp>(*first, 4);
    XiHandle<XiResFileReferenceImp> third = XiMake<XiResFileReferenceImp>(*second, 9);
    first.Reset();
    EXPECT_STREQ(second->GetFileName().c_str(), "a.qnp");
    EXPECT_STREQ(second->GetResourceName().c_str(), "R");
    EXPECT_EQ(second->GetLine(), 4u);
    second.Reset();
    XiString out;
    third->FormatMessage(out, XiString("x"));
    EXPECT_STREQ(out.c_str(), "Error in resource R, line 9 of file a.qnp: x");
}

TEST_F(ReferenceTest, AnErrorReferenceDecoratesAndForwards) {
    XiHandle<XiErrorGroupImp> target = XiMake<XiErrorGroupImp>(0);
    XiHandle<XiErrorReferenceImp> receiver =
        XiMake<XiErrorReferenceImp>(target, XiMake<XiResBinaryReferenceImp>(XiString("p.qnb")));
    EXPECT_TRUE(receiver->Report(101, XiString("m")));
    EXPECT_EQ(receiver->GetCode(), 101);
    EXPECT_STREQ(receiver->GetMessage().c_str(), "Error in binary file p.qnb: m");
    EXPECT_EQ(Errors(target), (std::vector<std::string>{"101: Error in binary file p.qnb: m"}));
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
    base.XiResStreamImp::MakeOffset(offset);
    EXPECT_TRUE(offset.IsEmpty());
    EXPECT_FALSE(base.XiResStreamImp::SeekOffset(offset));
    XiResErrorReference reference;
    base.XiResStreamImp::MakeErrorReference(reference);
    ASSERT_TRUE(reference.IsSet());
    EXPECT_FALSE(reference.HoldsKind<XiResFileReferenceImp>());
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
        reader.Next();
        reader.GetSourceOffset(offset);
    }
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
    XiResScope first = tree->lastContext_;
    offset->ReadAgain(again);
    ASSERT_TRUE(tree->lastContext_.IsSet());
    EXPECT_NE(tree->lastContext_.Get(), first.Get());
    EXPECT_EQ(tree->lastContext_->GetParentPointer(), nullptr);

    XiResOffset lone = XiMake<XiResOffsetBinaryImp>(1, 2, 3);
    lone->ReadAgain(again);
    EXPECT_TRUE(again.IsEmpty());
}

} // namespace
