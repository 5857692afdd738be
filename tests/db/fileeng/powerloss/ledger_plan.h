#pragma once
// The workload of the power-loss tests, made from a seed so that the
// process that runs it and the test that checks the disks it left agree on
// every row: transactions of inserts, updates and deletes on one table with
// a key and two indexes, and what the table holds after each of them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/error.h"
#include "db/core/db_context.h"
#include "db/fileeng/kfs2_database.h"
#include "script/model/variable_context.h"

namespace powerloss {

// The database every test works on: one table, its key given by the
// workload, two indexes over the other fields.
extern const char* const kLedgerDefinition;
// The base name of its file set in the folder.
extern const char* const kLedgerBase;

struct Change {
    enum Kind { kInsert, kUpdate, kDelete } kind;
    int32_t id;
    int32_t serial; // insert, update: the new values
    std::string text;
};

// The transactions in order; transaction 0 is the rows the set holds before
// the workload starts. After[i] is a fingerprint of the table after
// transaction i, rows[i] its number of rows.
struct LedgerPlan {
    std::vector<std::vector<Change>> transactions;
    std::vector<uint64_t> after;
    std::vector<size_t> rows;
};

// Transactions 1..count of 1 to 50 changes each, after an initial one of
// initialRows inserts.
LedgerPlan MakeLedgerPlan(uint32_t seed, int count, int initialRows);

// A fingerprint of the rows (id -> serial, text), in id order.
using Rows = std::map<int32_t, std::pair<int32_t, std::string>>;
uint64_t Fingerprint(const Rows& rows);

// The engine set up in this process as a program sets it up: message
// texts, a database context, the newer file database's kind registered;
// everything released again at the end of its life.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // A new database object of the ledger's definition, reporting to
    // errors().
    XiHandle<XiDbKFS2DatabaseImp> DefineLedger();
    const XiHandle<XiErrorGroupImp>& errors() const { return errors_; }
    // Every message reported since the last call, one per line; cleared.
    std::string TakeMessages();

private:
    XiHandle<XiErrorGroupImp> errors_;
    XiHandle<XiDbContextImp> context_;
    XiResVariableContext definitions_;
};

// Applies one transaction in an engine transaction; false (with what went
// wrong in why) on any refusal.
[[nodiscard]] bool ApplyTransaction(XiDbKFS2DatabaseImp& db, const std::vector<Change>& changes,
                                    std::string& why);
// The rows the open database's table holds, read in key order.
Rows ReadRows(XiDbKFS2DatabaseImp& db);

} // namespace powerloss
