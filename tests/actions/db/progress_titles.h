#pragma once

// The runtime's progress windows as the database statements' tests see
// them: a window that does nothing, made by a maker that records the title
// of every window asked for.

#include <string>
#include <vector>

#include "db/core/progress_bar.h"
#include "runtime/app/service_hooks.h"

namespace progresstest {

class QuietProgress : public XiDbProgressBarImp {
public:
    bool IsCancelled() override { return false; }
    int32_t GetRange() override { return 0; }
    void SetPosition(int32_t) override {}
    void SetStep(int32_t) override {}
    void SetRange(int32_t) override {}
    void SetTitle(const XiString&) override {}
    void SetMessage(const XiString&) override {}
    void SetCaption(const XiString&) override {}
};

// The titles of the windows made since the maker was installed.
inline std::vector<std::string>& Titles() {
    static std::vector<std::string> titles;
    return titles;
}

// Installs the recording maker with no title recorded; answers the hooks
// installed before.
inline XiCvServiceHooks RecordProgressTitles() {
    XiCvServiceHooks hooks = GetServiceHooks();
    const XiCvServiceHooks before = hooks;
    hooks.makeProgressBar = [](XiHandleBase& out, const XiString& title) {
        Titles().emplace_back(title.c_str());
        out = XiMake<QuietProgress>();
    };
    SetServiceHooks(hooks);
    Titles().clear();
    return before;
}

} // namespace progresstest
