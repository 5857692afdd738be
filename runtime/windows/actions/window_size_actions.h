#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/message_text.h"
#include "core/string.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Type codes of the statements on whole windows' size, order and icons.
constexpr XiResKeywordId kXiKwWindowPixelHeight = 3671;
constexpr XiResKeywordId kXiKwWindowPixelWidth = 3672;
constexpr XiResKeywordId kXiKwWindowFrontByName = 3894;
constexpr XiResKeywordId kXiKwWindowTitleBarIconSet = 3934;
constexpr XiResKeywordId kXiKwWindowIconSet = 3962;
// Properties of WindowIconSet.
constexpr XiResKeywordId kXiKwIconFile = 3419;
constexpr XiResKeywordId kXiKwIconOfWindow = 3961;
constexpr XiResKeywordId kXiKwIconInFrame = 3076;
// WindowIconSet with neither place named.
constexpr XiStringId kXiMsgIconWithoutPlace = 3273;

// The height (3671) or width (3672) of the running window's client area in
// pixels; 0 outside a window and for a closed one.
class XiCvActionWindowPixelSizeImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionWindowPixelSizeImp, XiResActionImp)

public:
    explicit XiCvActionWindowPixelSizeImp(bool width);
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;

private:
    int32_t width_; // 1: the width, 0: the height
};

// Shows, raises and activates the window of the name (case ignored); the
// result: whether one was found.
class XiCvActionWindowFrontByNameImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionWindowFrontByNameImp, XiResActionImp)

public:
    // The name is the value of the statement's own node.
    explicit XiCvActionWindowFrontByNameImp(XiResourceImp& reader);
    explicit XiCvActionWindowFrontByNameImp(const XiString& name);
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;

private:
    XiString name_;
};

// Gives the running window the icon of a file (the application's icon when
// the name is empty or the file cannot be read) in its title bar (when the
// window flag is set) and in the main frame (the frame flag). It reads its
// file (3419) and flags (3961, 3076) and reports 3273 when neither flag is
// set; it then does nothing visible.
class XiCvActionWindowIconSetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionWindowIconSetImp, XiResActionImp)

public:
    explicit XiCvActionWindowIconSetImp(XiResourceImp& reader);
    XiCvActionWindowIconSetImp(const XiCvActionWindowIconSetImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override;
    bool SetsWindowIcon() const noexcept { return window_ != 0; }
    bool SetsFrameIcon() const noexcept { return frame_ != 0; }

protected:
    // The node's own value is the file expression; both flags are set.
    struct OwnValue {};
    XiCvActionWindowIconSetImp(XiResourceImp& reader, OwnValue);

private:
    ActionExpression file_;
    uint8_t window_ = 0;
    uint8_t frame_ = 0;
};

// The icon of the running window in its title bar and in the main frame;
// the statement's own value is the file.
class XiCvActionWindowTitleBarIconSetImp : public XiCvActionWindowIconSetImp {
    XI_TYPE_KIND(XiCvActionWindowTitleBarIconSetImp, XiCvActionWindowIconSetImp)

public:
    explicit XiCvActionWindowTitleBarIconSetImp(XiResourceImp& reader)
        : XiCvActionWindowIconSetImp(reader, OwnValue{}) {}
    XiCvActionWindowTitleBarIconSetImp(const XiCvActionWindowTitleBarIconSetImp& other) = default;
    void Clone(XiHandle<XiResActionImp>& out) const override;
};

// The registration of the five codes, in ascending code order.
[[nodiscard]] bool RegisterWindowSizeStatements();
