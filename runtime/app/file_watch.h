#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/string.h"
#include "xin/services/change_notification.h"

class XiCvApplication;

// One watched project file, owned by the watch's list. The change
// notification calls the watch's routine with the record.
struct XiCvWatchedFile {
    XiString folder;                                 // the folder that is watched
    XiString file;                                   // the file name inside the folder
    XiHandle<XinChangeNotificationImp> notification; // the directory watcher's registration, or empty
    int64_t size = 0;                                // the file's size when last seen
    int64_t modified = 0; // its modification time when last seen, in nanoseconds: the whole time, so
                          // that a change within the same second or past 2038 is still seen
};

// File watching and the restart it asks for: the project files watched
// while watching is on (the default) and the first restart request, which
// the application's pending-request pass turns into the restart question.
// Owned by the application, reached through XiCvApplication::Watch(); its
// files are dropped by the application's teardown (watch.cpp). GUI thread
// only, except the change routine, which the notification calls.
class XiCvFileWatch {
public:
    XiCvFileWatch() = default;
    XiCvFileWatch(const XiCvFileWatch&) = delete;
    XiCvFileWatch& operator=(const XiCvFileWatch&) = delete;

    bool IsWatchingFiles() const noexcept { return watchFiles_ != 0; }
    // Turning watching off drops every watched file and a pending restart.
    void SetWatchingFiles(bool on);
    int32_t GetWatchedFileCount() const noexcept { return watchedFiles_.GetCount(); }
    bool IsRestartPending() const noexcept { return restartPending_ != 0; }
    const XiString& GetRestartFile() const noexcept { return restartFile_; }
    const XiString& GetRestartFolder() const noexcept { return restartFolder_; }

private:
    friend class XiCvApplication; // watches and restarts through these

    // Watches the file in the folder unless watching is off or the pair is
    // watched already.
    void Watch(const XiString& folder, const XiString& file);
    // Keeps the first restart request while watching is on.
    void RequestRestart(const XiString& file, const XiString& folder);
    void DropWatchedFiles();
    // The change routine of a watched file.
    static void OnWatchedFileChanged(XinChangeNotificationImp* notification, void* data);

    uint8_t watchFiles_ = 1;
    XiPtrArray watchedFiles_{10}; // owned XiCvWatchedFile
    uint8_t restartPending_ = 0;
    XiString restartFile_, restartFolder_;
};
