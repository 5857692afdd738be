/*
 * Provides the fixture for tests on views over an Items table, with a table that observes its own
 * ranges and a client that logs changes. When a view asks CountingTable for a range, the table
 * lets its base class make one, wraps it in a CountingRange and hands that a reference to its log.
 * All ranges of one table therefore add to the same counters, which are not reset here, so a test
 * compares with an earlier value where previous activity matters. Whether a range scrolls is
 * decided when it is made, so the table's scrollable flag must be set before that.
 */
#pragma once

// Views over memory tables whose ranges count the records they read, and may
// scroll, so tests see how far each request reads.

#include <string>
#include <vector>

#include "core/defs/node_builder.h"
#include "db/views/view.h"
#include "tests/db/views/views_test_support.h"

namespace viewstest {

// Counts of one table's ranges.
struct RangeLog {
    // A call that finds no record counts too. MoveLast, MovePrevious, FindRecord and Seek don't
    // count.
    int32_t reads = 0;  // MoveFirst and MoveNext calls
    int32_t ranges = 0; // ranges made
    int32_t opens = 0;  // Open calls on made ranges
    XiExpr lastFilter;  // the filter of the last range's arguments
    // Taken from the second of the arguments' secondFlags when the last range was made.
    bool lastSuspended = false;
};

// Over the memory table's range. Scrollable: the records are taken once
// into a list and moved over by position.
class CountingRange : public XiDbRangeImp {
    XI_TYPE_KIND(CountingRange, XiDbRangeImp)

public:
    // A scrollable range reads all records here, straight from the inner range, so this doesn't
    // show in the log. The list isn't filled again later, so it keeps the records as they were at
    // this moment.
    CountingRange(const XiDbRange& inner, const XiDbRowGroup& group, RangeLog& log, bool scrollable)
        : inner_(inner), log_(log), scrollable_(scrollable) {
        if (!scrollable)
            return;
        XiDbRowGroup scratch = XiMake<XiDbRowGroupImp>(*group);
        for (bool got = inner_->MoveFirst(*scratch); got; got = inner_->MoveNext(*scratch)) {
            // The scratch row is overwritten by the next move, so each record needs a row of its
            // own with the values copied over.
            rows_.push_back(XiMake<XiDbRowImp>(*scratch->GetFirstRow()));
            rows_.back()->CopyValuesFrom(*scratch->GetFirstRow());
        }
    }
    void GetSortOrder(XiDbSortOrder& out) const override { inner_->GetSortOrder(out); }
    void Open(const XiDbRangeArguments& arguments) override {
        ++log_.opens;
        inner_->Open(arguments);
    }
    bool IsScrollable() const override { return scrollable_; }
    // -1 stands for a count that isn't known, since a range that doesn't scroll has no list to
    // measure.
    int32_t GetRecordCount(bool) override { return scrollable_ ? static_cast<int32_t>(rows_.size()) : -1; }
    bool UsesResultSet() const override { return false; }
    bool MoveFirst(XiDbRowGroupImp& out) override {
        ++log_.reads;
        return scrollable_ ? MoveTo(0, out) : inner_->MoveFirst(out);
    }
    bool MoveNext(XiDbRowGroupImp& out) override {
        ++log_.reads;
        // Before the first move the position is -1, so a MoveNext then lands on record 0.
        return scrollable_ ? MoveTo(position_ + 1, out) : inner_->MoveNext(out);
    }
    bool MoveLast(XiDbRowGroupImp& out) override {
        // With an empty list this asks for position -1 and fails. The same happens on a range that
        // doesn't scroll, whose list stays empty.
        return MoveTo(static_cast<int32_t>(rows_.size()) - 1, out);
    }
    int32_t GetPosition() const override { return position_; }
    bool MovePrevious(XiDbRowGroupImp& out) override { return MoveTo(position_ - 1, out); }
    // By the first column (the id), ascending.
    bool FindRecord(const XiDbRowImp& key, XiDbRowGroupImp& out) override {
        for (size_t i = 0; i < rows_.size(); ++i)
            if (IdAt(*rows_[i]) == IdAt(key))
                return MoveTo(static_cast<int32_t>(i), out);
        return false;
    }
    bool Seek(const XiDbRowImp& key, XiDbRowGroupImp& out) override {
        // Takes the first id that isn't below the key, which relies on the list being in ascending
        // id order. With 10, 20 and 30, key 15 lands on 20 and key 31 finds nothing.
        for (size_t i = 0; i < rows_.size(); ++i)
            if (IdAt(*rows_[i]) >= IdAt(key))
                return MoveTo(static_cast<int32_t>(i), out);
        return false;
    }
    int32_t CompareKeys(const XiDbRowGroupImp& a, const XiDbRowGroupImp& b) override {
        const int32_t x = IdAt(*a.GetFirstRow()), y = IdAt(*b.GetFirstRow());
        // Compares instead of subtracting, so ids far apart can't overflow.
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // All scrolling ends here. A position out of range changes neither the current position nor
    // the output: with three records and the last one current, MoveNext fails and stays at 2, and
    // a following MovePrevious goes to 1.
    bool MoveTo(int32_t position, XiDbRowGroupImp& out) override {
        if (position < 0 || position >= static_cast<int32_t>(rows_.size()))
            return false;
        position_ = position;
        out.AssignRow(*rows_[position]);
        return true;
    }

private:
    // Finding and comparing expect a whole number in the first column, so a table used for that
    // must put its id there.
    static int32_t IdAt(const XiDbRowImp& row) { return row.ColumnAt(0)->GetValue().AsLongInt(); }

    XiDbRange inner_;
    // Belongs to the table that made the range, which has to outlive it.
    RangeLog& log_;
    bool scrollable_;
    std::vector<XiDbRow> rows_;
    int32_t position_ = -1;
};

class CountingTable : public XiDbMemoryTableImp {
    XI_TYPE_KIND(CountingTable, XiDbMemoryTableImp)

public:
    CountingTable(const XiString& name, XiDbDatabaseImp* database, bool ignoreCase)
        : XiDbMemoryTableImp(name, database, ignoreCase) {}
    // The arguments must be set, as the filter and flags are noted from them after the inner range
    // is made.
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override {
        XiDbRange inner;
        XiDbMemoryTableImp::CreateRange(inner, arguments);
        ++log.ranges;
        log.lastFilter = arguments->filter;
        log.lastSuspended = arguments->secondFlags[1] != 0;
        out = XiMake<CountingRange>(inner, arguments->rowGroup, log, scrollable);
    }
    RangeLog log;
    bool scrollable = false;
};

// A client that writes down what it is told.
class Recorder : public XiDbClientImp {
    XI_TYPE_KIND(Recorder, XiDbClientImp)

public:
    void OnInsert(XiDbTableImp&, const XiDbRowImp&) override { events.push_back("insert"); }
    void OnUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) override {
        events.push_back("update");
    }
    void OnDelete(XiDbTableImp&, const XiDbRowImp&) override { events.push_back("delete"); }
    // The flag becomes part of the event's text, so a test can tell the two kinds of refresh apart
    // in the list.
    void OnRefresh(XiDbTableImp&, bool flag) override { events.push_back(flag ? "refresh1" : "refresh0"); }
    std::vector<std::string> events;
};

// The helpers below set these columns by position, 0 to 2, so their order matters. All of them
// allow null, so a test may store records with missing values, even in the key column.
inline const char* kItems = "Name(Items) Field{Name(Id) DataType(LongInt) AllowNull(true)} "
                            "Field{Name(Label) DataType(VarString) Length(20) AllowNull(true)} "
                            "Field{Name(Qty) DataType(LongInt) AllowNull(true)} Key{Part(Id)}";

class ViewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        XiDbTable made = Memory<CountingTable>(kItems);
        items = XiHandle<CountingTable>(static_cast<CountingTable*>(made.Get()));
    }
    // Records with the ids, label "L<id>" and quantity id % 3.
    void Fill(std::vector<int32_t> ids) {
        // A failed assertion leaves only this helper; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(database->BeginTransaction(false));
        for (int32_t id : ids) {
            XiDbRow row(new XiDbRowImp(*items));
            Set(*row, 0, std::to_string(id).c_str());
            Set(*row, 1, ("L" + std::to_string(id)).c_str());
            Set(*row, 2, std::to_string(id % 3).c_str());
            ASSERT_TRUE(items->InsertRecord(*row, true));
        }
        ASSERT_TRUE(database->EndTransaction(true));
    }
    // Runs one change in a transaction; the view hears of it at the end.
    template <class Change> void Commit(Change change) {
        ASSERT_TRUE(database->BeginTransaction(false));
        // Runs between begin and end, so several changes made in one call reach the view together.
        change();
        ASSERT_TRUE(database->EndTransaction(true));
    }
    // Builds a row without inserting it. A negative quantity means the usual one: ItemRow(5) gets
    // 5 % 3 = 2, while ItemRow(5, 0) gets 0.
    XiDbRow ItemRow(int32_t id, int32_t qty = -1) {
        XiDbRow row(new XiDbRowImp(*items));
        Set(*row, 0, std::to_string(id).c_str());
        Set(*row, 1, ("L" + std::to_string(id)).c_str());
        Set(*row, 2, std::to_string(qty < 0 ? id % 3 : qty).c_str());
        return row;
    }
    // A key group of the view holding the id.
    XiDbRowGroup Key(const XiDbView& view, int32_t id) {
        // A new group with the layout of the view's own, so setting the id leaves the view's rows
        // alone. Only column 0 of the first row is filled, which is enough as Id is the whole key.
        XiDbRowGroup key = XiMake<XiDbRowGroupImp>(*view->GetRowGroup());
        Set(*key->GetFirstRow(), 0, std::to_string(id).c_str());
        return key;
    }
    static std::string IdOf(const XiDbRowGroup& group) { return Text(*group->GetFirstRow(), 0); }
    // Ids of every record in view order, read by position.
    static std::string RecordIds(const XiDbView& view) {
        std::string out;
        XiDbRowGroup row;
        // Runs until a position has no record, so the view loads everything it is going to show.
        for (int32_t i = 0; view->GetRecordAt(i, row); ++i)
            out += (out.empty() ? "" : " ") + IdOf(row);
        return out;
    }
    // The column is counted in the first row of the view's group. The order has just this one
    // column; a view given it may append more in its own copy.
    static XiDbSortOrder OrderOn(int32_t column, bool descending = false) {
        auto order = XiMake<XiDbSortOrderImp>();
        order->AddOrderColumn(
            XiMake<XiDbOrderColumnImp>(XiMake<XiDbArrayPositionImp>(0, column), descending));
        return order;
    }
    XiHandle<CountingTable> items;
};

} // namespace viewstest
