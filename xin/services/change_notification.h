#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"

class XinChangeNotificationImp;

// Called with the notification and the data given at its registration.
using XinChangeCallback = void (*)(XinChangeNotificationImp* notification, void* data);

// Change kinds a caller asks for (the filter keeps the same bits, and
// security changes as 0x100).
enum XinChangeKind : uint32_t {
    kXinChangeFileName = 1,
    kXinChangeDirName = 2,
    kXinChangeAttributes = 4,
    kXinChangeSize = 8,
    kXinChangeLastWrite = 16,
    kXinChangeSecurity = 32,
};

// One registration for changes in a directory. Held by handles; the
// directory watcher keeps a reference while the registration is active.
// Its callback runs on the GUI thread, and never after the registration was
// removed.
class XinChangeNotificationImp : public XiImp {
    XI_TYPE_OWN(XinChangeNotificationImp)

public:
    XinChangeNotificationImp(const XiString& path, uint16_t subtree, uint32_t filter,
                             XinChangeCallback callback, void* data);

    const XiString& GetPath() const noexcept { return path_; }
    uint16_t GetSubtree() const noexcept { return subtree_; }
    uint32_t GetFilter() const noexcept { return filter_; }
    // Runs the callback when the registration still has one.
    void Notify();

private:
    friend void XinChangeNotificationRemove(const XiHandle<XinChangeNotificationImp>&);

    XiString path_;              // as given, without a trailing '/' or '\'
    uint16_t subtree_;           // the caller's subtree flag, kept; only the directory itself is watched
    uint32_t filter_;            // XinChangeKind bits, security as 0x100
    XinChangeCallback callback_; // null once removed
    void* data_;
};

// Registers a change notification for the directory: the caller holds the
// answered reference. Registrations for one real directory (after path
// resolution: another letter case, '\' or a trailing separator name the
// same directory) with the same settings share one system watch. Empty
// when the directory cannot be watched.
XiHandle<XinChangeNotificationImp> XinChangeNotificationAdd(const XiString& path, uint16_t subtree,
                                                            uint32_t kinds, XinChangeCallback callback,
                                                            void* data);
// Its callback is never called again; the last registration of a directory
// ends the system watch. Nothing for an empty handle.
void XinChangeNotificationRemove(const XiHandle<XinChangeNotificationImp>& notification);
// Ends every watch; registrations made afterwards start watching anew.
void XinChangeNotificationStop();
// Directories watched now (one per real directory and settings).
int32_t XinChangeDirectoryCount();
