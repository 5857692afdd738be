#pragma once

#include <cstdint>

// What a context's next change pass is asked to do besides comparing
// values: a change known without a value difference, and a refresh of the
// lists that put off a reload. Owned by the context, reached through
// XiCvContextImp::Requests(); the context sets them (and asks for the
// pass), the pass takes them. GUI thread only.
class XiCvContextRequests {
public:
    XiCvContextRequests() = default;
    XiCvContextRequests(const XiCvContextRequests&) = delete;
    XiCvContextRequests& operator=(const XiCvContextRequests&) = delete;

    bool IsChangePending() const noexcept { return changePending_ != 0; }
    bool IsListRefreshWanted() const noexcept { return listRefreshWanted_ != 0; }
    // Answers whether a refresh was asked for, and clears the request.
    bool TakeListRefreshWanted() noexcept {
        const bool wanted = listRefreshWanted_ != 0;
        listRefreshWanted_ = 0;
        return wanted;
    }

private:
    friend class XiCvContextImp; // asks for them and takes the pending change

    uint8_t changePending_ = 0;     // a change known without a value difference
    uint8_t listRefreshWanted_ = 0; // see XiCvContextImp::RequestListRefresh
};
