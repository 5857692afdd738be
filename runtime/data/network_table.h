#pragma once

#include <cstdint>

#include "db/core/table.h"

class XiCvNetworkDatabaseImp;
class XiCvServerRequest;
class XiResourceImp;

// A table of a server-held database. It keeps the table's definition but no
// records: inserts, updates, deletes, clearing and reads by key are requests
// to the application server, and its ranges are XiCvNetworkTableRangeImp
// objects. The checks around a change stay with the base's record
// operations, which call the physical ones here.
class XiCvNetworkTableImp : public XiDbTableImp {
    XI_TYPE_KIND(XiCvNetworkTableImp, XiDbTableImp)

public:
    XiCvNetworkTableImp(XiResourceImp& reader, XiCvNetworkDatabaseImp* database,
                        const XiHandle<XiExprContextImp>& context);
    XiCvNetworkTableImp(const XiString& name, XiCvNetworkDatabaseImp* database);
    explicit XiCvNetworkTableImp(const XiDbTableImp& source) : XiDbTableImp(source) {}

    bool IsOpen() const override;
    bool IsExtendedKind() const override { return true; }
    void CreateRange(XiHandle<XiDbRangeImp>& out, const XiHandle<XiDbRangeArgumentsImp>& arguments) override;
    // -1: the client holds no count (a closed database also reports 210/2122).
    int32_t GetRecordCount() override;
    [[nodiscard]] bool CreateStorage() override { return false; }
    [[nodiscard]] bool Open() override { return IsOpen(); }
    [[nodiscard]] bool Close() override { return true; }
    [[nodiscard]] bool DeleteAll() override;
    // The read by key without telling the listeners of a missing record.
    bool FindRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out,
                    const XiHandleBase& extra) override;
    // Reads the record of the key into the result row (the two may be the
    // same row). With notify a server error is reported (209) and the
    // listeners are told the record is gone.
    bool ReadRecord(const XiDbIndex& index, const XiDbRowImp& key, XiDbRowImp& out, bool notify);
    void AddRowClient(const XiDbClient& client, const XiDbRowImp& row) override;
    void AddClient(const XiDbClient& client, const XiDbRow& row, const XiExpr& filter,
                   uint32_t kinds) override;
    void RemoveClient(const XiDbClientImp* client) override;
    void NotifyRefresh() override;
    [[nodiscard]] bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey) override;
    [[nodiscard]] bool UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) override;
    [[nodiscard]] bool DeletePhysical(const XiDbRowImp& row) override;

    // One name property per column of the row under the tag, unless the row
    // has exactly as many columns as the table has fields.
    void WriteColumnNames(XiCvServerRequest& request, const XiDbRowImp& row, int32_t tag) const;

    XiCvNetworkDatabaseImp* GetNetworkDatabase() const noexcept;

private:
    // Whether the database is open; else 210/2122 to the table and the
    // database.
    bool CheckOpen();
    // Opens the request composite with the column names, the database name
    // and (unless suppressed) the table name.
    void AddNames(XiCvServerRequest& request) const;
    // A reply of a row change: empty fails, an error reports 209 and fails.
    [[nodiscard]] bool ReadChangeReply(const XiResNode& reply);
    // Sends {database, table} under the tag without reading the reply.
    void SendNotice(int32_t tag);
};
