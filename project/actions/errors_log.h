#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "core/defs/keyword.h"
#include "core/error.h"
#include "core/string.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// How long the error log waits before each further attempt to open its file,
// in milliseconds; a 0 ends the attempts. Tests shorten the waits.
struct XiErrorLogOptions {
    int32_t waits[5] = {10, 100, 1000, 10000, 0};
};

// An error receiver that appends every error reported to it to a log file,
// one line per error with the local date and time, the code and the message.
// The file is opened ("a+") and closed for each report, so other programs
// may read or move it between errors; one that cannot be opened even after
// the waits of the options, or that does not take the line, sends the error
// to the system log instead, so no error is lost. Meant to be the global
// error sink. GUI thread only.
class XiErrorLogImp : public XiErrorImp {
    XI_TYPE_OWN(XiErrorLogImp)

public:
    // The path, with "\" read as "/", splits at its last "/" into directory
    // and file name; a name without "/" lies in the current directory.
    explicit XiErrorLogImp(const XiString& path, const XiErrorLogOptions& options = XiErrorLogOptions());
    ~XiErrorLogImp() override = default;

    // Stores and forwards the error as every receiver does, then appends its
    // line. The current directory is the log's directory only during the
    // write; a directory that does not exist leaves the file in the current
    // one. Answers true.
    bool Report(int32_t code, const XiString& message) override;

    const XiString& GetDirectory() const noexcept { return directory_; }
    const XiString& GetFileName() const noexcept { return fileName_; }

private:
    // The open file, after the waits as needed; null when it never opened
    // (lastError: the system's error number of the last attempt).
    FILE* OpenWithRetries(int32_t& lastError) const;

    XiString directory_;        // "/" separators, no trailing "/" (but "/" for the root)
    XiString fileName_;         // within the directory
    XiErrorLogOptions options_; // waits between attempts
};

// Where the error log's lines for the system log go: the text of one
// message. Unset (null), they go to syslog.
using XiSystemLogWriter = void (*)(const char* text);
// Sets the writer (null: syslog) and answers the one it replaces; for tests.
XiSystemLogWriter XiSetSystemLogWriter(XiSystemLogWriter writer);

// The log line of one error at the given local time:
// "YYYY/MM/DD hh:mm:ss   Error code <code>, <message>\n".
void XiFormatErrorLogLine(XiString& out, const struct tm& local, int32_t code, const XiString& message);

// Sends every error reported anywhere to a log file: builds an error log
// for its path (a relative one taken against the current directory of the
// moment it runs, then normalised) and makes it the global error sink,
// replacing the one before. An empty path or one that gives no value leaves
// the sink as it is. Always 0; the result is not touched.
class XiResActionErrorsLogImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionErrorsLogImp, XiResActionImp)

public:
    explicit XiResActionErrorsLogImp(XiResourceImp& reader);
    XiResActionErrorsLogImp(const XiResActionErrorsLogImp& other) = default;
    ~XiResActionErrorsLogImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionErrorsLogImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    ActionExpression path_; // the statement's own value
};
