#pragma once

// A fixture of the data-bound list's tests: the runtime application over
// the offscreen main frame with a file database of the newer kind in a
// temporary folder, holding Items (Id, A, B; key Id), Names (Name, N;
// key Name, a text) and Books (Id, Title, Year; key Id, titles unique), lists read from their definition
// nodes into windows, and message texts that show their id and arguments.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "db/core/database.h"
#include "db/core/database_registry.h"
#include "db/fileeng/kfs2_database.h"
#include "db/views/view.h"
#include "runtime/lists/list.h"
#include "script/model/action_errors.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/runtime/app/runtime_test_support.h"
#include "tests/runtime/windows/window_fixture.h"
#include "xin/printing/bitmap_window.h"

namespace listtest {

using namespace wintest;

// Message texts that show their id and their arguments.
class ListIds : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        static const std::map<XiStringId, const char*> formats = {
            {602, "602 %s %s"},   {618, "618 %s %s"},      {672, "672"},
            {779, "779"},         {2028, "2028 %s %s"},    {2038, "2038"},
            {3034, "3034"},       {3050, "3050"},          {3056, "3056"},
            {3236, "3236"},       {3262, "3262 %s %d %d"}, {3277, "3277"},
            {3009, "3009 %s %s"}, {3010, "3010"},          {3011, "3011"}};
        const auto found = formats.find(id);
        return XiString(found == formats.end() ? "" : found->second);
    }
};

// One record of Items.
struct Item {
    int32_t id, a, b;
};

class ListTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        XiStringTableAppend(new ListIds);
        RegisterKFS2Database(kXiDbTypeFile);
        RegisterDataBoundList();
        dir = std::filesystem::temp_directory_path() / ("runtime_lists_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        shop = runtimetest::NewFileDatabase(
            *application,
            "Name( Shop ) Version( \"1.0\" ) Table { Name( Items ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( A ) DataType( LongInt ) AllowNull( true ) } "
            "Field { Name( B ) DataType( LongInt ) AllowNull( true ) } Key { Part( Id ) } } "
            "Table { Name( Names ) Field { Name( Name ) DataType( VarString ) Length( 20 ) } "
            "Field { Name( N ) DataType( LongInt ) AllowNull( true ) } Key { Part( Name ) } } "
            "Table { Name( Books ) Field { Name( Id ) DataType( LongInt ) } "
            "Field { Name( Title ) DataType( VarString ) Length( 20 ) } "
            "Field { Name( Year ) DataType( LongInt ) AllowNull( true ) } Key { Part( Id ) } "
            "Index { Name( ByTitle ) Part( Title ) Unique( True ) } }",
            fileengtest::FileDatabaseSchema(), dir / "shop", dbErrors);
        ASSERT_TRUE(shop.IsSet());
        application->GetRootContext()->AddDatabase(shop);
        shop->FindTable(items, XiString("Items"));
        ASSERT_TRUE(items.IsSet());
    }
    void TearDown() override {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        plat::PumpUntilIdle();
        items.Reset();
        application->GetRootContext()->CloseDatabases();
        shop.Reset();
        WindowTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    void Insert(const std::vector<Item>& rows) {
        ASSERT_TRUE(shop->BeginTransaction(false));
        for (const Item& item : rows) {
            XiDbRow row(new XiDbRowImp(*items));
            (void)row->ColumnAt(0)->GetValue()->AssignFrom(XiValue(item.id));
            (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(item.a));
            (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(item.b));
            ASSERT_TRUE(items->InsertRecord(*row, false));
        }
        ASSERT_TRUE(shop->EndTransaction(true));
    }
    // The records of Items as the database holds them, by id; -1 for a null.
    std::map<int32_t, Item> Stored() {
        std::map<int32_t, Item> out;
        XiDbView view = XiMake<XiDbViewImp>(*items);
        XiDbRowGroup record;
        for (bool more = view->First(record); more && record.IsSet();) {
            const XiDbRow& row = record->GetFirstRow();
            auto value = [&](int32_t i) {
                const XiValue v = row->ColumnAt(i)->GetValue();
                return v->IsNull() ? -1 : v.AsLong();
            };
            out[value(0)] = Item{value(0), value(1), value(2)};
            XiDbRowGroup next;
            more = view->Next(record, next);
            record = next;
        }
        return out;
    }
    // The window of one list (id 7) with the properties; the list is null
    // when the window did not make one.
    XiCvListImp* ReadList(std::vector<Prop> properties, XiHandle<XiCvWindowImp>& window) {
        properties.insert(properties.begin(), Int(1050, 7));
        window = Build({Composite(kXiTypeDataBoundList, std::move(properties))});
        return Find<XiCvListImp>(window, 7);
    }
    // The message ids the definition's reading reported, in order (the
    // first number of each text).
    std::vector<std::string> ReadMessages() const {
        std::vector<std::string> ids;
        for (const std::string& text : MessagesOf(*readErrors)) {
            const size_t start = text.find_first_of("0123456789", text.find(' '));
            ids.push_back(start == std::string::npos ? text : text.substr(start));
        }
        return ids;
    }

    std::filesystem::path dir;
    XiHandle<XiErrorGroupImp> dbErrors = XiMake<XiErrorGroupImp>();
    XiDbDatabase shop;
    XiDbTable items;
};

// A list test over the given records of Items, whose action notes go to
// notes while it runs.
class NotedListTest : public ListTest {
protected:
    explicit NotedListTest(std::vector<Item> records) : records_(std::move(records)) {}
    void SetUp() override {
        ListTest::SetUp();
        Insert(records_);
        GetActionNoteErrors(savedNotes);
        SetActionNoteErrors(notes);
    }
    void TearDown() override {
        SetActionNoteErrors(savedNotes);
        ListTest::TearDown();
    }

    XiHandle<XiErrorGroupImp> notes = XiMake<XiErrorGroupImp>();
    XiError savedNotes;

private:
    std::vector<Item> records_;
};

// The lines sqlite3 answers for the statements over a database in memory,
// without their line ends: the peer that the lists' orders and conditions
// are checked against.
inline std::vector<std::string> SqliteLines(const std::string& sql) {
    std::vector<std::string> lines;
    FILE* pipe = popen(("/usr/bin/sqlite3 :memory: '" + sql + "'").c_str(), "r");
    if (!pipe)
        return lines;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines.push_back(text);
    }
    pclose(pipe);
    return lines;
}

// The statements that make the table t (id, a, b) of the rows.
template <class Rows> std::string SqliteTable(const Rows& rows) {
    std::string sql = "CREATE TABLE t(id INTEGER, a INTEGER, b INTEGER);";
    for (const Item& item : rows)
        sql += "INSERT INTO t VALUES(" + std::to_string(item.id) + "," + std::to_string(item.a) + "," +
               std::to_string(item.b) + ");";
    return sql;
}

// The ids that sqlite3 answers for the query over the rows, one per line.
inline std::vector<std::string> SqliteIds(const std::vector<Item>& rows, const std::string& orderBy) {
    return SqliteLines(SqliteTable(rows) + "SELECT id FROM t ORDER BY " + orderBy + ";");
}

// The colours of the window's client area in the rectangle, row by row
// from the top, each as 0xRRGGBB; empty when the snapshot fails.
inline std::vector<uint32_t> Pixels(XinWindow* window, const XiRect& area,
                                    const std::filesystem::path& file) {
    XiRect dest = area;
    if (XinWindowSnapshotSave(window, file.c_str(), &area, &dest, XinSnapshotFormat::kBitmap24) != 1)
        return {};
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                     bytes[at + 3] << 24);
    };
    if (bytes.size() < 54)
        return {};
    const uint32_t offset = word(10), width = word(18), height = word(22);
    const size_t stride = (width * 3 + 3) / 4 * 4;
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = offset + (height - 1 - y) * stride + x * 3; // rows stored bottom-up
            if (at + 2 >= bytes.size())
                return {};
            out.push_back(bytes[at + 2] << 16 | bytes[at + 1] << 8 | bytes[at]);
        }
    return out;
}

// The record's Id as text; "insert" for the insert row's null.
inline std::string IdOf(const XiDbRowGroup& record) {
    const XiValue value = record->GetFirstRow()->ColumnAt(0)->GetValue();
    return value->IsNull() ? "insert" : value.AsString().c_str();
}

} // namespace listtest
