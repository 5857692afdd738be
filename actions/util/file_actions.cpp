/*
 * Carries out the statements on files, folders and the program's own location. A constructor fixes
 * the result type and reads the arguments, Bind ties them to a variable context, and Execute
 * evaluates them, acts and stores the answer. Paths become file objects through FileOf or
 * CreateFileFor, and an empty handle from there turns into a false result instead of a call. Each
 * Execute returns kXiExecuteGoOn, so a script learns of a failure from the result value alone.
 */
#include "actions/util/file_actions.h"

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "actions/util/action_reading.h"
#include "actions/util/file_access.h"
#include "core/values/value_type.h"
#include "core/xin_services.h"
#include "script/model/action_factory.h"
#include "xi/classes/application.h"
#include "xi/classes/interface.h"
#include "xi/classes/window.h"
#include "xin/services/files_help.h"

namespace {

// An id has its meaning only within its statement: 3058 is the path of an attribute query but the
// source of a copy, and 3848 is the new name of a rename but the target of a copy.
constexpr XiResKeywordId kKwPath = 3058;
constexpr XiResKeywordId kKwExists = 3649;
constexpr XiResKeywordId kKwReadOnly = 3724;
constexpr XiResKeywordId kKwIsDirectory = 3652;
constexpr XiResKeywordId kKwTime = 3315;
constexpr XiResKeywordId kKwNewName = 3848;
constexpr XiResKeywordId kKwFailWhenExists = 3959;

// The members named Bind hide this function inside their classes, so they must call it as ::Bind;
// without the colons the call would look up the member and not compile.
void Bind(const XiResVariableContext& context, std::initializer_list<ActionExpression*> arguments) {
    for (ActionExpression* argument : arguments)
        (void)XiBindStatementArgument(*argument, context);
}

// The file of the argument's location text; empty without one or when no
// protocol takes it.
XiHandle<XiFsFileImp> FileOf(ActionExpression& path, const XiResVariableContext& context) {
    // An absent argument and an empty text both give an unset handle, so callers test IsSet()
    // before they use the file.
    if (path.IsEmpty())
        return {};
    const XiString text = XiArgumentText(path, context);
    return text.IsEmpty() ? XiHandle<XiFsFileImp>() : CreateFileFor(text);
}

// Stores the answer and supplies the return code in one step, so that an Execute can end with a
// single return on success and on failure alike.
ExecuteStatus Deliver(const XiValue& result, const XiValue& value) {
    XiSetResult(result, value);
    return kXiExecuteGoOn;
}

// Every control of every open window hears that the current directory changed.
void NotifyDirectoryChanged() {
    XiHandle<XiWindowImp> window;
    // The handle is both the current window and the position of the walk: NextWindow receives it
    // and moves it on, so the body must not reassign it.
    for (bool more = XiWindowImp::FirstWindow(window); more; more = XiWindowImp::NextWindow(window)) {
        // The handle keeps the interface referenced while its handler runs. A window without an
        // interface is passed over.
        const XiHandle<XiInterfaceImp> interface = window->GetInterface();
        if (interface.IsSet())
            interface->OnDirectoryChanged();
    }
}

// The user's temporary folder: TMPDIR, else TMP, else /tmp.
std::string TemporaryFolder() {
    // The order of the names is their priority. A variable that is unset, empty or names no
    // existing folder is passed over: with TMPDIR=/gone and TMP=/var/tmp the answer is /var/tmp,
    // provided /gone does not exist. stat follows links, so a link to a folder counts as a folder.
    for (const char* name : {"TMPDIR", "TMP"}) {
        const char* folder = std::getenv(name);
        struct stat info {};
        if (folder && folder[0] && ::stat(folder, &info) == 0 && S_ISDIR(info.st_mode))
            return folder;
    }
    // This fallback is returned without a check; if the folder cannot be used, mkstemp fails later
    // and the statement answers with an empty text.
    return "/tmp";
}

// Each call makes a new type object, so statements do not share one.
XiValueType TextType() {
    return XiMake<XiValueTypeImp>(kXiTypeVarString);
}
XiValueType BooleanType() {
    return XiMake<XiValueTypeImp>(kXiTypeBoolean);
}

} // namespace

// --- GetDirectory, SetDirectory -------------------------------------------------------------

XiCvActionGetDirectoryImp::XiCvActionGetDirectoryImp(XiResourceImp& reader) {
    SetResultType(TextType());
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionGetDirectoryImp::Execute(const XiResVariableContext&, const XiValue& result) {
    XiString here;
    // Resetting the text makes a failed query deliver an empty text, whatever the call may have
    // left in it.
    if (!XinDirectoryGetCurrent(here))
        here = XiString();
    return Deliver(result, XiValue(here));
}

XiCvActionSetDirectoryImp::XiCvActionSetDirectoryImp(XiResourceImp& reader) {
    SetResultType(BooleanType());
    directory_.Read(reader);
}

void XiCvActionSetDirectoryImp::Bind(const XiResVariableContext& context) {
    ::Bind(context, {&directory_});
}

ExecuteStatus XiCvActionSetDirectoryImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    // Stays false for an absent argument and for an empty text; in both cases the current
    // directory is not touched.
    bool changed = false;
    if (!directory_.IsEmpty()) {
        const XiString directory = XiArgumentText(directory_, context);
        changed = !directory.IsEmpty() && XinDirectorySetCurrent(directory);
    }
    // Runs before the result is stored, so the controls already see the new directory while the
    // script's result variable still has its earlier value.
    NotifyDirectoryChanged();
    return Deliver(result, XiValue(changed));
}

// --- DeleteFile --------------------------------------------------------------------------

XiCvActionDeleteFileImp::XiCvActionDeleteFileImp(XiResourceImp& reader) {
    SetResultType(BooleanType());
    path_.Read(reader);
}

void XiCvActionDeleteFileImp::Bind(const XiResVariableContext& context) {
    ::Bind(context, {&path_});
}

ExecuteStatus XiCvActionDeleteFileImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    XiHandle<XiFsFileImp> file = FileOf(path_, context);
    // The && keeps Delete from being called through an unset handle; a text without a file
    // therefore gives false.
    return Deliver(result, XiValue(file.IsSet() && file->Delete()));
}

// --- FileAttributesGet, FileAttributesSet ------------------------------------------------------

XiCvActionFileAttributesGetImp::XiCvActionFileAttributesGetImp(XiResourceImp& reader) {
    SetResultType(BooleanType());
    UtilReadProperties(reader, {{kKwPath, &path_},
                                {kKwExists, &exists_},
                                {kKwReadOnly, &readOnly_},
                                {kKwIsDirectory, &directory_},
                                {kKwTime, &time_}});
}

void XiCvActionFileAttributesGetImp::Bind(const XiResVariableContext& context) {
    ::Bind(context, {&path_});
    UtilBindPresent(context, {&exists_, &readOnly_, &directory_, &time_});
}

ExecuteStatus XiCvActionFileAttributesGetImp::Execute(const XiResVariableContext& context,
                                                      const XiValue& result) {
    // Without a path argument none of the output variables is written. A path argument that
    // evaluates to an empty text goes on instead, and sets exists and read-only to false.
    if (path_.IsEmpty())
        return Deliver(result, XiValue(false));
    XiHandle<XiFsFileImp> file = FileOf(path_, context);
    bool exists = false;
    bool readOnly = false;
    if (file.IsSet() && file->Exists()) {
        exists = true;
        // The protocol is asked for the read-only state only when there is a variable to receive
        // it.
        if (!readOnly_.IsEmpty() && readOnly_.IsEvaluable())
            readOnly = file->IsReadOnly();
        // Stored inside this block, so for a missing file the folder flag and the time variable
        // keep the values they had before the statement.
        UtilStoreOutput(directory_, context, XiValue(file->IsDirectory()));
        // The variable takes -1 when the time cannot be read, so a script must test for that
        // before it calculates with it.
        UtilStoreOutput(time_, context, XiValue(UtilModificationTime(*file)));
    }
    // Stored outside the block above, so that a missing file overwrites values left from an
    // earlier query.
    UtilStoreOutput(exists_, context, XiValue(exists));
    UtilStoreOutput(readOnly_, context, XiValue(readOnly));
    return Deliver(result, XiValue(exists));
}

XiCvActionFileAttributesSetImp::XiCvActionFileAttributesSetImp(XiResourceImp& reader) {
    SetResultType(BooleanType());
    UtilReadProperties(reader, {{kKwPath, &path_}, {kKwReadOnly, &readOnly_}});
}

void XiCvActionFileAttributesSetImp::Bind(const XiResVariableContext& context) {
    ::Bind(context, {&path_});
    UtilBindPresent(context, {&readOnly_});
}

ExecuteStatus XiCvActionFileAttributesSetImp::Execute(const XiResVariableContext& context,
                                                      const XiValue& result) {
    // Both arguments are required. An absent flag gives false and does not count as a request to
    // clear the attribute.
    if (path_.IsEmpty() || !path_.IsEvaluable() || readOnly_.IsEmpty() || !readOnly_.IsEvaluable())
        return Deliver(result, XiValue(false));
    XiHandle<XiFsFileImp> file = FileOf(path_, context);
    // Evaluated even when no file was found, so side effects of the flag's expression do not
    // depend on the path.
    const bool flag = UtilFlag(readOnly_, context);
    return Deliver(result, XiValue(file.IsSet() && file->SetReadOnly(flag)));
}

// --- FileRename, FileCopy ------------------------------------------------------------------

XiCvActionFileRenameImp::XiCvActionFileRenameImp(XiResourceImp& reader) {
    SetResultType(BooleanType());
    UtilReadProperties(reader, {{kKwPath, &path_}, {kKwNewName, &newName_}});
}

void XiCvActionFileRenameImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&path_, &newName_});
}

ExecuteStatus XiCvActionFileRenameImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    // The new name is evaluated before the path; expressions with side effects run in that order.
    const XiString newName = newName_.IsEmpty() ? XiString() : XiArgumentText(newName_, context);
    XiHandle<XiFsFileImp> file = FileOf(path_, context);
    // An empty new name fails here, before Rename is reached.
    return Deliver(result, XiValue(file.IsSet() && !newName.IsEmpty() && file->Rename(newName)));
}

XiCvActionFileCopyImp::XiCvActionFileCopyImp(XiResourceImp& reader) {
    SetResultType(BooleanType());
    UtilReadProperties(reader,
                       {{kKwPath, &source_}, {kKwNewName, &target_}, {kKwFailWhenExists, &failWhenExists_}});
}

void XiCvActionFileCopyImp::Bind(const XiResVariableContext& context) {
    UtilBindPresent(context, {&source_, &target_, &failWhenExists_});
}

ExecuteStatus XiCvActionFileCopyImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    const XiString source = source_.IsEmpty() ? XiString() : XiArgumentText(source_, context);
    const XiString target = target_.IsEmpty() ? XiString() : XiArgumentText(target_, context);
    // An absent argument chooses the cautious case, keeping an existing target. The flag is
    // evaluated before the texts are tested, so its expression runs even when the copy is then
    // refused for an empty path.
    const bool failWhenExists = failWhenExists_.IsEmpty() || XiEvaluateCondition(failWhenExists_, context);
    if (source.IsEmpty() || target.IsEmpty())
        return Deliver(result, XiValue(false));
    // Both file objects must exist before anything is copied, so a source that no protocol takes
    // leaves the target untouched.
    XiHandle<XiFsFileImp> to = CreateFileFor(target);
    XiHandle<XiFsFileImp> from = CreateFileFor(source);
    // The script's flag and the parameter have opposite senses: 3959 false becomes overwrite true.
    return Deliver(result, XiValue(to.IsSet() && from.IsSet() && UtilCopyFile(*to, *from, !failWhenExists)));
}

// --- TemporaryFileNameGet, ExecutableNameGet, ExecutablePathGet ---------------------------------

XiCvActionTemporaryFileNameGetImp::XiCvActionTemporaryFileNameGetImp(XiResourceImp& reader) {
    SetResultType(TextType());
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionTemporaryFileNameGetImp::Execute(const XiResVariableContext&, const XiValue& result) {
    // Leaves before a file is made: with no result to take the path, nobody would learn the name
    // and the file would be left lying in the folder.
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    // The file is made here, so that no other process can take the name
    // between the answer and the caller's first use.
    std::string path = TemporaryFolder() + "/QNXXXXXX";
    // mkstemp writes over the six X in place, so it needs a writable string that ends in them;
    // /tmp/QNXXXXXX may become /tmp/QNa1B2c3. It also opens the file, hence the descriptor to
    // close.
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return Deliver(result, XiValue(""));
    ::close(fd);
    // Only the descriptor has been closed. The empty file stays on disk, and removing it is left
    // to whoever receives the path.
    return Deliver(result, XiValue(path.c_str()));
}

XiCvActionExecutableNameGetImp::XiCvActionExecutableNameGetImp(XiResourceImp& reader) {
    SetResultType(TextType());
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionExecutableNameGetImp::Execute(const XiResVariableContext&, const XiValue& result) {
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    XiApplication* application = XiApplication::Get();
    // Without an application object the answer is an empty text.
    return Deliver(result, XiValue(application ? application->GetProgramPath() : XiString()));
}

XiCvActionExecutablePathGetImp::XiCvActionExecutablePathGetImp(XiResourceImp& reader) {
    SetResultType(TextType());
    UtilReadNoArguments(reader);
}

ExecuteStatus XiCvActionExecutablePathGetImp::Execute(const XiResVariableContext&, const XiValue& result) {
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    char folder[XIN_PATH_BUFFER];
    (void)XinDirectoryExecutableGet(folder);
    return Deliver(result, XiValue(folder));
}

// --- Registration --------------------------------------------------------------------------

UTIL_REGISTER(XiCvActionGetDirectoryImp)
UTIL_REGISTER(XiCvActionSetDirectoryImp)
UTIL_REGISTER(XiCvActionDeleteFileImp)
UTIL_REGISTER(XiCvActionFileAttributesGetImp)
UTIL_REGISTER(XiCvActionFileAttributesSetImp)
UTIL_REGISTER(XiCvActionFileRenameImp)
UTIL_REGISTER(XiCvActionFileCopyImp)
UTIL_REGISTER(XiCvActionTemporaryFileNameGetImp)
UTIL_REGISTER(XiCvActionExecutableNameGetImp)
UTIL_REGISTER(XiCvActionExecutablePathGetImp)
