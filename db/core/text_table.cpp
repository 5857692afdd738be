/*
 * Keeps the records of a comma-separated file in a memory table. Reading and changing records go
 * through Open, which loads the file by ReadFile on first use, and then on to the base class.
 * Changes set changed_, and Close calls WriteFile only when that flag is set. loaded_ tells
 * whether memory stands for the file; Close clears it, so that a later use loads again.
 */
#include "db/core/text_table.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/message_text.h"
#include "core/values/value_type.h"
#include "db/core/database_registry.h"
#include "db/core/db_messages.h"
#include "platform/os/temp_file_name.h"

namespace {

// ReadFile and WriteFile both ask this, so a type added here changes the file format in both
// directions.
bool IsQuoted(int32_t type) {
    return type == kXiTypeString || type == kXiTypeVarString || type == 7 || type == 8 || type == 9;
}

template <class... A> void Report(XiDbTableImp& table, int32_t code, int32_t messageId, const A&... args) {
    XiString text;
    LookupString(text, messageId, args...);
    table.ReportError(code, text);
}

} // namespace

XiDbTextTableImp::XiDbTextTableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                                   const XiHandle<XiExprContextImp>& context)
    : XiDbMemoryTableImp(XiString("TextTable"), database, false) {
    // The base class is built under the name TextTable before any property is read.
    ReadEachProperty(reader, [&] { return ReadProperty(reader, database, context); });
}

XiDbTextTableImp::XiDbTextTableImp(const XiString& name, const XiString& fileName)
    : XiDbMemoryTableImp(name, nullptr, false), fileName_(fileName) {}

XiDbTextTableImp::XiDbTextTableImp(const XiDbTableImp& source) : XiDbMemoryTableImp(source) {}

// Takes the file name itself and leaves other properties to the base class; the result tells
// whether the property was known.
bool XiDbTextTableImp::ReadProperty(XiResourceImp& reader, XiDbDatabaseImp* database,
                                    const XiHandle<XiExprContextImp>& context) {
    if (reader.GetKeywordId() == kXiKwTextTableFile) {
        fileName_ = reader.GetString();
        return true;
    }
    return XiDbMemoryTableImp::ReadProperty(reader, database, context);
}

void XiDbTextTableImp::Register(int32_t typeCode) {
    RegisterTableType(typeCode, MakeTextTable);
}

void MakeTextTable(XiHandle<XiDbTableImp>& out, XiResourceImp& reader, const XiDbDatabase& database,
                   const XiHandle<XiDbContextImp>& context) {
    out = XiDbTable(new XiDbTextTableImp(reader, database.Get(), XiHandle<XiExprContextImp>(context.Get())));
}

// Ends in one of three ways: the file is read, a missing file gives an empty table, or an error is
// reported and the table stays unloaded.
bool XiDbTextTableImp::Open() {
    if (loaded_)
        return true;
    std::ifstream in(fileName_.c_str());
    if (in.is_open()) {
        // Set before reading, so that an Open reached while records are being inserted returns at
        // once instead of loading the file again.
        loaded_ = 1;
        if (!ReadFile(in)) {
            Report(*this, kXiDbErrOpen, kXiMsgTextRead, fileName_);
            // Cleared again so that the next use retries the load.
            loaded_ = 0;
            return false;
        }
        return XiDbMemoryTableImp::Open();
    }
    std::error_code unknown;
    if (std::filesystem::exists(fileName_.c_str(), unknown) || unknown) {
        // An existing file that cannot be read is left as it is, and so is
        // one whose existence cannot even be learnt.
        Report(*this, kXiDbErrStorage, kXiMsgTextCreate, fileName_);
        return false;
    }
    // Reached only when the file does not exist. None is made here: it first appears when Close
    // writes a changed table.
    if (!CreateStorage()) {
        Report(*this, kXiDbErrStorage, kXiMsgTextCreate, fileName_);
        return false;
    }
    return XiDbMemoryTableImp::Open();
}

bool XiDbTextTableImp::CreateStorage() {
    std::error_code ignored;
    // The outcome of the removal is not looked at; the result is true either way.
    std::filesystem::remove(fileName_.c_str(), ignored);
    loaded_ = 1;
    return true;
}

// Reads character by character. For a text and a number field, the line "ab",12 gives ab up to the
// closing quote, takes the comma after it, then reads 12 up to the line end and inserts the
// record.
bool XiDbTextTableImp::ReadFile(std::istream& in) {
    XiDbRow row(new XiDbRowImp(*this));
    XiDbDatabaseImp* database = GetDatabase();
    // With a database, the whole load runs inside one transaction.
    if (database)
        (void)database->BeginTransaction(true);
    while (in.good()) {
        bool any = false; // characters of this record were read
        for (int32_t f = 0; f < GetFieldCount() && in.good(); ++f) {
            const XiDbFieldImp* field = FieldAt(f);
            const bool quoted = IsQuoted(field->ValueType()->GetTypeCode());
            int c = 0;
            if (quoted) {
                c = in.get();
                // End of file before the first field leaves any false, so the line end of the last
                // record does not add an empty one.
                if (c == EOF)
                    break;
                any = true;
                if (c != '"')
                    break;
            }
            std::string text;
            // A comma or line end stops a quoted value too, which is why values must not hold
            // them.
            for (c = in.get(); c != EOF && c != ',' && c != '\n' && !(quoted && c == '"'); c = in.get())
                text += static_cast<char>(c);
            any = any || !text.empty() || c != EOF;
            if (quoted && c == '"')
                c = in.get();
            XiDbColumnImp* column = row->ColumnAt(f);
            // WriteFile writes null as empty text. Here empty text becomes null again for quoted
            // types with a code of 7 or more; other fields are assigned the empty text.
            if (quoted && field->ValueType()->GetTypeCode() >= 7 && text.empty())
                column->GetValue()->SetNull(true);
            else
                column->GetValue()->Assign(XiValue(XiString(text.c_str())));
            if (c != ',' && c != '\n' && c != EOF)
                break; // characters after a closing quote end the record
            if (c == '\n' || c == EOF)
                break;
        }
        // The last record counts even without its line end.
        if (any && (in.good() || in.eof()))
            (void)InsertRecord(*row, false);
    }
    if (database)
        (void)database->EndTransaction(false);
    // Inserting the loaded records may have set the flag, though memory now holds just what the
    // file does.
    changed_ = 0;
    // Leaving the loop for another reason than the end of the file is a read error, which Open
    // reports.
    return in.eof();
}

bool XiDbTextTableImp::WriteFile(std::ostream& out) {
    XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*this);
    XiDbRange range;
    // The base class is named because this class's CreateRange would call Open first.
    XiDbMemoryTableImp::CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        const XiDbRowImp& row = *group->GetFirstRow();
        for (int32_t f = 0; f < GetFieldCount(); ++f) {
            if (f)
                out << ',';
            const XiValue& value = row.ColumnAt(f)->GetValue();
            const XiString text = value->IsNull() ? XiString() : value.AsString();
            if (IsQuoted(FieldAt(f)->ValueType()->GetTypeCode()))
                out << '"' << text.c_str() << '"';
            else
                out << text.c_str();
        }
        out << '\n';
    }
    return out.good();
}

// Writes first and empties memory last. When writing fails, the records, changed_ and loaded_ stay
// as they were, so Close can be called again.
bool XiDbTextTableImp::Close() {
    if (changed_) {
        // Written beside the file, then moved over it: a failed write keeps
        // the old file whole.
        const std::string target = fileName_.c_str();
        std::string temporary = target + ".tmp";
        // Made anew, never through a link or over a file left there.
        const int made = plat::CreateBeside(temporary, target);
        // Only the new, empty file is wanted from this call; its descriptor is closed because the
        // stream opens the file by name.
        bool written = made >= 0 && ::close(made) == 0;
        if (written) {
            std::ofstream out(temporary, std::ios::trunc);
            written = out.is_open() && WriteFile(out);
            out.close();
            // Tested after close, as buffered text may reach the disk, and fail, only then.
            written = written && !out.fail();
        }
        if (!written || !plat::ReplaceKeepingMode(temporary.c_str(), target.c_str())) {
            std::error_code failed;
            // Removes the temporary file only if it was made by this call.
            if (made >= 0)
                std::filesystem::remove(temporary, failed);
            Report(*this, kXiDbErrWrite, kXiMsgTextWrite, fileName_);
            return false;
        }
        changed_ = 0;
    }
    // The next use loads the file again. Memory is emptied by the base class's DeleteAll, since
    // this class's own would delete the file just written.
    loaded_ = 0;
    const bool closed = XiDbMemoryTableImp::Close();
    (void)XiDbMemoryTableImp::DeleteAll();
    return closed;
}

// The file goes first: if it cannot be removed, the records in memory stay. A file that is not
// there is no error.
bool XiDbTextTableImp::DeleteAll() {
    std::error_code failed;
    std::filesystem::remove(fileName_.c_str(), failed);
    if (failed)
        return false;
    return XiDbMemoryTableImp::DeleteAll();
}

void XiDbTextTableImp::CreateRange(XiHandle<XiDbRangeImp>& out,
                                   const XiHandle<XiDbRangeArgumentsImp>& arguments) {
    (void)Open();
    // Made even when Open failed; the error has been reported by then, and the range covers what
    // memory holds.
    XiDbMemoryTableImp::CreateRange(out, arguments);
}

int32_t XiDbTextTableImp::GetRecordCount() {
    // A table that cannot be loaded counts as empty.
    return Open() ? XiDbMemoryTableImp::GetRecordCount() : 0;
}

bool XiDbTextTableImp::FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                                  const XiHandleBase& extra) {
    return Open() && XiDbMemoryTableImp::FindRecord(index, key, out, extra);
}

bool XiDbTextTableImp::InsertPhysical(XiDbRowImp& row, bool keepGivenKey) {
    if (!Open())
        return false;
    // Must follow Open, because ReadFile ends by clearing the flag. It is set before the base
    // class tries, so a refused insert also makes Close write the file.
    changed_ = 1;
    return XiDbMemoryTableImp::InsertPhysical(row, keepGivenKey);
}

bool XiDbTextTableImp::UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) {
    if (!Open())
        return false;
    // Set after Open for the same reason as in InsertPhysical.
    changed_ = 1;
    return XiDbMemoryTableImp::UpdatePhysical(oldRow, newRow);
}

bool XiDbTextTableImp::DeletePhysical(const XiDbRowImp& row) {
    if (!Open())
        return false;
    changed_ = 1;
    return XiDbMemoryTableImp::DeletePhysical(row);
}
