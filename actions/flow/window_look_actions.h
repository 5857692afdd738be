#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/string.h"
#include "runtime/windows/references.h"
#include "runtime/windows/rules.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Enable and Disable: switch the menu items (3003), controls (3004) and menu
// groups (3035) the node names on or off in the calling window; outside a
// window, in a window object over the main frame, so that menu targets
// reach the application's menu bar. One class serves both: the rule holds
// the state.
class XiCvActionEnableImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionEnableImp, XiResActionImp)

public:
    // The rule reads the node; a copy binds a copy of it.
    explicit XiCvActionEnableImp(const XiHandle<XiCvChangeImp>& rule) : rule_(rule) {}
    XiCvActionEnableImp(const XiCvActionEnableImp& other) : XiResActionImp(other) {
        if (other.rule_.IsSet())
            other.rule_->Clone(rule_);
    }
    ~XiCvActionEnableImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionEnableImp>(*this); }
    // Enable under the one code, Disable under the other.
    [[nodiscard]] static bool Register(XiResKeywordId enableCode, XiResKeywordId disableCode);

    const XiHandle<XiCvChangeImp>& GetRule() const noexcept { return rule_; }

private:
    XiHandle<XiCvChangeImp> rule_;
};

// ItemsEnableSet: the same targets, switched by a state expression (3022 or
// 3460, the last one read) evaluated each time it runs.
class XiCvActionItemsEnableSet : public XiCvActionEnableImp {
    XI_TYPE_KIND(XiCvActionItemsEnableSet, XiCvActionEnableImp)

public:
    explicit XiCvActionItemsEnableSet(const XiHandle<XiCvChangeImp>& rule) : XiCvActionEnableImp(rule) {}
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionItemsEnableSet>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId code);
};

// SetColor: up to eleven colours (0xRRGGBB) of one control of the calling
// window, each to its colour part; an absent colour is left as it is.
class XiCvActionSetColorImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionSetColorImp, XiResActionImp)

public:
    explicit XiCvActionSetColorImp(XiResourceImp& reader);
    XiCvActionSetColorImp(const XiCvActionSetColorImp& other) = default;
    ~XiCvActionSetColorImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSetColorImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    static constexpr int kColorCount = 11;
    // The colour property and the part it sets, in the order they are applied.
    struct ColorPart {
        XiResKeywordId keyword;
        int32_t part;
    };
    static const ColorPart kColorParts[kColorCount];

    ControlReference control;
    ActionExpression colors[kColorCount]; // parallel to kColorParts
};

// SetMenuBar: the application's menu bar becomes the "MenuBar" resource of
// the node's name; the old bar is emptied. The result is false, and the bar
// stays, when the name names no such resource.
class XiCvActionSetMenuBarImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionSetMenuBarImp, XiResActionImp)

public:
    explicit XiCvActionSetMenuBarImp(XiResourceImp& reader);
    XiCvActionSetMenuBarImp(const XiCvActionSetMenuBarImp& other) = default;
    ~XiCvActionSetMenuBarImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSetMenuBarImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    XiString resourceName; // may be qualified by a project name and a point
};

// ShowWinName and ShowWinFile: whether the titles of windows built from now
// on show the window's name, or the file that defines it.
class XiCvActionShowWinNameImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionShowWinNameImp, XiResActionImp)

public:
    explicit XiCvActionShowWinNameImp(XiResourceImp& reader);
    XiCvActionShowWinNameImp(const XiCvActionShowWinNameImp& other) = default;
    ~XiCvActionShowWinNameImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionShowWinNameImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    uint8_t show = 0;
};

class XiCvActionShowWinFileImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionShowWinFileImp, XiResActionImp)

public:
    explicit XiCvActionShowWinFileImp(XiResourceImp& reader);
    XiCvActionShowWinFileImp(const XiCvActionShowWinFileImp& other) = default;
    ~XiCvActionShowWinFileImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionShowWinFileImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    uint8_t show = 0;
};
