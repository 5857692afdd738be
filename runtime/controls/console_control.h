#pragma once

#include <cassert>
#include <vector>

#include "core/defs/keyword.h"
#include "runtime/controls/bound_control.h"
#include "xi/base/font.h"
#include "xi/controls/console.h"

class XiCvInterfaceImp;

// Properties of a console definition.
constexpr XiResKeywordId kXiKwConsoleLine = 3000;
constexpr XiResKeywordId kXiKwConsoleFontBlock = 3326;

// The runtime console: a read-only, scrolling list of lines whose texts are
// expressions of the project, each in its own font. Every refresh empties
// the console and shows every line again, binding and evaluating its
// expression afresh in the interface's context; a line whose expression
// does not bind shows empty, in its place. Lines inside a font block (3326)
// take the block's font, which a 1557 font inside the block replaces for
// the lines after it; other lines take the console's font as it stood when
// they were read.
//
// No type code is registered for the console by the runtime's registration
// routine: a project cannot define one until a code is chosen
// (RegisterRuntimeConsole takes it).
class XiCvConsoleImp : public XiResConsoleImp {
    XI_TYPE_KIND(XiCvConsoleImp, XiResConsoleImp)

public:
    XiCvConsoleImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvConsoleImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    void Refresh() override;

    int32_t GetLineCount() const noexcept { return static_cast<int32_t>(lines_.size()); }
    // REQUIRES: 0 <= index < GetLineCount().
    const XiFontHandle& GetLineFont(int32_t index) const {
        assert(index >= 0 && index < GetLineCount());
        return lines_[static_cast<size_t>(index)].font;
    }

private:
    struct Line {
        ActionExpression text;
        XiFontHandle font;
    };
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    void ReadFontBlock(XiResourceImp& node);
    void AddLine(XiResourceImp& node, const XiFontHandle& font);

    std::vector<Line> lines_; // in definition order
};
using XiCvConsoleHookImp = XiCvKindHook<XiCvConsoleImp>; // its hook

// The console's creator under the type code a project is to use.
void RegisterRuntimeConsole(XiResKeywordId typeCode);
