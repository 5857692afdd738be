#pragma once

#include <string>

// Keeps the current directory and makes it current again when it ends, on
// every path out of the scope that changed it.
namespace plat {

class DirectoryGuard {
public:
    DirectoryGuard();
    ~DirectoryGuard();
    DirectoryGuard(const DirectoryGuard&) = delete;
    DirectoryGuard& operator=(const DirectoryGuard&) = delete;

    // The directory that was current when the guard was made; empty when it
    // could not be read (then nothing is restored).
    const std::string& Saved() const noexcept { return saved_; }

private:
    std::string saved_;
};

} // namespace plat
