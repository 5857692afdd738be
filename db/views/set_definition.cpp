#include "db/views/set_definition.h"

#include "core/defs/resource_reader.h"
#include "db/core/database.h"
#include "db/core/table.h"

namespace {

// The delete mode of a mode keyword; -1 for any other keyword.
int32_t ModeOfKeyword(int32_t keyword) {
    switch (keyword) {
    case 2035:
        return kXiDbSetRestrict;
    case 2036:
        return kXiDbSetCascade;
    case 2062:
        return kXiDbSetDisconnect;
    default:
        return -1;
    }
}

XiDbTableImp* TableNamed(XiResourceImp& reader, XiDbDatabaseImp& database) {
    XiHandle<XiDbTableImp> table;
    database.FindTable(table, reader.GetName());
    if (table.IsEmpty())
        reader.ReportBadValue();
    return table.Get();
}

} // namespace

XiHandle<XiDbSetImp> XiDbReadSetDefinition(XiResourceImp& reader, XiDbDatabaseImp& database) {
    if (!reader.ExpectComposite())
        return XiHandle<XiDbSetImp>();
    XiString name;
    XiDbTableImp* first = nullptr;
    XiDbTableImp* second = nullptr;
    bool flags[2] = {true, false};
    int32_t modes[2] = {kXiDbSetDisconnect, kXiDbSetDisconnect};
    while (reader.NextInOrder()) {
        const int32_t keyword = reader.GetKeywordId();
        switch (keyword) {
        case kXiKwSetName:
            name = reader.GetName();
            break;
        case kXiKwSetFirstTable:
            first = TableNamed(reader, database);
            break;
        case kXiKwSetSecondTable:
            second = TableNamed(reader, database);
            break;
        case kXiKwSetFirstFlag:
        case kXiKwSetSecondFlag:
            flags[keyword - kXiKwSetFirstFlag] = reader.GetBoolean();
            break;
        case kXiKwSetFirstMode:
        case kXiKwSetSecondMode: {
            const int32_t mode = ModeOfKeyword(reader.GetKeyword());
            if (mode < 0)
                reader.ReportBadValue();
            else
                modes[keyword - kXiKwSetFirstMode] = mode;
            break;
        }
        default:
            reader.ReportUnknownProperty();
        }
    }
    auto set = XiMake<XiDbSetImp>(name, first, second);
    set->SetFirstFlag(flags[0]);
    set->SetSecondFlag(flags[1]);
    set->SetOwnerDeleteRule(modes[0]);
    set->SetMemberDeleteRule(modes[1]);
    return set;
}
