#include "project/actions/errors_log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include <syslog.h>

#include "core/defs/resource_reader.h"
#include "core/xin_services.h"
#include "platform/os/crt.h"
#include "project/actions/find_file_path.h"
#include "project/project.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"

namespace {

// The name under which errors reach the system log.
constexpr const char* kEventSource = "qncorvel";

XiSystemLogWriter g_systemLogWriter = nullptr; // null: syslog

// Writes the error to the system log when its file cannot be opened or
// its line cannot be written to it.
void ReportToSystemLog(const XiString& fileName, int32_t lastError, int32_t code, const XiString& message) {
    XiString opening;
    opening.Format("Error opening %s, code %d\n", fileName.c_str(), lastError);
    XiString error;
    error.Format("Error code %d, %s", code, message.c_str());
    if (g_systemLogWriter) {
        XiString text = opening;
        text += error;
        g_systemLogWriter(text.c_str());
        return;
    }
    openlog(kEventSource, LOG_PID, LOG_USER);
    syslog(LOG_INFO, "%s%s", opening.c_str(), error.c_str());
    closelog();
}

} // namespace

XiSystemLogWriter XiSetSystemLogWriter(XiSystemLogWriter writer) {
    const XiSystemLogWriter old = g_systemLogWriter;
    g_systemLogWriter = writer;
    return old;
}

XiErrorLogImp::XiErrorLogImp(const XiString& path, const XiErrorLogOptions& options) : options_(options) {
    const XiString normal = XiResProjectImp::NormalizePath(path);
    int32_t at = normal.GetLength() - 1;
    while (at >= 0 && normal[at] != '/')
        --at;
    if (at < 0) {
        XinDirectoryGetCurrent(directory_);
        fileName_ = normal;
        return;
    }
    // A file in the root keeps "/" as its directory.
    directory_ = at == 0 ? XiString("/") : XiString(normal.c_str(), at);
    fileName_ = XiString(normal.c_str() + at + 1, normal.GetLength() - at - 1);
}

void XiFormatErrorLogLine(XiString& out, const struct tm& local, int32_t code, const XiString& message) {
    XiString date;
    date.Format("%.4d/%.2d/%.2d %.2d:%.2d:%.2d  ", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
    out.Format("%s Error code %d, %s\n", date.c_str(), code, message.c_str());
}

FILE* XiErrorLogImp::OpenWithRetries(int32_t& lastError) const {
    FILE* file = std::fopen(fileName_.c_str(), "a+");
    lastError = file ? 0 : errno;
    for (int32_t i = 0; !file && i < 5 && options_.waits[i] != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.waits[i]));
        file = std::fopen(fileName_.c_str(), "a+");
        lastError = file ? 0 : errno;
    }
    return file;
}

bool XiErrorLogImp::Report(int32_t code, const XiString& message) {
    XiErrorImp::Report(code, message);
    XiString saved;
    XinDirectoryGetCurrent(saved);
    // When the directory cannot be entered the file goes where we are.
    (void)XinDirectorySetCurrent(directory_);
    int32_t lastError = 0;
    FILE* file = OpenWithRetries(lastError);
    if (file) {
        struct tm local {};
        plat::LocalTime(std::time(nullptr), &local);
        XiString line;
        XiFormatErrorLogLine(line, local, code, message);
        const size_t length = static_cast<size_t>(line.GetLength());
        bool written = std::fwrite(line.c_str(), 1, length, file) == length;
        lastError = written ? 0 : errno;
        // The line reaches the file when it is closed: a full disk shows here.
        if (std::fclose(file) != 0 && written) {
            written = false;
            lastError = errno;
        }
        if (!written)
            ReportToSystemLog(fileName_, lastError, code, message);
    } else {
        ReportToSystemLog(fileName_, lastError, code, message);
    }
    XinDirectorySetCurrent(saved);
    return true;
}

// ---------------------------------------------------------------------------
// ErrorsLog.

XiResActionErrorsLogImp::XiResActionErrorsLogImp(XiResourceImp& reader) {
    IncRef();
    path_.Read(reader);
    DecRef();
}

void XiResActionErrorsLogImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(path_, context);
}

ExecuteStatus XiResActionErrorsLogImp::Execute(const XiResVariableContext& context, const XiValue&) {
    if (path_.IsEmpty() || !path_.IsEvaluable())
        return kXiExecuteGoOn;
    const XiValue value = XiArgumentValue(path_, context);
    if (value.IsEmpty())
        return kXiExecuteGoOn;
    XiString path = value.AsString();
    if (XiIsRelativePath(path)) {
        XiString whole;
        XinDirectoryGetCurrent(whole);
        whole += "/";
        whole += path;
        path = whole;
    }
    SetErrorSink(XiError(XiMake<XiErrorLogImp>(XiResProjectImp::CanonicalPath(path))));
    return kXiExecuteGoOn;
}

bool XiResActionErrorsLogImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionErrorsLogImp>);
}
