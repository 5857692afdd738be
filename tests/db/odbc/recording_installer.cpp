// An ODBC installer library that records what it is asked and answers yes:
// it stands in for the installer where a driver's set-up (an Access file
// created through CREATE_DB) is not available on this platform.

#include <odbcinst.h>

#include <algorithm>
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

// The list of installed drivers, longer than a first guess at its size:
// three hundred drivers before the Access driver. A buffer too small gets
// what fits, as the platform's installer answers.
BOOL SQLGetInstalledDrivers(LPSTR buffer, WORD size, WORD* used) {
    std::string list;
    for (int i = 0; i < 300; ++i)
        list += "Some Other ODBC Driver " + std::to_string(i) + '\0';
    list += "Microsoft Access Driver (*.mdb)";
    list += '\0';
    if (size == 0)
        return 0;
    const size_t copied = std::min(list.size(), static_cast<size_t>(size) - 1);
    memcpy(buffer, list.data(), copied);
    buffer[copied] = 0;
    if (used)
        *used = static_cast<WORD>(copied);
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
