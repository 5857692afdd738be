#pragma once
// The definition schema of the export the benchmarks run: a definition of
// records over a view, with fields (quoted or not) and line ends.
#include "tests/db/core/db_test_support.h"

namespace bench {

inline XiHandle<XiResCompositePropertyImp> ExportSchema() {
    auto field = dbtest::Group("Field", 2026);
    field->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
    field->AddProperty(dbtest::Simple("Quoted", 2082, kXiKindBoolean), 0);
    auto record = dbtest::Group("Record", 2099);
    record->AddProperty(dbtest::Simple("View", 2033, kXiKindName), 0);
    record->AddProperty(XiResProperty(field), 0);
    record->AddProperty(XiResProperty(dbtest::Group("LineEnd", 2090)), 0);
    auto definition = dbtest::Group("Definition", 2098);
    definition->AddProperty(dbtest::Simple("Name", 2011, kXiKindName), 0);
    definition->AddProperty(XiResProperty(record), 0);
    auto root = XiMake<XiResCompositePropertyImp>(XiString("DatabaseExport"), -1);
    root->AddProperty(XiResProperty(definition), 0);
    return root;
}

} // namespace bench
