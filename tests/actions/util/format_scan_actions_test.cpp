#include "actions/util/format_scan_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/date_time.h"
#include "db/rules/validation/validation_kinds.h"
#include "tests/actions/util/util_test_support.h"

namespace {

XiHandle<XiResCompositePropertyImp> Schema() {
    static XiHandle<XiResCompositePropertyImp> schema = [] {
        auto group = utiltest::GroupSchema({
            {"Format", 3505, {{"Value", 3022}, {"Template", 2067}, {"Picture", 2068}}},
        });
        auto compare = dbtest::Group("CompareRows", 3583);
        compare->AddProperty(dbtest::Simple("First", 3584, kXiKindName), 1);
        compare->AddProperty(dbtest::Simple("Second", 3585, kXiKindName), 1);
        group->AddProperty(XiResProperty(compare), 1);
        auto scan = dbtest::Group("ScanString", 3794);
        for (auto [name, id] : std::vector<std::pair<const char*, XiResKeywordId>>{
                 {"Input", 3055}, {"Separator", 3795}, {"Collapse", 3096}, {"KeepInput", 3796}})
            scan->AddProperty(dbtest::Simple(name, id, kXiKindExpression), 1);
        auto field = dbtest::Group("Field", 3002);
        for (auto [name, id] : std::vector<std::pair<const char*, XiResKeywordId>>{{"Target", 3495},
                                                                                   {"Pattern", 3797},
                                                                                   {"TrueText", 3798},
                                                                                   {"FalseText", 3799},
                                                                                   {"Quoted", 3800},
                                                                                   {"Required", 3801},
                                                                                   {"Width", 3802}})
            field->AddProperty(dbtest::Simple(name, id, kXiKindExpression), 1);
        scan->AddProperty(XiResProperty(field), 1);
        group->AddProperty(XiResProperty(scan), 1);
        return group;
    }();
    return schema;
}

class FormatScanTest : public utiltest::UtilActionsTest {
protected:
    void SetUp() override {
        UtilActionsTest::SetUp();
        XiDbRegisterValidationKinds();
        XiDbValidateDefImp::SetShowNullAsBlank(false);
        for (const char* name : {"in", "a", "b", "c"})
            Declare(name, kXiTypeVarString, XiValue("unchanged"));
        Declare("flag", kXiTypeBoolean, XiValue(false));
        Declare("when", kXiTypeDateTime);
    }
    void TearDown() override {
        ClearValidationMakers();
        UtilActionsTest::TearDown();
    }
    XiValue Run(const std::string& text) {
        XiResAction group = Group(text, Schema());
        EXPECT_EQ(Messages(*readErrors), std::vector<std::string>()) << text;
        return Call(First(group));
    }
    // Scans the input through fields that store into a, b and c (each field
    // text is what stands inside its Field { }); the result and the fields.
    struct Outcome {
        bool result;
        std::vector<std::string> fields; // "<null>" for a null value
        std::string rest;
    };
    Outcome Scan(const std::string& input, const std::string& options,
                 const std::vector<std::string>& fields) {
        (void)Value("in").AssignValue(XiValue(input.c_str()));
        for (const char* name : {"a", "b", "c"})
            (void)Value(name).AssignValue(XiValue("unchanged"));
        std::string text = "ScanString { Input(in) " + options;
        const char* targets[] = {"a", "b", "c"};
        for (size_t i = 0; i < fields.size(); ++i)
            text += std::string(" Field { Target(") + targets[i] + ") " + fields[i] + " }";
        text += " }";
        Outcome out;
        out.result = Run(text).AsBoolean();
        for (size_t i = 0; i < fields.size(); ++i)
            out.fields.push_back(Shown(Value(targets[i])));
        out.rest = Shown(Value("in"));
        return out;
    }
    static std::string Shown(const XiValue& value) {
        return value->IsNull() ? "<null>" : value.AsString().c_str();
    }
};

TEST_F(FormatScanTest, SeparatedFieldsWithCollapseQuotesAndRequiredFields) {
    struct Case {
        const char* name;
        std::string input;
        std::string options;
        std::vector<std::string> fields;
        bool result;
        std::vector<std::string> values;
        std::string rest;
    } cases[] = {
        {"an empty field between separators", "a,,b", "", {"", "", ""}, true, {"a", "<null>", "b"}, ""},
        {"collapse: the third field is present and empty",
         "a,,b",
         "Collapse(TRUE)",
         {"", "", "Required(TRUE)"},
         true,
         {"a", "b", "<null>"},
         ""},
        {"one trailing separator gives one present empty field",
         "a,",
         "",
         {"", "Required(TRUE)", ""},
         true,
         {"a", "<null>", "<null>"},
         ""},
        {"a third field after a trailing separator is absent: required fails",
         "a,",
         "",
         {"", "", "Required(TRUE)"},
         false,
         {"a", "<null>", "<null>"},
         "a,"},
        {"an empty input leaves every field absent", "", "", {"Required(TRUE)"}, false, {"<null>"}, ""},
        {"an empty input without required fields", "", "", {"", ""}, true, {"<null>", "<null>"}, ""},
        {"a quoted field keeps its comma, after blanks",
         "  \"x,y\" tail,z",
         "",
         {"Quoted(TRUE)", ""},
         true,
         {"x,y", "z"},
         ""},
        {"without the quoted flag the comma splits", "\"x,y\",z", "", {"", ""}, true, {"\"x", "y\""}, "z"},
        {"fields are trimmed of blanks, tabs and line ends",
         " a \t; b\r\n;c",
         "Separator(\";\")",
         {"", ""},
         true,
         {"a", "b"},
         "c"},
        {"a separator of several characters",
         "1<>2<>3",
         "Separator(\"<>\")",
         {"", ""},
         true,
         {"1", "2"},
         "3"},
        {"keep input leaves the input variable", "1,2,3", "KeepInput(TRUE)", {""}, true, {"1"}, "1,2,3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = Scan(c.input, c.options, c.fields);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.fields, c.values);
        EXPECT_EQ(out.rest, c.rest);
    }
}

TEST_F(FormatScanTest, FixedWidthFieldsConsumeTheirCharacters) {
    Outcome out = Scan("abcdefg", "", {"Width(2)", "Width(3)"});
    EXPECT_TRUE(out.result);
    EXPECT_EQ(out.fields, (std::vector<std::string>{"ab", "cde"}));
    EXPECT_EQ(out.rest, "fg");
    // A field wider than what is left takes the rest; one after it is absent
    // (its variable is made null before the missing field fails the scan).
    out = Scan("abcd", "", {"Width(3)", "Width(3)", "Width(1) Required(TRUE)"});
    EXPECT_FALSE(out.result);
    EXPECT_EQ(out.fields, (std::vector<std::string>{"abc", "d", "<null>"}));
    EXPECT_EQ(out.rest, "abcd") << "a failed scan leaves the input";
    // One field without a width makes the scan separated by commas.
    out = Scan("ab,cd", "", {"Width(1)", ""});
    EXPECT_EQ(out.fields, (std::vector<std::string>{"ab", "cd"}));
}

TEST_F(FormatScanTest, FieldsConvertToBooleansAndDateTimes) {
    auto scanOne = [&](const char* input, const std::string& field, const char* variable) {
        (void)Value("in").AssignValue(XiValue(input));
        return Run(std::string("ScanString { Input(in) Field { Target(") + variable + ") " + field + " } }")
            .AsBoolean();
    };
    const std::string yesNo = "TrueText(\"Y\") FalseText(\"N\")";
    EXPECT_TRUE(scanOne("Y", yesNo, "flag"));
    EXPECT_TRUE(Value("flag").AsBoolean());
    EXPECT_TRUE(scanOne("N", yesNo, "flag"));
    EXPECT_FALSE(Value("flag").AsBoolean());
    // The compare is case-sensitive: y is a text, or fails a pattern.
    EXPECT_TRUE(scanOne("y", yesNo, "a"));
    EXPECT_EQ(Shown(Value("a")), "y");
    EXPECT_FALSE(scanOne("y", yesNo + " Pattern(\"YYYY-MM-DD\")", "when"));

    EXPECT_TRUE(scanOne("2024-03-05", "Pattern(\"YYYY-MM-DD\")", "when"));
    XiHandle<XiDateTimeImp> when;
    Value("when").AsDateTime(when);
    XiString shown;
    when->Format(shown, "DD.MM.YYYY");
    EXPECT_STREQ(shown.c_str(), "05.03.2024");

    // A field without a target only checks its text.
    (void)Value("in").AssignValue(XiValue("nodate,x"));
    EXPECT_FALSE(Run("ScanString { Input(in) Field { Pattern(\"YYYY-MM-DD\") } }").AsBoolean());
    EXPECT_TRUE(Run("ScanString { Input(in) Field { } Field { Target(a) } }").AsBoolean());
    EXPECT_EQ(Shown(Value("a")), "x");
}

TEST_F(FormatScanTest, FormatFillsTemplatesAndAnswersNullWithoutValue) {
    EXPECT_EQ(Shown(Run("Format { Value(42) Template(\"999-99\") }")), "000-42");
    EXPECT_EQ(Shown(Run("Format { Template(\"999-99\") }")), "<null>");
    EXPECT_TRUE(notes->GetErrorCount() == 0);
    // A copy shares the definition and formats the same.
    XiResAction action = First(Group("Format { Value(123) Template(\"9-99\") }", Schema()));
    XiResAction copy;
    action->Clone(copy);
    copy->Bind(RootScope());
    EXPECT_EQ(Shown(Call(copy)), "1-23");
}

TEST_F(FormatScanTest, CompareRowsAnswersWhetherBothRowsHoldEqualValues) {
    XiHandle<XiDbTableImp> table = runtimetest::MemoryTable("People", {"Id", "Age"});
    XiDbRowGroup groups[3];
    const char* names[] = {"Left", "Right", "Other"};
    const int32_t ages[] = {30, 30, 31};
    for (int i = 0; i < 3; ++i) {
        groups[i] = runtimetest::GroupOf(names[i], *table);
        XiValue(groups[i]->GetFirstRow()->ColumnAt(0)->GetValue()).AssignValue(XiValue(int32_t{1}));
        XiValue(groups[i]->GetFirstRow()->ColumnAt(1)->GetValue()).AssignValue(XiValue(ages[i]));
        Root().PushRowScope(groups[i], XiDbView(), XiDbClient(), XiError(), XiResAction());
    }
    EXPECT_TRUE(Run("CompareRows { First(Left) Second(Right) }").AsBoolean());
    EXPECT_FALSE(Run("CompareRows { First(Left) Second(Other) }").AsBoolean());
    // A row the context does not know is reported when bound; the answer is false.
    XiResAction missing = First(Group("CompareRows { First(Left) Second(Nobody) }", Schema()));
    const std::vector<std::string> messages = Messages(*readErrors);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("#2029"), std::string::npos) << messages[0];
    EXPECT_FALSE(Call(missing).AsBoolean());
}

} // namespace
