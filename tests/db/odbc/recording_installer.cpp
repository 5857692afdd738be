// An ODBC installer library that records what it is asked and answers yes:
// it stands in for the installer where a driver's set-up (an Access file
// created through CREATE_DB) is not available on this platform.

#include <odbcinst.h>

#include <cstring>
#include <string>

namespace {

std::string& Calls() {
    static std::string calls;
    return calls;
}

// The attributes of a NUL-separated list, joined by '|'.
std::string AttributeList(LPCSTR attributes) {
    std::string out;
    for (const char* a = attributes; a && *a; a += strlen(a) + 1) {
        if (!out.empty())
            out += '|';
        out += a;
    }
    return out;
}

} // namespace

extern "C" {

const char* QnRecordedInstallerCalls() {
    return Calls().c_str();
}

void QnClearInstallerCalls() {
    Calls().clear();
}

BOOL SQLGetInstalledDrivers(LPSTR buffer, WORD size, WORD* used) {
    static const char kList[] = "SQLite3\0Microsoft Access Driver (*.mdb)\0";
    if (size < sizeof kList)
        return 0;
    memcpy(buffer, kList, sizeof kList);
    if (used)
        *used = sizeof kList - 1;
    return 1;
}

BOOL SQLConfigDataSource(HWND, WORD request, LPCSTR driver, LPCSTR attributes) {
    Calls() += "config " + std::to_string(request) + " " + driver + " " + AttributeList(attributes) + "\n";
    return 1;
}

BOOL SQLWriteDSNToIni(LPCSTR dsn, LPCSTR driver) {
    Calls() += std::string("write ") + dsn + " " + driver + "\n";
    return 1;
}

BOOL SQLWritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    Calls() += std::string("set ") + section + " " + key + "=" + value + " " + file + "\n";
    return 1;
}

int SQLGetPrivateProfileString(LPCSTR, LPCSTR, LPCSTR fallback, LPSTR out, int size, LPCSTR) {
    if (size <= 0)
        return 0;
    strncpy(out, fallback ? fallback : "", static_cast<size_t>(size) - 1);
    out[size - 1] = 0;
    return static_cast<int>(strlen(out));
}

BOOL SQLSetConfigMode(UWORD) {
    return 1;
}

BOOL SQLRemoveDSNFromIni(LPCSTR dsn) {
    Calls() += std::string("remove ") + dsn + "\n";
    return 1;
}

} // extern "C"
