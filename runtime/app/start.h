#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/array.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "runtime/app/context.h"

class XiResourceImp;

// What the layers above runtime/app make for the start besides the first
// window (XiCvApplicationHooks::openFirstWindow): the menus, the windows'
// change pass, the start imports and exports. Their registration functions
// install the creators; until then nothing of them is made.
struct XiCvStartHooks {
    // The application definition named the PDF printer (empty: it did not).
    void (*registerPdfPrinter)(const XiString& name) = nullptr;
    // Makes a menu bar from a menu resource with the root context, its
    // command ids numbered from the first id.
    void (*makeMenuBar)(XiHandleBase& out, const XiString& name, XiResourceImp& resource,
                        const XiCvContext& context, int32_t firstCommand) = nullptr;
    // Merges the menus of the second bar into the first.
    void (*mergeMenuBar)(const XiHandleBase& into, const XiHandleBase& from) = nullptr;
    // Prepares the menu bar with the context as its context's parent and
    // attaches it to the main frame.
    void (*attachMenuBar)(const XiHandleBase& menuBar, const XiCvContext& context) = nullptr;
    // Makes a popup menu from its resource; its command ids start at the id.
    void (*makePopupMenu)(XiHandleBase& out, XiResourceImp& resource, const XiCvContext& context,
                          int32_t firstCommand) = nullptr;
    // Reserves a free command id of the menu bar; 0 when it has none.
    int32_t (*reserveCommandId)(const XiHandleBase& menuBar) = nullptr;
    // The change pass of the open runtime windows: each window's context
    // collects its changes into a copy of the list; the window reacts when
    // it found some or rootChanged is set, and refreshes after the pass.
    void (*windowsChangePass)(const XiChangedVariableList& changes, bool rootChanged) = nullptr;
    // Registers a start import or export with the import layer under the
    // name the Application definition gave it.
    void (*registerStartImportExport)(XiResourceImp& resource, const XiString& name) = nullptr;
    // Builds the post-change processing that the Application definition
    // attaches to tables (its nodes 2222), before the databases prepare
    // their tables' processing.
    void (*applyPostChangeProcessing)(const XiCvContext& context) = nullptr;
};
// Installs the hooks; answers the ones installed before.
XiCvStartHooks SetStartHooks(const XiCvStartHooks& hooks);
const XiCvStartHooks& GetStartHooks();

// The application hooks installed now (application.h).
struct XiCvApplicationHooks;
XiCvApplicationHooks CurrentApplicationHooks();

// Keeps the program arguments once (nothing when kept already holds some):
// every argument in order, argument 0 first, each "-D" and "-R" left out
// together with the argument after it.
void KeepProgramArguments(XiStringArray& kept, int32_t argc, char** argv);

// Starts the program at the path with the kept arguments after the first
// and the extra arguments, each handed over as it stands (no command-line
// text, so blanks and quotes stay what they are). 0 when started,
// otherwise the system's error code.
int32_t SpawnWithArguments(const char* path, const XiStringArray& kept,
                           const std::vector<std::string>& extra);
// Starts the program at the path with the argument vector as it stands
// (argument 0 first). 0 when started, otherwise the system's error code.
int32_t SpawnProgram(const char* path, std::vector<std::string> arguments);

// Starts the executable with the kept arguments and the extra ones and ends
// this process; when it cannot be started, warns "Could not start
// executable '%s', error code %ld." and returns.
void LaunchExecutable(const XiString& path, const XiStringArray& kept, const std::vector<std::string>& extra);

// The native layer's error handler of the run: severity 1 warns and ends
// the process; any other error is reported as code 110 and the run goes on.
uint16_t HandleXinError(int32_t code, int32_t severity, int32_t argument);
// The message HandleXinError shows for the error: every code the system
// raises has a text saying what it means; a control's state error names the
// control (the argument is its id) and what was asked of it.
XiString XinErrorMessage(int32_t code, int32_t severity, int32_t argument);

// The path of a numbered project copy: base, two digits, ".qnb".
XiString NumberedProjectCopy(const XiString& base, int32_t number);
