#pragma once

// Drags seen by their text: the native drag is replaced by a recorder for
// as long as the starter runs.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/window/drag_drop.h"
#include "xin/event_core.h"

namespace wintest {

// The texts of the drags that start() began, in order; each must carry the
// rows as the program's own package too. No drop target takes them.
inline std::vector<std::string> CaptureDragTexts(const std::function<void()>& start) {
    std::vector<std::string> texts;
    plat::test::SetDragRunner([&texts](const plat::DragData& data, plat::DWORD) -> plat::DWORD {
        EXPECT_TRUE(data.Has(XinOwnClipboardFormat)) << "the rows travel as a package";
        texts.push_back(data.Get(plat::kDragTextFormat));
        return plat::DROPEFFECT_NONE;
    });
    start();
    plat::test::SetDragRunner(nullptr);
    return texts;
}

} // namespace wintest
