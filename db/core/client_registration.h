#pragma once

#include <cstdint>

#include "db/core/client.h"
#include "db/core/row.h"
#include "core/expr/expr_node.h"

class XiDbTableImp;

// One registration of a client with a table, owned by the table. The
// changed record's values are copied into the registration's row before the
// filter, whose column references point at that row, is evaluated.
//
// States: active, then removed (RemoveClient while a change is being
// delivered: the client is told nothing more and the table drops the
// registration once the delivery ends), then destroyed.
struct XiDbClientRegistration {
    XiDbClientRegistration(const XiDbClient& client, const XiDbRow& row, const XiExpr& filter,
                           XiDbTableImp* watched, uint32_t kinds)
        : client(client), row(row), filter(filter), watched(watched), kinds(kinds) {}
    XiDbClientRegistration(const XiDbClientRegistration&) = delete;
    XiDbClientRegistration& operator=(const XiDbClientRegistration&) = delete;

    // The filter that matches the record whose primary-key values equal the
    // given row's: (key column = value) for each part, joined by AND, over a
    // constant true.
    void BuildKeyFilter(const XiDbRowImp& from);
    // Tells the client of the entry as its mask and filter say.
    void Deliver(const XiDbChangeEntry& entry);

    XiDbClient client;
    XiDbRow row;           // receives the changed record's values
    XiExpr filter;         // empty: every record
    XiDbTableImp* watched; // the table itself for a client of one record, else null
    uint32_t kinds;        // XiDbChangeKind bits the client is told of
    bool removed = false;  // removed while a change was being delivered

private:
    // Copies the row into the registration's row, lets the client refresh and
    // evaluates the filter; false also once the registration is removed.
    bool Matches(const XiDbRowImp* values);
    void Tell(uint32_t kind, const XiDbChangeEntry& entry);
};
