#pragma once

#include "core/defs/keyword.h"
#include "runtime/controls/bound_control.h"
#include "xi/controls/shortcut_bar.h"

class XiCvInterfaceImp;
class XiCvShortcutBarImp;

// The definition node of a shortcut bar and its parts.
constexpr XiResKeywordId kXiTypeShortcutBar = 3865;
constexpr XiResKeywordId kXiKwShortcutSection = 3112;
constexpr XiResKeywordId kXiKwShortcutEntry = 3864;
// An entry whose icons do not fit the bar's.
constexpr int32_t kXiMsgShortcutIcons = 3241;

// An entry of a runtime shortcut bar: a text that may be an expression
// (1065, evaluated in the window's context and again when what it uses
// changes; a constant one once) and the actions run when it is picked.
class XiCvShortcutBarEntryImp : public XiResShortcutBarEntryImp {
public:
    XiCvShortcutBarEntryImp(XiShortcutBarSectionImp* section, XiResourceImp& node,
                            XiCvInterfaceImp* interface);

    // Binds the actions and the text expression in the bar's window and
    // shows the text; asked by the section before it is built.
    void Notify() override { BindNames(); }
    void BindNames();
    void RefreshDependents(const XiHandleArray& changes);
    // Runs the actions with a true result; nothing without any.
    void Execute();

private:
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    XiControlImp* Bar() const;

    XiResAction actions_;   // 3294
    ActionExpression text_; // 1065
};

// A section of a runtime shortcut bar, with a colour expression (1525).
class XiCvShortcutBarSectionImp : public XiResShortcutBarSectionImp {
public:
    XiCvShortcutBarSectionImp(XiShortcutBarImp* bar, XiResourceImp& node, XiCvInterfaceImp* interface);

    void BindNames(const XiHandle<XiResVariableContextImp>& context);
    void RefreshDependents(const XiHandleArray& changes);

private:
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    void ShowColor();

    ActionExpression color_; // 1525; empty when not given or dropped
};

// The runtime shortcut bar: sections of entries whose texts and colours
// follow expressions of the window and whose actions run when picked. A
// bar, section or entry without text is reported (101/626) and still
// built; an entry whose icons differ in size from the bar's first is
// reported (101/3241) and left out.
class XiCvShortcutBarImp : public XiResShortcutBarImp {
    XI_TYPE_KIND(XiCvShortcutBarImp, XiResShortcutBarImp)

public:
    XiCvShortcutBarImp(XiResourceImp& node, XiCvInterfaceImp* interface);

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // Each section's entries are bound before the section goes in.
    void InsertSection(const XiHandle<XiShortcutBarSectionImp>& section, int32_t index) override;
    // A command of the window: the first entry of the id runs; false when
    // no entry has it, so that another control may take it.
    bool OnNotify36(uint16_t value) override { return ExecuteEntry(value); }
    bool ExecuteEntry(int32_t id);
    // A notification of a section's pane (a right click there, the record
    // naming the pane's list): the bar takes the focus and answers true;
    // false for another control's pane, which the bar leaves alone.
    bool OnNotify37(XiNotify37Record& record) override { return OnSectionNotify(record); }
    bool OnSectionNotify(const XiNotify37Record& record);

    void BindNames(const XiHandle<XiResVariableContextImp>& context);
    void RefreshDependents(const XiHandleArray& changes);

private:
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
};

// The bar's hook: BindNames, Refresh (the bar is built natively) and
// changed objects reach the bar.
class XiCvShortcutBarHookImp : public XiCvHookImp {
    XI_TYPE_KIND(XiCvShortcutBarHookImp, XiCvHookImp)

public:
    explicit XiCvShortcutBarHookImp(XiCvShortcutBarImp* bar) noexcept : XiCvHookImp(bar), bar_(bar) {}
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override { bar_->BindNames(context); }
    void Refresh() override { bar_->CreateNative(); }
    void ObjectChanged(const XiHandleArray& changes) override { bar_->RefreshDependents(changes); }

private:
    XiCvShortcutBarImp* bar_; // not counted
};

// Registers the shortcut bar (3865).
void RegisterRuntimeShortcutBars();
