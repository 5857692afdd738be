#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "core/array.h"
#include "core/string.h"
#include "xi/classes/control.h"

// The detail buttons among a window's controls, in definition order, each
// with the name of the detail window it opens. Owned by the window's
// runtime interface, reached through XiCvInterfaceImp::DetailButtons();
// it holds a counted reference to each button. GUI thread only.
class XiCvDetailButtons {
public:
    XiCvDetailButtons() = default;
    XiCvDetailButtons(const XiCvDetailButtons&) = delete;
    XiCvDetailButtons& operator=(const XiCvDetailButtons&) = delete;

    void Add(const XiHandle<XiControlImp>& button, const XiString& detailName) {
        buttons_.Append(button);
        names_.push_back(detailName);
        assert(static_cast<size_t>(buttons_.GetCount()) == names_.size());
    }
    int32_t GetCount() const noexcept { return buttons_.GetCount(); }
    // REQUIRES: 0 <= index < GetCount().
    XiControlImp* At(int32_t index) const noexcept {
        assert(index >= 0 && index < GetCount());
        return buttons_.AtAs<XiControlImp>(index);
    }
    // The name of the detail window the button at the index opens.
    // REQUIRES: 0 <= index < GetCount().
    const XiString& NameAt(int32_t index) const noexcept {
        assert(index >= 0 && static_cast<size_t>(index) < names_.size());
        return names_[static_cast<size_t>(index)];
    }

private:
    XiHandleArray buttons_{10};   // XiControlImp
    std::vector<XiString> names_; // one per button, aligned
};
