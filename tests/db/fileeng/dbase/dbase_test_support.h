/*
 * Gives the dBase tests two ways to a table file: through the API, where Define builds a database
 * and Create or Open takes the path, and by hand, where HandFile lays out the bytes and WriteBytes
 * stores them. ReadBytes and Le suit checks on the stored bytes, while Walk reads the records back
 * through a range as plain text. Insert and Update wrap their change in a transaction of its own.
 * Define relies on SetUp having registered the dBase type first.
 */
#pragma once
// Fixtures of the dBase tests: a fresh temporary folder made current,
// message texts that show their ids, dBase databases built from definition
// text, and helpers to read and write the files byte by byte.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "db/core/column_expr.h"
#include "db/core/database_registry.h"
#include "db/core/range.h"
#include "db/fileeng/dbase/dbase_database.h"
#include "db/fileeng/dbase/dbase_range.h"
#include "tests/db/core/db_test_support.h"

namespace dbasetest {

using Bytes = std::vector<uint8_t>;

inline XiHandle<XiResCompositePropertyImp> DatabaseSchema() {
    auto root = XiMake<XiResCompositePropertyImp>(XiString("Database"), -1);
    root->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
    root->AddProperty(XiResProperty(dbtest::TableSchemaAs("Table", 2033)), 0);
    return root;
}

// A file that cannot be opened gives an empty vector, just as an empty file does; FileExists tells
// a missing file from an empty one.
inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the old content entirely, so a shorter byte list leaves no tail behind. The stream
// closes on return, so the bytes are written out before the caller opens the file again.
inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Reads a little-endian number by starting at its highest byte: 61 01 with width 2 gives 0x0161,
// which is 353. The caller keeps at + width within the bytes, and width at most 4, since higher
// bytes would be shifted out of the result.
inline uint32_t Le(const Bytes& b, size_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

// A table file written by hand: fields (name, type letter, width), then
// records as their full text (flag byte included).
struct HandField {
    const char* name;
    char type;
    int width;
};
inline Bytes HandFile(const std::vector<HandField>& fields, const std::vector<std::string>& records,
                      int recordLength = -1) {
    // Starts at 1 for the flag byte that leads a record: fields of widths 4 and 10 give a length
    // of 15.
    int length = 1;
    for (const HandField& f : fields)
        length += f.width;
    // A caller may pass a length that disagrees with the field widths, to build a header that
    // contradicts its fields; a negative one means the computed length.
    if (recordLength < 0)
        recordLength = length;
    Bytes b(32, 0);
    b[0] = 3;
    const size_t count = records.size();
    for (int i = 0; i < 4; ++i)
        b[4 + i] = static_cast<uint8_t>(count >> (8 * i));
    // 32 bytes of file header, 32 for a field and 1 for the closing 0x0D: two fields give 97, the
    // offset where the first record starts.
    const int header = 32 * static_cast<int>(fields.size()) + 33;
    b[8] = static_cast<uint8_t>(header), b[9] = static_cast<uint8_t>(header >> 8);
    b[10] = static_cast<uint8_t>(recordLength), b[11] = static_cast<uint8_t>(recordLength >> 8);
    for (const HandField& f : fields) {
        Bytes d(32, 0);
        // At most 11 bytes of the name are copied. A shorter name is followed by zeros from the
        // fresh descriptor, while one of 11 fills its space with no zero after it.
        for (size_t i = 0; f.name[i] && i < 11; ++i)
            d[i] = static_cast<uint8_t>(f.name[i]);
        d[11] = static_cast<uint8_t>(f.type);
        // One byte holds the width, so it must stay below 256; 300 would be stored as 44 while the
        // record length still counted 300.
        d[16] = static_cast<uint8_t>(f.width);
        b.insert(b.end(), d.begin(), d.end());
    }
    b.push_back(0x0D);
    // Records go in exactly as given, neither padded nor cut, so a text of another length shifts
    // the records after it.
    for (const std::string& r : records)
        b.insert(b.end(), r.begin(), r.end());
    return b;
}

class DBaseTest : public dbtest::ScratchDatabaseTest {
protected:
    DBaseTest() : ScratchDatabaseTest("dbase") {}

    void SetUp() override {
        ScratchDatabaseTest::SetUp();
        RegisterDBaseDatabase(kXiDbTypeDBase);
    }

    // A dBase database from definition text (the body of the database).
    // With attach set the database and its table report to the fixture's
    // receiver; else they keep their own.
    XiHandle<XiDbDBaseDatabaseImp> Define(const std::string& text, bool attach = true) {
        // The downcast below is unchecked and holds because the type code passed here is the one
        // SetUp registered for dBase.
        XiDbDatabase made = DefineDatabase(text, DatabaseSchema(), kXiDbTypeDBase, attach);
        return XiHandle<XiDbDBaseDatabaseImp>(static_cast<XiDbDBaseDatabaseImp*>(made.Get()));
    }
    // Gives the first table, or nullptr when the definition has none. The raw pointer owns
    // nothing, so keep the database handle alive while using it.
    static XiDbDBaseTableImp* Table(const XiHandle<XiDbDBaseDatabaseImp>& db) {
        return db->Tables().GetCount() ? static_cast<XiDbDBaseTableImp*>(db->Tables().At(0)) : nullptr;
    }
    static bool Open(const XiHandle<XiDbDBaseDatabaseImp>& db, const char* path) {
        return db->Open(XiString(path), XiString(), XiString(), XiString());
    }
    static bool Create(const XiHandle<XiDbDBaseDatabaseImp>& db, const char* path) {
        return db->Create(XiString(path), XiString(), XiString(), XiString());
    }
    // "code/id args" of every error, in order.
    std::vector<std::string> Reports() const {
        // The text up to the first # is dropped, then the placeholders no argument filled. With
        // code 210, "#2027 %s|%s" loses "|%s", then " %s", and becomes "210/2027"; the loop must
        // run first, as it uncovers the " %s" at the end.
        std::vector<std::string> out;
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i) {
            std::string text = errors->GetErrorAt(i)->GetMessage().c_str();
            const size_t at = text.find('#');
            std::string rest = at == std::string::npos ? text : text.substr(at + 1);
            while (rest.size() >= 3 && rest.compare(rest.size() - 3, 3, "|%s") == 0)
                rest.resize(rest.size() - 3);
            if (rest.size() >= 3 && rest.compare(rest.size() - 3, 3, " %s") == 0)
                rest.resize(rest.size() - 3);
            out.push_back(std::to_string(errors->GetErrorAt(i)->GetCode()) + "/" + rest);
        }
        return out;
    }
    // A row of the table with the values in field order (null: nullptr).
    static XiDbRow Row(XiDbTableImp& table, std::vector<const char*> values) {
        return dbtest::RowOf(table, values);
    }
    static std::string Text(const XiDbRowImp& row, int32_t column) {
        const XiValue& value = row.ColumnAt(column)->GetValue();
        if (value->IsNull())
            return "null";
        // Floating values are written in the shortest form that reads back to the same double, so
        // 2.5 gives "2.5" and 3.0 gives "3", whatever ToString would print. 64 characters are
        // ample for that form.
        const int32_t code = value->GetTypeCode();
        if (code == kXiTypeDouble || code == kXiTypeFloat) {
            char buffer[64];
            return std::string(buffer, std::to_chars(buffer, buffer + 64, XiValue(value).AsDouble()).ptr);
        }
        XiString text;
        value->ToString(text);
        return text.c_str();
    }
    // The text left-aligned in a field of the width.
    static std::string Pad(const std::string& text, size_t width) {
        // A text already as wide or wider comes back uncut; the test also keeps the unsigned
        // subtraction from wrapping.
        return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
    }
    static bool Insert(XiDbTableImp& table, std::vector<const char*> values) {
        XiDbRow row = Row(table, values);
        (void)table.GetDatabase()->BeginTransaction(false);
        // Only this result is returned. The transaction is ended after a failed insert too, so the
        // level opened above never stays open for the next call.
        const bool ok = table.InsertRecord(*row, true);
        (void)table.GetDatabase()->EndTransaction(true);
        return ok;
    }
    // Both lists hold a value for the whole row, in field order: before describes the record as it
    // stands, after what replaces it.
    static bool Update(XiDbTableImp& table, std::vector<const char*> before, std::vector<const char*> after) {
        XiDbRow oldRow = Row(table, before), newRow = Row(table, after);
        (void)table.GetDatabase()->BeginTransaction(false);
        const bool ok = table.UpdateRecord(*oldRow, *newRow);
        (void)table.GetDatabase()->EndTransaction(true);
        return ok;
    }
    // The records a range over the filter delivers, each as its columns'
    // texts joined by ",", one per line. The filter is made over the
    // range's own row group.
    using FilterMaker = XiExpr (*)(const XiDbRowGroup& group);
    static std::string Walk(XiDbTableImp& table, FilterMaker filter = nullptr, int32_t* count = nullptr) {
        // The filter's column expressions point into this group's row, so the same group must go
        // into the range arguments. The records are delivered into a separate group, out.
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(table);
        auto arguments = XiMake<XiDbRangeArgumentsImp>(filter ? filter(group) : XiExpr(), group);
        XiDbRange range;
        table.CreateRange(range, arguments);
        // Asked before the first move, so the count does not depend on the walk. A caller can
        // compare it with the number of lines returned.
        if (count)
            *count = range->GetRecordCount(false);
        XiDbRowGroupImp out(table);
        // Two records may give "1,Ann\n2,null\n"; a range that delivers nothing gives an empty
        // text.
        std::string text;
        for (bool more = range->MoveFirst(out); more; more = range->MoveNext(out)) {
            const XiDbRowImp& row = *out.GetFirstRow();
            for (int32_t i = 0; i < row.GetColumnCount(); ++i)
                text += (i ? "," : "") + Text(row, i);
            text += "\n";
        }
        return text;
    }
    // For use inside a FilterMaker: pass on the group it received, since the expression is tied to
    // that group's own column.
    static XiExpr Col(const XiDbRowGroup& group, int32_t i) {
        return XiDbColumnExprImp::Of(*group->GetFirstRow()->ColumnAt(i));
    }
    static XiExpr Num(int32_t n) { return XiExpr(XiValue(n)); }
    static XiExpr Str(const char* text) { return XiExpr(XiValue(text)); }
};

} // namespace dbasetest
