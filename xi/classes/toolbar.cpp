#include "xi/classes/toolbar.h"

#include "xin/toolbar.h"

XiToolBarButtonImp::XiToolBarButtonImp(int32_t id, const XiString& text, const XiString& help, bool stateA,
                                       bool enabled, bool checked, const XiString& bitmap,
                                       const XiString& directory, int32_t kind)
    : XiToolBarControlImp(id, text, help, stateA, enabled, checked), bitmap_(bitmap), secondBitmap_(bitmap),
      directory_(directory), kind_(kind) {}

bool XiToolBarButtonImp::AddTo(XinToolbarDef* toolbar) {
    const bool picture = kind_ >= kXiButtonPicture && kind_ <= kXiButtonPicture6;
    if (picture && bitmap_.IsEmpty())
        return false;
    return XinToolbarButtonAdd(toolbar, GetId(), static_cast<uint32_t>(kind_), bitmap_.c_str(),
                               secondBitmap_.c_str(), directory_.c_str(), GetText().c_str(),
                               GetHelp().c_str(), GetStateA() ? 1 : 0, IsEnabled() ? 1 : 0,
                               IsChecked() ? 1 : 0) != 0;
}
