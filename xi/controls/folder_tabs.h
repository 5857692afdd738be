#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/classes/control.h"
#include "xi/controls/self_drawn.h"
#include "xin/controls/tab_defs.h"

class XiFolderTabsImp;
class XiResInterfaceImp;
class XiResourceImp;
struct XinWindow;

// Keywords of the folder-tabs definition.
constexpr XiResKeywordId kXiKwFolderTab = 1769;
constexpr XiResKeywordId kXiKwTabPosition = 1540;
constexpr XiResKeywordId kXiKwMultiRow = 1768;
constexpr XiResKeywordId kXiKwTabBitmap = 1704;
constexpr XiResKeywordId kXiKwTabSecondText = 1762;
constexpr XiResKeywordId kXiKwTabTipText = 1765;

// One tab of a folder-tabs control: a light control without a C-level
// object, mirrored by one record of its owner's native tab set while it is
// shown. It may own a page, a vertical layout box that is one layer of the
// owner's layered boxes. The owner holds the tab; the tab points back at it.
class XiFolderTabsTabImp : public XiControlImp {
    XI_TYPE_KIND(XiFolderTabsTabImp, XiControlImp)

public:
    // A tab of the owner over its native record (null: none yet).
    XiFolderTabsTabImp(XiFolderTabsImp* owner, XinTabDef* record);
    ~XiFolderTabsTabImp() override = default;

    int32_t GetId() const override { return id_; }
    bool IsEnabled() const override { return enabled_; }
    void GetText(XiString& out) const override { out = text_; }
    // The owner's rectangle.
    void GetRect(XiRect& out) const override;
    XiHandle<XiControlImp> GetParent() const override;
    void SetId(int32_t id) override;
    // Mirrored into the record and, while the strip exists, into the set's
    // record with this tab's id.
    void SetEnabled(bool on) override;
    // Stored and copied to the record; a strip that exists is rebuilt so
    // that the label shows (a tab added after creation appears this way).
    void SetText(const XiString& text) override;
    // The page's answers; -1 and the unchanged id without a page.
    int32_t FirstTabStop() override;
    int32_t LinkTabOrder(int32_t id) override;
    // A change rebuilds the owner's tabs without or with this one.
    void ApplyVisibility(bool shown) override;

    // Stores the page and hands it to the owner's page stack.
    void SetPage(const XiHandle<XiControlImp>& page, const XiHandle<XiControlImp>& parent);
    // Without a page yet: a vertical box with id -1, added to the parent,
    // becomes the page.
    void CreatePage(const XiHandle<XiControlImp>& parent);
    void ShowPage();
    void SetTipText(const XiString& text);
    void SetSecondText(const XiString& text);
    // The native layer loads the bitmap from the name and the directory.
    void SetBitmap(const XiString& name, const XiString& directory);
    // Copies id, enabled flag and the texts that are not empty to the record.
    void SyncNative();

    bool IsTabShown() const noexcept { return shown_; }
    XinTabDef* GetRecord() const noexcept { return record_; }
    void SetRecord(XinTabDef* record) noexcept { record_ = record; }
    XiControlImp* GetPage() const noexcept { return page_; }
    const XiString& GetTipText() const noexcept { return tip_; }
    const XiString& GetSecondText() const noexcept { return second_; }

private:
    XiFolderTabsImp* owner_; // not counted: the owner holds the tab
    XinTabDef* record_;      // owned by the owner's tab set; null while hidden
    bool shown_ = true;
    XiString text_;
    XiString tip_;
    bool enabled_ = true;
    XiString second_;
    XiString bitmapName_;
    XiString bitmapDirectory_;
    int32_t id_ = 0;
    XiControlImp* page_ = nullptr; // not counted: the page belongs to the parent
};

// Tabbed pages: a native tab strip (the native layer's tab set, made in the
// interface's window when the control is bound to its C-level object) over
// a page area where the page of the selected tab shows. The pages are the
// layers of one layered-boxes control, a child of the folder tabs' parent,
// laid out inside the strip's display area. The tabs are counted handles in
// order of addition; the tab set is owned and freed by the destructor.
// Every native call is skipped while the control is not created or has no
// tab set.
class XiFolderTabsImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiFolderTabsImp, XiSelfDrawnImp)

public:
    XiFolderTabsImp(int32_t id, const XiRect& rect);
    ~XiFolderTabsImp() override;

    // Itself, else the first tab with the id; pages are not searched.
    void FindById(XiHandle<XiControlImp>& out, int32_t id) override;
    void FindByInnerId(XiHandle<XiControlImp>& out, int32_t id) override {
        (void)id;
        out.Reset();
    }
    bool IsSelfDrawn() const override { return true; }
    int32_t GetFocusKind() const override { return kXiFocusContainer; }
    void SetEnabled(bool on) override;
    void SetRect(const XiRect& rect, bool redraw) override;
    // The first paint places the page area when no arrange could.
    void OnPaint(const XiRect& update) override;
    void Remove() override;
    // 8 x 28 round the pages' sizes.
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    void ArrangeLayout(const XiRect& rect, bool flag) override;
    void ApplyStoredRect() override;
    void OnSize(XiSizeEvent& record) override;
    void OnEvent46(XiRectEvent& record) override;
    int32_t FirstTabStop() override;
    int32_t LinkTabOrder(int32_t id) override;
    // Tabs without an id get fresh ones.
    void AssignIds(XiIdListImp& ids) override;
    void ApplyVisibility(bool shown) override;
    // Makes the native strip from the set's records.
    void AttachCObject(XiObj* object) override;
    // A new tab with a new record (the set is made on the first). Once the
    // control is created the tab takes a fresh id at once, since the native
    // layer inserts no tab whose id is below 1.
    virtual XiHandle<XiFolderTabsTabImp> AddTab();

    // Before creation only; later calls change nothing.
    void SetTabPosition(uint32_t position);
    void SetMultiRow(bool multiRow);
    uint32_t GetTabPosition() const noexcept { return position_; }
    bool IsMultiRow() const noexcept { return multiRow_; }
    // Asks the strip to select the tab with the id (nothing when no tab has
    // it); the strip then sends its tab-change event.
    void SelectTab(int32_t id);
    // The layered boxes become the pages; they never follow the window's
    // size themselves.
    void SetPages(const XiHandle<XiControlImp>& pages);
    // Makes the layered boxes on first use (a child of parent) and adds the
    // page as a layer.
    void AddPage(const XiHandle<XiControlImp>& page, const XiHandle<XiControlImp>& parent);
    // After a tab was shown or hidden: the strip again from the shown tabs,
    // the selection kept where it can be.
    void RebuildTabs();

    int32_t GetTabCount() const noexcept { return tabs_.GetCount(); }
    // REQUIRES: 0 <= index < GetTabCount().
    XiFolderTabsTabImp* GetTab(int32_t index) const {
        assert(index >= 0 && index < tabs_.GetCount());
        return tabs_.AtAs<XiFolderTabsTabImp>(index);
    }
    XinTabControlDef* GetTabSet() const noexcept { return set_; }
    const XiHandle<XiControlImp>& GetPages() const noexcept { return pages_; }
    // True while the control is created and its set exists: native calls go
    // to this window.
    XinWindow* StripWindow() const;

protected:
    // A new tab of this control over the record; the kinds of tabs that
    // carry more make their own.
    virtual XiFolderTabsTabImp* MakeTab(XinTabDef* record);

private:
    // Places the pages in the strip's display area; false before the strip
    // exists.
    bool PlacePages();
    // A tab set once there is a tab, and a native record only for a tab
    // that is shown. Checked in debug builds after tabs come or change.
    bool IsConsistent() const;

    XinTabControlDef* set_ = nullptr; // owned; null until the first tab
    uint32_t position_ = 0;           // 0 top, 1 bottom, 2 left, 3 right
    bool multiRow_ = false;
    bool shown_ = true;            // the last ApplyVisibility
    XiHandleArray tabs_{10};       // XiFolderTabsTabImp, in order of addition
    XiHandle<XiControlImp> pages_; // the layered boxes; empty until the first page
    bool laidOut_ = false;         // the pages were placed in the display area
};

// Folder tabs read from their definition: tabs with their properties and
// pages, the tab position and the multi-row flag.
class XiResFolderTabsImp : public XiFolderTabsImp {
    XI_TYPE_KIND(XiResFolderTabsImp, XiFolderTabsImp)

public:
    // The empty control, for the runtime kind that reads its node itself.
    XiResFolderTabsImp();
    XiResFolderTabsImp(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& context);
    ~XiResFolderTabsImp() override = default;

    // True when the property was taken.
    bool ReadProperty(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& context);
    bool ReadTabProperty(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& context,
                         XiFolderTabsTabImp& tab);
};
