/*
 * Hands out cursors that find no record; each holds its table and the arguments it was given, so
 * both outlast the caller's own handles.
 */
#include "db/core/import_table.h"

void XiDbImportTableImp::CreateRange(XiHandle<XiDbRangeImp>& out,
                                     const XiHandle<XiDbRangeArgumentsImp>& arguments) {
    out = XiHandle<XiDbRangeImp>(new XiDbImportTableRangeImp(*this, arguments));
}

XiDbImportTableRangeImp::XiDbImportTableRangeImp(XiDbImportTableImp& table,
                                                 const XiHandle<XiDbRangeArgumentsImp>& arguments)
    : table_(&table), arguments_(arguments) {
    Open(arguments_);
}
