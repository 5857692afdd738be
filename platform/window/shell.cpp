/*
 * Sorts a target into address or path, makes a URL of it and hands that to the desktop; unlocked
 * globals keep what the test functions read back.
 */
#include "platform/window/shell.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <cstring>

#include "platform/os/file_share.h"
#include "platform/os/text_1252.h"
#include "platform/window/message_queue.h"

namespace plat {
namespace {

std::string last_open;
int beeps = 0;

bool HasScheme(const std::string& s) {
    size_t colon = s.find(':');
    return colon != std::string::npos && colon > 1 && s.find_first_of("/\\") > colon;
}

} // namespace

intptr_t ShellExecute(HWND, const char* verb, const char* file, const char*, const char*, int) {
    if (verb != nullptr && *verb != '\0' && std::strcmp(verb, "open") != 0) {
        return SE_ERR_NOASSOC;
    }
    if (file == nullptr || *file == '\0') {
        return SE_ERR_FNF;
    }
    std::string target = file;
    QUrl url;
    if (HasScheme(target)) {
        url = QUrl(QString::fromStdString(Utf8From1252(target)));
    } else {
        target = ResolvePath(file);
        if (!QFileInfo::exists(QString::fromStdString(Utf8From1252(target)))) {
            return SE_ERR_FNF;
        }
        url = QUrl::fromLocalFile(QFileInfo(QString::fromStdString(Utf8From1252(target))).absoluteFilePath());
    }
    // Comes after the checks, so a refused request returns its error and leaves last_open
    // unchanged.
    if (IsTestMode()) {
        last_open = target;
        return 33;
    }
    return QDesktopServices::openUrl(url) ? 33 : SE_ERR_NOASSOC;
}

BOOL MessageBeep(UINT) {
    ++beeps;
    if (!IsTestMode()) {
        QApplication::beep();
    }
    return TRUE;
}

namespace test {
std::string LastShellOpen() {
    return last_open;
}
int BeepCount() {
    return beeps;
}
} // namespace test

} // namespace plat
