/*
 * Tests row groups and access rows built in code rather than read from text: resolving column
 * names, binding expressions through a group's or a row's own scope, attaching clients to the
 * tables, removing rows with their dependents, and saving. A group gets row 0 from its table and
 * further rows in the order they are added, and resolved positions count rows that way. Records
 * are written inside a transaction, and the results are looked at after it has ended.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/expr/expr_identifier.h"
#include "core/expr/expr_variable.h"
#include "db/core/row_group.h"
#include "script/model/expr_parser.h"
#include "tests/db/views/views_test_support.h"

namespace {

using viewstest::ViewsTest;

// The Sequential key is what sets People apart from Codes here: a row with a null Id can be
// inserted, while a row of Codes needs a value for its plain key.
const char* kPeople =
    "Name(People) Field{Name(Id) DataType(LongInt) AllowNull(true)} "
    "Field{Name(Name) DataType(VarString) Length(20) AllowNull(true)} Key{Part(Id) Sequential(true)}";
const char* kCodes = "Name(Codes) Field{Name(Code) DataType(LongInt) AllowNull(true)} "
                     "Field{Name(Text) DataType(VarString) Length(20) AllowNull(true)} Key{Part(Code)}";

// A row that answers for a search row.
class SearchRow : public XiDbAccessRowImp {
public:
    SearchRow(const char* name, XiDbTableImp& table) : XiDbAccessRowImp(XiString(name), table) {}
    // This answer alone brings in the group's database check. The test below adds a plain row over
    // the same foreign table and the group takes it.
    bool IsSearch() const override { return true; }
};

// A name is split at its first point into row and column. An unknown row part gives 2115 with that
// part; an unknown column gives 2028 with the column and the row. A name without a point resolves
// in the first row, so Name gives row 0, column 1, and Nothing is reported against People.
TEST_F(ViewsTest, NamesResolveThroughTheRowsOfTheGroup) {
    XiDbTable people = Memory(kPeople);
    XiDbTable codes = Memory(kCodes);
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*people);
    ASSERT_TRUE(group->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("C"), *codes), XiError()));
    group->AccessRowAt(0)->SetAlias(XiString("P"));
    struct Case {
        const char* name;
        // With byAlias the row part is compared with aliases instead of names. P.Id is therefore
        // found with true and refused with false, as the row's name is still People.
        bool byAlias;
        int32_t row, column; // -1: refused
        int32_t message;
        const char* args;
    } cases[] = {
        {"C.Text", false, 1, 1, 0, ""},
        {"c.text", false, 1, 1, 0, ""},
        {"Name", false, 0, 1, 0, ""},
        {"P.Id", true, 0, 0, 0, ""},
        {"P.Id", false, -1, -1, 2115, "P"},
        {"p.Id", true, -1, -1, 2115, "p"}, // aliases keep their case
        {"Nobody.Id", false, -1, -1, 2115, "Nobody"},
        {"C.Nothing", false, -1, -1, 2028, "Nothing|C"},
        {"Nothing", false, -1, -1, 2028, "Nothing|People"},
        {"C.Text.More", false, -1, -1, 2028, "Text.More|C"}, // split at the first point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors->Clear();
        auto position = group->ResolveColumn(XiString(c.name), c.byAlias, XiError(errors));
        if (c.row < 0) {
            EXPECT_TRUE(position.IsEmpty());
            ASSERT_FALSE(Errors().empty());
            EXPECT_EQ(Errors().back().code, 106);
            EXPECT_EQ(Errors().back().id, c.message);
            EXPECT_EQ(Errors().back().args, c.args);
            continue;
        }
        ASSERT_TRUE(position.IsSet());
        EXPECT_EQ(position->GetRowIndex(), c.row);
        EXPECT_EQ(position->GetColumnIndex(), c.column);
    }
    // A search row over a table of another database is refused with 2172.
    XiDbDatabase other = XiMake<XiDbDatabaseImp>(XiString("Other"));
    // Other is not added to the context here. That the table belongs to a different database is
    // enough for the refusal.
    XiDbTable elsewhere(new XiDbMemoryTableImp(XiString("Far"), other.Get(), false));
    errors->Clear();
    EXPECT_FALSE(group->AddAccessRow(XiDbAccessRow(new SearchRow("S", *elsewhere)), XiError(errors)));
    ASSERT_FALSE(Errors().empty());
    EXPECT_EQ(Errors().back().code, 101);
    EXPECT_EQ(Errors().back().id, 2172);
    // The same kind of row over Codes, in the group's own database, is taken, and so is a plain
    // row over Far. The rule is one for search rows, not for rows in general.
    EXPECT_TRUE(group->AddAccessRow(XiDbAccessRow(new SearchRow("S", *codes)), XiError(errors)));
    EXPECT_TRUE(group->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("F"), *elsewhere), XiError(errors)));
}

TEST_F(ViewsTest, ExpressionsNameColumnsThroughTheRowAndItsScope) {
    XiDbTable people = Memory(kPeople);
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*people);
    Set(*group->GetFirstRow(), 1, "Ann");
    EXPECT_STREQ(group->GetFirstRow()->ColumnAt(1)->GetVariable()->GetName().c_str(), "People.Name");
    // "row.column" binds in the group's context to the row's own column.
    auto parser = XiMake<XiResExprParserImp>(XiResScope(group->GetContext()), false);
    XiExpr name(new XiExprIdentifierImp(XiString("People.Name")));
    XiExpr bound;
    name->Bind(bound, XiExprParser(parser));
    ASSERT_TRUE(bound.IsSet());
    XiValue value;
    // Evaluated against the same context the name was bound in, so the value comes from the
    // group's first row, set to Ann above.
    bound->Evaluate(value, XiExprContext(group->GetContext()));
    ASSERT_TRUE(value.IsSet());
    EXPECT_STREQ(value.AsString().c_str(), "Ann");
    // A row's own scope finds its columns by name.
    XiDbRow plain(new XiDbRowImp(*people));
    Set(*plain, 1, "Bo");
    // This row belongs to no group, so its column is bound by the bare name Name, without a row
    // part.
    auto own = XiMake<XiResExprParserImp>(XiResScope(plain->GetVariableContext()), false);
    XiExpr column(new XiExprIdentifierImp(XiString("Name")));
    column->Bind(bound, XiExprParser(own));
    ASSERT_TRUE(bound.IsSet());
    bound->Evaluate(value, XiExprContext(plain->GetVariableContext()));
    ASSERT_TRUE(value.IsSet());
    EXPECT_STREQ(value.AsString().c_str(), "Bo");
    // After a rename the old name no longer binds.
    group->RenameFirstRow(XiString("Person"));
    XiExpr old(new XiExprIdentifierImp(XiString("People.Name")));
    // A new parser starts without errors from the earlier binds. The handle bound was filled
    // before, so the parser's error code is tested rather than whether the handle is set.
    auto again = XiMake<XiResExprParserImp>(XiResScope(group->GetContext()), false);
    old->Bind(bound, XiExprParser(again));
    EXPECT_NE(again->GetErrors()->GetCode(), 0);
}

class Listener : public XiDbClientImp {
    XI_TYPE_KIND(Listener, XiDbClientImp)

public:
    void OnInsert(XiDbTableImp& table, const XiDbRowImp&) override {
        inserts.push_back(table.GetName().c_str());
    }
    // Table names in the order the notifications came. A client registered twice on a table would
    // show up as a repeated name.
    std::vector<std::string> inserts;
};

TEST_F(ViewsTest, ClientsRegisterOncePerTableAndDependentsLeaveWithTheirRow) {
    XiDbTable people = Memory(kPeople);
    XiDbTable codes = Memory(kCodes);
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*people);
    XiDbAccessRow second = XiMake<XiDbAccessRowImp>(XiString("C"), *codes);
    XiDbAccessRow third = XiMake<XiDbAccessRowImp>(XiString("Again"), *people);
    XiDbAccessRow child = XiMake<XiDbAccessRowImp>(XiString("Child"), *codes);
    // Links the child to the second row, and the child is still added to the group on its own
    // below. The link is what makes it leave when the second row is removed.
    second->AddDependent(child);
    ASSERT_TRUE(group->AddAccessRow(second, XiError()));
    ASSERT_TRUE(group->AddAccessRow(third, XiError()));
    ASSERT_TRUE(group->AddAccessRow(child, XiError()));
    auto client = XiMake<Listener>();
    // People lies under two rows of the group, the first and Again, and Codes under C and Child,
    // yet each table must count one client.
    group->AttachClient(XiDbClient(client));
    EXPECT_EQ(people->GetClientCount(), 1);
    EXPECT_EQ(codes->GetClientCount(), 1);
    // The first table hears of inserts (mask 31) once; a plain later row's
    // table does not (mask 30).
    ASSERT_TRUE(database->BeginTransaction(false));
    XiDbRow person(new XiDbRowImp(*people));
    EXPECT_TRUE(people->InsertRecord(*person, false));
    // The person row above keeps its null Id, which a Sequential key allows. Code is a plain key,
    // so this row is given a value.
    XiDbRow code(new XiDbRowImp(*codes));
    Set(*code, 0, "1");
    EXPECT_TRUE(codes->InsertRecord(*code, false));
    ASSERT_TRUE(database->EndTransaction(true));
    EXPECT_EQ(client->inserts, std::vector<std::string>{"People"});
    group->DetachClient(client.Get());
    EXPECT_EQ(people->GetClientCount(), 0);

    // Four rows stand in the group: the first, C, Again and Child. Removing C takes Child along
    // and leaves two; Again stays, though it was added after C.
    group->RemoveAccessRow(second.Get());
    EXPECT_EQ(group->GetAccessRowCount(), 2);
    EXPECT_TRUE(group->FindColumn(XiString("Child.Code"), false).IsEmpty());
    EXPECT_TRUE(group->FindColumn(XiString("C.Code"), false).IsEmpty());
    EXPECT_TRUE(group->FindColumn(XiString("Again.Id"), false).IsSet());
    // The group's context must lose the row's variable as well, or expressions could still reach a
    // row that has left.
    XiHandle<XiVariableImp> variable;
    group->GetContext()->LookupVariable(variable, XiString("Child"));
    EXPECT_TRUE(variable.IsEmpty());
}

TEST_F(ViewsTest, SavingInsertsNewRowsByTheirKeyKind) {
    XiDbTable people = Memory(kPeople);
    XiDbTable codes = Memory(kCodes);
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*people);
    ASSERT_TRUE(group->AddAccessRow(XiMake<XiDbAccessRowImp>(XiString("C"), *codes), XiError()));
    EXPECT_FALSE(group->HasChanges());
    // Only the second row gets a saved row at this point. That makes HasChanges and HasChangedRows
    // differ: the first asks for a saved first row, the second sees the edit regardless.
    group->AccessRowAt(1)->KeepSavedRow();
    Set(*group->AccessRowAt(1)->GetRow(), 1, "changed");
    // While the first row has no saved row the group has no changes.
    EXPECT_FALSE(group->HasChanges());
    EXPECT_TRUE(group->HasChangedRows());
    // From here on the first row has a saved row too, so HasChanges can answer true.
    group->MakeSavedRows();
    Set(*group->GetFirstRow(), 1, "Ann");
    EXPECT_TRUE(group->HasChanges());
    ASSERT_TRUE(database->BeginTransaction(false));
    // A null Sequential key inserts; a null plain key writes nothing.
    EXPECT_TRUE(group->SaveChanges());
    ASSERT_TRUE(database->EndTransaction(true));
    // Row 0 has a null Sequential Id and becomes one People record. Row 1 was changed in Text but
    // its Code is null, so Codes stays empty, and SaveChanges still returns true.
    EXPECT_EQ(people->GetRecordCount(), 1);
    EXPECT_EQ(codes->GetRecordCount(), 0);
    // Saving is not what this test takes as the end of the changes; WriteBack is the step after
    // which none are left.
    group->WriteBack();
    EXPECT_FALSE(group->HasChanges());
}

TEST_F(ViewsTest, AccessRowsBindTheirKeysOnceAndListFieldsAfterTheKey) {
    XiDbTable codes = Memory(kCodes);
    // An empty name makes the row take the name of its table.
    XiDbAccessRow row = XiMake<XiDbAccessRowImp>(XiString(), *codes);
    EXPECT_STREQ(row->GetName().c_str(), "Codes");
    // Starts with some text to show that GetConditionText replaces what was there, even when a row
    // without keys has no condition to give.
    XiString text("x");
    row->GetConditionText(text);
    EXPECT_STREQ(text.c_str(), "");
    XiDbField code;
    codes->FindField(code, XiString("Code"));
    row->AddKeyPair(code, XiExpr(XiValue(int32_t(7))));
    row->Bind(XiResScope(definitions));
    // The second Bind must not add the key pair again: the count stays 1, and the condition text
    // has one comparison, not two.
    row->Bind(XiResScope(definitions));
    EXPECT_EQ(row->GetBoundKeyCount(), 1);
    row->GetConditionText(text);
    EXPECT_STREQ(text.c_str(), "Codes.Code == 7");
    // Evaluating the bound key puts its value, 7, into column 0 of the row itself.
    row->Evaluate(XiExprContext(definitions));
    EXPECT_EQ(Text(*row->GetRow(), 0), "7");
    // A copy keeps the bound keys, not the definitions.
    XiDbAccessRow copy(new XiDbAccessRowImp(*row));
    EXPECT_EQ(copy->GetBoundKeyCount(), 1);
    EXPECT_EQ(row->FieldIndex(1), 1);
    // A memory database lists no fields: AddField changes nothing.
    XiDbField label;
    codes->FindField(label, XiString("Text"));
    row->AddField(label);
    EXPECT_FALSE(row->HasFieldList());
}

} // namespace

namespace {

TEST_F(ViewsTest, AnAccessRowsOwnScopeStillFindsItsColumnsAfterQualifying) {
    XiDbTable people = Memory(kPeople);
    XiDbAccessRow row = XiMake<XiDbAccessRowImp>(XiString("P"), *people);
    row->SetName(XiString("Person")); // qualified twice: the scope must keep up
    Set(*row->GetRow(), 1, "Ann");
    XiHandle<XiDbRecordScopeImp> scope = row->GetRow()->GetVariableContext();
    struct Case {
        const char* name;
        bool found;
    } cases[] = {{"Name", true}, {"name", true}, {"Id", true}, {"Person.Name", true}, {"P.Name", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scope finds a column by its short name in either case and by the name qualified with
        // the row's current name. P.Name stays from neither the constructor nor the first
        // qualifying, so it is not found.
        EXPECT_EQ(scope->LookupVariable(XiString(c.name)).IsSet(), c.found);
        if (std::strchr(c.name, '.'))
            continue; // a dotted name binds as a member path, not in this scope
        auto parser = XiMake<XiResExprParserImp>(XiResScope(scope.Get()), false);
        XiExpr bound;
        XiExpr(new XiExprIdentifierImp(XiString(c.name)))->Bind(bound, XiExprParser(parser));
        EXPECT_EQ(parser->GetErrors()->GetCode() == 0, c.found);
        // Only Name and name go on to the value check, as both contain "ame". Id was never given a
        // value.
        if (!c.found || std::string(c.name).find("ame") == std::string::npos)
            continue;
        ASSERT_TRUE(bound.IsSet());
        XiValue value;
        bound->Evaluate(value, XiExprContext(scope.Get()));
        ASSERT_TRUE(value.IsSet());
        EXPECT_STREQ(value.AsString().c_str(), "Ann");
    }
}

} // namespace
