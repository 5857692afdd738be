#pragma once

// Runs statements from script text as a user writes them: the text is read
// into definition nodes under a schema of the built-in statements, the
// nodes become a statement group through the factory, and the group is
// bound and executed in a global scope.

#include <string>

#include "core/error.h"
#include "core/values/value.h"
#include "script/model/action.h"
#include "script/model/variable_context.h"

namespace scriptrun {

// Type codes of the statements the schema knows.
enum StatementCode : int32_t {
    kDo = 1002,
    kAbort = 1018,
    kBreak = 1019,
    kContinue = 1020,
    kWhile = 1021,
    kIf = 1022,
    kSwitch = 1026,
    kGroup = 1030,
    kReturn = 1035,
    kArraySizeChange = 1755,
};

// Registers every built-in statement under its
// code and the plain group as the group creator; empties the registry first.
void RegisterStatements();

// One script: its global scope, the errors of reading and binding and the
// notes of running (the action note receiver while the runner lives).
class StatementRunner {
public:
    StatementRunner();
    ~StatementRunner();

    // Reads the text into a group and binds it in the global scope; false
    // when no group was made.
    bool Load(const char* text);
    // Executes the loaded group in the global scope.
    ExecuteStatus Run();
    // Load, then Run; the status, or -1 when nothing was loaded.
    int32_t LoadAndRun(const char* text);

    // A variable of the global scope.
    void Declare(const char* name, int32_t typeCode, const char* value = nullptr);
    // The variable of that name in the group's scope or the global scope;
    // empty when neither declares it.
    XiValue Value(const char* name) const;

    // Message ids of the errors of reading and binding, and of the notes.
    std::string ErrorIds() const;
    std::string NoteIds() const;
    const XiHandle<XiErrorGroupImp>& Errors() const { return errors_; }
    const XiHandle<XiErrorGroupImp>& Notes() const { return notes_; }
    const XiResVariableContext& Global() const { return global_; }
    const XiResAction& Group() const { return group_; }

private:
    XiResVariableContext global_;
    XiHandle<XiErrorGroupImp> errors_;
    XiHandle<XiErrorGroupImp> notes_;
    XiResAction group_;
};

// The ids ("#<id>" in the texts of the test string set) of the errors, as
// "code/id" items joined by blanks.
std::string IdsOf(const XiHandle<XiErrorGroupImp>& errors);

// Collects what reaches the process-wide receiver while it lives.
class SinkCapture {
public:
    SinkCapture() : before_(XiErrorSink()), sink_(XiMake<XiErrorGroupImp>(0)) {
        SetErrorSink(XiError(sink_));
    }
    ~SinkCapture() { SetErrorSink(before_); }
    std::string Ids() const { return IdsOf(sink_); }

private:
    XiError before_;
    XiHandle<XiErrorGroupImp> sink_;
};

} // namespace scriptrun
