/*
 * Draws a workload from a seed and replays it on a database table. MakeLedgerPlan applies each
 * drawn change to a map of rows and fingerprints the map after each transaction; ApplyTransaction
 * carries out the same changes on the real table, and ReadRows brings its contents back as the
 * same kind of map, so that equal fingerprints show which transaction the table stands at. An
 * Engine must exist first: DefineLedger needs the contexts it holds and the database type its
 * constructor registers.
 */
#include "tests/db/fileeng/powerloss/ledger_plan.h"

#include <random>

#include "tests/db/fileeng/fileeng_test_support.h"

namespace powerloss {

// Order matters here: rows are built and read by position as Id, Serial, Text, and Stored looks an
// id up through index 0.
const char* const kLedgerDefinition = "Name( Ledger ) Version( \"1.0\" )\n"
                                      "Table { Name( Entries )\n"
                                      "  Field { Name( Id ) DataType( LongInt ) }\n"
                                      "  Field { Name( Serial ) DataType( LongInt ) }\n"
                                      "  Field { Name( Text ) DataType( VarString ) }\n"
                                      "  Key { Part( Id ) }\n"
                                      "  Index { Name( BySerial ) Part( Serial ) }\n"
                                      "  Index { Name( ByText ) Part( Text ) } }\n";
const char* const kLedgerBase = "ledger";

namespace {

// Texts of varying length, so that updates move records between blocks
// and the text index splits and merges nodes.
std::string TextOf(int32_t id, int32_t serial) {
    // The filler is 0 to 109 characters long: TextOf(7, 137) gives "Entry 7/137 " and 27 times
    // 'h', as 137 % 110 is 27 and 137 % 26 is 7.
    return "Entry " + std::to_string(id) + "/" + std::to_string(serial) + " " +
           std::string(static_cast<size_t>(serial % 110), static_cast<char>('a' + serial % 26));
}

// Picks an id the rows hold.
int32_t AnyId(const Rows& rows, std::mt19937& random) {
    // Needs at least one row, since size() - 1 wraps around on an empty map; MakeLedgerPlan comes
    // here only with 20 rows or more.
    auto it = rows.begin();
    std::advance(it, std::uniform_int_distribution<size_t>(0, rows.size() - 1)(random));
    return it->first;
}

} // namespace

// Depends on the contents alone, not on the order of past changes, because the map yields its rows
// sorted by id.
uint64_t Fingerprint(const Rows& rows) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i)
            hash = (hash ^ static_cast<const uint8_t*>(bytes)[i]) * 1099511628211ull;
    };
    for (const auto& [id, row] : rows) {
        mix(&id, sizeof id);
        mix(&row.first, sizeof row.first);
        // The extra byte is the terminating zero, which marks the end of the text before the next
        // row's id follows.
        mix(row.second.data(), row.second.size() + 1);
    }
    return hash;
}

// One generator serves all draws in a fixed order, so adding, dropping or moving a draw changes
// everything after it for the same seed.
LedgerPlan MakeLedgerPlan(uint32_t seed, int count, int initialRows) {
    std::mt19937 random(seed);
    LedgerPlan plan;
    Rows rows;
    int32_t nextId = 1;
    auto insert = [&](std::vector<Change>& changes) {
        const int32_t id = nextId++;
        const int32_t serial = std::uniform_int_distribution<int32_t>(0, 99999)(random);
        changes.push_back({Change::kInsert, id, serial, TextOf(id, serial)});
        rows[id] = {serial, changes.back().text};
    };
    auto record = [&] {
        plan.after.push_back(Fingerprint(rows));
        plan.rows.push_back(rows.size());
    };
    // Even with initialRows 0 this transaction exists, empty, and is recorded, which keeps the
    // plan's three vectors in step by index.
    plan.transactions.emplace_back();
    for (int i = 0; i < initialRows; ++i)
        insert(plan.transactions.back());
    record();
    for (int t = 1; t <= count; ++t) {
        std::vector<Change>& changes = plan.transactions.emplace_back();
        const int n = std::uniform_int_distribution<int>(1, 50)(random);
        for (int i = 0; i < n; ++i) {
            // From 20 to 399 rows, 50 in 100 picks insert, 20 update and 30 delete; from 400 on it
            // is 35, 35 and 30. The size is read again for each change, and a change may hit a row
            // that an earlier one in the same transaction inserted or updated.
            const int pick = std::uniform_int_distribution<int>(0, 99)(random);
            // Inserts outweigh deletes until the table is a few hundred rows
            // (several levels of index nodes), then they balance, so that
            // every open that checks a disk stays short.
            if (rows.size() < 20 || pick < (rows.size() < 400 ? 50 : 35)) {
                insert(changes);
            } else if (pick < 70) {
                const int32_t id = AnyId(rows, random);
                const int32_t serial = std::uniform_int_distribution<int32_t>(0, 99999)(random);
                changes.push_back({Change::kUpdate, id, serial, TextOf(id, serial)});
                rows[id] = {serial, changes.back().text};
            } else {
                const int32_t id = AnyId(rows, random);
                changes.push_back({Change::kDelete, id, 0, {}});
                rows.erase(id);
            }
        }
        record();
    }
    return plan;
}

Engine::Engine() {
    ClearStringTable();
    XiStringTableAppend(new dbtest::IdTexts);
    errors_ = XiMake<XiErrorGroupImp>(0);
    context_ = XiMake<XiDbContextImp>();
    definitions_ = XiMake<XiResVariableContextImp>();
    definitions_->SetParent(context_);
    ClearDatabaseTypes();
    RegisterKFS2Database(kXiDbTypeFile);
}

Engine::~Engine() {
    // The handles are reset by hand because members are otherwise destroyed only after this body,
    // when the types and texts are already cleared. definitions_ goes before context_, its parent.
    definitions_.Reset();
    context_.Reset();
    errors_.Reset();
    ClearDatabaseTypes();
    XiDbTableGlobalName::ClearAll();
    ClearStringTable();
}

XiHandle<XiDbKFS2DatabaseImp> Engine::DefineLedger() {
    XiResource reader =
        dbtest::ReaderOf(kLedgerDefinition, fileengtest::FileDatabaseSchema(), definitions_, errors_);
    XiDbDatabase made;
    CreateDatabase(made, kXiDbTypeFile, *reader, context_, kXiDbLoadProject, XiString());
    if (!made.IsSet())
        return {};
    made->SetErrorReceiver(errors_);
    for (int32_t i = 0; i < made->Tables().GetCount(); ++i)
        made->Tables().At(i)->SetErrorReceiver(errors_);
    // The cast is unchecked: it relies on the constructor having registered the KFS2 kind for
    // kXiDbTypeFile.
    return XiHandle<XiDbKFS2DatabaseImp>(static_cast<XiDbKFS2DatabaseImp*>(made.Get()));
}

std::string Engine::TakeMessages() {
    std::string out;
    for (int32_t i = 0; i < errors_->GetErrorCount(); ++i)
        out += std::to_string(errors_->GetErrorAt(i)->GetCode()) + ": " +
               errors_->GetErrorAt(i)->GetMessage().c_str() + "\n";
    errors_->Clear();
    return out;
}

namespace {

// The stored record of the id, or an empty handle.
XiDbRow Stored(XiDbTableImp& table, int32_t id) {
    const std::string key = std::to_string(id);
    XiDbRow wanted = dbtest::RowOf(table, {key.c_str(), nullptr, nullptr});
    XiDbRow found(new XiDbRowImp(table));
    XiDbIndex primary;
    table.GetIndex(primary, 0);
    return table.FindRecord(primary, *wanted, *found, XiHandleBase()) ? found : XiDbRow();
}

// Updates and deletes first fetch the stored record to pass as the old row, so an id the table
// lacks is refused before any change is tried.
bool ApplyChange(XiDbTableImp& table, const Change& change) {
    const std::string id = std::to_string(change.id), serial = std::to_string(change.serial);
    if (change.kind == Change::kInsert) {
        XiDbRow row = dbtest::RowOf(table, {id.c_str(), serial.c_str(), change.text.c_str()});
        return table.InsertRecord(*row, true);
    }
    XiDbRow before = Stored(table, change.id);
    if (!before.IsSet())
        return false;
    if (change.kind == Change::kDelete)
        return table.DeleteRecord(*before, XiHandleBase());
    XiDbRow after = dbtest::RowOf(table, {id.c_str(), serial.c_str(), change.text.c_str()});
    return table.UpdateRecord(*before, *after);
}

} // namespace

// Stops and aborts at the first refused change; why names that change whatever the abort returns,
// and is left untouched on success.
bool ApplyTransaction(XiDbKFS2DatabaseImp& db, const std::vector<Change>& changes, std::string& why) {
    XiDbTableImp& table = *db.Tables().At(0);
    if (!db.BeginTransaction(false)) {
        why = "begin refused";
        return false;
    }
    for (const Change& change : changes) {
        if (!ApplyChange(table, change)) {
            why = "change of id " + std::to_string(change.id) + " refused";
            (void)db.AbortTransaction();
            return false;
        }
    }
    if (!db.EndTransaction(true)) {
        why = "commit refused";
        return false;
    }
    return true;
}

Rows ReadRows(XiDbKFS2DatabaseImp& db) {
    XiDbTableImp& table = *db.Tables().At(0);
    auto group = XiMake<XiDbRowGroupImp>(table);
    XiDbRange range;
    table.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    Rows rows;
    // Each move reuses the same group, so its row is copied into the map before the next move. A
    // range that is not set gives an empty map.
    for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        const XiDbRowImp& row = *group->GetFirstRow();
        rows[row.ColumnAt(0)->GetValue().AsLongInt()] = {row.ColumnAt(1)->GetValue().AsLongInt(),
                                                         row.ColumnAt(2)->GetValue().AsString().c_str()};
    }
    return rows;
}

} // namespace powerloss
