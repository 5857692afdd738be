#include <gtest/gtest.h>

#include "db/core/field.h"
#include "tests/db/core/db_test_support.h"

namespace {

using dbtest::DbTest;
using dbtest::TypeOf;

class FieldTest : public DbTest {
protected:
    // The table's first field, read from a one-field definition.
    XiDbField OnlyField(const char* fieldText, bool unqualified = true, const char* globalName = nullptr) {
        std::string text = "Name( Orders" + std::to_string(++tables_) + " )\n";
        if (globalName)
            text += std::string("GlobalName( ") + globalName + " )\n";
        text += std::string("Field { ") + fieldText + " }\n";
        table_ = ReadTable(text.c_str(), unqualified);
        EXPECT_EQ(table_->GetFieldCount(), 1);
        return table_->GetFieldCount() ? XiDbField(table_->FieldAt(0)) : XiDbField();
    }
    // A domain of the database: VarString of the length, not nullable, with
    // a default text.
    XiDbDomain AddDomain(const char* name, int32_t length, const char* defaultText) {
        XiDbDomain domain(new XiDbDomainImp(XiString(name), length));
        domain->SetTypeCode(kXiTypeVarString);
        domain->SetInitiallyNull(false);
        if (defaultText)
            domain->SetDefaultValue(XiValue(defaultText));
        EXPECT_TRUE(database->AddDomain(domain));
        return domain;
    }

    XiDbTable table_;
    int32_t tables_ = 0; // tables read so far, for distinct names
};

TEST_F(FieldTest, AFieldWithOnlyANameGetsAOneCharacterLocalDomain) {
    XiDbField field = OnlyField("Name( Id )");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2093}));
    ASSERT_TRUE(field->ValueType().HoldsKind<XiDbDomainImp>());
    EXPECT_STREQ(field->ValueType()->GetName().c_str(), "LocalDomain");
    EXPECT_EQ(TypeOf(*field), "1/1/0");
    EXPECT_TRUE(field->AllowsNull());
    EXPECT_FALSE(field->HasSharedType());
    EXPECT_EQ(field->GetPosition(), 0);
}

TEST_F(FieldTest, SizesApplyToTheLocalDomainInTheOrderWritten) {
    struct Case {
        const char* text;
        const char* type;
    } cases[] = {
        {"Name( P ) DataType( Numeric ) Length( 10 ) Precision( 2 )", "10/13/2"},
        {"Name( P ) DataType( Numeric ) Precision( 2 ) Length( 10 )", "10/10/2"},
        {"Name( P ) Length( 30 ) DataType( VarString )", "1/1/0"}, // the type starts a new local domain
        {"Name( P ) Length( 30 )", "0/30/0"},                      // a size first gives a String domain
        {"Name( P ) DataType( Mystery )", "0/1/0"},                // an unknown type keyword
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XiDbField field = OnlyField(c.text);
        EXPECT_EQ(TypeOf(*field), c.type);
    }
    EXPECT_EQ(Ids(), (std::vector<int32_t>{602}));
}

TEST_F(FieldTest, ADomainIsSharedAndRefusesSizes) {
    XiDbDomain domain = AddDomain("Code", 8, "none");
    XiDbField field = OnlyField("Name( Kind ) Domain( Code ) Length( 20 )");
    EXPECT_TRUE(field->ValueType().SameObject(domain));
    EXPECT_EQ(domain->GetLength(), 8);
    EXPECT_FALSE(field->AllowsNull());
    EXPECT_STREQ(XiValue(field->GetDefaultValue()).AsString().c_str(), "none");
    EXPECT_FALSE(field->GetDefaultValue().SameObject(domain->GetDefaultValue()));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].id, 2143);
    EXPECT_EQ(Errors()[0].args, "Kind");
}

TEST_F(FieldTest, ADefaultWrittenBeforeTheDomainIsKept) {
    AddDomain("Code", 8, "none");
    XiDbField field = OnlyField("Name( Kind ) DataType( VarString ) Default( \"mine\" ) Domain( Code )");
    EXPECT_STREQ(XiValue(field->GetDefaultValue()).AsString().c_str(), "mine");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(FieldTest, AnUnknownDomainLeavesSizesRefused) {
    XiDbField field = OnlyField("Name( Kind ) Domain( Nowhere ) Length( 5 )");
    // 602 for the name, 2143 for the size on the String domain it then got.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{602, 2143}));
    EXPECT_EQ(TypeOf(*field), "0/1/0");

    XiDbField bare = OnlyField("Name( Kind ) Domain( Nowhere )");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{602, 2143, 602, 2093}));
    EXPECT_EQ(TypeOf(*bare), "1/1/0");
}

TEST_F(FieldTest, ADataTypeAfterADomainStillRefusesSizes) {
    AddDomain("Code", 8, nullptr);
    XiDbField field = OnlyField("Name( Kind ) Domain( Code ) DataType( LongInt ) Width( 4 )");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2143}));
    EXPECT_STREQ(field->ValueType()->GetName().c_str(), "LocalDomain");
    EXPECT_EQ(field->ValueType()->GetTypeCode(), kXiTypeLongInt);
}

TEST_F(FieldTest, TheDefaultTakesTheFieldsType) {
    XiDbField field = OnlyField("Name( Qty ) DataType( LongInt ) Default( \"12\" )");
    ASSERT_TRUE(field->GetDefaultValue().IsSet());
    EXPECT_EQ(field->GetDefaultValue()->GetTypeCode(), kXiTypeLongInt);
    EXPECT_EQ(XiValue(field->GetDefaultValue()).AsLongInt(), 12);

    // A default before any type: 2093 first, then a VarString default.
    XiDbField early = OnlyField("Name( Note ) Default( 7 )");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2093}));
    EXPECT_EQ(early->GetDefaultValue()->GetTypeCode(), kXiTypeVarString);
    EXPECT_STREQ(XiValue(early->GetDefaultValue()).AsString().c_str(), "7");
}

TEST_F(FieldTest, GlobalNamesAreTakenOncePerTable) {
    // Without a table global name the property is not valid here.
    emptyTableGlobalName = true;
    XiDbField plain = OnlyField("Name( Id ) DataType( LongInt ) GlobalName( G )", false);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{618}));
    EXPECT_TRUE(plain->GetGlobalName().IsEmpty());
    emptyTableGlobalName = false;

    XiDbField first = OnlyField("Name( Id ) DataType( LongInt ) GlobalName( G )", false, "T");
    EXPECT_STREQ(first->GetGlobalName().c_str(), "G");
    XiDbField second = OnlyField("Name( Ref ) DataType( LongInt ) GlobalName( G )", false, "T");
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[1].id, 2126);
    EXPECT_EQ(Errors()[1].args, "G|Ref|T");
    EXPECT_TRUE(second->GetGlobalName().IsEmpty());

    // A database that does not register global names takes it unchecked.
    XiDbField third = OnlyField("Name( Ref ) DataType( LongInt ) GlobalName( G )", true, "T");
    EXPECT_STREQ(third->GetGlobalName().c_str(), "G");
    EXPECT_EQ(Errors().size(), 2u);
}

// Only the field that took a qualified name gives it back; a field that was
// refused it, or read unqualified, leaves the holder's name taken.
TEST_F(FieldTest, AFieldGivesBackOnlyTheGlobalNameItTook) {
    const char* const text = "Name( Id ) DataType( LongInt ) GlobalName( Back )";
    XiDbField holder = OnlyField(text, false, "Shelf");
    ASSERT_STREQ(holder->GetGlobalName().c_str(), "Back");
    XiDbField refused = OnlyField(text, false, "Shelf");
    XiDbField unqualified = OnlyField(text, true, "Shelf");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2126}));
    XiDbField taker;
    const struct {
        const char* name;
        XiDbFieldImp* released;
        bool freed;
    } cases[] = {{"a refused field", refused.Get(), false},
                 {"an unqualified field", unqualified.Get(), false},
                 {"the holder", holder.Get(), true},
                 {"the holder a second time", holder.Get(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors->Clear();
        c.released->ReleaseGlobalName();
        XiDbField again = OnlyField(text, false, "Shelf");
        EXPECT_EQ(Ids(), c.freed ? std::vector<int32_t>{} : std::vector<int32_t>{2126});
        EXPECT_EQ(again->GetGlobalName().IsEmpty(), !c.freed);
        if (c.freed)
            taker = again; // holds the name from now on
    }
    ASSERT_TRUE(taker.IsSet());
    EXPECT_STREQ(taker->GetGlobalName().c_str(), "Back");
    EXPECT_STREQ(holder->GetGlobalName().c_str(), "Back") << "release changes no field's own name";
}

TEST_F(FieldTest, ACopyKeepsTheTypeButNotTheTexts) {
    XiDbField field = OnlyField("Name( Qty ) DataType( LongInt ) AllowNull( False ) Hidden( True ) "
                                "Heading( \"Quantity\" ) Description( \"How many\" ) Default( 1 )");
    XiDbFieldImp copy(*field);
    EXPECT_STREQ(copy.GetName().c_str(), "Qty");
    EXPECT_TRUE(copy.ValueType().SameObject(field->ValueType()));
    EXPECT_FALSE(copy.AllowsNull());
    EXPECT_TRUE(copy.IsHidden());
    EXPECT_TRUE(copy.GetHeading().IsEmpty());
    EXPECT_TRUE(copy.GetDescription().IsEmpty());
    EXPECT_TRUE(copy.GetDefaultValue().IsEmpty());
    EXPECT_EQ(copy.GetPosition(), -1);
    EXPECT_TRUE(copy.HasSharedType());
}

TEST_F(FieldTest, AnUnknownPropertyIsReportedAndReadingGoesOn) {
    XiDbField field = OnlyField("Name( Id ) Color( 3 ) DataType( ShortInt )");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{618}));
    EXPECT_EQ(field->ValueType()->GetTypeCode(), kXiTypeShortInt);
}

} // namespace
