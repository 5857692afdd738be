/*
 * Checks how validation rules are collected from a domain definition and how a group of rules
 * passes work to its members. RuleGroupsTest reads definition texts through DomainSchema, relying
 * on makers and readers that its SetUp installs for the whole process, and compares the resulting
 * rules and error ids. RuleGroupTest mostly builds its rules by hand. Several of its tests use
 * Recording, a rule that writes calls to a shared log, so that the order of the walk can be
 * compared. A definition and the validator made from it walk the same members in opposite
 * directions when formatting.
 */
#include <gtest/gtest.h>

#include "db/core/domain.h"
#include "db/rules/validation/picture_rule.h"
#include "db/rules/validation/simple_rules.h"
#include "db/rules/validation/template_rule.h"
#include "db/rules/validation/validation_kinds.h"
#include "db/views/domain_reader.h"
#include "tests/db/rules/validation/validation_test_support.h"

namespace {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;
using validtest::TextOf;

// The Domain definition with every validation property.
XiHandle<XiResCompositePropertyImp> DomainSchema() {
    auto domain = Group("Domain", 2039);
    domain->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    domain->AddProperty(
        Keywords("DataType", 2012,
                 {{"String", 2000}, {"VarString", 2009}, {"LongInt", 2002}, {"Double", 2004}}),
        0);
    domain->AddProperty(Simple("Length", 2013, kXiKindInteger), 0);
    domain->AddProperty(Simple("Width", 2198, kXiKindInteger), 0);
    auto chars = Group("CharValidate", 2065);
    // The first four flags appear in the rule's description as Y or N in this order, followed by
    // Extra: Letters(true) with Extra("-") reads "CharValidate YNNN -".
    AddSimple(*chars, {{"Letters", 2017, kXiKindBoolean},
                       {"Digits", 2018, kXiKindBoolean},
                       {"Blank", 2019, kXiKindBoolean},
                       {"Other", 2020, kXiKindBoolean},
                       {"Extra", 2189, kXiKindString}});
    chars->AddProperty(Simple("Width", 2198, kXiKindInteger), 0); // no property of the rule
    domain->AddProperty(XiResProperty(chars.Get()), 0);
    // Title is a word the schema accepts but the rule does not, so that case E below can reach the
    // rule's own error, 602.
    domain->AddProperty(Keywords("CharConvert", 2190, {{"Upper", 2022}, {"Lower", 2023}, {"Title", 2024}}),
                        0);
    auto range = Group("Range", 2066);
    AddSimple(*range, {{"Low", 2024, kXiKindExpression},
                       {"High", 2025, kXiKindExpression},
                       {"Strict", 2216, kXiKindBoolean}});
    domain->AddProperty(XiResProperty(range.Get()), 0);
    domain->AddProperty(Simple("Template", 2067, kXiKindExpression), 0);
    domain->AddProperty(Simple("Picture", 2068, kXiKindExpression), 0);
    // Text may be repeated; case A gives it twice and still gets one rule, described as "String
    // Yes No".
    auto texts = Group("StringValidate", 2112);
    texts->AddProperty(Simple("Text", 2000, kXiKindString), 0);
    domain->AddProperty(XiResProperty(texts.Get()), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Database"), -1);
    root->AddProperty(XiResProperty(domain.Get()), 0);
    return root;
}

class RuleGroupsTest : public dbtest::DbTest {
protected:
    // The makers and readers have to be in place before a domain is read, since the rules are made
    // during the reading.
    void SetUp() override {
        DbTest::SetUp();
        XiDbValidateDefImp::SetShowNullAsBlank(false);
        XiDbInstallViewReaders();
        XiDbRegisterValidationKinds();
    }
    // These settings are static or global and would outlive the fixture, so they are undone here
    // before the base is torn down.
    void TearDown() override {
        ClearValidationMakers();
        XiDbSetDomainRuleReader(nullptr);
        XiDbSetValidationLookup(nullptr);
        XiDbDomainImp::SetFormatter(nullptr);
        XiDbValidateDefImp::SetShowNullAsBlank(false);
        DbTest::TearDown();
    }

    // Reads one domain definition and answers the domain.
    XiDbDomain ReadDomain(const char* text, const char* name) {
        // The first step moves the reader onto the Domain property, which the database then reads
        // whole. The checks are EXPECT because ASSERT cannot be used in a function that returns a
        // value; callers test the domain themselves where needed. The name must match the one
        // inside the text.
        XiResource reader = Reader(text, DomainSchema());
        EXPECT_TRUE(reader->NextInOrder());
        EXPECT_TRUE(database->ReadProperty(*reader, context, 0));
        XiDbDomain domain;
        database->FindDomain(domain, XiString(name));
        EXPECT_TRUE(domain.IsSet());
        return domain;
    }

    static XiDbValidateDef RulesOf(const XiDbDomain& domain) {
        return XiDbValidateDef::Cast(domain->GetValidateDef());
    }

    // The member descriptions of a group, or the one rule's.
    static std::vector<std::string> Members(const XiDbValidateDef& rules) {
        // Accepts the three forms a domain's rules can take: nothing, a single rule standing
        // alone, or a group. The kind is tested before the cast to a group, which is itself
        // unchecked.
        std::vector<std::string> out;
        if (rules.IsEmpty())
            return out;
        auto one = [&](const XiDbValidateDefImp& rule) {
            XiString text;
            rule.GetDescription(text);
            out.push_back(text.c_str());
        };
        if (!rules->IsKindOf(XiDbValidateDefGroupImp::TypeId())) {
            one(*rules);
            return out;
        }
        auto* group = static_cast<XiDbValidateDefGroupImp*>(rules.Get());
        for (int32_t i = 0; i < group->GetCount(); ++i)
            one(*group->MemberAt(i));
        return out;
    }
};

TEST_F(RuleGroupsTest, DomainsCollectTheirRulesWithTheFormatFirst) {
    // Members are listed in their order within the group, and ids in the order the errors were
    // raised. In B the text names Template before Picture, yet Picture comes out first: a format
    // goes to the front, ahead of formats already there. B also keeps all three rules beside error
    // 2080. An absent bound leaves its place empty, so High(9) alone reads "Range  9", with two
    // spaces.
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> members;
        std::vector<int32_t> ids;
        bool picture;
    } cases[] = {
        {"A",
         "Domain{Name(A) DataType(VarString) CharValidate{Letters(true) Extra(\"-\")} "
         "StringValidate{Text(\"Yes\") Text(\"No\")}}",
         {"CharValidate YNNN -", "String Yes No"},
         {},
         false},
        {"B",
         "Domain{Name(B) DataType(LongInt) Template(\"999-99\") Picture(\"ZZ9.99\") Range{High(9)}}",
         {"Picture", "Template", "Range  9"},
         {2080},
         true},
        // A rule that does not fit the type is dropped without a word.
        {"C", "Domain{Name(C) DataType(LongInt) CharValidate{Digits(true)}}", {}, {}, false},
        {"D",
         "Domain{Name(D) DataType(Double) CharConvert(Upper) Range{Low(0)}}",
         {"Range 0.000000 "},
         {},
         false},
        // Errors inside rules: a property of another kind, a bad keyword,
        // a range without bounds; the rules are kept.
        {"E",
         "Domain{Name(E) DataType(VarString) CharValidate{Width(3) Digits(true)} CharConvert(Title)}",
         {"CharValidate NYNN ", "CharConvert Y"},
         {618, 602},
         false},
        {"F", "Domain{Name(F) DataType(LongInt) Range{Strict(true)}}", {"Range  "}, {2177}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        errors->Clear();
        // Each case gets a new error group, handed to the database before the reading, so that ids
        // from one case cannot show up in the next.
        errors = XiMake<XiErrorGroupImp>(0);
        database->SetErrorReceiver(errors);
        XiDbDomain domain = ReadDomain(c.text, c.name);
        ASSERT_TRUE(domain.IsSet());
        EXPECT_EQ(Members(RulesOf(domain)), c.members);
        EXPECT_EQ(Ids(), c.ids);
        EXPECT_EQ(domain->GetPictureFlag(), c.picture);
    }
}

TEST_F(RuleGroupsTest, ARegistryWithoutTheKindLeavesThePropertyToTheCaller) {
    // The reader is stepped by hand: first onto Domain, then through its properties until it
    // stands on Template.
    XiResource reader = Reader("Domain{Name(D) Length(4) Template(\"99\")}", DomainSchema());
    ASSERT_TRUE(reader->NextInOrder());
    ASSERT_TRUE(reader->NextInOrder()); // Name
    ASSERT_TRUE(reader->NextInOrder()); // Length
    ASSERT_TRUE(reader->NextInOrder()); // Template
    XiDbValidateDef rules;
    // With no makers registered the call answers false and leaves both the rules and the reader's
    // place alone. That is why the same reader can read the same Template once the kinds are
    // registered again.
    ClearValidationMakers();
    EXPECT_FALSE(XiDbMakeValidImp::ReadValidateDef(rules, *reader, XiValueType()));
    EXPECT_TRUE(rules.IsEmpty());
    XiDbRegisterValidationKinds();
    EXPECT_TRUE(XiDbMakeValidImp::ReadValidateDef(rules, *reader, XiValueType()));
    ASSERT_TRUE(rules.IsSet());
    EXPECT_TRUE(rules->IsFormat());
}

TEST_F(RuleGroupsTest, DomainsFormatTheirValuesThroughTheirRules) {
    XiDbDomain domain = ReadDomain("Domain{Name(D) DataType(LongInt) Template(\"999-99\")}", "D");
    XiDbValidateDef rules = RulesOf(domain);
    ASSERT_TRUE(rules.IsSet());
    // Template is an expression property, so the rule is prepared with the definitions as scope
    // before it formats anything. The five digit places then pad 42 to 00042, which shows as
    // "000-42".
    rules->Prepare(XiResScope(definitions));
    XiString text;
    EXPECT_EQ(TextOf(domain->FormatValue(text, XiValue(int32_t{42}))), "000-42");
    // A domain's rules are what the table restructuring checks values with.
    XiDbValidateDef found;
    // The lookup must hand out the very rule object the domain holds, not an equal copy.
    XiDbGetValidation(found, *domain);
    EXPECT_TRUE(found.SameObject(rules));
}

// A rule that records what is asked of it.
class Recording : public XiDbValidateDefImp {
public:
    // The log is borrowed and has to outlive the rule, so the tests declare it before their
    // groups. The pass flag decides the answers of both FilterKey and CheckValue, while format
    // only sets what IsFormat says.
    Recording(std::string name, std::vector<std::string>* log, bool pass = true, bool format = false)
        : name_(std::move(name)), log_(log), pass_(pass), format_(format) {}
    bool IsFormat() const override { return format_; }
    int32_t GetLength() const override { return static_cast<int32_t>(name_.size()); }
    void GetDescription(XiString& out) const override { out = XiString(name_.c_str()); }
    // Appending the name to the incoming text makes the order of a chain readable from its result:
    // "x" through a and then bb gives "xabb".
    XiString& Format(XiString& out, const XiValue& value) const override {
        log_->push_back("format " + name_);
        XiString text;
        value->ToString(text);
        out = text.PlusText(name_.c_str());
        return out;
    }
    // The key is raised by one even when the rule refuses it, so its final value tells how many
    // members saw it.
    bool FilterKey(XiDbValidateImp&, uint8_t, int32_t& key) override {
        log_->push_back("key " + name_);
        key += 1;
        return pass_;
    }
    // The call is logged before the base does the real work of showing the value.
    void SetValue(XiDbValidateImp& validator, const XiValue& value) override {
        log_->push_back("show " + name_);
        XiDbValidateDefImp::SetValue(validator, value);
    }
    // The code carries the length of the name, so a refusing rule called "no" fails with 9002.
    // This call is not logged.
    bool CheckValue(const XiValue&) const override {
        if (!pass_)
            Fail(9000 + static_cast<int32_t>(name_.size()), XiString(name_.c_str()));
        return pass_;
    }

private:
    std::string name_;
    std::vector<std::string>* log_;
    bool pass_, format_;
};

// Needs no definition text: the tests make rules directly and attach them to the fixture's control
// through Edit.
class RuleGroupTest : public validtest::ValidationTest {};

TEST_F(RuleGroupTest, GroupsRunTheirMembersInTheirOrders) {
    std::vector<std::string> log;
    // The first member is passed to the constructor and the others are added. fmt is added second
    // but is the only format, so it moves to the front and the list becomes fmt, a, bb.
    XiHandle<XiDbValidateDefGroupImp> group(
        new XiDbValidateDefGroupImp(XiDbValidateDef(new Recording("a", &log))));
    group->Add(XiDbValidateDef(new Recording("fmt", &log, true, true)));
    group->Add(XiDbValidateDef(new Recording("bb", &log)));
    XiString text;
    group->GetDescription(text);
    EXPECT_EQ(TextOf(text), "fmt,a,bb");
    // The group answers 3, the length of fmt, and not the sum of its members' lengths, which would
    // be 6. One format member is enough for the whole group to count as a format.
    EXPECT_EQ(group->GetLength(), 3);
    EXPECT_TRUE(group->IsFormat());
    // The definition formats in list order, each member the text before it.
    group->Format(text, XiValue("x"));
    EXPECT_EQ(TextOf(text), "xfmtabb");
    XiDbValidate validator = Edit(*group);
    ASSERT_TRUE(validator->IsKindOf(XiDbValidateGroupImp::StaticTypeId()));
    // The definition's own Format above has already logged three calls, so the log is emptied
    // before the validator's calls are recorded.
    log.clear();
    // The validator runs keys, shown values and formats from the last member
    // to the first; every member sees the key as the one before left it.
    int32_t key = 'a';
    EXPECT_TRUE(validator->FilterKey(0, key));
    // Three members each added one to the same key, which shows that the change is handed on and
    // not restarted from the typed key.
    EXPECT_EQ(key, 'a' + 3);
    validator->SetValue(XiValue("v"));
    EXPECT_EQ(TextOf(*control), "v");
    validator->Format(text, XiValue("x"));
    // Starting from "x", bb is added first, then a, then fmt, the reverse of the definition's
    // "xfmtabb" above.
    EXPECT_EQ(TextOf(text), "xbbafmt");
    EXPECT_EQ(log, (std::vector<std::string>{"key bb", "key a", "key fmt", "show bb", "show a", "show fmt",
                                             "format bb", "format a", "format fmt"}));
    // A validator never takes a window's format list into a group.
    XiHandle<XiDbValidateFormatImp> formats(new XiDbValidateFormatImp());
    formats->SetFormat(0, XiValue("99"));
    EXPECT_FALSE(validator->ApplyFormat(formats));
}

// The walk goes from the last member back: c accepts the key, no refuses it, and a is never asked,
// so the log holds two entries.
TEST_F(RuleGroupTest, AMemberThatRefusesStopsTheWalk) {
    std::vector<std::string> log;
    XiHandle<XiDbValidateDefGroupImp> group(
        new XiDbValidateDefGroupImp(XiDbValidateDef(new Recording("a", &log))));
    group->Add(XiDbValidateDef(new Recording("no", &log, false)));
    group->Add(XiDbValidateDef(new Recording("c", &log)));
    XiDbValidate validator = Edit(*group);
    int32_t key = 'k';
    EXPECT_FALSE(validator->FilterKey(0, key));
    EXPECT_EQ(log, (std::vector<std::string>{"key c", "key no"}));
    // The refusing member's reason becomes the group's.
    EXPECT_FALSE(group->CheckValue(XiValue("v")));
    // The group reports its own code, 204, and carries the member's reason in the message, where
    // 9002 is 9000 plus the two letters of "no".
    EXPECT_EQ(group->GetErrors()->GetCode(), 204);
    EXPECT_EQ(validtest::MessageOf(group->GetErrors()), "#9002 no");
}

TEST_F(RuleGroupTest, NullsShowAsBlankOnlyUnderTheOption) {
    std::vector<std::string> log;
    auto rule = XiMake<Recording>("r", &log);
    XiValue null = validtest::Typed(kXiTypeLongInt);
    XiString text;
    // Without the option the null reaches the rule, which appends its name to an empty text and
    // gives "r". With it, FormatValue answers blank before asking the rule, so the log still has
    // one entry at the end.
    XiDbValidateDefImp::FormatValue(*rule, text, null);
    EXPECT_EQ(TextOf(text), "r");
    XiDbValidateDefImp::SetShowNullAsBlank(true);
    XiDbValidateDefImp::FormatValue(*rule, text, null);
    EXPECT_EQ(TextOf(text), "");
    EXPECT_EQ(log.size(), 1u);
    // The base rule shows a value's own text, nothing for a null under the option.
    auto plain = XiMake<XiDbValidateDefImp>();
    EXPECT_EQ(TextOf(plain->Format(text, null)), "");
    EXPECT_EQ(TextOf(plain->Format(text, XiValue(int32_t{7}))), "7");
}

TEST_F(RuleGroupTest, APlainValidatorMovesTextBetweenControlAndValue) {
    auto upper = XiMake<XiDbValidateDefCharConvertImp>(true);
    XiDbValidate validator = Edit(*upper);
    // The rule's conversion is applied as the value is shown, so the control already holds
    // capitals before any key is typed.
    validator->SetValue(XiValue("abc"));
    EXPECT_EQ(TextOf(*control), "ABC");
    // The text is put straight into the control, past the rule; GetValue then converts it to the
    // type the receiving value already has.
    control->SetText(XiString("12"));
    XiValue number = validtest::Typed(kXiTypeLongInt);
    validator->GetValue(number);
    EXPECT_EQ(number.AsLongInt(), 12);
    // The caret is placed at the end so that Begin has something to move. Both ends start at -1,
    // so a sum of zero shows that they were really filled in with the start of the text.
    control->SetSelection(2, 2);
    validator->Begin();
    int32_t start = -1, end = -1;
    control->GetSelection(start, end);
    EXPECT_EQ(start + end, 0);
    // Converting a text runs every character through the rule.
    XiValue text = validtest::Typed(kXiTypeVarString);
    // Only letters have capitals, so the hyphen and the digit come through unchanged.
    validator->ConvertText(XiString("abc-1"), text);
    EXPECT_EQ(TextOf(text), "ABC-1");
}

TEST_F(RuleGroupTest, FormatListsKeepOneEntryPerKey) {
    XiDbValidateFormatImp formats;
    XiValue found;
    // Asking an empty list for a key is allowed and leaves the value empty.
    formats.GetFormat(found, 0);
    EXPECT_TRUE(found.IsEmpty());
    formats.SetFormat(7, XiValue("first"));
    formats.SetFormat(0, XiValue("zero"));
    // Setting key 7 again replaces "first" and leaves the entry for key 0 as it was.
    formats.SetFormat(7, XiValue("second"));
    formats.GetFormat(found, 7);
    EXPECT_EQ(TextOf(found), "second");
    formats.GetFormat(found, 0);
    EXPECT_EQ(TextOf(found), "zero");
    // found still holds "zero" from the call before, so an unknown key must empty the value and
    // not merely leave it untouched.
    formats.GetFormat(found, 3);
    EXPECT_TRUE(found.IsEmpty());
}

} // namespace
