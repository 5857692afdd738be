#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/defs/stream.h"
#include "core/geometry.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "xi/base/font.h"

class XiResourceImp;

// OpenConsole: a text pane window of the main frame at the rectangle (1513–
// 1516 pixels, 1588–1591 per cent of the frame), with the title (3061), the
// font (1557, else Arial 10), the user's close hiding it (3066) and scroll
// bars (3067, 3068); no line is ever dropped. Answers its console number
// (LongInt), 0 when no window could be made.
class XiCvActionOpenConsoleImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionOpenConsoleImp)

public:
    explicit XiCvActionOpenConsoleImp(XiResourceImp& reader);
    XiCvActionOpenConsoleImp(const XiCvActionOpenConsoleImp& other) = default;
    ~XiCvActionOpenConsoleImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionOpenConsoleImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    XiRect rect;
    ActionExpression title;
    XiFontHandle font;
    uint8_t userMayClose = 0;
    uint8_t horizontalBar = 0;
    uint8_t verticalBar = 0;
};

// CloseConsole: closes the console of the number (the node; a LongInt, else
// reported when bound, 101/3035), takes it out of the table and destroys its
// window; a number that names no open console is noted (106, 3070).
class XiCvActionCloseConsoleImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionCloseConsoleImp)

public:
    explicit XiCvActionCloseConsoleImp(XiResourceImp& reader);
    XiCvActionCloseConsoleImp(const XiCvActionCloseConsoleImp& other) = default;
    ~XiCvActionCloseConsoleImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionCloseConsoleImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression consoleNumber;
    XiResErrorReference position; // the action's node, where notes are placed

protected:
    XiCvActionCloseConsoleImp() = default;
    // The window of an open console; null (noted unless the argument gives
    // nothing to evaluate) when there is none.
    XinWindow* CheckedConsole(const XiHandle<XiResVariableContextImp>& context, int32_t& number);
};

// ConsoleShow: shows the console of the number again (also one the user hid).
class XiCvActionConsoleShowImp : public XiCvActionCloseConsoleImp {
    XI_TYPE_OWN(XiCvActionConsoleShowImp)

public:
    explicit XiCvActionConsoleShowImp(XiResourceImp& reader) : XiCvActionCloseConsoleImp(reader) {}
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionConsoleShowImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};

// PrintToConsole: appends the text (3022) as one line of the console of the
// number (3398), in the action's font (1557) or the console's.
class XiCvActionPrintToConsoleImp : public XiCvActionCloseConsoleImp {
    XI_TYPE_OWN(XiCvActionPrintToConsoleImp)

public:
    explicit XiCvActionPrintToConsoleImp(XiResourceImp& reader);
    XiCvActionPrintToConsoleImp(const XiCvActionPrintToConsoleImp& other) = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionPrintToConsoleImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression text;
    XiFontHandle font;
};
