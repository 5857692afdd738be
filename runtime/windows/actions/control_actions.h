#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/defs/keyword.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "runtime/windows/references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;
class XiResBitmapImp;

// Type codes of the statements on one control of the running window.
constexpr XiResKeywordId kXiKwGetTextStatement = 3361;
constexpr XiResKeywordId kXiKwSetTextStatement = 3362;
constexpr XiResKeywordId kXiKwChangeFormatStatement = 3389;
constexpr XiResKeywordId kXiKwSetIconStatement = 3418;
constexpr XiResKeywordId kXiKwSetDefaultButtonStatement = 3355;
constexpr XiResKeywordId kXiKwControlHideStatement = 3508;
constexpr XiResKeywordId kXiKwControlShowStatement = 3509;
constexpr XiResKeywordId kXiKwControlsVisibleSetStatement = 3809;
constexpr XiResKeywordId kXiKwControlIsVisibleStatement = 3510;
constexpr XiResKeywordId kXiKwControlIsEnabledStatement = 3459;
constexpr XiResKeywordId kXiKwControlMoveStatement = 3673;
constexpr XiResKeywordId kXiKwControlRectangleGetStatement = 3157;
constexpr XiResKeywordId kXiKwFontSetStatement = 3749;
// Their properties.
constexpr XiResKeywordId kXiKwStatementControl = 3004;
constexpr XiResKeywordId kXiKwSetTextValue = 3000;
constexpr XiResKeywordId kXiKwFirstFormat = 3384; // 3384 to 3388: format kinds 0 to 4
constexpr XiResKeywordId kXiKwIconControlId = 3170;
constexpr XiResKeywordId kXiKwIconId = 3419;
constexpr XiResKeywordId kXiKwIconBitmap = 3452;
constexpr XiResKeywordId kXiKwDefaultFlag = 3059;
constexpr XiResKeywordId kXiKwControlsVisible = 3164;
constexpr XiResKeywordId kXiKwShortcutEntryId = 3864;
constexpr XiResKeywordId kXiKwShortcutSectionId = 3112;
constexpr XiResKeywordId kXiKwMovePixelTop = 1727; // 1727 to 1730: top, left, bottom, right
constexpr XiResKeywordId kXiKwMoveFormTop = 1513;  // 1513 to 1516: the same in form units
constexpr XiResKeywordId kXiKwFontSetControl = 1050;
constexpr XiResKeywordId kXiKwFontSetFamily = 1517;
constexpr XiResKeywordId kXiKwFontSetSize = 1518;
constexpr XiResKeywordId kXiKwFontSetBold = 1523;
constexpr XiResKeywordId kXiKwFontSetItalic = 1524;
constexpr XiResKeywordId kXiKwFontSetUnderline = 1797;
// Their messages.
constexpr XiStringId kXiMsgTextOfField = 3124;
constexpr XiStringId kXiMsgNotAButton = 3044;
constexpr XiStringId kXiMsgRectangleInverted = 3107;
constexpr XiStringId kXiMsgUnknownFontFamily = 3118;
constexpr XiStringId kXiMsgFontOfInterface = 3132;

// The base of the statements that name one control of their window by id:
// the reference, bound with the statement, and the lookup that reports a
// missing control (3002).
class XiCvControlActionImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvControlActionImp, XiResActionImp)

public:
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

protected:
    XiCvControlActionImp() = default;
    XiCvControlActionImp(const XiCvControlActionImp& other)
        : XiResActionImp(other), control_(other.control_) {}
    // The control of the running window; empty (reported) when none.
    XiHandle<XiControlImp> FindControl(const XiHandle<XiResVariableContextImp>& context);

    ControlReference control_;
};

// GetText: the control's text (empty when there is no control).
// ControlIsVisible, ControlIsEnabled: its state (false when none).
class XiCvActionControlQueryImp : public XiCvControlActionImp {
    XI_TYPE_KIND(XiCvActionControlQueryImp, XiCvControlActionImp)

public:
    enum class Query : uint8_t { kText, kVisible, kEnabled };
    // The control id is the node's own value.
    XiCvActionControlQueryImp(XiResourceImp& reader, Query query);
    XiCvActionControlQueryImp(const XiCvActionControlQueryImp& other) = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionControlQueryImp>(*this); }

private:
    Query query_;
};

// SetText: sets the control's text; a data field is refused (3124).
class XiCvActionSetTextImp : public XiCvControlActionImp {
    XI_TYPE_KIND(XiCvActionSetTextImp, XiCvControlActionImp)

public:
    explicit XiCvActionSetTextImp(XiResourceImp& reader);
    XiCvActionSetTextImp(const XiCvActionSetTextImp& other) = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSetTextImp>(*this); }

private:
    ActionExpression text_;
};

// ChangeFormat: the formats of kinds 0 to 4 (a later one of a kind wins)
// go to every control of the window as one format list.
class XiCvActionChangeFormatImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionChangeFormatImp, XiResActionImp)

public:
    explicit XiCvActionChangeFormatImp(XiResourceImp& reader);
    XiCvActionChangeFormatImp(const XiCvActionChangeFormatImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionChangeFormatImp>(*this); }

private:
    struct FormatArgument {
        FormatArgument() = default;
        FormatArgument(const FormatArgument& other) : kind(other.kind), value(other.value) {}
        int32_t kind = 0; // 0 to 4
        ActionExpression value;
    };
    std::vector<std::unique_ptr<FormatArgument>> formats_; // in definition order
};

// SetIcon: a bitmap when the statement has one (nothing when it does not
// load), else the icon of the resource id.
class XiCvActionSetIconImp : public XiCvControlActionImp {
    XI_TYPE_KIND(XiCvActionSetIconImp, XiCvControlActionImp)

public:
    explicit XiCvActionSetIconImp(XiResourceImp& reader);
    XiCvActionSetIconImp(const XiCvActionSetIconImp& other);
    ~XiCvActionSetIconImp() override;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSetIconImp>(*this); }

private:
    ActionExpression icon_;
    XiHandle<XiResBitmapImp> bitmap_; // empty when the statement names none
};

// SetDefaultButton: makes the button the window's default button, or not;
// another kind of control is reported (3044).
class XiCvActionSetDefaultButtonImp : public XiCvControlActionImp {
    XI_TYPE_KIND(XiCvActionSetDefaultButtonImp, XiCvControlActionImp)

public:
    explicit XiCvActionSetDefaultButtonImp(XiResourceImp& reader);
    XiCvActionSetDefaultButtonImp(const XiCvActionSetDefaultButtonImp& other) = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSetDefaultButtonImp>(*this); }

private:
    uint8_t default_ = 1;
};

// ControlShow, ControlHide: shows or hides the control. Hiding the focus
// control (or the parent of the focus control) first moves the focus to
// the interface; when it does not move the control stays shown.
class XiCvActionControlShowImp : public XiCvControlActionImp {
    XI_TYPE_KIND(XiCvActionControlShowImp, XiCvControlActionImp)

public:
    XiCvActionControlShowImp(XiResourceImp& reader, bool show);
    XiCvActionControlShowImp(const XiCvActionControlShowImp& other) = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionControlShowImp>(*this); }

private:
    bool show_;
};

// ControlsVisibleSet: shows or hides the controls in order (stopping at the
// first missing one), then the shortcut-bar entries and sections of the ids.
class XiCvActionControlsVisibleSetImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionControlsVisibleSetImp, XiResActionImp)

public:
    explicit XiCvActionControlsVisibleSetImp(XiResourceImp& reader);
    XiCvActionControlsVisibleSetImp(const XiCvActionControlsVisibleSetImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionControlsVisibleSetImp>(*this); }

private:
    using Expressions = std::vector<std::unique_ptr<ActionExpression>>;
    void SetBarItems(XiControlImp& interface, const XiHandle<XiResVariableContextImp>& context, bool visible);

    std::vector<std::unique_ptr<ControlReference>> controls_;
    ActionExpression visible_;
    Expressions entryIds_;
    Expressions sectionIds_;
};

// ControlMove and ControlRectangleGet: the four edges of a control in
// pixels and in form units (an eighth of the interface's character cell).
// Move takes the given edges (a pixel edge wins over its form-unit edge)
// and refuses an inverted rectangle (3107); RectangleGet stores the edges
// into the variables given (zeros without a control, and for a group).
class XiCvActionControlRectImp : public XiCvControlActionImp {
    XI_TYPE_KIND(XiCvActionControlRectImp, XiCvControlActionImp)

public:
    XiCvActionControlRectImp(XiResourceImp& reader, bool move);
    XiCvActionControlRectImp(const XiCvActionControlRectImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionControlRectImp>(*this); }

private:
    void Move(const XiHandle<XiResVariableContextImp>& context);
    void Get(const XiHandle<XiResVariableContextImp>& context);

    bool move_;
    ActionExpression pixels_[4]; // top, left, bottom, right
    ActionExpression units_[4];
};

// FontSet: the control's font from a family name ("System", "Fixed",
// "Times", "Helvetica", "Verdana" or "Default", case counts), a size scaled
// by the application's font scale, and the three styles.
class XiCvActionFontSetImp : public XiCvControlActionImp {
    XI_TYPE_KIND(XiCvActionFontSetImp, XiCvControlActionImp)

public:
    explicit XiCvActionFontSetImp(XiResourceImp& reader);
    XiCvActionFontSetImp(const XiCvActionFontSetImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionFontSetImp>(*this); }

private:
    ActionExpression family_, size_, bold_, italic_, underline_;
    XiError familyError_; // at the family property; empty without one
};

// Registers the thirteen statements under their type codes.
[[nodiscard]] bool RegisterControlStatements();
