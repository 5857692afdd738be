#pragma once

#include <cstdint>

// Directory change notifications over inotify. One watcher thread per
// process waits for the kernel's events; it touches none of the system's
// objects: for each registration that an event concerns it posts one task
// to the GUI thread (platform/post_queue.h), and that task, run when the GUI
// thread drains the queue, calls the registration's callback with its data,
// unless the registration was removed by then. Events that arrive before the
// task has run are folded into it.
namespace plat {

// Kinds of change a registration asks for.
enum ChangeKind : uint32_t {
    kChangeFileName = 1,   // a file was created, deleted or renamed
    kChangeDirName = 2,    // a directory was created, deleted or renamed
    kChangeAttributes = 4, // permissions or other attributes changed
    kChangeSize = 8,       // a file was written to
    kChangeLastWrite = 16, // a file was written to or closed after writing
    kChangeAll = 31,
};

using ChangeCallback = void (*)(void* data);

// What a registration watches: the directory's own entries, or those of
// every folder below it too (folders made or removed later included).
enum class WatchScope { kFolder, kSubtree };

// Watches the directory for the kinds in mask; returns the registration's
// id (never 0), or 0 when the directory cannot be watched. Called on the
// GUI thread; the callback runs there too.
int32_t ChangeNotificationAdd(const char* directory, uint32_t mask, void* data, ChangeCallback callback,
                              WatchScope scope = WatchScope::kFolder);
// Ends the registration; a task already posted for it then does nothing.
// Nothing for an unknown id.
void ChangeNotificationRemove(int32_t id);

} // namespace plat
