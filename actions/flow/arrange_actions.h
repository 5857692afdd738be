#pragma once

#include <cstdint>
#include <string>

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;
struct XinWindow;

// The actions on the main frame's child windows and the main frame itself,
// each one call without a result: ArrangeIcons, CascadeWindow, TileWindow
// (the node's keyword: horizontally or vertically), MinimizeWindow,
// RestoreWindow, ApplicationStateSet (the node's keyword: normal,
// minimised, maximised) and WaitCursor (until the next idle pass).
class XiCvActionArrangeImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionArrangeImp)

public:
    enum Operation : int32_t {
        kArrangeIcons,
        kCascade,
        kMinimize,
        kRestore,
        kTile,
        kApplicationState,
        kWait
    };

    XiCvActionArrangeImp(XiResourceImp& reader, Operation operation);
    XiCvActionArrangeImp(const XiCvActionArrangeImp& other) = default;
    ~XiCvActionArrangeImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionArrangeImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode, Operation operation);

    Operation operation;
    // TileWindow: 1 horizontally, 0 vertically (also for a keyword of
    // neither kind, which is reported). ApplicationStateSet: 0 normal (also
    // for another keyword), 1 minimised, 2 maximised.
    int32_t argument = 0;
};

// Help: opens the help file at its contents (command 11), the topic of a
// context number (1), a keyword (261) or help on help (4). This system
// has no viewer for the old help format: a call for any file but a ".chm"
// one is only recorded (the last one, LastHelpCall); a ".chm" file goes to
// the desktop's program for it.
class XiCvActionHelpImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionHelpImp)

public:
    explicit XiCvActionHelpImp(XiResourceImp& reader);
    XiCvActionHelpImp(const XiCvActionHelpImp& other) = default;
    ~XiCvActionHelpImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionHelpImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    // One help call that was made or recorded.
    struct Call {
        XinWindow* window = nullptr;
        uint32_t command = 0;
        int32_t number = 0;  // the data of the numbered commands
        std::string keyword; // the data of the keyword commands
        std::string file;
    };
    // The last call; command 0 before the first.
    static const Call& LastHelpCall();

    ActionExpression helpFile;
    ActionExpression keyword;
    ActionExpression contextNumber;
    uint32_t command = 11;
};

// Calendar: lets the user pick a date from the popup calendar and stores
// it (at midnight) into the target, whose value is the start date (today
// when null). The popup opens at the point (left, top) in form units of the
// window, placed when bound, or below the focused control. Boolean:
// whether a date was picked; false outside a window.
class XiCvActionCalendarImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionCalendarImp)

public:
    explicit XiCvActionCalendarImp(XiResourceImp& reader);
    XiCvActionCalendarImp(const XiCvActionCalendarImp& other) = default;
    ~XiCvActionCalendarImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionCalendarImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression target;
    int16_t left = 0;
    int16_t popupY = 0; // screen point of the popup, placed when bound
    int16_t top = 0;
    int16_t popupX = 0;
    bool atFocusControl = false;
};
