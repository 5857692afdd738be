#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/defs/stream.h"
#include "core/message_text.h"
#include "core/string.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Type codes of the statements that act on windows that are open already.
constexpr XiResKeywordId kXiKwShowWindowStatement = 3192;
constexpr XiResKeywordId kXiKwHideWindowStatement = 3193;
constexpr XiResKeywordId kXiKwWindowsVisibleSetStatement = 3807;
constexpr XiResKeywordId kXiKwAllWindowsCloseExceptStatement = 3968;
constexpr XiResKeywordId kXiKwAcceptSelStatement = 3146;
constexpr XiResKeywordId kXiKwCloseDetailStatement = 3161;
// Their properties.
constexpr XiResKeywordId kXiKwVisibleSetWindow = 3113;
constexpr XiResKeywordId kXiKwVisibleSetFlag = 3164;
constexpr XiResKeywordId kXiKwExceptWindow = 3024;
// AcceptSel outside a window opened from another one or a detail.
constexpr XiStringId kXiMsgAcceptSelNotHere = 3058;

// ShowWindow and HideWindow: the window of the name (case ignored) is shown
// or hidden; a missing window is passed over. A master window shows and
// hides its details with it.
class XiCvActionShowWindowImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionShowWindowImp, XiResActionImp)

public:
    // The statement's own value is the window name.
    XiCvActionShowWindowImp(XiResourceImp& reader, bool show);
    XiCvActionShowWindowImp(const XiCvActionShowWindowImp& other) = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionShowWindowImp>(*this); }

private:
    XiString windowName_;
    bool show_;
};

class XiCvActionHideWindowImp : public XiCvActionShowWindowImp {
    XI_TYPE_KIND(XiCvActionHideWindowImp, XiCvActionShowWindowImp)

public:
    explicit XiCvActionHideWindowImp(XiResourceImp& reader) : XiCvActionShowWindowImp(reader, false) {}
    XiCvActionHideWindowImp(const XiCvActionHideWindowImp& other) = default;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionHideWindowImp>(*this); }
};

// WindowsVisibleSet: the named windows (or, naming none, the calling
// window) are shown or hidden by the visibility expression.
class XiCvActionWindowsVisibleSetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionWindowsVisibleSetImp, XiResActionImp)

public:
    explicit XiCvActionWindowsVisibleSetImp(XiResourceImp& reader);
    XiCvActionWindowsVisibleSetImp(const XiCvActionWindowsVisibleSetImp& other) = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionWindowsVisibleSetImp>(*this); }

private:
    ActionExpression visible_;
    std::vector<XiString> windowNames_;
};

// AllWindowsCloseExcept: every window but the main frame and those of the
// names is asked to close; the result is whether all of them closed (the
// walk stops at the first refusal).
class XiCvActionAllWindowsCloseExceptImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionAllWindowsCloseExceptImp, XiResActionImp)

public:
    explicit XiCvActionAllWindowsCloseExceptImp(XiResourceImp& reader);
    XiCvActionAllWindowsCloseExceptImp(const XiCvActionAllWindowsCloseExceptImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionAllWindowsCloseExceptImp>(*this); }

private:
    std::vector<std::unique_ptr<ActionExpression>> names_;
};

// AcceptSel: commits the focus control's edit and accepts the window (its
// opener's accept actions decide); false without a window or when the edit
// does not commit. Meant for windows opened from another and for details:
// elsewhere binding reports 3058.
class XiCvActionAcceptSelImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionAcceptSelImp, XiResActionImp)

public:
    explicit XiCvActionAcceptSelImp(XiResourceImp& reader);
    XiCvActionAcceptSelImp(const XiCvActionAcceptSelImp& other) = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionAcceptSelImp>(*this); }

private:
    XiResErrorReference sourceReference_;
};

// CloseDetail: the calling master window's detail of the name (case
// ignored) is asked to close; nothing in a window that keeps no details.
class XiCvActionCloseDetailImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionCloseDetailImp, XiResActionImp)

public:
    explicit XiCvActionCloseDetailImp(XiResourceImp& reader);
    XiCvActionCloseDetailImp(const XiCvActionCloseDetailImp& other) = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionCloseDetailImp>(*this); }

private:
    XiString detailName_;
};

// Registers the six statements under their type codes.
[[nodiscard]] bool RegisterWindowVisibilityStatements();
