/*
 * Follows dragged rows from the package they are packed into to the tables that receive them. The
 * first half builds packages from small memory tables, reads their Def and Data blocks back,
 * damages them, and checks the process-wide drag state that holds the drop table and the delivered
 * bytes. The second half reads drop entries from definitions and matches them against such
 * packages, with tagged action groups logging which actions ran. Because the drag state outlives a
 * single call, tests set and clear it around their own steps.
 */
#include "runtime/windows/drag_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/defs/resource_reader.h"
#include "core/values/value_type.h"
#include "db/core/access_row.h"
#include "db/core/domain.h"
#include "db/core/field.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"
#include "db/core/row_group.h"
#include "platform/window/drag_drop.h"
#include "xin/event_core.h"

namespace {

// Each call makes a new table of the same shape, so two results are equal in fields but are
// different objects. Tests that compare table pointers rely on that.
XiHandle<XiDbTableImp> Orders() {
    auto table = XiMake<XiDbMemoryTableImp>(XiString("Orders"), nullptr, false);
    const std::pair<const char*, int32_t> fields[] = {
        {"Id", kXiTypeLongInt}, {"Name", kXiTypeVarString}, {"Paid", kXiTypeBoolean}};
    for (const auto& [name, code] : fields)
        EXPECT_TRUE(table->AddField(
            XiMake<XiDbFieldImp>(XiString(name), XiValueType(XiMake<XiDbDomainImp>(code))), true));
    // A memory table keeps its rows in its keys' lists.
    auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
    // The key runs over Id, the first field; it has to be added before rows can be stored.
    key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(table->FieldAt(0)), false));
    EXPECT_TRUE(table->AddKey(key));
    return table;
}

// Columns are reached by position, so this fits tables with the field order Id, Name, Paid. The
// row is made for the table but not added to it.
XiHandle<XiDbRowImp> Row(XiDbTableImp& table, int32_t id, const char* name, bool paid) {
    XiHandle<XiDbRowImp> row(new XiDbRowImp(table));
    XiValue(row->ColumnAt(0)->GetValue()).AssignValue(XiValue(id));
    XiValue(row->ColumnAt(1)->GetValue()).AssignValue(XiValue(name));
    XiValue(row->ColumnAt(2)->GetValue()).AssignValue(XiValue(paid));
    return row;
}

// The block's properties as "id=value" texts, composites as "id{...}".
std::string Shown(XiResourceImp& reader) {
    // The walk goes depth first and puts a space after each node, also after a closing brace. A
    // field Id of type 2002 under 2026 gives "2026{2011=Id 2012=2002 } ". The root itself is not
    // printed, and a composite without children would be printed like a plain value.
    std::string out;
    const XiResNode& root = reader.GetRoot();
    std::function<void(const XiResNode&)> walk = [&](const XiResNode& node) {
        for (int32_t i = 0; i < node->GetChildCount(); ++i) {
            XiResNode child;
            node->GetChild(child, i);
            out += std::to_string(child->GetProperty()->GetId());
            if (child->GetChildCount() > 0) {
                out += "{";
                walk(child);
                out += "}";
            } else {
                XiString text;
                // Keywords of an anonymous definition have no names: their ids.
                if (child->GetProperty()->GetKind() == kXiKindKeyword)
                    text = child->GetValue().AsString();
                else
                    child->GetValueText(text);
                out += "=" + std::string(text.c_str());
            }
            out += " ";
        }
    };
    walk(root);
    return out;
}

// The drag gets its own Orders table while the rows may come from another one of the same shape.
// The rendered text is handed out when the caller asks for it.
std::vector<uint8_t> Package(const std::vector<XiHandle<XiDbRowImp>>& rows, XiString* text = nullptr) {
    auto table = Orders();
    XiCvDragRows drag(table);
    for (const auto& row : rows)
        drag.AddRow(*row);
    std::vector<uint8_t> package;
    XiString rendered;
    EXPECT_TRUE(drag.BuildPackage(package, rendered));
    if (text)
        *text = rendered;
    return package;
}

TEST(DragRowsTest, APackageCarriesTheTableAndTheRowsAndReadsBack) {
    auto table = Orders();
    XiString text;
    const std::vector<uint8_t> package =
        Package({Row(*table, 1, "Ann", false), Row(*table, 2, "Bob", true)}, &text);
    // Guards the reads below, which go up to byte 7 of the package.
    ASSERT_GE(package.size(), 16u);
    // The first four bytes, lowest first, count what follows them: a package of 204 bytes starts
    // with C8 00 00 00, which is 200. The last byte is widened to unsigned before the shift, since
    // shifting it by 24 as an int could reach the sign bit.
    const uint32_t length =
        package[0] | package[1] << 8 | package[2] << 16 | static_cast<uint32_t>(package[3]) << 24;
    EXPECT_EQ(length, package.size() - 4) << "a little-endian length, then the store";
    // The store begins right after the length word, so its four marker bytes are at 4 to 7.
    EXPECT_EQ((std::vector<uint8_t>(package.begin() + 4, package.begin() + 8)),
              (std::vector<uint8_t>{0x5A, 0xA5, 0xF1, 0xB1}));
    EXPECT_STREQ(text.c_str(), "1\tAnn\tFALSE\n2\tBob\tTRUE")
        << "tabs between columns, line feeds between rows";

    XiHandle<XiResourceImp> def, data;
    XiCvReadPackageBlock(def, package.data(), static_cast<int64_t>(package.size()), XiString("Def"));
    XiCvReadPackageBlock(data, package.data(), static_cast<int64_t>(package.size()), XiString("Data"));
    ASSERT_TRUE(def.IsSet() && data.IsSet());
    // One 2026 block per field, in table order, with the name under 2011 and the type keyword
    // under 2012: Id is a LongInt and gives 2002, Name gives 2009, Paid gives 2008.
    EXPECT_EQ(Shown(*def), "2011=Orders 2026{2011=Id 2012=2002 } 2026{2011=Name 2012=2009 } "
                           "2026{2011=Paid 2012=2008 } ");
    // One 3148 block per row with one 3028 per column. Text values are quoted here, unlike in the
    // tab-separated text above.
    EXPECT_EQ(Shown(*data), "3148{3028=1 3028=\"Ann\" 3028=FALSE } 3148{3028=2 3028=\"Bob\" 3028=TRUE } ");
    XiHandle<XiResourceImp> none;
    XiCvReadPackageBlock(none, package.data(), static_cast<int64_t>(package.size()), XiString("def"));
    EXPECT_TRUE(none.IsEmpty()) << "block names match exactly";
}

// The rows go into the native drag as the package (in the own format) and
// as their text; the drag state is gone once the drag returns.
TEST(DragRowsTest, DraggingOffersThePackageAndItsTextAndClearsTheState) {
    // Static, so that the runner below can fill them without capturing anything. The counter is
    // set to 0 by hand because a static keeps its value when the test is run again in the same
    // process.
    static std::string own, text;
    static int runs;
    runs = 0;
    plat::test::SetDragRunner([](const plat::DragData& data, plat::DWORD) -> plat::DWORD {
        ++runs;
        own = data.Get(XinOwnClipboardFormat);
        text = data.Get(plat::kDragTextFormat);
        return plat::DROPEFFECT_COPY;
    });
    auto table = Orders();
    XiCvDragRows empty(table);
    // Called with the runner in place, so a drag begun without rows would be counted.
    EXPECT_FALSE(empty.DoDragDrop());
    EXPECT_EQ(runs, 0) << "no rows, no drag";

    XiCvDragRows drag(table);
    drag.AddRow(*Row(*table, 1, "Ann", false));
    drag.AddRow(*Row(*table, 2, "Bob", true));
    std::vector<uint8_t> package;
    XiString rendered;
    ASSERT_TRUE(drag.BuildPackage(package, rendered));
    // The state is set by hand to give DoDragDrop something to clear; the empty table and data at
    // the end then mean that it was removed.
    XiCvSetDragState(table, package.data(), static_cast<int64_t>(package.size()));
    EXPECT_TRUE(drag.DoDragDrop());
    // Removed before the checks, so that a failed one cannot leave the recorder installed for
    // later tests.
    plat::test::SetDragRunner(nullptr);
    EXPECT_EQ(runs, 1);
    // Built from the byte range and not from a C string, since the length word contains zero
    // bytes.
    EXPECT_EQ(own, std::string(package.begin(), package.end())) << "the length word, then the store";
    EXPECT_EQ(text, "1\tAnn\tFALSE\n2\tBob\tTRUE");
    XiHandle<XiDbTableImp> left;
    XiCvGetDropTable(left);
    EXPECT_TRUE(left.IsEmpty());
    EXPECT_TRUE(XiCvGetDraggedData().empty());
}

TEST(DragRowsTest, NoRowsMakeNoPackage) {
    XiCvDragRows drag(Orders());
    // Both outputs start filled, which shows that a failed build empties them instead of leaving
    // old content.
    std::vector<uint8_t> package{1};
    XiString text("x");
    EXPECT_FALSE(drag.BuildPackage(package, text));
    EXPECT_TRUE(package.empty() && text.IsEmpty());
}

TEST(DragRowsTest, EachValueTypeIsAnnouncedByItsKeyword) {
    // Several types share a keyword: the whole-number types give 2002, Float, Double and Numeric
    // give 2004, and the three date and time types give 2005. Text, arrays, objects and the
    // unknown type all travel as 2009.
    const std::pair<int32_t, int32_t> cases[] = {
        {kXiTypeString, 2009},  {kXiTypeVarString, 2009}, {kXiTypeArray, 2009},   {kXiTypeObject, 2009},
        {kXiTypeUnknown, 2009}, {kXiTypeShortInt, 2002},  {kXiTypeLongInt, 2002}, {kXiTypeFloat, 2004},
        {kXiTypeDouble, 2004},  {kXiTypeNumeric, 2004},   {kXiTypeBoolean, 2008}, {kXiTypeDateTime, 2005},
        {kXiTypeDate, 2005},    {kXiTypeTime, 2005},      {kXiTypeBinary, 2218},
    };
    for (const auto& [code, keyword] : cases)
        EXPECT_EQ(XiCvPackageTypeKeyword(code), keyword) << "type " << code;
}

TEST(DragRowsTest, AMalformedPackageGivesNoBlock) {
    auto table = Orders();
    const std::vector<uint8_t> good = Package({Row(*table, 1, "Ann", false)});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // The length word still states the full size, so it promises five bytes more than are there.
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.end() - 5)});
    std::vector<uint8_t> longer = good;
    // Byte 3 is the highest of the little-endian length, so 0x7F there claims more than two
    // thousand million bytes.
    longer[3] = 0x7F; // the length claims far more than was delivered
    cases.push_back({"length beyond the delivery", longer});
    // Three bytes are fewer than the length word itself needs.
    cases.push_back({"no length word", std::vector<uint8_t>(good.begin(), good.begin() + 3)});
    std::vector<uint8_t> badRoot = good;
    // Four bytes of length word plus offset 8 within the store, so this is byte 12 of the package.
    badRoot[4 + 8] = 0xF0; // the root link points outside the store
    cases.push_back({"root outside the store", badRoot});
    std::vector<uint8_t> badMagic = good;
    // Flips the first marker byte from 0x5A to 0xA5; length and content stay as they were, so the
    // marker alone decides.
    badMagic[4] ^= 0xFF;
    cases.push_back({"foreign store", badMagic});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiHandle<XiResourceImp> def;
        XiCvReadPackageBlock(def, c.bytes.data(), static_cast<int64_t>(c.bytes.size()), XiString("Def"));
        EXPECT_TRUE(def.IsEmpty());
    }
}

TEST(DragRowsTest, TheDroppedRowsAreReadOnceIntoATableOfTheDropTablesShape) {
    auto source = Orders();
    // A third value in a row is more than the table holds: passed over.
    XiHandle<XiDbRowImp> wide(new XiDbRowImp(*source));
    // The added column gets index 3, behind Paid at index 2. Paid is left without a value, so the
    // row packs 2, Bob, nothing and 99.
    ASSERT_TRUE(wide->AddColumnLike(*wide->ColumnAt(0), true, false));
    XiValue(wide->ColumnAt(0)->GetValue()).AssignValue(XiValue(int32_t{2}));
    XiValue(wide->ColumnAt(1)->GetValue()).AssignValue(XiValue("Bob"));
    XiValue(wide->ColumnAt(3)->GetValue()).AssignValue(XiValue(int32_t{99}));
    const std::vector<uint8_t> package = Package({Row(*source, 1, "Ann", true), wide});
    auto drop = Orders();
    XiDbView none;
    // An earlier test could have left a drop table behind, and the next check needs a state
    // without one.
    XiCvClearDragState();
    XiCvGetDroppedRows(none);
    EXPECT_TRUE(none.IsEmpty()) << "no drop table, no rows";

    XiCvSetDragState(drop, package.data(), static_cast<int64_t>(package.size()));
    XiDbView view, again;
    XiCvGetDroppedRows(view);
    // The second request must return the view that the first one built; the pointers are compared
    // for this, as equal rows would not prove it.
    XiCvGetDroppedRows(again);
    ASSERT_TRUE(view.IsSet());
    EXPECT_EQ(view.Get(), again.Get()) << "one view per drop";
    std::vector<std::string> rows;
    XiDbRowGroup group;
    // Next gets a copy of the current group because the same variable also receives the result;
    // the copy keeps the old position alive while it is overwritten.
    for (bool more = view->First(group); more; more = view->Next(XiDbRowGroup(group), group))
        rows.push_back(std::string(group->AccessRowAt(0)->GetRow()->GetValuesText().c_str()));
    EXPECT_EQ(view->GetTable()->GetRecordCount(), 2);
    EXPECT_EQ(rows, (std::vector<std::string>{"Orders.Id(1) Orders.Name(Ann) Orders.Paid(TRUE) ",
                                              "Orders.Id(2) Orders.Name(Bob) Orders.Paid() "}))
        << "the second row's Paid was never set; its 99 beyond the columns is passed over";
    // All three handles are let go before the state is replaced, so nothing from the first drop is
    // still held here.
    view.Reset(); // no longer than the drop
    again.Reset();
    group.Reset();
    // The same table and bytes as before: setting the state is enough to discard the cached view,
    // even when nothing in it differs.
    XiCvSetDragState(drop, package.data(), static_cast<int64_t>(package.size()));
    XiCvGetDroppedRows(again);
    ASSERT_TRUE(again.IsSet()) << "a new state reads the rows again";
    EXPECT_EQ(again->GetTable()->GetRecordCount(), 2);
    again.Reset();
    XiCvClearDragState();
}

TEST(DragRowsTest, TheDragStateKeepsItsOwnCopyOfThePackage) {
    auto table = Orders();
    std::vector<uint8_t> delivered = Package({Row(*table, 1, "Ann", false)});
    // Copied before the buffer is wiped, as the comparison needs the original bytes.
    const std::vector<uint8_t> expected = delivered;
    XiCvSetDragState(table, delivered.data(), static_cast<int64_t>(delivered.size()));
    // Zeroed before it is released, because freed memory often still holds its old bytes and a
    // state that kept just the pointer might then seem right.
    std::fill(delivered.begin(), delivered.end(), 0);
    delivered.clear();
    delivered.shrink_to_fit(); // the delivering layer's buffer is gone
    EXPECT_EQ(XiCvGetDraggedData(), expected);
    XiHandle<XiDbTableImp> drop;
    XiCvGetDropTable(drop);
    // The table, unlike the bytes, is not copied: the state hands back the very same object.
    EXPECT_EQ(drop.Get(), table.Get());
    XiCvClearDragState();
    EXPECT_TRUE(XiCvGetDraggedData().empty());
    XiCvGetDropTable(drop);
    EXPECT_TRUE(drop.IsEmpty());
}

} // namespace

#include "runtime/app/context.h"
#include "runtime/windows/drop_info.h"
#include "script/model/action_group.h"
#include "script/model/script_variable.h"
#include "tests/runtime/windows/tagged_group.h"
#include "tests/runtime/windows/window_fixture.h"

namespace {

using wintest::Composite;
using wintest::Definition;
using wintest::Expr;
using wintest::Flag;
using wintest::Int;
using wintest::MakeTaggedGroup;
using wintest::Prop;
using wintest::TaggedRuns;
using wintest::Text;

// Reads drop entries against a context with one known table. The group creator, the run log and
// the drag state are shared by the process, so they are set up before each test and the creator
// and the state are reset after it.
class DropInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetGroupActionCreator(&MakeTaggedGroup);
        TaggedRuns::Clear();
        XiCvClearDragState();
    }
    void TearDown() override {
        SetGroupActionCreator(nullptr);
        XiCvClearDragState();
    }
    // A context that knows a table of the name and fields (LongInt).
    XiHandle<XiCvContextImp> ContextWith(const char* name, std::vector<const char*> fields) {
        // Also replaces the fixture's database and table, so the table member belongs to the
        // latest call. The table gets a bare pointer to its database, which the fixture's handle
        // keeps alive for the length of the test.
        auto context = XiMake<XiCvContextImp>();
        database = XiDbDatabase(new XiDbDatabaseImp(XiString("Work")));
        table = XiMake<XiDbMemoryTableImp>(XiString(name), database.Get(), false);
        for (const char* field : fields)
            EXPECT_TRUE(table->AddField(
                XiMake<XiDbFieldImp>(XiString(field), XiValueType(XiMake<XiDbDomainImp>(kXiTypeLongInt))),
                true));
        EXPECT_TRUE(database->AddTable(table));
        context->AddDatabase(database);
        return context;
    }
    // The info is bound to the context it was read with, which lets its entries find tables and
    // variables there. Reading errors add up in readErrors across calls.
    XiHandle<XiCvDropInfoImp> Read(const std::vector<Prop>& properties,
                                   const XiHandle<XiCvContextImp>& context) {
        XiResource reader = Definition(properties, readErrors);
        auto info = XiHandle<XiCvDropInfoImp>(
            new XiCvDropInfoImp(*reader, XiHandle<XiResVariableContextImp>(context)));
        info->Bind(XiHandle<XiResVariableContextImp>(context));
        return info;
    }
    // The record points into the package and copies nothing, so the vector must outlive the record
    // and must not change meanwhile; a temporary must not be passed.
    XiCvDropRecord RecordOf(const std::vector<uint8_t>& package) {
        XiCvDropRecord record;
        record.data = package.data();
        record.size = static_cast<int64_t>(package.size());
        return record;
    }
    XiHandle<XiErrorGroupImp> readErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase database;
    XiHandle<XiDbMemoryTableImp> table;
};

// Orders(Id, Name) as dragged.
std::vector<uint8_t> DraggedOrders() {
    // The fields are VarString here but LongInt in ContextWith, and the entries still match: names
    // and their order count, not types. The one row is left without values; it is there because a
    // drag without rows builds no package.
    auto orders = XiMake<XiDbMemoryTableImp>(XiString("Orders"), nullptr, false);
    for (const char* field : {"Id", "Name"})
        EXPECT_TRUE(orders->AddField(
            XiMake<XiDbFieldImp>(XiString(field), XiValueType(XiMake<XiDbDomainImp>(kXiTypeVarString))),
            true));
    XiCvDragRows drag(orders);
    XiHandle<XiDbRowImp> row(new XiDbRowImp(*orders));
    drag.AddRow(*row);
    std::vector<uint8_t> package;
    XiString text;
    EXPECT_TRUE(drag.BuildPackage(package, text));
    return package;
}

TEST_F(DropInfoTest, AnEntryMatchesATableOfTheSameNameAndFieldNamesInOrder) {
    struct Case {
        const char* name;
        const char* table;
        std::vector<const char*> fields;
        bool matches;
    } cases[] = {
        {"case ignored", "ORDERS", {"ID", "name"}, true},
        {"fields swapped", "Orders", {"Name", "Id"}, false},
        {"a third field", "Orders", {"Id", "Name", "Total"}, false},
        {"another table", "Items", {"Id", "Name"}, false},
    };
    const std::vector<uint8_t> package = DraggedOrders();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Name and fields vary per case while the package stays the same, so the context's table
        // alone decides the match.
        auto context = ContextWith(c.table, c.fields);
        auto info =
            Read({Composite(kXiKwDropEntry, {Text(kXiKwDropTable, c.table), Flag(kXiKwDropMove)})}, context);
        ASSERT_EQ(info->GetEntryCount(), 1);
        XiCvDropRecord record = RecordOf(package);
        EXPECT_EQ(info->CanDrop(record, XiHandle<XiResVariableContextImp>(context), true), c.matches);
        // On a refusal the move flag of the entry has no influence and the effect stays false.
        EXPECT_EQ(record.effect, c.matches) << "the entry's move flag";
        XiHandle<XiDbTableImp> drop;
        XiCvGetDropTable(drop);
        // The drop table is the context's own table, not one rebuilt from the package. The cast
        // gives both branches of the choice one pointer type.
        EXPECT_EQ(drop.Get(), c.matches ? static_cast<XiDbTableImp*>(table.Get()) : nullptr);
        EXPECT_EQ(XiCvGetDraggedData().empty(), !c.matches) << "a refusal clears the drag state";
    }
    EXPECT_EQ(readErrors->GetErrorCount(), 0);
}

TEST_F(DropInfoTest, CanDropAnswersFromTheFirstMatchAndDropRunsEveryMatch) {
    auto context = ContextWith("Orders", {"Id", "Name"});
    // Both variables must be in the context before the entries are read, since the entries refer
    // to them by name.
    ASSERT_TRUE(context->AddVariable(XiMake<XiResVariableImp>(XiString("Copy"), XiValue(true)), false));
    ASSERT_TRUE(context->AddVariable(XiMake<XiResVariableImp>(XiString("Option"), XiValue(false)), false));
    // The tags show which block ran: 1 and 3 are the can-drop actions of the first and second
    // entry, 2 and 4 their drop actions. The third entry names a table the context does not have.
    auto info =
        Read({Composite(kXiKwDropEntry, {Text(kXiKwDropTable, "Orders"), Expr(kXiKwDropCopyVariable, "Copy"),
                                         Composite(kXiKwDropCanDropActions, {Int(1, 1)}),
                                         Composite(kXiKwDropActions, {Int(1, 2)})}),
              Composite(kXiKwDropEntry, {Text(kXiKwDropTable, "Orders"), Flag(kXiKwDropMove),
                                         Expr(kXiKwDropOptionVariable, "Option"),
                                         Composite(kXiKwDropCanDropActions, {Int(1, 3)}),
                                         Composite(kXiKwDropActions, {Int(1, 4)})}),
              Composite(kXiKwDropEntry, {Text(kXiKwDropTable, "Nowhere")})},
             context);
    EXPECT_EQ(readErrors->GetErrorCount(), 1) << "the unknown table is reported";
    const std::vector<uint8_t> package = DraggedOrders();
    const XiHandle<XiResVariableContextImp> run(context);
    // Tag 1's status decides: going on accepts the drop, returning refuses it. In the refused
    // round the log is still just 1, so the second matching entry is not tried instead.
    for (const auto& [status, accepted] :
         {std::pair{kXiExecuteGoOn, true}, std::pair{kXiExecuteReturn, false}}) {
        SCOPED_TRACE(status);
        TaggedRuns::log.clear();
        TaggedRuns::statuses[1] = status;
        XiCvDropRecord record = RecordOf(package);
        EXPECT_EQ(info->CanDrop(record, run, false), accepted);
        EXPECT_EQ(TaggedRuns::log, (std::vector<int32_t>{1})) << "only the first match answers";
    }
    XiHandle<XiVariableImp> copy, option;
    context->LookupVariable(copy, XiString("Copy"));
    context->LookupVariable(option, XiString("Option"));
    XiValue value;
    copy->GetValue(value);
    EXPECT_TRUE(value.AsBoolean()) << "true when the caller's flag is false";

    // Tag 1 is still set to return from the last round, yet the drop goes through: Drop runs the
    // drop actions 2 and 4 and does not ask the can-drop actions again.
    TaggedRuns::log.clear();
    XiCvDropRecord record = RecordOf(package);
    // Reaches the script through the second entry's Option variable, which started at false and is
    // true after the drop.
    record.option = true;
    info->Drop(record, run, true);
    EXPECT_EQ(TaggedRuns::log, (std::vector<int32_t>{2, 4})) << "every match, in order";
    EXPECT_TRUE(record.effect);
    // The copy variable is the opposite of the caller's flag, so passing true here turns it to
    // false.
    copy->GetValue(value);
    EXPECT_FALSE(value.AsBoolean());
    option->GetValue(value);
    EXPECT_TRUE(value.AsBoolean());
}

TEST_F(DropInfoTest, DataWithoutATableDefinitionIsNeverAccepted) {
    auto context = ContextWith("Orders", {"Id", "Name"});
    auto info = Read({Composite(kXiKwDropEntry,
                                {Text(kXiKwDropTable, "Orders"), Composite(kXiKwDropActions, {Int(1, 9)})})},
                     context);
    // The length word says 5 and five bytes follow, so the framing is in order and the refusal
    // comes from the content having no table definition.
    const std::vector<uint8_t> plainText{5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'};
    XiCvDropRecord record = RecordOf(plainText);
    EXPECT_FALSE(info->CanDrop(record, XiHandle<XiResVariableContextImp>(context), true));
    // Called although CanDrop refused, to show that Drop checks the data itself and runs no
    // actions for it.
    info->Drop(record, XiHandle<XiResVariableContextImp>(context), true);
    EXPECT_TRUE(TaggedRuns::log.empty());
    // A record that was given no data at all is refused in the same way.
    XiCvDropRecord none;
    EXPECT_FALSE(info->CanDrop(none, XiHandle<XiResVariableContextImp>(context), true));
}

} // namespace
