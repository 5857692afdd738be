// The dBase engine over a table file and its index file made from the input:
// open, walk in key order, search, insert, update, close and open again.

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/defs/keyword.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/message_text.h"
#include "db/core/column_expr.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/range.h"
#include "db/core/row_group.h"
#include "db/fileeng/dbase/dbase_database.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_support.h"
#include "script/model/variable_context.h"
#include "script/reader/string_stream.h"
#include "script/reader/text_parser.h"

namespace {

// A table with a field of every type the engine stores, a primary key and
// two more indexes (one of two parts, one descending).
const char kDefinition[] = "Name( Shop )\n"
                           "Table { Name( Items )\n"
                           "  Field { Name( Id ) DataType( LongInt ) }\n"
                           "  Field { Name( Label ) DataType( VarString ) Length( 20 ) }\n"
                           "  Field { Name( Code ) DataType( String ) Length( 4 ) }\n"
                           "  Field { Name( Price ) DataType( Double ) }\n"
                           "  Field { Name( Ratio ) DataType( Float ) }\n"
                           "  Field { Name( Small ) DataType( ShortInt ) }\n"
                           "  Field { Name( Amount ) DataType( Numeric ) Length( 12 ) }\n"
                           "  Field { Name( InStock ) DataType( Boolean ) }\n"
                           "  Key { Part( Id ) }\n"
                           "  Index { Name( ByLabel ) Part( Label ) Part( Small ) }\n"
                           "  Index { Name( Dearest ) DescendingPart( Price ) } }\n";

// The database of the definition, reporting into errors; null when the
// definition is not read.
XiHandle<XiDbDBaseDatabaseImp> Define(const XiHandle<XiErrorGroupImp>& errors) {
    // Both callers end with ClearDatabaseTypes, so the type has to be registered again on each
    // call.
    RegisterDBaseDatabase(kXiDbTypeDBase);
    auto context = XiMake<XiDbContextImp>();
    auto definitions = XiMake<XiResVariableContextImp>();
    definitions->SetParent(context);
    auto stream = XiMake<XiResStringStreamImp>(XiString(kDefinition), XiError(errors));
    auto parser = XiMake<XiResParseImp>(stream, XiError(errors), 0);
    XiResource reader =
        XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(FuzzDatabaseSchema()), XiResVariableContext(definitions),
                              XiError(errors), nullptr, 0, 1, 1);
    XiDbDatabase made;
    CreateDatabase(made, kXiDbTypeDBase, *reader, context, kXiDbLoadProject, XiString());
    // The definition names one table, so another count means that it was read wrongly. Exercise
    // and MakeDBaseSeed rely on this check, as they take Tables().At(0) without one of their own.
    if (made.IsEmpty() || made->Tables().GetCount() != 1)
        return XiHandle<XiDbDBaseDatabaseImp>();
    made->SetErrorReceiver(errors);
    made->Tables().At(0)->SetErrorReceiver(errors);
    return XiHandle<XiDbDBaseDatabaseImp>(static_cast<XiDbDBaseDatabaseImp*>(made.Get()));
}

// The path has no extension: callers pass "shop", and the table is then found in shop.dbf and its
// indexes in shop.dbx.
bool OpenAt(XiDbDBaseDatabaseImp& db, const char* path, bool create) {
    return create ? db.Create(XiString(path), XiString(), XiString(), XiString())
                  : db.Open(XiString(path), XiString(), XiString(), XiString());
}

// Fills a row by position, in the field order of kDefinition. Values beyond the last column are
// ignored, and columns beyond the last value stay as the new row made them, so {"1"} sets just Id.
// A null pointer makes the column null; a text that does not convert is no failure here, as the
// result is dropped.
XiDbRow RowOf(XiDbTableImp& table, const std::vector<const char*>& values) {
    XiDbRow row(new XiDbRowImp(table));
    for (size_t i = 0; i < values.size() && i < static_cast<size_t>(row->GetColumnCount()); ++i) {
        XiDbColumnImp* column = row->ColumnAt(static_cast<int32_t>(i));
        if (values[i])
            (void)column->GetValue()->AssignFrom(XiValue(values[i]));
        else
            column->GetValue()->SetNull(true);
    }
    return row;
}

// Every record a range over the filter delivers (the filter made over the
// range's own row group by column and text), read as text.
int32_t Walk(XiDbTableImp& table, int32_t column, const char* from) {
    // Columns count from 0, so column 3 with "-1e300" gives the filter Price >= -1e300. A negative
    // column leaves the filter empty, and from is then unused.
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(table);
    XiExpr filter;
    if (column >= 0)
        filter = XiDbColumnExprImp::Of(*group->GetFirstRow()->ColumnAt(column)) >= XiExpr(XiValue(from));
    auto arguments = XiMake<XiDbRangeArgumentsImp>(filter, group);
    XiDbRange range;
    table.CreateRange(range, arguments);
    if (range.IsEmpty())
        return 0;
    XiDbRowGroupImp out(table);
    int32_t count = 0;
    // The index comes from the input and may lead round in a circle; the cap ends such a walk.
    for (bool more = range->MoveFirst(out); more && count < 100000; more = range->MoveNext(out)) {
        const XiDbRowImp& row = *out.GetFirstRow();
        for (int32_t i = 0; i < row.GetColumnCount(); ++i) {
            XiString text;
            row.ColumnAt(i)->GetValue()->ToString(text);
        }
        ++count;
    }
    return count;
}

// Inserts after when before is empty, else updates the record that before describes, in a
// transaction of its own. Results are dropped because a made-up file may well refuse a change.
void Change(XiDbTableImp& table, const std::vector<const char*>& before,
            const std::vector<const char*>& after) {
    (void)table.GetDatabase()->BeginTransaction(false);
    if (before.empty())
        (void)table.InsertRecord(*RowOf(table, after), true);
    else
        (void)table.UpdateRecord(*RowOf(table, before), *RowOf(table, after));
    (void)table.GetDatabase()->EndTransaction(true);
}

void Exercise(XiDbDBaseDatabaseImp& db) {
    XiDbTableImp& table = *db.Tables().At(0);
    (void)table.GetRecordCount();
    Walk(table, -1, "");
    Walk(table, 1, "");
    Walk(table, 3, "-1e300");
    XiDbIndex primary;
    table.GetIndex(primary, 0);
    XiDbRow found(new XiDbRowImp(table));
    // The search rows carry Id alone, the one part of the primary key.
    for (const char* id : {"1", "2", "7"})
        (void)table.FindRecord(primary, *RowOf(table, {id}), *found, XiHandleBase());
    // The insert has to come first: the last update names this record by its full values, while
    // the one between names its record by Id alone.
    Change(table, {}, {"9", "Fuzz", "ab", "2.5", "0.5", "3", "12.25", "TRUE"});
    Change(table, {"1"}, {"1", "Changed", "cd", "7", "1", "-2", "1", "FALSE"});
    Change(table, {"9", "Fuzz", "ab", "2.5", "0.5", "3", "12.25", "TRUE"},
           {"9", "Again", nullptr, "-1", nullptr, "4", nullptr, nullptr});
    Walk(table, 1, "A");
}

} // namespace

int FuzzDBase(const uint8_t* data, size_t size) {
    // The input: the index file's length (u16), the index file, the table file.
    if (size < 2)
        return 0;
    // The length is clamped to the bytes that follow it. For 05 00 and three more bytes it is
    // min(3, 5) = 3, which leaves an empty table file.
    const size_t indexLength = std::min<size_t>(size - 2, data[0] | (data[1] << 8));
    InFuzzDirectory here;
    WriteFuzzFile("shop.dbx", data + 2, indexLength);
    WriteFuzzFile("shop.dbf", data + 2 + indexLength, size - 2 - indexLength);
    // Declared outside the block below, so that the group is still there for ShowFuzzErrors after
    // the database handle is gone.
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp(0));
    {
        XiHandle<XiDbDBaseDatabaseImp> db = Define(errors);
        if (db.IsEmpty())
            std::abort(); // the definition is fixed: it always reads
        // The second pass opens the files as the first close left them, so it reads the engine's
        // own output and tries to insert Id 9 once more. A refused open ends the loop.
        for (int pass = 0; pass < 2 && OpenAt(*db, "shop", false); ++pass) {
            Exercise(*db);
            (void)db->Close(false);
        }
    }
    // What is registered outlives the database handle, so it is cleared here to keep one input
    // from affecting the next.
    ClearDatabaseTypes();
    XiDbTableGlobalName::ClearAll();
    std::remove("shop.dbf");
    std::remove("shop.dbx");
    ShowFuzzErrors(errors);
    return 0;
}

bool MakeDBaseSeed(const char* folder, const char* name, const std::vector<std::vector<const char*>>& rows) {
    InFuzzDirectory here;
    std::remove("shop.dbf");
    std::remove("shop.dbx");
    XiHandle<XiErrorGroupImp> errors(new XiErrorGroupImp(0));
    bool ok = false;
    {
        XiHandle<XiDbDBaseDatabaseImp> db = Define(errors);
        ok = db.IsSet() && OpenAt(*db, "shop", true);
        for (size_t i = 0; ok && i < rows.size(); ++i)
            Change(*db->Tables().At(0), {}, rows[i]);
        if (ok) {
            // The indexes are built and saved with the table.
            Walk(*db->Tables().At(0), 1, "");
            Walk(*db->Tables().At(0), 3, "-1e300");
            ok = db->Close(false);
        }
    }
    ClearDatabaseTypes();
    XiDbTableGlobalName::ClearAll();
    const std::string index = ReadFuzzFile("shop.dbx"), table = ReadFuzzFile("shop.dbf");
    std::string input;
    // The inverse of the split in FuzzDBase: an index file of 0x0400 bytes gives the length bytes
    // 00 04. A size of 0x10000 or more does not fit and makes the function return false.
    input.push_back(static_cast<char>(index.size() & 0xFF));
    input.push_back(static_cast<char>(index.size() >> 8));
    input += index + table;
    // InFuzzDirectory is still in force here, so a relative folder would be taken from the private
    // directory.
    const std::string path = std::string(folder) + "/" + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    ok = ok && out && std::fwrite(input.data(), 1, input.size(), out) == input.size();
    if (out)
        std::fclose(out);
    return ok && errors->GetCode() == 0 && index.size() < 0x10000;
}
