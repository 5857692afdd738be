#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/string.h"

class XiDbCvtTableImp;
class XiDbODBCTableImp;

// One argument of an administration call: a text, a number or a flag.
struct XiDbAdminArg {
    enum class Kind { kText, kNumber, kFlag } kind;
    XiString text;
    int32_t number = 0;

    XiDbAdminArg(const XiString& value) : kind(Kind::kText), text(value) {}
    XiDbAdminArg(const char* value) : kind(Kind::kText), text(value) {}
    XiDbAdminArg(int32_t value) : kind(Kind::kNumber), number(value) {}
    XiDbAdminArg(bool value) : kind(Kind::kFlag), number(value ? 1 : 0) {}
};

// SQL Server's administration objects (the server, its databases, tables,
// columns, keys and indexes), reached by member name as their automation
// interface offers them. Objects are numbered by the session; 0 is none.
// Every call answers 0 for success, anything else for a failure. The
// platform has no implementation of its own: a host that can reach the
// objects installs a maker (XiDbSetSqlServerAdministration).
class XiDbSqlServerAdminSession {
public:
    virtual ~XiDbSqlServerAdminSession() = default;
    // A new object of the class: "SQLServer", "Column", "Index" or "Key".
    virtual int32_t Create(const char* objectClass, int32_t& out) = 0;
    // The member of a collection of the object by name ("Databases",
    // "Tables", "Columns", "Keys", "Indexes"); an empty collection name
    // takes a property object ("DRIDefault").
    virtual int32_t Item(int32_t object, const char* collection, const XiString& name, int32_t& out) = 0;
    // A method or a property put of the object.
    virtual int32_t Invoke(int32_t object, const char* member, const std::vector<XiDbAdminArg>& args) = 0;
    // Adds or removes a member of a collection of the object.
    virtual int32_t Add(int32_t object, const char* collection, int32_t member) = 0;
    virtual int32_t Remove(int32_t object, const char* collection, const XiString& name) = 0;
    virtual void Release(int32_t object) = 0;
    // The description of the last failure; false when there is no error
    // information.
    virtual bool LastError(XiString& out) = 0;
};

using XiDbSqlServerAdminMaker = std::function<std::unique_ptr<XiDbSqlServerAdminSession>()>;

// The process-wide maker of sessions; empty (the default) when the
// platform cannot reach the administration objects.
void XiDbSetSqlServerAdministration(XiDbSqlServerAdminMaker maker);
bool XiDbHasSqlServerAdministration();
std::unique_ptr<XiDbSqlServerAdminSession> XiDbOpenSqlServerAdministration();
