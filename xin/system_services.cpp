#include "xin/system_services.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cctype>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/xin_services.h"
#include "platform/os/text_1252.h"
#include "platform/window/message_queue.h"
#include "platform/window/process_windows.h"
#include "platform/window/window.h"
#include "xin/image_cache.h"
#include "xin/main_frame.h"

namespace {

constexpr size_t kDebugLineMax = 1024;

struct DebugLogState {
    bool first_call = true;
    bool enabled = true;
    std::string path;
};

DebugLogState& LogState() {
    static DebugLogState state;
    return state;
}

void DebugLogFileSink(const XiString& line) {
    DebugLogState& state = LogState();
    XinFrameBase* frame = XinMainFrameGet();
    if (!frame || (!state.first_call && !state.enabled))
        return;
    std::string text(line.c_str());
    if (text.size() > kDebugLineMax)
        text.resize(kDebugLineMax);
    const bool first = state.first_call;
    if (first) {
        const std::string start = frame->start_directory;
        state.path = (start.empty() ? std::string(".") : start) + "/DEBUG.TXT";
    }
    state.first_call = false;
    // An existing file only: the log is never created.
    const int fd = ::open(state.path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | (first ? O_TRUNC : 0));
    if (fd < 0) {
        state.enabled = false;
        return;
    }
    text += "\r\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

std::string g_machine_id_file = "/etc/machine-id";
std::string g_machine_id;
bool g_machine_id_read = false;

// 32 hexadecimal digits as {8-4-4-4-12}, upper case; "" for anything else.
std::string GuidText(const std::string& line) {
    std::string digits;
    for (const char c : line) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (!std::isspace(static_cast<unsigned char>(c)) && c != '-')
            return "";
    }
    if (digits.size() != 32)
        return "";
    return "{" + digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
           digits.substr(16, 4) + "-" + digits.substr(20) + "}";
}

} // namespace

char* XinImageGet(const char* name, int32_t use_search_path) {
    return XinFileFind(name, use_search_path);
}

char* XinImageFind(const char* name, int32_t use_search_path) {
    return XinFileFindEx(name, use_search_path, 0);
}

void XinImageDirectorySet(const char* list) {
    XinImageCacheSearchPathSet(list);
}

void XinImageSearchBaseSet(const char* dir) {
    XinImageCacheSearchBaseSet(dir);
}

void XinImageBaseDirectorySet(const char* dir) {
    XinImageCacheDirectorySet(dir);
}

const char* XinMachineIdGet() {
    if (!g_machine_id_read) {
        g_machine_id_read = true;
        std::ifstream in(g_machine_id_file);
        std::string line;
        if (in && std::getline(in, line))
            g_machine_id = GuidText(line);
    }
    return g_machine_id.c_str();
}

void XinDebugLogInstall() {
    XinSetDebugLogSink(DebugLogFileSink);
}

uint32_t XinProgramLaunch(const char* program, const char* arguments, int32_t) {
    if (!program || !*program)
        return 0;
    const QString programText = QString::fromStdString(plat::Utf8From1252(program));
    QStringList words;
    QString executable;
    // A program text that names an executable file as a whole is that file,
    // blanks and all; any other text is a command with its own words.
    if (QFileInfo(programText).isFile() || QFileInfo(programText).isSymLink()) {
        executable = programText;
    } else {
        words = QProcess::splitCommand(programText);
        if (words.isEmpty())
            return 0;
        executable = words.takeFirst();
    }
    if (arguments && *arguments)
        words += QProcess::splitCommand(QString::fromStdString(plat::Utf8From1252(arguments)));
    qint64 pid = 0;
    if (!QProcess::startDetached(executable, words, QString(), &pid))
        return 0;
    return static_cast<uint32_t>(pid);
}

int32_t XinProcessWindowControl(uint32_t process_id, int32_t action) {
    if (process_id != static_cast<uint32_t>(::getpid())) {
        // Another program: its topmost window on the display.
        using plat::ProcessWindowAction;
        const ProcessWindowAction actions[] = {ProcessWindowAction::kShowNormal, ProcessWindowAction::kMinimize,
                                               ProcessWindowAction::kMaximize, ProcessWindowAction::kRestore};
        const ProcessWindowAction wanted =
            action >= 0 && action <= 3 ? actions[action] : ProcessWindowAction::kClose;
        return plat::ControlProcessWindow(process_id, wanted) ? 1 : 0;
    }
    const plat::HWND window = plat::GetTopWindow(plat::GetDesktopWindow());
    if (!window)
        return 0;
    switch (action) {
    case 0:
        plat::ShowWindow(window, plat::SW_SHOWNORMAL);
        break;
    case 1:
        plat::ShowWindow(window, plat::SW_MINIMIZE);
        break;
    case 2:
        plat::ShowWindow(window, plat::SW_MAXIMIZE);
        break;
    case 3:
        plat::ShowWindow(window, plat::SW_RESTORE);
        break;
    default:
        plat::SendMessage(window, plat::WM_CLOSE, 0, 0);
        break;
    }
    return 1;
}

namespace xin_test {
void DebugLogReset() {
    LogState() = DebugLogState{};
}
void MachineIdFileSet(const char* path) {
    g_machine_id_file = path;
    g_machine_id.clear();
    g_machine_id_read = false;
}
} // namespace xin_test
