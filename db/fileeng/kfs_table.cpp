// The older file database's table: the differences from the newer kind's.

#include "db/fileeng/kfs_table.h"

#include "db/fileeng/kfs_table_range.h"

XiDbKFSTableImp::XiDbKFSTableImp(const XiString& name, XiDbDatabaseImp* database)
    : XiDbKFS2TableImp(name, database) {
    // The rules are two flags that the base class holds, so they can be set only once its
    // constructor has run. Each of the three constructors has to do this, the copying one
    // included.
    UseOlderRules();
}

XiDbKFSTableImp::XiDbKFSTableImp(XiResourceImp& reader, XiDbDatabaseImp* database,
                                 const XiHandle<XiExprContextImp>& context)
    : XiDbKFS2TableImp(reader, database, context) {
    UseOlderRules();
}

XiDbKFSTableImp::XiDbKFSTableImp(const XiDbKFSTableImp& source) : XiDbKFS2TableImp(source) {
    UseOlderRules();
}

void XiDbKFSTableImp::CreateRange(XiHandle<XiDbRangeImp>& out,
                                  const XiHandle<XiDbRangeArgumentsImp>& arguments) {
    out = XiHandle<XiDbRangeImp>(new XiDbKFSTableRangeImp(*this, arguments));
}

int32_t XiDbKFSTableImp::GetRecordCount() {
    if (!EnsureStorage())
        return -1;
    MakeDatabaseCurrent();
    // Without an index there is no compound key 0 to scan, so the count is 0 rather than an error.
    if (GetIndexCount() == 0)
        return 0;
    KfsArray** buffers = GetFieldBuffers();
    XiDbIndex primary;
    GetIndex(primary, 0);
    // Emptying the buffers of the key's parts leaves the scan for greater or equal without a lower
    // bound, so values left from an earlier record or search cannot cut the count short.
    for (int32_t p = 0; p < primary->GetPartCount(); ++p) {
        const int32_t position = primary->PartAt(p)->GetFieldPosition();
        if (position >= 0 && position < GetFieldBufferCount())
            buffers[position]->count = 0;
    }
    KfsArray* found = kfs_array_new(4, 64);
    if (!found)
        return -1;
    (void)kfs_scan_key(GetTypeNumber(), kKfsScanGreaterEqual, kKfsCompoundBase, buffers, found, 0);
    const int32_t count = found->count;
    kfs_array_free(found);
    return count;
}
