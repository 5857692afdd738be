#pragma once

#include <cstdint>
#include <functional>

// A queue of tasks that any thread may post and that the GUI thread runs.
// Threads other than the GUI thread (the file watcher) touch nothing of the
// system's objects: they post a task and the GUI thread does the work when
// it drains the queue. The native window layer installs a wake-up function
// that nudges its event loop; until then the GUI thread drains when it polls.
namespace plat {

// Appends the task (thread-safe) and calls the wake-up function, if any.
void PostToGuiThread(std::function<void()> task);
// Runs every task posted so far, in posting order, on the calling thread
// (the GUI thread); tasks posted meanwhile wait for the next drain. Returns
// the number run.
int32_t DrainGuiPosts();
// The number of tasks waiting (thread-safe).
int32_t CountGuiPosts();
// Installs the function called after each post (from the posting thread;
// it must itself be thread-safe); null removes it. Returns the one before.
using PostWakeup = void (*)();
PostWakeup SetPostWakeup(PostWakeup wakeup);

} // namespace plat
