#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>

// The calls a fake control library (fake_cdintf.cpp) recorded; the test
// holds the library open, so its record outlives the system's unloading.
class FakeLibrary {
public:
    explicit FakeLibrary(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        EXPECT_NE(handle_, nullptr) << dlerror();
    }
    ~FakeLibrary() {
        if (handle_)
            dlclose(handle_);
    }
    FakeLibrary(const FakeLibrary&) = delete;
    FakeLibrary& operator=(const FakeLibrary&) = delete;

    std::string Log() const {
        auto log = reinterpret_cast<const char* (*)()>(dlsym(handle_, "FakeCdintfLog"));
        return log ? log() : "";
    }
    void Clear() const {
        if (auto clear = reinterpret_cast<void (*)()>(dlsym(handle_, "FakeCdintfClear")))
            clear();
    }

private:
    void* handle_;
};
