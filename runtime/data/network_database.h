#pragma once

#include <cstdint>

#include "core/defs/node.h"
#include "core/string.h"
#include "db/core/database.h"

class XiDbContextImp;
class XiResourceImp;

// A database whose tables live on the application server (engine code 5,
// "Network"). Nothing is stored here: every operation is one request over
// the application's server session, and the server finds the database by
// its name in each request. Its tables are XiCvNetworkTableImp objects.
//
// Transactions count levels; only the outermost begin and end reach the
// server, every abort does. The levels are the base's engine levels, so the
// base's change log keeps the changes of the open transaction.
//
// GUI thread only: each request blocks until its reply.
class XiCvNetworkDatabaseImp : public XiDbDatabaseImp {
    XI_TYPE_KIND(XiCvNetworkDatabaseImp, XiDbDatabaseImp)

public:
    // Built from a definition node: table definitions make network tables,
    // every other property is the base's. A non-empty name becomes the
    // database name (the defined one is kept as the defined name).
    XiCvNetworkDatabaseImp(XiResourceImp& reader, const XiHandle<XiDbContextImp>& context,
                           const XiString& name);
    // An empty database of the name (for code that builds one itself).
    XiCvNetworkDatabaseImp(const XiString& name, const XiHandle<XiDbContextImp>& context);

    int32_t GetDatabaseType() const override { return kXiDbTypeNetwork; }

    // Create and open: the path is the location on the server, the second
    // argument the user name, the third the password, the fourth the
    // catalog. Create on an open database fails (206/2017); either with an
    // empty name or location fails (206/2023); without a session 210/3158.
    [[nodiscard]] bool Create(const XiString& location, const XiString& user, const XiString& password,
                              const XiString& catalog) override;
    // An open database answers true and sends nothing.
    [[nodiscard]] bool Open(const XiString& location, const XiString& user, const XiString& password,
                            const XiString& catalog) override;
    // A closed database answers true and sends nothing.
    [[nodiscard]] bool Close(bool closeMode) override;
    // Discards the changes on the server (the reset request) and leaves the
    // database closed, as the base's discard does.
    [[nodiscard]] bool CloseDiscard(bool closeMode) override;
    bool Reopen() override { return true; }
    // The changed flag is cleared and the location follows.
    [[nodiscard]] bool SaveAs(const XiString& location) override;
    // Deletes the server's storage at the location; no state changes.
    [[nodiscard]] bool DeleteDatabase(const XiString& location) override;
    bool ExecuteStatement(const XiString& statement) override;
    // The server checks references and holds the rows others change: an
    // update reads the stored row back first.
    bool RereadsAfterUpdate() const override { return true; }
    bool EnforcesForeignKeys() const override { return true; }
    // As the server's open reply announced (its feature flag).
    bool AllowsAccessRowOption() const override { return serverFeature_ != 0; }

    // Saves on the server; the changed flag is cleared on success.
    [[nodiscard]] bool Save() override;
    // The reset request alone; the changed flag is cleared on success.
    [[nodiscard]] bool Reset();

    bool InTransaction(bool start) override;
    [[nodiscard]] bool BeginTransaction(bool changeLogging) override;
    [[nodiscard]] bool EndTransaction(bool notify) override;
    [[nodiscard]] bool AbortTransaction() override;
    // Between these two, begin and end send nothing but still count levels
    // (an abort is sent all the same).
    void BeginInternalTransaction() noexcept { internal_ = 1; }
    void EndInternalTransaction() noexcept { internal_ = 0; }
    bool IsInternalTransaction() const noexcept { return internal_ != 0; }
    bool IsAborted() const noexcept { return aborted_ != 0; }
    bool IsChangeLogging() const noexcept { return changeLogging_ != 0; }

    // Asks the server to tell this client of table changes; sent with the
    // open request, and it makes the tables register their listeners. It is
    // the flag the context sets on the databases it makes.
    void SetServerNotification(bool flag) noexcept { Options().SetContextEngineFlag(flag); }
    bool GetServerNotification() const noexcept { return Options().GetContextEngineFlag(); }
    const XiString& GetLocation() const noexcept { return location_; }
    const XiString& GetUser() const noexcept { return user_; }

    // The status of a reply: empty fails, a first error property reports
    // its text (210) and fails, anything else succeeds.
    bool ReadStatus(const XiResNode& reply);
    // The reply to create and open.
    [[nodiscard]] bool ReadOpenReply(const XiResNode& reply);

    // Whether a session exists; without one 210/3158 with the name.
    bool CheckSession();

private:
    void Initialise();
    // Sends a request that holds only the database name.
    bool SendNameOnly(int32_t tag);
    // The password as it may travel on this session.
    XiString PasswordToSend(const XiString& password) const;
    void ReportMessage(int32_t code, int32_t messageId);

    XiString location_; // the location on the server
    XiString user_;     // the user name of the last create or open
    uint8_t serverFeature_ = 0; // the open reply's feature flag
    uint8_t internal_ = 0;      // inside an internal transaction
    uint8_t aborted_ = 0;       // a level of the transaction was aborted
    uint8_t changeLogging_ = 0; // the open transaction logs changes
};

// Registers the network database under its engine code.
void RegisterNetworkDatabase();
