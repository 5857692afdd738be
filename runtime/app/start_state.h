#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "core/string.h"

class XiCvApplication;

// What the command line and the caller give the start, and what the start
// leaves for the run: the first argument, the multi-project and test
// switches, the command-line actions, the program's arguments, whether the
// main project was given or replaced, and the task interface and first
// window the start made. Owned by the application, reached through
// XiCvApplication::StartState(). GUI thread only.
class XiCvStartState {
public:
    XiCvStartState() = default;
    XiCvStartState(const XiCvStartState&) = delete;
    XiCvStartState& operator=(const XiCvStartState&) = delete;

    // The first plain argument: the project to open.
    void SetFirstArgument(const XiString& text) { firstArgument_ = text; }
    const XiString& GetFirstArgument() const noexcept { return firstArgument_; }
    // The base name the main project is opened under without a first argument.
    const XiString& GetProjectBaseName() const noexcept { return projectBaseName_; }
    // Look for numbered copies of the project first.
    void SetMultiProject(bool on) noexcept { multiProject_ = on ? 1 : 0; }
    bool IsMultiProject() const noexcept { return multiProject_ != 0; }
    void SetTestMode(bool on) noexcept { testMode_ = on ? 1 : 0; }
    bool IsTestMode() const noexcept { return testMode_ != 0; }
    void AddCommandLineAction(const XiString& text) { commandLineActions_.Append(text); }
    const XiStringArray& GetCommandLineActions() const noexcept { return commandLineActions_; }
    // The main project was supplied before the start (a server's download).
    bool IsProjectGiven() const noexcept { return projectGiven_ != 0; }
    // A server's project was started without refresh.
    void SetServerStart(bool on) noexcept { serverStart_ = on ? 1 : 0; }
    bool IsServerStart() const noexcept { return serverStart_ != 0; }
    // The program's arguments as the start kept them (a restart passes them on).
    const XiStringArray& GetProgramArguments() const noexcept { return programArguments_; }
    XiStringArray& ProgramArgumentsRef() noexcept { return programArguments_; }
    // Whether this run replaced the project that other running copies use;
    // while false no database is converted.
    void SetProjectReplaced(bool on) noexcept { projectReplaced_ = on ? 1 : 0; }
    bool IsProjectReplaced() const noexcept { return projectReplaced_ != 0; }
    // The task interface the start made; empty before the start and after
    // the start objects were built.
    const XiHandleBase& GetTaskInterface() const noexcept { return taskInterface_; }
    // The start opened its first window.
    bool IsFirstWindowOpen() const noexcept { return firstWindowOpen_ != 0; }

private:
    friend class XiCvApplication; // the start fills the rest

    XiString firstArgument_;
    XiString projectBaseName_;
    uint8_t multiProject_ = 0;
    uint8_t testMode_ = 0;
    XiStringArray commandLineActions_{10};
    uint8_t projectGiven_ = 0;
    uint8_t serverStart_ = 0;
    XiStringArray programArguments_{10};
    uint8_t projectReplaced_ = 1;
    XiHandleBase taskInterface_;
    uint8_t firstWindowOpen_ = 0;
};
