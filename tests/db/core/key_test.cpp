#include <gtest/gtest.h>

#include "db/core/column_expr.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "tests/db/core/db_test_support.h"

namespace {

using dbtest::DbTest;

const char* const kParent = "Name( Parent )\n"
                            "Field { Name( P1 ) DataType( LongInt ) }\n"
                            "Field { Name( P2 ) DataType( VarString ) }\n"
                            "Key { Part( P1 ) Part( P2 ) }\n";

XiDbRow RowOf(XiDbTableImp& table, std::vector<const char*> values) {
    XiDbRow row(new XiDbRowImp(table));
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i])
            XiValue(row->ColumnAt(static_cast<int32_t>(i))->GetValue()).AssignValue(XiValue(values[i]));
        else
            row->ColumnAt(static_cast<int32_t>(i))->GetValue()->SetNull(true);
    }
    return row;
}

bool Evaluates(const XiExpr& expression) {
    XiValue result;
    expression->Evaluate(result, XiMake<XiResVariableContextImp>());
    return result.IsSet() && result.AsBoolean();
}

TEST_F(DbTest, KeyDefinitionsMakeNotNullPartsAndReportBadIdentities) {
    XiDbTable table = ReadTable("Name( T )\n"
                                "Field { Name( A ) DataType( LongInt ) AllowNull( True ) }\n"
                                "Field { Name( B ) DataType( Double ) }\n"
                                "Key { Part( A ) Part( B ) Part( Nothing ) Identity( True ) }\n");
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[0].id, 602); // no field "Nothing": no part for it
    EXPECT_EQ(Errors()[1].id, 2215);
    EXPECT_EQ(Errors()[1].args, "Primary|T");
    XiDbKey key;
    table->GetPrimaryKey(key);
    ASSERT_TRUE(key.IsSet());
    EXPECT_EQ(key->GetPartCount(), 2);
    EXPECT_TRUE(key->IsIdentity());
    EXPECT_TRUE(key->IsSequential());
    EXPECT_FALSE(table->FieldAt(0)->AllowsNull());
    EXPECT_FALSE(table->FieldAt(1)->AllowsNull());

    XiDbTable doubles = ReadTable("Name( D )\n"
                                  "Field { Name( A ) DataType( Double ) }\n"
                                  "Key { Part( A ) Identity( True ) }\n");
    ASSERT_EQ(Errors().size(), 3u);
    EXPECT_EQ(Errors()[2].id, 2216);
    EXPECT_EQ(Errors()[2].args, "Primary|D");
}

TEST_F(DbTest, IdentityIsSetOnlyOnOneIntegerPart) {
    XiDbTable table = ReadTable("Name( T )\n"
                                "Field { Name( N ) DataType( LongInt ) }\n"
                                "Field { Name( S ) DataType( String ) }\n");
    struct Case {
        const char* name;
        std::vector<int32_t> positions;
        bool flag;
        bool accepted;
    } cases[] = {
        {"one LongInt part", {0}, true, true},
        {"one String part", {1}, true, false},
        {"two parts", {0, 1}, true, false},
        {"clearing always works", {1}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiDbKeyImp key(XiString("K"), false);
        for (int32_t position : c.positions)
            key.AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(position)), false));
        EXPECT_EQ(key.SetIdentity(c.flag), c.accepted);
        EXPECT_EQ(key.IsIdentity(), c.flag && c.accepted);
        EXPECT_FALSE(key.IsSequential());
    }
}

TEST_F(DbTest, IndexesNamedPrimaryAreReportedAndCopiesTurnAscending) {
    XiDbTable table = ReadTable("Name( T )\n"
                                "Field { Name( A ) DataType( LongInt ) }\n"
                                "Field { Name( B ) DataType( LongInt ) }\n"
                                "Index { Name( Primary ) Part( A ) }\n"
                                "Index { Name( ByB ) DescendingPart( B ) Unique( True ) }\n");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2117}));
    ASSERT_EQ(table->GetIndexCount(), 2);
    ReadTable("Name( L )\n"
              "Field { Name( A ) DataType( LongInt ) }\n"
              "Index { Name( primary ) Part( A ) }\n");
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2117})); // the word in lower case is accepted
    XiDbIndex index;
    table->GetIndex(index, 1);
    EXPECT_TRUE(index->IsUnique());
    EXPECT_TRUE(index->PartAt(0)->IsDescending());

    XiDbTable other(new dbtest::TestTable("Copy"));
    ASSERT_TRUE(other->AddField(XiDbField(new XiDbFieldImp(*table->FieldAt(0))), true));
    ASSERT_TRUE(other->AddField(XiDbField(new XiDbFieldImp(*table->FieldAt(1))), true));
    XiDbIndexImp copy(*index, *other);
    ASSERT_EQ(copy.GetPartCount(), 1);
    EXPECT_FALSE(copy.PartAt(0)->IsDescending());
    EXPECT_EQ(copy.PartAt(0)->GetField().Get(), other->FieldAt(1));
    EXPECT_TRUE(copy.IsUnique());
}

TEST_F(DbTest, ASortOrderOfAKeyFollowsItsParts) {
    XiDbTable table = ReadTable(kParent);
    XiDbSortOrder order = table->PrimaryKey()->MakeSortOrder(2);
    ASSERT_EQ(order->GetColumnCount(), 2);
    EXPECT_EQ(order->ColumnAt(1)->GetPosition()->GetRowIndex(), 2);
    EXPECT_EQ(order->ColumnAt(1)->GetPosition()->GetColumnIndex(), 1);
    EXPECT_FALSE(order->ColumnAt(0)->IsDescending());
}

TEST_F(DbTest, AForeignKeyToATableReadLaterIsPendingAndValid) {
    XiDbTable child = ReadTable("Name( Child )\n"
                                "Field { Name( C ) DataType( LongInt ) }\n"
                                "ForeignKey { Name( ToLater ) Part( C ) Table( Later ) }\n");
    EXPECT_TRUE(Errors().empty());
    ASSERT_EQ(child->ForeignKeys().GetCount(), 1);
    ASSERT_EQ(database->PendingReferences().GetCount(), 1);
    const XiDbPendingReference& pending = database->PendingReferences().At(0);
    EXPECT_STREQ(pending.tableName.c_str(), "Later");
    EXPECT_EQ(pending.foreignKey.Get(), child->GetForeignKeyIterator().Current().Get());
    EXPECT_TRUE(pending.foreignKey->IsTableNamed());
    EXPECT_TRUE(pending.foreignKey->GetReferencedTable().IsEmpty());
}

TEST_F(DbTest, ValidationRefusesForeignKeysThatDoNotFitTheParent) {
    ReadTable(kParent);
    struct Case {
        const char* name;
        const char* foreignKey;
        int32_t id;
        const char* args;
    } cases[] = {
        {"no referenced table", "Name( F ) Part( C1 )", 2091, ""},
        {"one part for two", "Name( F ) Part( C1 ) Table( Parent )", 2084, "F|Parent"},
        {"types differ", "Name( F ) Part( C2 ) Part( C2 ) Table( Parent )", 2085, "C2|Child|P1|Parent"},
    };
    int32_t round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors->Clear();
        std::string text = "Name( Child" + std::to_string(++round) +
                           " )\nField { Name( C1 ) DataType( LongInt ) }\n"
                           "Field { Name( C2 ) DataType( VarString ) }\n"
                           "ForeignKey { " +
                           c.foreignKey + " }\n";
        XiDbTable child = ReadTable(text.c_str());
        EXPECT_EQ(child->ForeignKeys().GetCount(), 0);
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0].code, 101);
        EXPECT_EQ(Errors()[0].id, c.id);
        std::string args = c.args;
        if (c.id == 2085)
            args = "C2|Child" + std::to_string(round) + "|P1|Parent";
        EXPECT_EQ(Errors()[0].args, args);
    }
    // None of the refused keys stayed among the parent's referencing keys.
    XiDbTable parent;
    database->FindTable(parent, XiString("Parent"));
    EXPECT_EQ(parent->ForeignKeys().GetReferencingCount(), 0);
}

TEST_F(DbTest, RulesAndNullsAreReadInTheOrderWritten) {
    ReadTable(kParent);
    struct Case {
        const char* properties;
        bool allowNull;
        int32_t deleteRule;
        int32_t updateRule;
    } cases[] = {
        {"AllowNull( False ) OnDelete( SetNull )", true, 2, 0},
        {"OnDelete( SetNull ) AllowNull( False )", false, 2, 0},
        {"OnUpdate( Cascade ) OnDelete( Ignore )", false, 0, 1},
    };
    int32_t round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        std::string text = "Name( Child" + std::to_string(++round) +
                           " )\nField { Name( C1 ) DataType( LongInt ) }\n"
                           "Field { Name( C2 ) DataType( VarString ) }\n"
                           "ForeignKey { Name( F ) Part( C1 ) Part( C2 ) Table( Parent ) " +
                           c.properties + " }\n";
        XiDbTable child = ReadTable(text.c_str());
        ASSERT_EQ(child->ForeignKeys().GetCount(), 1);
        XiDbForeignKeyImp* key = child->GetForeignKeyIterator().CurrentAs<XiDbForeignKeyImp>();
        EXPECT_EQ(key->AllowsNull(), c.allowNull);
        EXPECT_EQ(key->GetDeleteRule(), c.deleteRule);
        EXPECT_EQ(key->GetUpdateRule(), c.updateRule);
    }
    EXPECT_EQ(Ids(), (std::vector<int32_t>{602})); // the unknown rule keyword
}

TEST_F(DbTest, TheMatchExpressionPairsChildAndParentColumnsAndFollowsTheRows) {
    XiDbTable parent = ReadTable(kParent);
    XiDbTable child = ReadTable("Name( Child )\n"
                                "Field { Name( X ) DataType( VarString ) }\n"
                                "Field { Name( C1 ) DataType( LongInt ) }\n"
                                "Field { Name( C2 ) DataType( VarString ) }\n"
                                "ForeignKey { Name( F ) Part( C1 ) Part( C2 ) Table( Parent ) }\n");
    ASSERT_TRUE(Errors().empty());
    XiDbForeignKeyImp* key = child->GetForeignKeyIterator().CurrentAs<XiDbForeignKeyImp>();
    XiDbRow parentRow = RowOf(*parent, {"1", "a"});
    XiDbRow childRow = RowOf(*child, {"x", "1", "a"});
    XiExpr match = key->BuildMatchExpression(*parentRow, *childRow);
    ASSERT_TRUE(match.IsSet());
    XiString text;
    match->ToTextAs(text, kXiTextScript);
    EXPECT_STREQ(text.c_str(), "C1 == P1 && C2 == P2");
    // ((C1 = P1) AND (C2 = P2)), the child operand on the left.
    EXPECT_EQ(match->GetOperatorCode(), 29);
    XiExpr second, left;
    match->GetChild(second, 1);
    EXPECT_EQ(second->GetOperatorCode(), 22);
    second->GetChild(left, 0);
    ASSERT_TRUE(left.HoldsKind<XiDbColumnExprImp>());
    EXPECT_TRUE(static_cast<XiDbColumnExprImp*>(left.Get())
                    ->GetBoundVariable()
                    .SameObject(childRow->ColumnAt(2)->GetVariable()));

    EXPECT_TRUE(Evaluates(match));
    XiValue(parentRow->ColumnAt(1)->GetValue()).AssignValue(XiValue("b"));
    EXPECT_FALSE(Evaluates(match));
    XiValue(childRow->ColumnAt(2)->GetValue()).AssignValue(XiValue("b"));
    EXPECT_TRUE(Evaluates(match));

    // Over access rows the parent operand comes first.
    XiDbAccessRowImp parentAccess(XiString("P"), *parent), childAccess(XiString("C"), *child);
    XiExpr access = key->BuildAccessRowMatchExpression(parentAccess, childAccess);
    access->ToTextAs(text, kXiTextScript);
    // Access rows name their column variables through the row.
    EXPECT_STREQ(text.c_str(), "P.P1 == C.C1 && P.P2 == C.C2");
    // A row that lacks a part's column gives no expression.
    XiDbRow shortRow(new XiDbRowImp());
    EXPECT_TRUE(key->BuildMatchExpression(*parentRow, *shortRow).IsEmpty());
}

TEST_F(DbTest, MissingParentMessagesNameTheFieldOrTheKey) {
    ReadTable(kParent);
    XiDbTable single = ReadTable("Name( Single )\n"
                                 "Field { Name( Code ) DataType( LongInt ) }\n"
                                 "Field { Name( Unused ) DataType( LongInt ) }\n"
                                 "Field { Name( Ref ) DataType( LongInt ) Description( \"Customer\" ) }\n");
    XiDbTable parent;
    database->FindTable(parent, XiString("Parent"));
    XiDbForeignKeyImp key(XiString("FK"), parent.Get());
    key.AddField(XiMake<XiDbIndexFieldImp>(XiDbField(single->FieldAt(2)), false));
    XiDbRow row = RowOf(*single, {"1", "2", "5"});
    XiString text = key.GetMissingParentMessage(*row);
    EXPECT_STREQ(text.c_str(), "#2090 5|Customer|Parent|%s");
    row->ColumnAt(2)->GetValue()->SetNull(true);
    text = key.GetMissingParentMessage(*row);
    EXPECT_STREQ(text.c_str(), "#2058 Customer|%s|%s|%s");

    XiDbForeignKeyImp plain(XiString("FK2"), parent.Get());
    plain.AddField(XiMake<XiDbIndexFieldImp>(XiDbField(single->FieldAt(0)), false));
    text = plain.GetMissingParentMessage(*row);
    EXPECT_STREQ(text.c_str(), "#2090 1|Code|Parent|%s");
    plain.AddField(XiMake<XiDbIndexFieldImp>(XiDbField(single->FieldAt(1)), false));
    text = plain.GetMissingParentMessage(*row);
    EXPECT_STREQ(text.c_str(), "#2052 FK2|%s|%s|%s");
    text = plain.GetRestrictMessage();
    EXPECT_STREQ(text.c_str(), "#2056 FK2|%s|%s|%s");
}

TEST_F(DbTest, TablesNeverLeaveForeignKeysPointingAtThemOrListedWhenRefused) {
    XiDbTable parent(new dbtest::TestTable("Parent"));
    XiDbField id(new XiDbFieldImp(XiString("Id"), XiMake<XiValueTypeImp>(int32_t(kXiTypeLongInt))));
    ASSERT_TRUE(parent->AddField(id, true));
    XiDbKey primary(new XiDbKeyImp(XiString("Primary"), false));
    primary->AddField(XiMake<XiDbIndexFieldImp>(id, false));
    ASSERT_TRUE(parent->AddKey(primary));

    auto makeChild = [&](const char* name, XiDbForeignKey& key) {
        XiDbTable child(new dbtest::TestTable(name));
        XiDbField ref(new XiDbFieldImp(XiString("Ref"), XiMake<XiValueTypeImp>(int32_t(kXiTypeLongInt))));
        EXPECT_TRUE(child->AddField(ref, true));
        key = XiDbForeignKey(new XiDbForeignKeyImp(XiString("FK"), nullptr));
        key->SetOwningTable(child.Get());
        key->AddField(XiMake<XiDbIndexFieldImp>(ref, false));
        key->SetReferencedTable(parent.Get());
        return child;
    };

    // Removed from its table: out of the parent's list too.
    XiDbForeignKey removedKey;
    XiDbTable removedChild = makeChild("A", removedKey);
    ASSERT_TRUE(removedChild->AddForeignKey(removedKey));
    EXPECT_EQ(parent->ForeignKeys().GetReferencingCount(), 1);
    removedChild->RemoveForeignKey(removedKey.Get());
    EXPECT_EQ(removedChild->ForeignKeys().GetCount(), 0);
    EXPECT_EQ(parent->ForeignKeys().GetReferencingCount(), 0);
    EXPECT_EQ(removedKey->ReferencedTable(), nullptr);

    // A destroyed child takes its key out of the parent's list.
    XiDbForeignKey goneKey;
    XiDbTable goneChild = makeChild("B", goneKey);
    ASSERT_TRUE(goneChild->AddForeignKey(goneKey));
    EXPECT_EQ(parent->ForeignKeys().GetReferencingCount(), 1);
    goneChild.Reset();
    EXPECT_EQ(parent->ForeignKeys().GetReferencingCount(), 0);
    EXPECT_EQ(goneKey->GetOwningTable(), nullptr);

    // A destroyed parent leaves no pointer behind, in a key or in its copy.
    XiDbForeignKey key;
    XiDbTable child = makeChild("C", key);
    ASSERT_TRUE(child->AddForeignKey(key));
    XiDbTable copy(new dbtest::TestTable(*child));
    XiDbForeignKeyImp* copiedKey = copy->GetForeignKeyIterator().CurrentAs<XiDbForeignKeyImp>();
    EXPECT_EQ(copiedKey->ReferencedTable(), parent.Get());
    EXPECT_EQ(copiedKey->GetOwningTable(), child.Get());
    EXPECT_EQ(parent->ForeignKeys().GetReferencingCount(), 1); // the copy is not registered
    EXPECT_TRUE(key->GetParentRowGroup().IsSet());
    parent.Reset();
    EXPECT_EQ(key->ReferencedTable(), nullptr);
    EXPECT_TRUE(key->GetParentRowGroup().IsEmpty());
    EXPECT_EQ(copiedKey->ReferencedTable(), nullptr);
    child.Reset();
    EXPECT_EQ(copiedKey->GetOwningTable(), nullptr);
}

} // namespace
