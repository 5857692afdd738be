#pragma once

// What the tests of the file-system views and lists share: cell texts, files
// made in the test's folder, and waiting for the folder watcher.

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "core/values/value.h"
#include "platform/os/post_queue.h"

namespace fstest {

// The value's text; "null" for a null or missing value.
inline std::string TextOf(const XiValue& value) {
    if (value.IsEmpty() || value->IsNull())
        return "null";
    return value.AsString().c_str();
}

inline void Touch(const std::string& path, const std::string& text = "x") {
    std::ofstream(path) << text;
}

// Runs what the watcher posted until the condition holds (three seconds at most).
template <class Condition> bool Await(Condition condition) {
    for (int i = 0; i < 300 && !condition(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        (void)plat::DrainGuiPosts();
    }
    return condition();
}

} // namespace fstest
