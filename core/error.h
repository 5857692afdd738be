#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"

// Codes of the failures that the definition readers and projects report.
enum XiResErrorCode : int32_t {
    kXiErrContent = 101,     // a definition's content (syntax or value)
    kXiErrNotFound = 102,    // a file that cannot be found or opened
    kXiErrNoResource = 103,  // no resource of that name
    kXiErrCannotWrite = 104, // a file that cannot be written
    kXiErrVersion = 105,     // the project's version differs
    kXiErrRunTime = 106,     // a statement failed while it ran
    kXiErrParser = 107,      // the resource parser cannot continue
    kXiErrLexical = 109,     // lexical and preprocessor problems
    kXiErrDamaged = 111,     // a damaged binary file
};

// Error receivers. An operation that can fail reports a code and a message to
// a receiver and returns false or a non-zero status; nothing is thrown. A
// receiver keeps only the last error reported to it and hands every report on
// to the process-wide current receiver (XiErrorSink), unless it is that
// receiver itself. Receivers are plain heap objects held through handles and
// are used on the GUI thread only.
class XiErrorImp : public XiImp {
    XI_TYPE_OWN(XiErrorImp)

public:
    // Code 0, empty message.
    XiErrorImp() = default;

    // The last code reported (0 when none).
    virtual int32_t GetCode() const;
    // A copy of the last message reported.
    virtual XiString GetMessage() const;
    // Stores the code and message and passes them on to the current receiver;
    // answers true when the receiver accepts the error.
    virtual bool Report(int32_t code, const XiString& message);
    // Code 0, empty message.
    virtual void Clear();
    // Reports the stored code and message to the other receiver; answers its
    // acceptance.
    virtual bool ForwardTo(const XiHandle<XiErrorImp>& receiver);

private:
    XiString message_;  // last message reported
    int32_t code_ = 0;  // last code reported
};

using XiError = XiHandle<XiErrorImp>;

// The current receiver to which every report is also passed; empty when
// forwarding is off.
const XiError& XiErrorSink() noexcept;
// Makes the receiver the current one; an empty handle switches forwarding off.
void SetErrorSink(const XiError& receiver);

// Collects the errors of a longer task, in the order reported, up to a limit
// (0: no limit). A full group appends one "Error limit exceeded" record (code 0)
// and refuses every further error.
class XiErrorGroupImp : public XiErrorImp {
    XI_TYPE_OWN(XiErrorGroupImp)

public:
    explicit XiErrorGroupImp(int32_t limit = 0) : limit_(limit) {}

    // Stores the error and appends a record of it; false when the group is
    // full (the first refusal appends the limit record).
    bool Report(int32_t code, const XiString& message) override;
    // Clears the last error and removes every collected one.
    void Clear() override;
    // Reports each collected error in order to the receiver; stops at and
    // answers false on the first refusal; true when all were accepted.
    bool ForwardTo(const XiHandle<XiErrorImp>& receiver) override;

    int32_t GetErrorCount() const noexcept { return errors_.GetCount(); }
    // The collected error at the index (0 <= index < GetErrorCount()).
    XiErrorImp* GetErrorAt(int32_t index) const noexcept { return errors_.AtAs<XiErrorImp>(index); }

private:
    XiHandleArray errors_{10};  // collected errors (XiErrorImp), in reporting order
    int32_t limit_;             // most errors to collect; 0 for no limit
};

// A receiver that also appends one line "Error <code>: <message>" per error
// to a text file, opening and closing it for each report. A file that cannot
// be opened is skipped without notice; an empty file name writes nothing.
class XiErrorFileImp : public XiErrorImp {
    XI_TYPE_OWN(XiErrorFileImp)

public:
    explicit XiErrorFileImp(const XiString& fileName) : fileName_(fileName) {}

    bool Report(int32_t code, const XiString& message) override;

    const XiString& GetFileName() const noexcept { return fileName_; }

private:
    XiString fileName_;  // path of the file appended to; empty for none
};
