#pragma once
// The reject log that UpdateReject reads: its two tables, made as memory
// tables of the context's own database (the one without a name), and the
// names the string table gives them.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/domain.h"
#include "db/core/foreign_key.h"
#include "db/core/key.h"
#include "db/core/memory_table.h"

namespace rejectlog {

// The names of the reject log, its detail table and their link.
class RejectTexts : public XiStringSet {
public:
    XiString Answer(XiStringId id) override {
        switch (id) {
        case 2071:
            return XiString("RejectLog");
        case 2072:
            return XiString("RejectDetail");
        case 2078:
            return XiString("ToLog");
        default:
            return XiString();
        }
    }
};

struct Tables {
    XiHandle<XiDbMemoryTableImp> log;    // Id, Status, Target; keyed by Id
    XiHandle<XiDbMemoryTableImp> detail; // LogId, Field, Value; keyed by both, linked to the log
};

// Adds the log and its detail table, linked by LogId, to the database.
inline Tables MakeTables(XiDbDatabaseImp& database) {
    const auto table = [&](const char* name, std::vector<std::pair<const char*, int32_t>> fields,
                           int32_t keyParts) {
        auto made = XiMake<XiDbMemoryTableImp>(XiString(name), &database, false);
        for (auto [field, type] : fields)
            EXPECT_TRUE(made->AddField(
                XiMake<XiDbFieldImp>(XiString(field), XiValueType(XiMake<XiDbDomainImp>(type))), true));
        auto key = XiMake<XiDbKeyImp>(XiString("Primary"), false);
        for (int32_t i = 0; i < keyParts; ++i)
            key->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(made->FieldAt(i)), false));
        EXPECT_TRUE(made->AddKey(key));
        EXPECT_TRUE(database.AddTable(made));
        return made;
    };
    Tables made;
    made.log = table("RejectLog",
                     {{"Id", kXiTypeLongInt}, {"Status", kXiTypeVarString}, {"Target", kXiTypeVarString}}, 1);
    made.detail = table("RejectDetail",
                        {{"LogId", kXiTypeLongInt}, {"Field", kXiTypeVarString}, {"Value", kXiTypeVarString}}, 2);
    auto link = XiMake<XiDbForeignKeyImp>(XiString("ToLog"), made.log.Get());
    link->AddField(XiMake<XiDbIndexFieldImp>(XiDbField(made.detail->FieldAt(0)), false));
    EXPECT_TRUE(made.detail->AddForeignKey(link));
    return made;
}

} // namespace rejectlog
