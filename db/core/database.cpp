#include "db/core/database.h"

#include "db/core/db_messages.h"
#include "db/core/foreign_key.h"
#include "db/core/table.h"

XiDbDatabaseImp::XiDbDatabaseImp(const XiString& name) : name_(name), errors_(new XiErrorImp()) {}

XiDbDatabaseImp::~XiDbDatabaseImp() {
    for (int32_t i = 0; i < pending_.GetCount(); ++i)
        delete static_cast<XiDbPendingReference*>(pending_.At(i));
    for (int32_t i = 0; i < tables_.GetCount(); ++i)
        if (TableAt(i)->GetDatabase() == this)
            TableAt(i)->SetDatabase(nullptr);
}

XiDbTableImp* XiDbDatabaseImp::TableAt(int32_t index) const noexcept {
    return tables_.AtAs<XiDbTableImp>(index);
}

bool XiDbDatabaseImp::AddTable(const XiHandle<XiDbTableImp>& table) {
    if (XiDbFindByName<XiDbTableImp>(tables_, table->GetName()) >= 0)
        return false;
    tables_.Append(table);
    table->SetDatabase(this);
    return true;
}

void XiDbDatabaseImp::FindTable(XiHandle<XiDbTableImp>& out, const XiString& name) const {
    int32_t index = XiDbFindByName<XiDbTableImp>(tables_, name);
    out = XiHandle<XiDbTableImp>(index < 0 ? nullptr : TableAt(index));
}

bool XiDbDatabaseImp::AddDomain(const XiDbDomain& domain) {
    if (XiDbFindByName<XiDbDomainImp>(domains_, domain->GetName()) >= 0)
        return false;
    domains_.Append(domain);
    return true;
}

void XiDbDatabaseImp::FindDomain(XiDbDomain& out, const XiString& name) const {
    int32_t index = XiDbFindByName<XiDbDomainImp>(domains_, name);
    out = XiDbDomain(index < 0 ? nullptr : domains_.AtAs<XiDbDomainImp>(index));
}

void XiDbDatabaseImp::AddPendingReference(const XiHandle<XiDbForeignKeyImp>& foreignKey,
                                          const XiString& tableName, const XiResErrorReference& source,
                                          const XiError& errorReference) {
    pending_.Append(new XiDbPendingReference{foreignKey, tableName, source, errorReference});
}
