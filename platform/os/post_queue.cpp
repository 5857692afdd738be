/*
 * Hands tasks from posting threads to the thread that drains them. The mutex guards the queue
 * alone and is held neither while a task runs nor during the wake-up, so both may post again
 * without a deadlock.
 */
#include "platform/os/post_queue.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

namespace plat {
namespace {

// Never destroyed, so that a thread still posting while the process exits
// finds them alive.
std::mutex& QueueMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::deque<std::function<void()>>& Queue() {
    static auto* queue = new std::deque<std::function<void()>>;
    return *queue;
}

std::atomic<PostWakeup> g_wakeup{nullptr};

} // namespace

void PostToGuiThread(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(QueueMutex());
        Queue().push_back(std::move(task));
    }
    // Called after the push, so a drain it triggers finds the task.
    if (PostWakeup wakeup = g_wakeup.load())
        wakeup();
}

int32_t DrainGuiPosts() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(QueueMutex());
        // Takes the whole queue in one step; a task that posts another adds to the emptied queue,
        // so this loop ends.
        tasks.swap(Queue());
    }
    for (auto& task : tasks)
        task();
    return static_cast<int32_t>(tasks.size());
}

int32_t CountGuiPosts() {
    std::lock_guard<std::mutex> lock(QueueMutex());
    return static_cast<int32_t>(Queue().size());
}

PostWakeup SetPostWakeup(PostWakeup wakeup) {
    return g_wakeup.exchange(wakeup);
}

} // namespace plat
