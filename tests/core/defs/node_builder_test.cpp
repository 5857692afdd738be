#include <gtest/gtest.h>

#include "core/blob.h"
#include "core/date_time.h"
#include "core/defs/node_builder.h"
#include "core/expr/expr_identifier.h"
#include "tests/core/defs/defs_test_support.h"

using namespace defstest;

namespace {

// The text of a builder node's literal expression.
std::string LiteralText(const XiResNode& node) {
    if (node.IsEmpty() || node->GetExpression().IsEmpty() || !node->GetExpression()->IsConstant())
        return "<no literal>";
    XiValue value;
    node->GetExpression()->Evaluate(value, XiExprContext(new XiExprContextImp(1)));
    return value.AsString().c_str();
}

TEST(NodeBuilderTest, BuildsAgainstASchema) {
    XiHandle<XiResCompositePropertyImp> schema = Composite("", -1);
    XiHandle<XiResCompositePropertyImp> window = Composite("Window", 100);
    window->AddProperty(Prop("Title", 101, kXiKindString), 0);
    XiHandle<XiResKeywordPropertyImp> align = XiMake<XiResKeywordPropertyImp>(XiString("Align"), 102);
    align->AddKeyword(XiMake<XiResKeywordImp>(XiString("Left"), 1));
    align->AddKeyword(XiMake<XiResKeywordImp>(XiString("Right"), 2));
    window->AddProperty(align, 0);
    schema->AddProperty(window, 0);

    XiResNodeBuilder builder(schema);
    EXPECT_TRUE(builder.Root()->IsRoot());
    EXPECT_FALSE(builder.BeginNode(999));
    ASSERT_TRUE(builder.BeginNode(100));
    EXPECT_EQ(builder.Composite().Get(), builder.Current().Get());
    ASSERT_TRUE(builder.BeginNodeByName(XiString("align")));
    EXPECT_EQ(builder.GetCurrentKind(), kXiKindKeyword);
    EXPECT_TRUE(builder.SetValue(XiValue("right"))); // a keyword by name
    EXPECT_EQ(builder.Current()->GetValue().AsInt(), 2);
    EXPECT_FALSE(builder.SetValue(XiValue("Up")));
    EXPECT_EQ(builder.Current()->GetValue().AsInt(), 2);
    EXPECT_EQ(builder.Current()->GetOrder(), 2); // the ordinal of the definition
    ASSERT_TRUE(builder.BeginNode(101));
    EXPECT_EQ(builder.Current()->GetOrder(), 1);
    EXPECT_TRUE(builder.SetValue(XiValue("Main")));
    EXPECT_FALSE(builder.SetBinary(XiHandle<XiBlobImp>()));
    EXPECT_TRUE(builder.EndCompositeByName(XiString("Window")));
    EXPECT_TRUE(builder.Current().IsEmpty());
    EXPECT_FALSE(builder.SetValue(XiValue("late")));
    EXPECT_EQ(builder.GetCurrentKind(), kXiKindNone);

    XiString text;
    builder.Root()->GetText(text, 1, -1);
    EXPECT_STREQ(text.c_str(), "\nWindow {\n  Title( \"Main\" )\n  Align( Right )\n}");
}

TEST(NodeBuilderTest, ClosingMovesUpAndTellsWhetherThePairsMatched) {
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>());
    EXPECT_FALSE(builder.EndComposite(1)); // nothing open: stays at the root
    EXPECT_EQ(builder.Composite().Get(), builder.Root().Get());

    builder.AddProperty(10, kXiKindComposite);
    builder.AddProperty(11, kXiKindComposite);
    XiResNode outer;
    builder.Root()->GetChild(outer, 0);
    EXPECT_FALSE(builder.EndComposite(99)); // one level deeper: a wrong id fails
    EXPECT_EQ(builder.Composite().Get(), outer.Get());
    EXPECT_TRUE(builder.EndComposite(99)); // directly under the root: true whatever the id
    EXPECT_EQ(builder.Composite().Get(), builder.Root().Get());

    EXPECT_TRUE(builder.AddProperty(12, kXiKindLong));
    EXPECT_STREQ(builder.Current()->GetProperty()->GetName().c_str(), "");
    EXPECT_TRUE(builder.SetValue(XiValue(int32_t(5))));
    EXPECT_FALSE(
        builder.SetValue(XiValue(XiHandle<XiDateTimeImp>(new XiDateTimeImp(2024, 1, 2, 3, 4, 5, 6)))));
}

TEST(NodeBuilderTest, ValuePropertiesByType) {
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>());
    XiValue date(XiHandle<XiDateTimeImp>(new XiDateTimeImp(2024, 3, 9, 14, 5, 6, 7)));
    builder.AddValueProperty(1, date);
    EXPECT_EQ(LiteralText(builder.Current()), "20240309140506007");

    XiValue dateOnly(XiHandle<XiDateTimeImp>(new XiDateTimeImp(2024, 3, 9, -1, -1, -1, -1)));
    ASSERT_EQ(dateOnly->GetTypeCode(), kXiTypeDate);
    builder.AddValueProperty(2, dateOnly);
    EXPECT_EQ(LiteralText(builder.Current()), "20240309");

    XiValue nullDate(XiHandle<XiDateTimeImp>(new XiDateTimeImp(2024, 3, 9, 1, 2, 3, 4)));
    nullDate->SetNull(true);
    builder.AddValueProperty(3, nullDate);
    EXPECT_EQ(LiteralText(builder.Current()), "");

    builder.AddValueProperty(4, XiValue(int32_t(42)));
    EXPECT_EQ(builder.GetCurrentKind(), kXiKindExpression);
    EXPECT_EQ(LiteralText(builder.Current()), "42");

    XiValue blob(XiNewValueOfCode(kXiTypeBinary));
    blob->SetBlob(XiMake<XiBlobImp>(3, "abc"));
    builder.AddValueProperty(5, blob);
    EXPECT_EQ(builder.GetCurrentKind(), kXiKindBinary);
    ASSERT_TRUE(builder.Current()->GetBlob().IsSet());
    EXPECT_EQ(builder.Current()->GetBlob()->GetSize(), 3u);
    EXPECT_EQ(builder.Root()->GetChildCount(), 5);
}

TEST(NodeBuilderTest, HintsCollectUnderTheirNamesAndFollowTheMarker) {
    XiHandle<XiResCompositePropertyImp> hints = Composite("Hints", kXiKwHintCollection);
    XiHandle<XiResCompositePropertyImp> hint = Composite("Hint", kXiKwHint);
    hint->AddProperty(Prop("HintName", kXiKwHintName, kXiKindString), 0);
    XiResProperty value = Prop("HintValue", kXiKwHintValue, kXiKindString);
    value->SetRepeatable(true);
    hint->AddProperty(value, 0);
    hints->AddProperty(hint, 0);
    XiHandle<XiResCompositePropertyImp> schema = Composite("", -1);
    schema->AddProperty(hints, 0);

    XiResNodeBuilder plain(schema);
    plain.AppendGeneratedSection();
    EXPECT_EQ(plain.Root()->GetChildCount(), 0);
    XiResNodeBuilder noSchema(XiMake<XiResCompositePropertyImp>());
    EXPECT_FALSE(noSchema.AddBuilderHint(XiString("a"), XiString("b")));

    XiResNodeBuilder builder(schema);
    EXPECT_TRUE(builder.AddBuilderHint(XiString("table"), XiString("one")));
    EXPECT_TRUE(builder.AddBuilderHint(XiString("view"), XiString("v")));
    EXPECT_TRUE(builder.AddBuilderHint(XiString("table"), XiString("two")));
    builder.AppendGeneratedSection();
    ASSERT_EQ(builder.Root()->GetChildCount(), 2);
    XiString marker;
    builder.Root()->ChildAt(0)->GetSourceText(marker);
    EXPECT_STREQ(marker.c_str(), "// Do not edit anything below this line\n");
    XiResNodeImp* collection = builder.Root()->ChildAt(1);
    ASSERT_EQ(collection->GetChildCount(), 2);
    XiResNodeImp* table = collection->ChildAt(0);
    ASSERT_EQ(table->GetChildCount(), 3); // its name and two values
    XiResNode first;
    table->FindChild(first, kXiKwHintValue);
    EXPECT_STREQ(first->GetValue().AsString().c_str(), "one");
}

} // namespace
