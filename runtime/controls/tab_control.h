#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/string.h"
#include "runtime/controls/bound_control.h"
#include "xi/classes/event_records.h"
#include "xi/controls/folder_tabs.h"

class XiCvInterfaceImp;

constexpr XiResKeywordId kXiTypeFolderTabs = 1770;
constexpr XiResKeywordId kXiStateFolderTabs = 3713;
// Properties of a tab.
constexpr XiResKeywordId kXiKwTabValue = 3599;
constexpr XiResKeywordId kXiKwTabSelected = 1616;

// A tab of runtime folder tabs: the actions run when the user selects it,
// the value it stands for (a literal, evaluated once as it is read) and
// whether the refresh at opening selects it.
class XiCvFolderTabsTabImp : public XiFolderTabsTabImp {
    XI_TYPE_KIND(XiCvFolderTabsTabImp, XiFolderTabsTabImp)

public:
    XiCvFolderTabsTabImp(XiFolderTabsImp* owner, XinTabDef* record) : XiFolderTabsTabImp(owner, record) {}
    ~XiCvFolderTabsTabImp() override = default;

    XiResAction actions;           // 3294; empty when not given
    XiValue value;                 // 3599; empty when not given or not bound
    uint8_t selectedAtRefresh = 0; // 1616
};

// Folder tabs bound to a variable or field (3495) that always holds the
// selected tab's value; a change of the variable selects the first tab of
// that value. Selecting a tab by the user runs the tab's actions first and
// then writes its value, so the actions still see the previous one. The
// control stays disabled while the row its variable belongs to comes from a
// write-protected database, whatever Enable asks.
class XiCvFolderTabsImp : public XiResFolderTabsImp {
    XI_TYPE_KIND(XiCvFolderTabsImp, XiResFolderTabsImp)

public:
    XiCvFolderTabsImp(XiResourceImp& node, XiCvInterfaceImp* interface);
    ~XiCvFolderTabsImp() override = default;

    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;
    // Keeps the wish; enabled only while the data may also be edited.
    void SetEnabled(bool on) override;
    void Enable(bool on) { SetEnabled(on); }
    void UpdateBinding() override;
    void UpdateEditability() { UpdateBinding(); }
    // The tab row's question before a change (refused when the interface
    // cannot commit its focus control's edit) and notice after it.
    bool OnTabChange(XiNotifyEvent& record) override;
    void OnEvent42(XiEvent42Record& record) override { ContextMenuAt(record.point); }
    // Only the pages are drawn here; the native layer draws the tab row.
    void InvalidateRect(const XiRect& rect) override;

    virtual bool ContextMenu();
    bool OnContextMenu() override { return ContextMenu(); }
    virtual void ContextMenuAt(const XiPoint& point);
    // Position counted from 1; false outside 1..count. The tab is selected
    // unless it is already.
    bool SelectTabByPosition(int32_t position);
    // The user selected the tab of the id: its page shows, its actions run,
    // then its value goes into the variable.
    void TabSelected(int32_t id);

    void BindNames(const XiHandle<XiResVariableContextImp>& context);
    // Selects the first tab marked 1616 (writing its value into the
    // variable), then follows write protection.
    void Refresh() override;
    // Selects the first tab whose value equals the variable's.
    void SyncFromVariable();
    void ObjectChanged(const XiHandleArray& changes);
    // 3713{1050 id[, 1616 selected tab id]}.
    void WriteState(XiResNodeBuilder& builder);

    // REQUIRES: 0 <= index < GetTabCount().
    XiCvFolderTabsTabImp* GetCvTab(int32_t index) const {
        assert(index >= 0 && index < GetTabCount());
        return static_cast<XiCvFolderTabsTabImp*>(GetTab(index));
    }
    // The selected tab's id; -1 when none can be told.
    int32_t GetSelectedTabId() const;
    bool IsWritable() const noexcept { return writable_ != 0; }

protected:
    XiFolderTabsTabImp* MakeTab(XinTabDef* record) override { return new XiCvFolderTabsTabImp(this, record); }

private:
    bool ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface);
    bool ReadCvTabProperty(XiResourceImp& node, XiCvInterfaceImp* interface, XiCvFolderTabsTabImp& tab);
    void Select(const XiCvFolderTabsTabImp& tab);
    void WriteTabValue(const XiCvFolderTabsTabImp& tab);

    ActionExpression variable_; // 3495
    XiString popupMenu_;        // 3627
    uint8_t enabledWish_ = 1;
    uint8_t writable_ = 1; // 0 while the variable's row comes from a write-protected database
};
using XiCvFolderTabsHookImp = XiCvKindHook<XiCvFolderTabsImp>; // its hook

// Registers the folder tabs (1770).
void RegisterRuntimeFolderTabs();
