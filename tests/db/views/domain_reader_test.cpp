/*
 * Checks that domains written as definition text arrive in a database with the right type, length,
 * decimals, number, initial value and colours. Both tests install the view readers, open a reader
 * over a text with the schema from DomainSchema, step it onto its entry with NextInOrder and hand
 * it to the database's ReadProperty. The finished domain is then fetched by name with FindDomain,
 * so what is tested is what the database holds, not what the reader returned. The database and the
 * collected errors belong to the fixture.
 */
#include <gtest/gtest.h>

#include "db/views/domain_reader.h"
#include "tests/db/views/views_test_support.h"

namespace {

using dbtest::AddSimple;
using dbtest::Group;
using dbtest::Keywords;
using dbtest::Simple;
using viewstest::ViewsTest;

XiHandle<XiResCompositePropertyImp> DomainSchema() {
    auto domain = Group("Domain", 2039);
    domain->AddProperty(Simple("Name", 2011, kXiKindName), 0);
    // Unknown is a word the schema accepts, so the Odd case below gets past the reader and is
    // turned into a String domain with message 602 instead of failing to parse.
    domain->AddProperty(
        Keywords(
            "DataType", 2012,
            {{"String", 2000}, {"VarString", 2009}, {"LongInt", 2002}, {"Double", 2004}, {"Unknown", 2999}}),
        0);
    AddSimple(*domain, {{"Length", 2013, kXiKindInteger},
                        {"Decimals", 2014, kXiKindInteger},
                        {"Number", 2081, kXiKindInteger},
                        {"Initial", 2170, kXiKindExpression}});
    // The order of these entries decides the slots read back through GetValue: Low is 0, High is 1
    // and Fill is 2.
    auto color = Group("Color", 2233);
    AddSimple(
        *color,
        {{"Low", 2234, kXiKindInteger}, {"High", 2235, kXiKindInteger}, {"Fill", 2236, kXiKindInteger}});
    domain->AddProperty(XiResProperty(color.Get()), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Database"), -1);
    root->AddProperty(XiResProperty(domain.Get()), 0);
    return root;
}

TEST_F(ViewsTest, DomainDefinitionsAreReadThroughTheDatabase) {
    XiDbInstallViewReaders();
    // The ids are the messages expected in order while the text is read. A length of -1 means the
    // length is not checked.
    struct Case {
        const char* name;
        const char* text;
        int32_t type, length, decimals;
        std::vector<int32_t> ids;
    } cases[] = {
        {"Plain", "Domain{Name(Plain)}", kXiTypeString, 0, 0, {682}},
        {"Words", "Domain{Name(Words) DataType(VarString) Length(20)}", kXiTypeVarString, 20, 0, {687}},
        {"Count", "Domain{Name(Count) DataType(LongInt) Length(20) Number(4)}", kXiTypeLongInt, 20, 0, {}},
        {"Code", "Domain{Name(Code) DataType(String) Length(8)}", kXiTypeString, 8, 0, {}},
        {"Ratio", "Domain{Name(Ratio) DataType(Double)}", kXiTypeDouble, -1, 6, {}},
        {"Money", "Domain{Name(Money) DataType(Double) Decimals(2)}", kXiTypeDouble, -1, 2, {}},
        {"Odd", "Domain{Name(Odd) DataType(Unknown) Length(3)}", kXiTypeString, 3, 0, {602}},
    };
    // All cases fill the same database, so each needs a name of its own; Count is looked up once
    // more after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this, Ids would still hold the messages of the case before, such as 682 from
        // Plain while Words is checked.
        errors->Clear();
        XiResource reader = Reader(c.text, DomainSchema());
        ASSERT_TRUE(reader->NextInOrder());
        EXPECT_TRUE(database->ReadProperty(*reader, context, 0));
        EXPECT_EQ(Ids(), c.ids);
        XiDbDomain domain;
        database->FindDomain(domain, XiString(c.name));
        ASSERT_TRUE(domain.IsSet());
        EXPECT_EQ(domain->GetTypeCode(), c.type);
        if (c.length >= 0) {
            EXPECT_EQ(domain->GetLength(), c.length);
        }
        // Ratio names no decimals and gets 6, while Money gets the 2 it asks for.
        EXPECT_EQ(domain->GetDecimals(), c.decimals);
    }
    XiDbDomain count;
    database->FindDomain(count, XiString("Count"));
    EXPECT_EQ(count->GetNumber(), 4);
}

TEST_F(ViewsTest, DomainsTakeTheirInitialValueAndColoursFromTheDefinition) {
    XiDbInstallViewReaders();
    XiResource reader = Reader("Domain{Name(Start) Initial(40 + 2) DataType(LongInt) "
                               "Color{Low(1) High(9) Fill(3)} Color{Low(2)}}",
                               DomainSchema());
    ASSERT_TRUE(reader->NextInOrder());
    EXPECT_TRUE(database->ReadProperty(*reader, context, 0));
    EXPECT_TRUE(Errors().empty());
    XiDbDomain domain;
    database->FindDomain(domain, XiString("Start"));
    ASSERT_TRUE(domain.IsSet());
    // The initial value read before the type follows the final type.
    ASSERT_TRUE(domain->GetDefaultValue().IsSet());
    EXPECT_EQ(domain->GetDefaultValue()->GetTypeCode(), kXiTypeLongInt);
    EXPECT_STREQ(domain->GetDefaultValue().AsString().c_str(), "42");
    ASSERT_EQ(domain->GetColorCount(), 2);
    EXPECT_STREQ(domain->ColorAt(0)->GetValue(1).AsString().c_str(), "9");
    // The second colour was written as Low(2) alone, so its Fill slot stays empty and takes
    // nothing from the first colour's 3.
    EXPECT_TRUE(domain->ColorAt(1)->GetValue(2).IsEmpty());
    // A copy has colour entries of its own that share the values.
    XiDbDomain copy(new XiDbDomainImp(*domain));
    ASSERT_EQ(copy->GetColorCount(), 2);
    EXPECT_NE(copy->ColorAt(0), domain->ColorAt(0));
    EXPECT_EQ(copy->ColorAt(0)->GetValue(0).Get(), domain->ColorAt(0)->GetValue(0).Get());
    // The text starts as "x" so that the empty result shows it was overwritten.
    XiString text("x");
    copy->FormatValue(text, domain->GetDefaultValue());
    EXPECT_STREQ(text.c_str(), "");
}

} // namespace
