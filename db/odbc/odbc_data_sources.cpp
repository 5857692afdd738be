// The data sources of the machine: listing their names into a table, and
// removing the one a file database was registered under.

#include <cstring>
#include <string>

#include "db/core/row.h"
#include "db/core/table.h"
#include "db/odbc/odbc_database.h"

namespace {

constexpr size_t kAttributeBuffer = 4000; // the attribute list's fixed size

} // namespace

bool XiDbODBCDatabaseImp::ListTables(const XiHandleBase& argument) {
    if (argument.IsEmpty() || !argument.Get()->IsKindOf(XiDbTableImp::StaticTypeId()))
        return false;
    XiDbTableImp& table = *static_cast<XiDbTableImp*>(argument.Get());
    (void)table.DeleteAll();
    if (!BindDriverManager())
        return false;
    const SQLHENV environment = XiDbODBCDriverManager::GetEnvironment();
    if (environment == SQL_NULL_HENV)
        return true;
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    SQLCHAR name[32];
    SQLCHAR description[79];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    // A name or description that does not fit ends the listing as the end
    // of the list does.
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
         api.DataSources(environment, direction, name, sizeof name, &nameLength, description,
                         sizeof description, &descriptionLength) == SQL_SUCCESS;
         direction = SQL_FETCH_NEXT) {
        XiDbRowImp row(table);
        if (nameLength > 0 && row.GetColumnCount() > 0)
            XiValue(row.ColumnAt(0)->GetValue())
                .AssignValue(XiValue(XiString(reinterpret_cast<const char*>(name), nameLength)));
        (void)table.InsertRecord(row, false);
    }
    return true;
}

bool XiDbODBCDatabaseImp::Unregister() {
    // Closing forgets a detected dialect: it is taken first.
    const XiString path = OpenState().GetWorkingPath();
    const int32_t dialect = dialect_;
    const bool engineInterface = engineInterface_ != 0;
    (void)Close(true);
    const char* driver = "";
    const char* extension = "";
    switch (dialect) {
    case kXiDialectOracle:
    case kXiDialectSqlServer:
        return false;
    case kXiDialectAccess:
        extension = ".mdb";
        [[fallthrough]];
    default:
        if (const char* registered = XiDbSqlRegistrationDriver(dialect, engineInterface))
            driver = registered;
        break;
    }
    int32_t cut = -1;
    for (int32_t i = 0; i < path.GetLength(); ++i)
        if (path[i] == '/' || path[i] == '\\')
            cut = i;
    std::string file(path.c_str() + cut + 1);
    if (file.find('.') == std::string::npos)
        file += extension;
    std::string attributes = "DSN=" + file;
    // The list ends in two NULs and must fit the fixed buffer.
    if (attributes.size() + 2 > kAttributeBuffer || file.empty())
        return false;
    attributes += '\0';
    attributes += '\0';
    if (!BindInstaller())
        return false;
    const XiDbODBCEntryPoints& api = XiDbODBCDriverManager::Api();
    if (api.ConfigDataSource(nullptr, ODBC_REMOVE_DSN, driver, attributes.c_str()))
        return true;
    // unixODBC's drivers carry no set-up routine: the data source's entry
    // is removed from the settings directly.
    return api.RemoveDSNFromIni(file.c_str()) != 0;
}
