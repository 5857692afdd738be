// The columns and cells of a data-bound list over a file database's table:
// which value expressions bind to a field, what a field gives its column
// (width, heading, VarString flag), the validation action's outcomes on
// current and other rows, row numbers, value items and cycling, the text
// conversion of typed cells, and leaving a cell (stores, refusals, the
// null key, the leave check).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/defs/node_builder.h"
#include "db/views/domain_reader.h"
#include "platform/window/message_queue.h"
#include "platform/window/shell.h"
#include "tests/runtime/lists/list_fixture.h"
#include "xi/classes/event_records.h"

namespace {

using namespace listtest;

// Each item is Id, A and B. Tests address rows by index from 0: index 0 has A = 3, index 1 has A =
// 1 and index 2 is Id 3 with A = 3 again. The expected texts and ids below depend on these values.
const std::vector<Item> kItems = {{1, 3, 0}, {2, 1, 0}, {3, 3, 0}, {4, 2, 0}};

class ListColumnTest : public ListTest {
protected:
    // Old starts as the whole number 0. It receives the previous value in the validation test,
    // serves as condition and colour in the colour test, and is the changed variable in the format
    // test.
    void SetUp() override {
        ListTest::SetUp();
        Insert(kItems);
        list = ReadList({Text(3008, "Items")}, window);
        ASSERT_NE(list, nullptr);
        AddVariable(window->GetContext(), "Old", XiValue(int32_t{0}));
        ASSERT_TRUE(window->Show());
    }
    // A column of the list read from the properties, with the value
    // expression (3022) when given; bound and refreshed in the window.
    XiHandle<XiCvColumnImp> Column(const std::vector<Prop>& properties, const XiExpr& value = XiExpr()) {
        // The value expression is passed as an object and not as text, so a test can hand in a
        // bare name as well as a sum built with the overloaded +. Without a value the column gets
        // no field property at all. Messages from the reading go into readErrors, which tests
        // replace when they compare them exactly.
        XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Column"), -1));
        for (const Prop& p : properties)
            Add(builder, p);
        if (value.IsSet()) {
            EXPECT_TRUE(builder.AddProperty(kXiKwColumnField, kXiKindExpression));
            EXPECT_TRUE(builder.SetExpression(value));
        }
        XiResource reader = XiMake<XiResourceImp>(builder.Root(), readErrors);
        auto column = XiMake<XiCvColumnImp>(*reader, list, &window->GetCvInterface());
        column->BindNames(XiHandle<XiResVariableContextImp>(window->GetContext().Get()));
        column->Refresh();
        return column;
    }
    static XiExpr Name(const char* name) { return XiExpr(new XiExprIdentifierImp(XiString(name))); }
    // Column 1 of the first row is A; column 0 is the Id. The value is read from the group passed
    // in, which may hold an edit that the table does not have yet.
    static int32_t A(const XiDbRowGroup& group) {
        return group->GetFirstRow()->ColumnAt(1)->GetValue().AsLong();
    }
    // The value is changed in place in the group, and the table is not touched. The row then
    // counts as changed, which the hook and validation tests rely on. The function returns void
    // because it uses an ASSERT, and a failure there leaves only this function, not the calling
    // test.
    static void SetA(const XiDbRowGroup& group, int32_t a) {
        ASSERT_TRUE(group->GetFirstRow()->ColumnAt(1)->GetValue()->AssignFrom(XiValue(a)));
    }

    XiHandle<XiCvWindowImp> window;
    XiCvListImp* list = nullptr;
};

TEST_F(ListColumnTest, APlainFieldNameBindsAndAnExpressionDoesNot) {
    // Only a name that leads to a field binds, with or without its row in front. The sum contains
    // the same field but is a calculated value with no single place to store an input, so it stays
    // unbound, as does an unknown name.
    const struct {
        const char* name;
        XiExpr value;
        bool bound;
    } cases[] = {
        {"a field", Name("A"), true},
        {"a field with its row", Name("Items.A"), true},
        {"the field plus 1", Name("A") + XiExpr(XiValue(int32_t{1})), false},
        {"no such field", Name("Nope"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Column({}, c.value)->IsBound(), c.bound);
    }
    // Sort fields need the list's view and a field it knows.
    readErrors = XiMake<XiErrorGroupImp>();
    // Of the two sort fields only B exists in the view. Nope is reported with the row's name and
    // dropped, so one field is left, and that is enough for the column to be sortable. The fresh
    // error group above makes sure that the list compared holds this column's messages alone.
    XiHandle<XiCvColumnImp> sorted = Column({Text(3438, "B"), Text(3438, "Nope"), Flag(3434)}, Name("A"));
    EXPECT_EQ(sorted->GetSortFieldCount(), 1);
    EXPECT_TRUE(sorted->IsSortable());
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{"2028 Nope Items"});
    EXPECT_FALSE(Column({Flag(3434)}, Name("A") + XiExpr(XiValue(int32_t{1})))->IsSortable())
        << "an expression column without sort fields cannot sort";
    readErrors = XiMake<XiErrorGroupImp>();
    (void)Column({Text(2039, "NoSuchType")}, Name("A"));
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{"602 NoSuchType "}) << "a declared type nobody knows";
    readErrors = XiMake<XiErrorGroupImp>();
    // The column is made by hand here because the Column helper passes the fixture's list. With
    // null for both list and interface there is no view in which to look up B, and the reading
    // reports 3034 instead of using a null list.
    XiResNodeBuilder builder(XiMake<XiResCompositePropertyImp>(XiString("Column"), -1));
    Add(builder, Text(3438, "B"));
    XiResource reader = XiMake<XiResourceImp>(builder.Root(), readErrors);
    (void)XiMake<XiCvColumnImp>(*reader, nullptr, nullptr);
    EXPECT_EQ(ReadMessages(), std::vector<std::string>{"3034"}) << "a sort field without view";
    // A column that takes no input (0x4000, 1618) has no cell kind.
    for (const bool kind : {false, true}) {
        SCOPED_TRACE(kind ? "with a cell kind" : "without");
        readErrors = XiMake<XiErrorGroupImp>();
        // The flag 1618 alone reads without a message. Adding a cell kind brings message 779, but
        // the kind is still taken: both the attribute 0x4000 and kind 1 are there afterwards.
        std::vector<Prop> properties = {Flag(1618)};
        if (kind)
            properties.push_back(Composite(3031, {Keyword(3325, 3033)}));
        XiHandle<XiCvColumnImp> column = Column(properties, Name("A"));
        EXPECT_TRUE(column->HasAttribute(0x4000));
        EXPECT_EQ(ReadMessages(), kind ? std::vector<std::string>{"779"} : std::vector<std::string>{});
        EXPECT_EQ(column->GetCellKind(), kind ? 1 : 0) << "reported, nothing changed";
    }
}

TEST_F(ListColumnTest, TheValidationActionDecidesWithThePreviousValueAtHand) {
    // The status counts before the result: the aborting action is refused although its result is
    // 1. With the status for running to the end the result plays no part and the value is
    // accepted.
    const struct {
        const char* name;
        ExecuteStatus status;
        int result; // -1: left true
        bool accepted;
    } cases[] = {
        {"runs to its end", kXiExecuteGoOn, -1, true},
        {"returns true", kXiExecuteReturn, 1, true},
        {"returns false", kXiExecuteReturn, 0, false},
        {"aborts", kXiExecuteAbort, 1, false},
    };
    // Row 0 is current and has an unsaved 55 in A, while the row validated below is index 2. The
    // column has to make that row current for the action and then bring back row 0 together with
    // its edit.
    ASSERT_TRUE(list->SetCurrentRow(0));
    SetA(list->CurrentRow().Group(), 55); // an edit of the current row that must survive
    // 3139 holds the validation action with the probe in it, and 3500 names the variable that gets
    // the previous value. ValidateValue is given 7, which is in none of the rows, so an Old of 7
    // can only have come from that argument.
    XiHandle<XiCvColumnImp> column =
        Column({Composite(3139, {Composite(3294), Expr(3500, "Old")})}, Name("A"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupProbe::status = c.status;
        GroupProbe::result = c.result;
        // The hook below captures these two by reference and fills them while the action runs.
        // They start at -1 so that an action that did not run shows up as a wrong value. Index 2
        // is the row with Id 3, which is what seenId must hold.
        int32_t seenOld = -1, seenId = -1;
        GroupProbe::during = [&] {
            seenOld = ValueOf(window->GetContext(), "Old").AsLong();
            seenId = list->CurrentRow().Group()->GetFirstRow()->ColumnAt(0)->GetValue().AsLong();
        };
        EXPECT_EQ(column->ValidateValue(2, XiValue(int32_t{7})), c.accepted);
        EXPECT_EQ(seenOld, 7) << "the previous value";
        EXPECT_EQ(seenId, 3) << "the validated row is current while the action runs";
        EXPECT_EQ(list->CurrentRow().Group()->GetFirstRow()->ColumnAt(0)->GetValue().AsLong(), 1);
        EXPECT_EQ(A(list->CurrentRow().Group()), 55) << "the current row's edit is back";
        EXPECT_TRUE(list->CurrentRow().Group()->HasChangedRows()) << "and still counts as an edit";
    }
    // The hook refers to variables of the loop body that no longer exist. It is cleared so that a
    // later run of the probe does not write through them.
    GroupProbe::during = nullptr;
    EXPECT_TRUE(Column({}, Name("A"))->ValidateValue(2, XiValue(int32_t{7}))) << "no action accepts";
}

TEST_F(ListColumnTest, CellsShowRowNumbersAndValueItemIcons) {
    // The row starts with an unset record, and RecordAt fills it through RecordRef. Its number 1
    // is what the row number column shows; the record's values play no part in that text.
    XiCvListRow row(XiDbRowGroup(), 1);
    ASSERT_TRUE(list->RecordAt(0, row.RecordRef()));
    XiHandle<XiCvColumnImp> numbers = Column({Flag(3037)});
    XiCellRequest request;
    numbers->FillCellText(request, row, *row.GetRecord(), false);
    EXPECT_STREQ(request.text.c_str(), "1") << "the first row";

    // The column's own icon is 9. The value items give icon 7 for A = 3 and -1, meaning no icon,
    // for A = 1. With A = 3 the third kind puts 7 in place of 9, while the first two kinds keep 9
    // and put 7 beside it. For A = 1 an item matches but changes nothing, and for A = 2 none
    // matches.
    const struct {
        const char* name;
        int32_t kind; // the keyword value of 3325
        int32_t a;
        int32_t icon, icon2;
    } cases[] = {
        {"kind 3 replaces the column's icon", kXiKwCellKindThird, 3, 7, 0},
        {"kind 1 takes the second icon", kXiKwCellKindFirst, 3, 9, 7},
        {"kind 2 takes the second icon", kXiKwCellKindSecond, 3, 9, 7},
        {"an item without icon changes none", kXiKwCellKindThird, 1, 9, 0},
        {"no item matches", kXiKwCellKindThird, 2, 9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvColumnImp> column =
            Column({Composite(3031, {Keyword(3325, c.kind), Int(3027, 9)})}, Name("A"));
        column->AddValueItem(XiMake<XiCvCellIconImp>(-1, XiValue(int32_t{1})));
        column->AddValueItem(XiMake<XiCvCellIconImp>(7, XiValue(int32_t{3})));
        // A is set in the fetched record itself, so one row serves all cases without a write to
        // the table.
        SetA(row.GetRecord(), c.a);
        XiCellRequest cell;
        column->FillCellText(cell, row, *row.GetRecord(), false);
        EXPECT_EQ(cell.icon, c.icon);
        EXPECT_EQ(cell.icon2, c.icon2);
        EXPECT_STREQ(cell.text.c_str(), std::to_string(c.a).c_str()) << "the text is filled too";
    }
}

// A column's icon given by its resource number is drawn in its cells: the
// program's icon 128 (a dark blue tile) shows in the list's rows; a number
// the program has no icon of draws nothing, as a column without an icon.
TEST_F(ListColumnTest, AColumnsIconNumberIsDrawnInItsCells) {
    constexpr uint32_t kIconBlue = 0x0040A0;
    const struct {
        const char* name;
        std::vector<Prop> look;
        bool drawn;
    } cases[] = {
        {"the program's icon", {Composite(3031, {Int(3027, 128)})}, true},
        {"no icon", {}, false},
        {"an icon the program lacks", {Composite(3031, {Int(3027, 4242)})}, false},
    };
    int32_t shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiCvWindowImp> shown;
        // Each case gets a window and a list of its own. The column is added to the list for good,
        // so in a shared list the icon of the first case would still be there when the later ones
        // count pixels.
        XiCvListImp* iconed = ReadList({Text(3008, "Items"), Int(1731, 200), Int(1732, 150)}, shown);
        ASSERT_NE(iconed, nullptr);
        ASSERT_TRUE(shown->Show());
        std::vector<Prop> properties = c.look;
        properties.push_back(Expr(3022, "Items.A"));
        XiResource definition = Definition(properties, readErrors, "Column");
        // The column takes the interface of the case's own window, not the fixture's, and is bound
        // to that window's context below. Mixing the two would tie the column to a window other
        // than the one its cells are drawn in.
        auto column = XiMake<XiCvColumnImp>(*definition, iconed, &shown->GetCvInterface());
        column->SetId(21);
        iconed->AddMember(column);
        column->BindNames(XiHandle<XiResVariableContextImp>(shown->GetContext().Get()));
        column->Refresh();
        // The list is refreshed after the new column is bound, and the message queue is emptied
        // before the pixels are taken. Painting is driven by messages, so an earlier picture could
        // still lack the column.
        iconed->Refresh();
        plat::PumpUntilIdle();
        XiRect area;
        iconed->GetRect(area);
        // The picture is also given a file name, numbered by shot from list1.bmp to list3.bmp, so
        // the cases do not overwrite each other's.
        const std::vector<uint32_t> pixels =
            Pixels(shown->GetNativeWindow(), area, dir / ("list" + std::to_string(++shot) + ".bmp"));
        ASSERT_FALSE(pixels.empty());
        const auto blue = std::count(pixels.begin(), pixels.end(), kIconBlue);
        // The pixels lie line after line, so ten times the width is where the eleventh line
        // begins: for an area 200 wide that is entry 2000. The emptiness check above has to come
        // first, since the iterator must not run past the end.
        const auto heading = pixels.begin() + 10 * (area.right - area.left); // its top ten lines
        EXPECT_EQ(std::count(pixels.begin(), heading, kIconBlue), 0) << "an icon taller than its row is cut";
        // The rows cut the icon, so the number of blue pixels depends on the row height. A lower
        // bound is enough to tell drawn from not drawn; in the other two cases not one blue pixel
        // may appear.
        if (c.drawn)
            EXPECT_GT(blue, 100) << "each of the four rows shows a part of the icon";
        else
            EXPECT_EQ(blue, 0);
    }
}

// A display format that answers whether it refers to a changed variable,
// counting how often it is prepared again.
class FollowingFormatImp : public XiDbValidateDefImp {
public:
    explicit FollowingFormatImp(bool refers) : refers_(refers) {}
    // Both contexts are ignored and the answer is the one given to the constructor. The test
    // thereby decides the answer itself and sees only what the column makes of it.
    bool RefersTo(const XiExprContext&, const XiExprContext&) const override { return refers_; }
    void Prepare(const XiResScope&) override { ++prepared; }

    int prepared = 0;

private:
    bool refers_;
};

// A change told to a column prepares its display format again when the
// format refers to a changed variable, once per change, and leaves one that
// does not as it was.
TEST_F(ListColumnTest, AFormatThatRefersToAChangedVariableIsPreparedAgain) {
    // The variable object itself goes into the list of changes, not its name, so it is looked up
    // in the window's context first.
    XiHandle<XiVariableImp> old;
    window->GetContext()->LookupVariable(old, XiString("Old"));
    ASSERT_TRUE(old.IsSet());
    XiHandleArray changes(10);
    changes.Append(old);
    for (const bool refers : {true, false}) {
        SCOPED_TRACE(refers ? "refers" : "does not refer");
        XiHandle<XiCvColumnImp> column = Column({}, Name("A"));
        auto format = XiMake<FollowingFormatImp>(refers);
        // The format is set after the helper has bound and refreshed the column, so the preparing
        // done there does not count. The counter starts at 0, and the test keeps its own handle to
        // read it.
        column->SetFormat(XiDbValidateDef(format.Get()));
        // The same change is told twice. A format that refers to it must stand at 1 and then at 2,
        // which shows that preparing once does not switch off the next time. The other format
        // stays at 0.
        for (int told = 1; told <= 2; ++told) {
            column->RefreshDependents(changes);
            EXPECT_EQ(format->prepared, refers ? told : 0);
        }
    }
}

TEST_F(ListColumnTest, AnExpressionColumnShowsItsValueForEachRow) {
    // The type Count has to be in the window's context before the column that declares it is read.
    // A type nobody knows would be reported, as NoSuchType is in the binding test.
    ASSERT_TRUE(
        window->GetContext()->AddType(XiMake<XiValueTypeImp>(XiString("Count"), kXiTypeLongInt, 0), false));
    XiHandle<XiCvColumnImp> column =
        Column({Text(2039, "Count")}, Name("Items.A") + XiExpr(XiValue(int32_t{1})));
    ASSERT_FALSE(column->IsBound());
    // Row 0 is current with A = 3, yet the three rows must show 4, 2 and 4. The 2 at index 1
    // proves that the expression is worked out from the row being filled and not from the current
    // one.
    ASSERT_TRUE(list->SetCurrentRow(0));
    for (int32_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        XiCvListRow row(XiDbRowGroup(), index + 1);
        ASSERT_TRUE(list->RecordAt(index, row.RecordRef()));
        // As the list does for a cell request: the row's values first.
        list->RowWindow().GetCellRowGroup()->CopyFrom(*row.GetRecord());
        XiCellRequest request;
        column->FillCellRequest(request, row, false);
        EXPECT_EQ(std::string(request.text.c_str()), std::to_string(A(row.GetRecord()) + 1));
    }
}

TEST_F(ListColumnTest, AClickCyclesThroughTheValueItems) {
    ASSERT_TRUE(list->SetCurrentRow(0));
    // The column shows the field A, and each value item below has its match as both icon and
    // value. Cycling goes by the order in which the items were added.
    XiHandle<XiCvColumnImp> column = Column({}, Name("A"));
    for (int32_t match : {1, 2, 3})
        column->AddValueItem(XiMake<XiCvCellIconImp>(match, XiValue(match)));
    // From 1 the next item is 2, and after the last item, 3, it starts again at 1. The value 5
    // belongs to no item, so there is no place to go on from and the first item is taken.
    const struct {
        const char* name;
        int32_t from, to;
    } cases[] = {
        {"to the next item", 1, 2},
        {"from the last to the first", 3, 1},
        {"a value of no item to the first", 5, 1},
    };
    XiDbRowGroup record;
    ASSERT_TRUE(list->RecordAt(0, record));
    // The cycling below changes the current-row group in place only while
    // row 0 is the current record; a row that is not current is stored on
    // its own instead, which would show here as an unchanged group.
    ASSERT_TRUE(list->CurrentRow().IsCurrentRecord(record)) << "row 0 is the current record";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetA(list->CurrentRow().Group(), c.from);
        ASSERT_EQ(A(list->CurrentRow().Group()), c.from);
        // False means that the click has been used up and the row need not handle it. The last
        // check, with the flag false, gets true instead and leaves the click to the row.
        EXPECT_FALSE(column->CycleValue(0, record, true)) << "the column dealt with the click";
        EXPECT_EQ(A(list->CurrentRow().Group()), c.to);
    }
    EXPECT_TRUE(column->CycleValue(0, record, false)) << "without the choose flag the row takes the click";
}

TEST_F(ListColumnTest, TypedTextIsConvertedByTheFieldsType) {
    // The process-wide patterns for this test, put back after it.
    struct Patterns {
        // Member initialisers run before the constructor's body, so these hold the old patterns by
        // the time the body sets new ones.
        XiString date = XiDateTimeImp::GetDateFormat(), time = XiDateTimeImp::GetTimeFormat();
        Patterns() {
            XiDateTimeImp::SetDateFormat("DD.MM.YYYY");
            XiDateTimeImp::SetTimeFormat("HH:mm");
        }
        // Restoring in the destructor also covers a failed ASSERT, which returns from the test
        // early. Otherwise the patterns of this test would stay in force for the tests that run
        // after it in the same process.
        ~Patterns() {
            XiDateTimeImp::ClearFormats();
            XiDateTimeImp::SetDateFormat(date.c_str());
            XiDateTimeImp::SetTimeFormat(time.c_str());
        }
    } patterns;
    // The text is parsed by the process-wide patterns, so this may be called only after the
    // patterns object above exists.
    auto date = [](bool withTime) {
        auto moment = XiMake<XiDateTimeImp>();
        moment->ParseDateTime(withTime ? "01.02.2003 04:05" : "01.02.2003");
        moment->Normalize();
        return XiValue(moment);
    };
    // The value's type decides, not the look of the text: "12x" is refused for a whole number
    // because of its trailing letter but taken as it is for a text. Blanks around a decimal do no
    // harm, so " 2.25 " is taken.
    const struct {
        const char* name;
        XiValue value;
        const char* text;
        bool taken;
    } cases[] = {
        {"a whole number", XiValue(int32_t{1}), "12", true},
        {"a number with trailing text", XiValue(int32_t{1}), "12x", false},
        {"a number as text", XiValue(int32_t{1}), "abc", false},
        {"a decimal", XiValue(1.5), " 2.25 ", true},
        {"a text", XiValue(XiString("x")), "12x", true},
        {"a date-time", date(true), "05.06.2007 08:09", true},
        {"a date-time without digits", date(true), "soon", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The conversion changes the value object in place. Each case therefore works on a copy,
        // which leaves the table as it is and lets the text before and after be compared.
        XiValue value(new XiValueImp(*c.value));
        const std::string before = value.AsString().c_str();
        EXPECT_EQ(XiCvConvertCellText(value, XiString(c.text)), c.taken);
        if (!c.taken)
            EXPECT_EQ(std::string(value.AsString().c_str()), before) << "a refused text changes nothing";
        else
            EXPECT_FALSE(value->IsNull());
    }
    // The text is checked once more after conversion: day, month, year and time must come back
    // exactly as typed, which would fail if day and month were swapped.
    XiValue moment = date(true);
    ASSERT_TRUE(XiCvConvertCellText(moment, XiString("05.06.2007 08:09")));
    EXPECT_STREQ(moment.AsString().c_str(), "05.06.2007 08:09") << "read by the global patterns";
}

// The conversion needs neither a list nor a window nor a database, so this is a plain TEST without
// the fixture.
TEST(ListCellNumbers, ATypedNumberIsStoredAsThatNumberOrRefusedWhereItsTypeCannotHoldIt) {
    const XiValueType amount = XiMake<XiValueTypeImp>(XiString("Amount"), kXiTypeNumeric, 2);
    // The limits are those of the target type. 1e3 is a whole number in exponent form and goes
    // into an integer as 1000, while 1.5 would lose its fraction and is refused. 3.2767e4 is
    // 32767, the most a 16-bit integer holds. 1e39 fits a double but not a Float. 1e307 fits a
    // double too, but scaled by 100 for two decimals it would be 1e309, which does not.
    const struct {
        const char* name;
        XiValue value;
        const char* text;
        bool taken;
        double stored;
    } cases[] = {
        {"an exponent into an integer", XiValue(int32_t{1}), "1e3", true, 1000},
        {"blanks, a sign and a point", XiValue(int32_t{1}), " +12.0 ", true, 12},
        {"the lowest LongInt", XiValue(int32_t{1}), "-2147483648", true, -2147483648.0},
        {"one past the largest LongInt", XiValue(int32_t{1}), "2147483648", false, 0},
        {"a big exponent into an integer", XiValue(int32_t{1}), "1e10", false, 0},
        {"a fraction into an integer", XiValue(int32_t{1}), "1.5", false, 0},
        {"infinity into an integer", XiValue(int32_t{1}), "inf", false, 0},
        {"NaN into an integer", XiValue(int32_t{1}), "nan", false, 0},
        {"hex into an integer", XiValue(int32_t{1}), "0x1A", false, 0},
        {"the largest ShortInt", XiValue(int16_t{1}), "3.2767e4", true, 32767},
        {"past the largest ShortInt", XiValue(int16_t{1}), "32768", false, 0},
        {"an exponent into a Double", XiValue(1.5), "2.5E-3", true, 0.0025},
        {"a bare fraction", XiValue(1.5), ".5", true, 0.5},
        {"a point after the digits", XiValue(1.5), "5.", true, 5},
        {"negative infinity into a Double", XiValue(1.5), "-Infinity", false, 0},
        {"NaN into a Double", XiValue(1.5), "NAN", false, 0},
        {"beyond a double", XiValue(1.5), "1e400", false, 0},
        {"a point alone", XiValue(1.5), ".", false, 0},
        {"an exponent without digits", XiValue(1.5), "1e", false, 0},
        {"two signs", XiValue(1.5), "--1", false, 0},
        {"two numbers", XiValue(1.5), "1 2", false, 0},
        {"beyond a Float", XiValue(new XiValueImp(XiMake<XiValueTypeImp>(kXiTypeFloat))), "1e39", false, 0},
        {"into a Float", XiValue(new XiValueImp(XiMake<XiValueTypeImp>(kXiTypeFloat))), "-0.25", true, -0.25},
        {"a Numeric rounds to its decimals", XiValue(new XiValueImp(amount)), "12.345", true, 12.35},
        {"a Numeric that overflows at its decimals", XiValue(new XiValueImp(amount)), "1e307", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XiValue value(new XiValueImp(*c.value));
        const double before = value.AsDouble();
        // The Float and Numeric values are made from a type alone and may start out null. The
        // state is noted here so that the check after the conversion can demand that a refusal
        // leaves a null value null.
        const bool wasNull = value->IsNull();
        // This one is an ASSERT because the checks after it depend on the verdict: they compare
        // with the stored number if the text was taken and with the former one if not.
        ASSERT_EQ(XiCvConvertCellText(value, XiString(c.text)), c.taken);
        EXPECT_EQ(value->IsNull(), !c.taken && wasNull);
        EXPECT_DOUBLE_EQ(value.AsDouble(), c.taken ? c.stored : before);
        // The number is converted to the value's type and not the other way round. After "1e3" a
        // LongInt must still be a LongInt and not have become a Double.
        EXPECT_EQ(value->GetTypeCode(), c.value->GetTypeCode());
    }
}

TEST_F(ListColumnTest, LeavingACellStoresWhatTheFieldTakes) {
    // Beeping is an option of the application's definition. It is switched on here because the
    // refusals below are expected to beep once each.
    application->Definition().SetBeepOnInvalidInput(true);
    // Index 1 has A = 1, which is the "1" expected below until a text is stored. The cell is then
    // made for this same row and its current group.
    ASSERT_TRUE(list->SetCurrentRow(1));
    XiHandle<XiCvColumnImp> column = Column({Composite(3810, {Composite(3294)})}, Name("A"));
    XiHandle<XiCvCellImp> cell;
    column->CreateCell(cell, 1, list->CurrentRow().Group());
    ASSERT_TRUE(cell.IsSet());
    const XiFocusEvent leave;
    // The value is fetched anew on each call, so the checks see what the last step stored. Null is
    // spelled out as "null" to tell it from an empty text.
    auto a = [&] {
        const XiValue value = list->CurrentRow().Group()->GetFirstRow()->ColumnAt(1)->GetValue();
        return value->IsNull() ? std::string("null") : std::string(value.AsString().c_str());
    };

    // The cell gets the focus but nothing has been typed, so the list is not editing. TakeText is
    // then given "99" and must ignore it: what counts is whether there was an edit, not whether
    // the text differs from the value.
    ASSERT_TRUE(cell->OnGetFocus(XiHandle<XiControlImp>()));
    EXPECT_FALSE(list->IsEditing());
    GroupProbe::runs = 0;
    EXPECT_TRUE(cell->TakeText(XiString("99"), leave));
    EXPECT_EQ(a(), "1") << "an unchanged cell stores nothing";
    EXPECT_EQ(GroupProbe::runs, 1) << "but its leave check runs";
    {
        // This second cell has a value check (3139) and no leave check (3810). Without an edit
        // there is no new value to check, so the probe's counter stays at the 1 it got from the
        // first cell.
        XiHandle<XiCvCellImp> checked;
        Column({Composite(3139, {Composite(3294)})}, Name("A"))
            ->CreateCell(checked, 1, list->CurrentRow().Group());
        ASSERT_TRUE(checked->OnGetFocus(XiHandle<XiControlImp>()));
        EXPECT_TRUE(checked->TakeText(XiString("99"), leave));
        EXPECT_EQ(GroupProbe::runs, 1) << "nor its value check";
    }

    // This marks the cell's text as edited, as typing would do. From here on TakeText converts and
    // stores what it is given.
    list->SetEditing(true);
    // The collecting error group takes the place of the application's error handler, so the
    // messages can be counted and read here.
    XiHandle<XiErrorGroupImp> shown = XiMake<XiErrorGroupImp>();
    application->SetErrorHandler(shown);
    for (const char* refused : {"12x", "inf", "1e10"}) {
        SCOPED_TRACE(refused);
        // Clearing the group for each text lets the count below be exactly 1. The beep counter
        // cannot be cleared that way and is compared with its value from just before.
        shown->Clear();
        const int beeps = plat::test::BeepCount();
        EXPECT_FALSE(cell->TakeText(XiString(refused), leave)) << "the focus stays";
        EXPECT_EQ(plat::test::BeepCount(), beeps + 1);
        EXPECT_EQ(a(), "1") << "nothing stored";
        ASSERT_EQ(shown->GetErrorCount(), 1) << "the refusal says why";
        EXPECT_NE(std::string(shown->GetMessage().c_str()).find(refused), std::string::npos);
    }
    // The count has not moved through the three refusals. A text that cannot be converted ends the
    // leaving at once, and the leave check is not asked about it.
    EXPECT_EQ(GroupProbe::runs, 1);
    EXPECT_TRUE(cell->TakeText(XiString("1e3"), leave));
    EXPECT_EQ(a(), "1000");

    EXPECT_TRUE(cell->TakeText(XiString("42"), leave));
    EXPECT_EQ(a(), "42");
    EXPECT_TRUE(cell->TakeText(XiString(""), leave));
    EXPECT_EQ(a(), "null") << "empty means null on a field that allows null";

    // The text "5" can be converted, so this time it is the leave check that decides. An abort and
    // a returned false have the same effect: TakeText answers false. The probe is set back
    // afterwards because its settings are static.
    GroupProbe::status = kXiExecuteAbort;
    EXPECT_FALSE(cell->TakeText(XiString("5"), leave)) << "a leave check that aborts keeps the focus";
    GroupProbe::status = kXiExecuteReturn;
    GroupProbe::result = 0;
    EXPECT_FALSE(cell->TakeText(XiString("5"), leave)) << "and one that returns false";
    GroupProbe::status = kXiExecuteGoOn;
    GroupProbe::result = -1;

    // The null key stores null and is not typed.
    SetA(list->CurrentRow().Group(), 8);
    // The edit mark is taken away first, so that finding it set after the key shows that the null
    // key itself made the edit. A is 8 at this point, so the change to null can be seen as well.
    list->SetEditing(false);
    XiKeyEvent key;
    // The key is read from the application's definition and not written down here, so the test
    // follows whatever key is set there. OnChar answers false for it, which keeps it from being
    // typed as a character.
    key.key = application->Definition().GetNullKey();
    EXPECT_FALSE(cell->OnChar(XiHandle<XiControlImp>(), key));
    EXPECT_EQ(a(), "null");
    EXPECT_TRUE(list->IsEditing());
    key.key = '7';
    EXPECT_TRUE(cell->OnChar(XiHandle<XiControlImp>(), key)) << "other keys are typed";

    // The stored value reaches the table when the row is left.
    SetA(list->CurrentRow().Group(), 8);
    ASSERT_TRUE(list->WriteBackCurrentRow());
    XiDbRowGroup stored;
    ASSERT_TRUE(XiMake<XiDbViewImp>(*items)->GetRecordAt(1, stored));
    EXPECT_EQ(A(stored), 8);
}

TEST_F(ListColumnTest, CellColoursAreReadInOrderAndBoundInTheWindow) {
    // Old serves as condition and as colour at once in the first item; the second has a background
    // and no condition. Changing the one variable therefore tests both uses.
    XiHandle<XiCvColumnImp> column = Column(
        {Composite(3045, {Expr(3022, "Old"), Expr(3046, "Old")}), Composite(3045, {Expr(3208, "Old")})},
        Name("A"));
    ASSERT_EQ(column->GetCellColors().GetCount(), 2);
    auto* conditional = column->GetCellColors().AtAs<XiCvCellColorImp>(0);
    auto* background = column->GetCellColors().AtAs<XiCvCellColorImp>(1);
    const XiExprContext context(window->GetContext().Get());
    XiColor colour;
    EXPECT_FALSE(conditional->Applies(context)) << "Old is 0";
    // The variable's value is changed in place and the column is not bound again. 0x00FF00 is not
    // 0, so it makes the condition true and is also the colour that comes back.
    ASSERT_TRUE(ValueOf(window->GetContext(), "Old")->AssignFrom(XiValue(int32_t{0x00FF00})));
    EXPECT_TRUE(conditional->Applies(context)) << "the condition reads the window's variable";
    ASSERT_TRUE(conditional->FirstColour(colour, context));
    EXPECT_EQ(colour, XiColor(0x00FF00u));
    EXPECT_FALSE(conditional->SecondColour(colour, context)) << "no background given";
    EXPECT_TRUE(background->Applies(context)) << "no condition";
    ASSERT_TRUE(background->SecondColour(colour, context));
    EXPECT_EQ(colour, XiColor(0x00FF00u));
    XiHandle<XiCvColumnImp> copy;
    column->Clone(copy);
    ASSERT_EQ(copy->GetCellColors().GetCount(), 2);
    // The entry in the copy is the same object, not an equal one, so a change made to it through
    // either column shows in both.
    EXPECT_EQ(copy->GetCellColors().AtAs<XiCvCellColorImp>(0), conditional) << "copies share the colours";
}

TEST_F(ListColumnTest, ACloneHasItsOwnLeaveCheckAndSharesItsBinding) {
    // The column has one of each: a leave check with the probe, an empty click action and a sort
    // field. The copy must have action objects of its own, while the bound position is the same
    // object in both columns and the sort field comes along.
    XiHandle<XiCvColumnImp> column =
        Column({Composite(3810, {Composite(3294)}), Composite(3417), Text(3438, "B")}, Name("A"));
    XiHandle<XiCvColumnImp> copy;
    column->Clone(copy);
    ASSERT_TRUE(copy.IsSet());
    ASSERT_NE(copy->GetLeaveCheck(), nullptr);
    EXPECT_NE(copy->GetLeaveCheck(), column->GetLeaveCheck());
    EXPECT_NE(copy->GetLeaveCheck()->action.Get(), column->GetLeaveCheck()->action.Get());
    EXPECT_NE(copy->GetClickAction().Get(), column->GetClickAction().Get());
    EXPECT_TRUE(copy->GetBoundPosition().SameObject(column->GetBoundPosition()));
    EXPECT_EQ(copy->GetSortFieldCount(), 1);
    EXPECT_EQ(copy->GetSortState(), 0);
    // The test's handle to the original is given up, so the copy has to hold what it needs by
    // itself.
    column.Reset();
    EXPECT_TRUE(copy->GetLeaveCheck()->action.IsSet()) << "the copy outlives the original";
}

// A column given no width is shown as wide as its heading's longest line, at
// eight pixels a character.
TEST_F(ListColumnTest, AColumnWithoutAWidthIsAsWideAsItsHeading) {
    // Six characters give 48 pixels. The second heading has lines of 2, 10 and 3 characters; the
    // longest counts, not the sum, and gives 80. The column's rectangle is 4 pixels wider than
    // that.
    const struct {
        const char* heading;
        int32_t characters;
    } cases[] = {{"abcdef", 6}, {"ab\nabcdefghij\nabc", 10}};
    std::vector<Prop> properties{Text(3008, "Items")};
    // The columns come from the list's own definition here and not from the Column helper, because
    // the width is seen only in a column that the list has laid out.
    for (int32_t i = 0; i < 2; ++i)
        properties.push_back(Composite(3123, {Int(1050, 20 + i), Str(1065, cases[i].heading)}));
    XiHandle<XiCvWindowImp> other;
    XiCvListImp* headed = ReadList(properties, other);
    ASSERT_NE(headed, nullptr);
    ASSERT_TRUE(other->Show());
    ASSERT_EQ(headed->GetChildCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].heading);
        XiRect rect;
        ASSERT_NE(headed->ColumnAt(i), nullptr);
        headed->ColumnAt(i)->GetColumnRect(rect);
        EXPECT_EQ(rect.right - rect.left - 4, 8 * cases[i].characters) << "within the two cell margins";
    }
}

} // namespace

namespace {

using namespace listtest;

// A table whose fields carry headings, display widths and a domain with a
// column width of its own.
class ColumnLabelTest : public ListTest {
protected:
    // The order matters: the reader for domains is installed and the schema is given a Domain
    // group before the text is read, since the text uses both. The group knows just what the text
    // needs: a name, a data type that can only be LongInt, and a number. The domain stands before
    // the table because the field Priced refers to it.
    void SetUp() override {
        ListTest::SetUp();
        XiDbInstallViewReaders(); // the domain's reader
        auto schema = fileengtest::FileDatabaseSchema();
        auto domain = dbtest::Group("Domain", 2039);
        domain->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
        domain->AddProperty(dbtest::Keywords("DataType", 2012, {{"LongInt", 2002}}), 0);
        domain->AddProperty(dbtest::Simple("Number", 2081, kXiKindInteger), 0);
        schema->AddProperty(XiResProperty(domain.Get()), 0);
        labels = runtimetest::NewFileDatabase(
            *application,
            "Name( Labels ) Version( \"1.0\" ) Domain { Name( Wide ) DataType( LongInt ) Number( 120 ) } "
            "Table { Name( Labelled ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( Two ) DataType( VarString ) Length( 20 ) Width( 3 ) Heading( \"abcde\nabcdef\" ) "
            "} "
            "Field { Name( Amp ) DataType( VarString ) Length( 4 ) Heading( \"&Name\" ) } "
            "Field { Name( Double ) DataType( LongInt ) Heading( \"a&&b\" ) } "
            "Field { Name( Last ) DataType( LongInt ) Heading( \"ab&\" ) } "
            "Field { Name( Priced ) Domain( Wide ) Heading( \"abcde\nabcdef\" ) } Key { Part( Id ) } }",
            schema, dir / "labels", dbErrors);
        ASSERT_TRUE(labels.IsSet());
        labels->FindTable(labelled, XiString("Labelled"));
        ASSERT_TRUE(labelled.IsSet());
        // The messages are compared with an empty list so that a definition read only in part is
        // noticed here, with its messages, and not later as a wrong width or heading.
        EXPECT_EQ(MessagesOf(*dbErrors), std::vector<std::string>{}) << "the definition reads";
    }
    // The table and then its database are let go before the base class clears up what they were
    // made with.
    void TearDown() override {
        labelled.Reset();
        labels.Reset();
        ListTest::TearDown();
    }
    XiDbDatabase labels;
    XiDbTable labelled;
};

TEST_F(ColumnLabelTest, TheFieldGivesItsColumnWidthHeadingAndVarStringFlag) {
    const XiDbView view = XiMake<XiDbViewImp>(*labelled);
    // Two has Width( 3 ), but its longest heading line has 6 characters, so it becomes 6 times 8,
    // or 48. Priced has the same heading and gets 120 from its domain instead. In headings a
    // single & is dropped, a double one becomes one &, and one at the end disappears. A width of
    // -1 means that the case does not check it.
    const struct {
        const char* field;
        int32_t width; // in pixels
        const char* heading;
        bool varString;
    } cases[] = {
        {"Two", 48, "abcde\nabcdef", true},
        {"Amp", -1, "Name", true},
        {"Double", -1, "a&b", false},
        {"Last", -1, "ab", false},
        {"Priced", 120, "abcde\nabcdef", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // The column stands alone, with neither list nor window. It gets its field by hand, and
        // BindToRowGroup then makes it take over the field's heading, width and flag.
        auto column = XiMake<XiCvColumnImp>(0, 0, XiString(c.field));
        column->SetBoundField(view->GetRowGroup()->ResolveColumn(XiString(c.field), true, XiError()));
        ASSERT_TRUE(column->IsBound());
        column->BindToRowGroup(view->GetRowGroup());
        XiString text;
        column->GetText(text);
        EXPECT_STREQ(text.c_str(), c.heading);
        if (c.width >= 0) {
            // GetWidth counts in characters: 6 for Two and 15 for Priced, which times 8 are the
            // pixels of the table.
            EXPECT_EQ(8 * column->GetWidth(), c.width) << "the XI column counts characters of 8 pixels";
        }
        EXPECT_EQ(column->HasVarStringFlag(), c.varString);
    }
}

} // namespace

namespace {

using namespace listtest;

TEST_F(ListColumnTest, ACellsHookTellsTheInterfaceWhetherItsRowChanged) {
    ASSERT_TRUE(list->SetCurrentRow(0));
    XiHandle<XiCvColumnImp> column = Column({}, Name("A"));
    XiHandle<XiCvCellImp> cell;
    column->CreateCell(cell, 0, list->CurrentRow().Group());
    XiHandle<XiHookImp> hook;
    // The hook is asked for by the general hook type, and the cell answers with its more special
    // one. The assertion checks this before the static_cast below relies on it.
    cell->CreateHook(hook, XiCvHookImp::StaticTypeId());
    ASSERT_TRUE(hook.IsSet() && hook->IsKindOf(XiCvCellHookImp::StaticTypeId()));
    auto& cellHook = static_cast<XiCvCellHookImp&>(*hook);
    // Two things can make the hook ask for validation, and they are tried one at a time: first the
    // edit mark with an unchanged row, then a changed row with the mark taken away again.
    list->SetEditing(false);
    EXPECT_FALSE(cellHook.NeedsFocusValidation()) << "nothing changed";
    list->SetEditing(true);
    EXPECT_TRUE(cellHook.NeedsFocusValidation()) << "the text was edited";
    list->SetEditing(false);
    SetA(list->CurrentRow().Group(), 77);
    EXPECT_TRUE(cellHook.NeedsFocusValidation()) << "the row holds a changed value";
    // The edit mark is still off from the step before, so only ResumeFocus can have set the one
    // found afterwards.
    cellHook.ResumeFocus(window->GetContext());
    EXPECT_TRUE(list->IsEditing()) << "a context event counts as an edit";
}

} // namespace
