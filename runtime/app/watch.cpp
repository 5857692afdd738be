/*
 * Notices when source files of a project change on disk, offers a restart, and runs the
 * application's pass over changed variables. Each watched file has a record with its size and
 * modification time, and a folder notification whose callback compares them again. A change found
 * there only sets a pending request and posts a message. The question itself is asked in
 * ProcessPendingRequests, which then carries variable changes to the help file, the menu bar, the
 * windows and the contexts.
 */
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "platform/os/suspended_process.h"
#include "platform/window/message_queue.h"
#include "project/edit/include_scan.h"
#include "project/edit/resource_info.h"
#include "project/edit/source_file.h"
#include "runtime/app/application.h"
#include "runtime/app/start.h"
#include "xin/app.h"
#include "xin/dialogs.h"
#include "xin/event_core.h"
#include "xin/main_frame.h"
#include "xin/services/files_help.h"
#include "xin/system_setup.h"

namespace {

constexpr XiStringId kStrRestartQuestion = 3276;
// The changes of a folder that may mean a changed source file: names of
// files and folders, sizes and last writes.
constexpr uint32_t kWatchFilter = 27;

// The file's size and modification time, read without changing the
// current directory; false when the folder or the file cannot be read.
bool ReadStatus(const XiString& folder, const XiString& file, int64_t& size, int64_t& modified) {
    // Folder "src" and file "a.def" give "src/a.def"; with an empty folder the name is used as it
    // stands.
    const XiString path = folder.IsEmpty() ? file : folder + XiString("/") + file;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return false;
    size = static_cast<int64_t>(status.st_size);
    // Whole nanoseconds, so two writes within one second can still be told apart: 5 s and 20 ns
    // give 5000000020. The seconds are widened to 64 bits before the multiplication, which would
    // not fit in 32.
    modified = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return true;
}

// Splits a path at its last separator ('/' or '\', whichever comes later);
// a path without one names a file of the fallback folder.
void SplitWatchedPath(const XiString& path, const XiString& fallback, XiString& folder, XiString& file) {
    const char* text = path.c_str();
    const char* slash = std::strrchr(text, '/');
    const char* back = std::strrchr(text, '\\');
    // The separator itself goes to neither part: "a/b\c.def" is split at the backslash into "a/b"
    // and "c.def".
    const char* separator = slash > back ? slash : back;
    if (!separator) {
        folder = fallback;
        file = path;
        return;
    }
    folder = XiString(text, static_cast<int32_t>(separator - text));
    file = XiString(separator + 1);
}

// The notification carries the record as its callback data, so it is removed before the record is
// freed.
void DestroyWatchedFile(XiCvWatchedFile* record) {
    XinChangeNotificationRemove(record->notification);
    delete record;
}

} // namespace

// Registered by Watch with the record as data, which must therefore outlive the notification. A
// folder's notification can also come from a neighbouring file, so the stored size and time decide
// whether this one changed.
void XiCvFileWatch::OnWatchedFileChanged(XinChangeNotificationImp* notification, void* data) {
    (void)notification;
    auto* record = static_cast<XiCvWatchedFile*>(data);
    XiCvApplication* application = XiCvApplication::Get();
    if (!record || !application)
        return;
    int64_t size = 0, modified = 0;
    bool changed = true;
    if (!ReadStatus(record->folder, record->file, size, modified)) {
        // A file gone or moved away counts as changed; nothing is left to watch.
        XinChangeNotificationRemove(record->notification);
        // The record stays in the list without a notification until DropWatchedFiles frees it.
        record->notification.Reset();
    } else if (size == record->size && modified == record->modified) {
        changed = false;
    } else {
        // The new values become the baseline, so a second notification for the same write compares
        // equal and requests nothing.
        record->size = size;
        record->modified = modified;
    }
    if (!changed)
        return;
    const XiString file = record->file, folder = record->folder;
    application->Watch().RequestRestart(file, folder);
    if (XinFrameBase* frame = XinMainFrameGet())
        if (frame->GetSafeHwnd())
            plat::PostMessage(frame->GetSafeHwnd(), kXinMsgMenuUpdate, 0, 0);
}

// Adds a file once. Folder and name are compared as text, so "src" and "./src" make two records.
// An unreadable file gets a record too, but no notification.
void XiCvFileWatch::Watch(const XiString& folder, const XiString& file) {
    if (!watchFiles_)
        return;
    for (int32_t i = 0; i < watchedFiles_.GetCount(); ++i) {
        const auto* record = static_cast<const XiCvWatchedFile*>(watchedFiles_.At(i));
        if (record->folder.Equals(folder) && record->file.Equals(file))
            return;
    }
    auto* record = new XiCvWatchedFile;
    record->folder = folder;
    record->file = file;
    // The status is read first, so the callback has a baseline to compare with from its first
    // call.
    if (ReadStatus(folder, file, record->size, record->modified))
        record->notification =
            XinChangeNotificationAdd(folder, 0, kWatchFilter, OnWatchedFileChanged, record);
    watchedFiles_.Append(record);
}

// The first request wins: while one is pending, later changes leave the stored names alone, so the
// question names the file that was noticed first.
void XiCvFileWatch::RequestRestart(const XiString& file, const XiString& folder) {
    if (!watchFiles_ || restartPending_)
        return;
    restartPending_ = 1;
    restartFile_ = file;
    restartFolder_ = folder;
}

// The list holds plain pointers, so each record is destroyed by hand before the list is emptied.
void XiCvFileWatch::DropWatchedFiles() {
    for (int32_t i = 0; i < watchedFiles_.GetCount(); ++i)
        DestroyWatchedFile(static_cast<XiCvWatchedFile*>(watchedFiles_.At(i)));
    watchedFiles_.RemoveAll();
}

// Switching on only lets later Watch calls add files. Switching off also frees the records and
// withdraws a pending request, but leaves the stored file and folder names.
void XiCvFileWatch::SetWatchingFiles(bool on) {
    watchFiles_ = on ? 1 : 0;
    if (on)
        return;
    DropWatchedFiles();
    restartPending_ = 0;
}

void XiCvApplication::WatchSourceAndIncludes(XiResProjectImp& project, const XiString& givenPath,
                                             const XiString& folderOfBareNames) {
    // A relative source lies in the folder the project reads it from.
    const XiString sourcePath = givenPath.c_str()[0] == '/' || folderOfBareNames.IsEmpty()
                                    ? givenPath
                                    : XiResProjectImp::JoinPath(folderOfBareNames, givenPath);
    auto files = XiMake<XiResFileListImp>(&project);
    auto info = XiMake<XiResResourceInfoImp>(XiString(), XiResProperty(project.GetRootSchema()), sourcePath,
                                             files.Get());
    {
        auto scan = XiMake<XiResIncludeScanStreamImp>(sourcePath, project.GetIncludePath(),
                                                      project.GetErrors(), files.Get(), info);
        // The tokens are thrown away; the scan is read to its end for the included files, which
        // are then taken from info.
        while (scan->ReadToken(false)) {
        }
    }
    XiString folder, file;
    SplitWatchedPath(sourcePath, folderOfBareNames, folder, file);
    WatchFile(folder, file);
    for (int32_t i = 0; i < info->GetIncludedFileCount(); ++i) {
        const XiHandle<XiResFileImp> included = info->GetIncludedFileAt(i);
        if (included.IsEmpty())
            continue;
        SplitWatchedPath(included->GetFileName(), folderOfBareNames, folder, file);
        WatchFile(folder, file);
    }
    info->Detach(files.Get());
}

void XiCvApplication::WatchProjectFile(XiResProjectImp& project) {
    // With watching off, the include scan would be wasted work.
    if (!watch_.watchFiles_)
        return;
    const XiString path = project.GetFileName();
    XiString folder, file;
    SplitWatchedPath(path, project.GetProjectDirectory(), folder, file);
    // Until a main project is set, the file's own folder serves for bare names; after that, bare
    // names in any project's file are looked for in the main project's directory.
    const XiString bareFolder =
        projects_.mainProject_.IsSet() ? projects_.mainProject_->GetProjectDirectory() : folder;
    WatchSourceAndIncludes(project, path, bareFolder);
}

void XiCvApplication::WatchProjectSources(const XiResourceImp& definition) {
    if (!watch_.watchFiles_ || definition.GetSourceName().IsEmpty() || projects_.mainProject_.IsEmpty())
        return;
    WatchSourceAndIncludes(*projects_.mainProject_, definition.GetSourceName(),
                           projects_.mainProject_->GetProjectDirectory());
}

// A call made while a pass is running does not nest: it sets passWanted_ and returns, and the
// outer call goes round its loop again. The restart question also lies inside the guarded part, so
// it cannot be asked twice at once.
void XiCvApplication::ProcessPendingRequests() {
    if (passRunning_) {
        passWanted_ = 1;
        return;
    }
    passRunning_ = 1;
    if (watch_.restartPending_) {
        XiString text;
        LookupString(text, kStrRestartQuestion, watch_.restartFile_, watch_.restartFolder_);
        // Asked of the native dialog itself, never of a recording. Only the
        // first button restarts: the second and a dismissed box ignore.
        const int32_t answer = XinDialogAskMessage("Restart", "Ignore", nullptr, text.c_str());
        if (answer != 0) {
            // Ignoring ends the watching of every file, not just the one named. This call clears
            // the pending flag too; the names are cleared separately.
            watch_.SetWatchingFiles(false);
            watch_.restartFile_ = XiString();
            watch_.restartFolder_ = XiString();
        } else if (CanQuit()) {
            std::vector<std::string> argv;
            for (int32_t i = 0; i < startState_.programArguments_.GetCount(); ++i)
                argv.emplace_back(startState_.programArguments_.At(i).c_str());
            // Held until this process has closed its windows and files.
            if (plat::SuspendedProcess* process = plat::SuspendedProcess::Start(argv)) {
                // With both flags down, a file change noticed while the application closes cannot
                // raise the question again, because RequestRestart returns at once.
                watch_.watchFiles_ = 0;
                watch_.restartPending_ = 0;
                XinAppRestartThreadSet(process);
                XinAppQuit();
            } else {
                XinDialogWarning("Could not start executable '%s', error code %ld.",
                                 argv.empty() ? "" : argv.front().c_str(), static_cast<long>(errno));
            }
        }
    }
    do {
        // Cleared at the start of a round, so a request arriving during the round causes another.
        // One left from the time of the dialog is met by the first round.
        passWanted_ = 0;
        XiChangedVariableList changes;
        const bool rootChanged = rootContext_->CollectChanges(changes);
        if (rootChanged)
            rootContext_->PassOnChanges(changes);
        // The help file's expression is evaluated again only when it uses one of the changed
        // variables.
        if (!definition_.helpFile_.IsEmpty() &&
            changes.IsUsedBy(definition_.helpFile_.Bound, XiExprContext(rootContext_.Get()))) {
            XiValue value;
            ActionExpression help(definition_.helpFile_);
            help.Evaluate(value, XiExprContext(rootContext_.Get()), false);
            XinHelpFileSet(value.AsString().c_str());
        }
        RefreshMenuBar();
        if (GetStartHooks().windowsChangePass)
            GetStartHooks().windowsChangePass(changes, rootChanged);
        // Contexts may leave the list while their pass runs: each is held.
        XiHandleArray contexts(10);
        for (int32_t i = 0; i < changePassContexts_.GetCount(); ++i)
            contexts.Append(changePassContexts_.At(i));
        for (int32_t i = 0; i < contexts.GetCount(); ++i) {
            XiCvContextImp* context = contexts.AtAs<XiCvContextImp>(i);
            // Each context collects into its own copy of the root's changes, so what one context
            // adds does not reach the next.
            XiChangedVariableList copy(changes);
            if (context->CollectChanges(copy))
                context->PassOnChanges(copy);
            if (context->Requests().TakeListRefreshWanted() && GetContextHooks().refreshWantedLists)
                GetContextHooks().refreshWantedLists(*context);
        }
    } while (passWanted_);
    passRunning_ = 0;
}
