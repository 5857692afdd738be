/*
 * Keeps a row of tabs in step with a native tab set and lays out their pages inside the strip's
 * display area. The tab objects hold the lasting state: setters store a value first and then copy
 * it to the native record if there is one, so RebuildTabs can drop the records and fill new ones
 * through SyncNative. Tabs may be added before the control is created; AttachCObject then inserts
 * the gathered records into the window. Layout runs from MeasureLayout through ArrangeLayout to
 * ApplyStoredRect, with OnPaint as the fallback. The definition-built form drives the same setters
 * from keywords.
 */
#include "xi/controls/folder_tabs.h"

#include <cassert>

#include "core/defs/resource_reader.h"
#include "xi/classes/application.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/event_records.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface.h"
#include "xi/controls/layer_box.h"
#include "xi/controls/layout_box.h"
#include "xi/controls/progress_bar.h"
#include "xi/controls/res_box.h"
#include "xi/controls/res_interface.h"
#include "xin/controls/tab_set.h"
#include "xin/image_cache.h"

// The tab.

XiFolderTabsTabImp::XiFolderTabsTabImp(XiFolderTabsImp* owner, XinTabDef* record)
    : owner_(owner), record_(record) {
    // The other methods use the owner without a check, so a tab cannot exist without one.
    assert(owner);
}

void XiFolderTabsTabImp::GetRect(XiRect& out) const {
    owner_->GetRect(out);
}

XiHandle<XiControlImp> XiFolderTabsTabImp::GetParent() const {
    return XiHandle<XiControlImp>(owner_);
}

// Only the record learns the new id, and no rebuild starts here. On a created control the id
// should be in place before SetText, whose rebuild carries it into the strip.
void XiFolderTabsTabImp::SetId(int32_t id) {
    id_ = id;
    if (record_)
        XinTabSetTabId(record_, id);
}

// The flag is stored even without a record, so a hidden tab gets it from SyncNative when it is
// shown again.
void XiFolderTabsTabImp::SetEnabled(bool on) {
    enabled_ = on;
    if (!record_)
        return;
    XinTabSetTabEnabled(record_, on ? 1 : 0);
    if (XinWindow* window = owner_->StripWindow())
        XinTabSetEnableById(window, owner_->GetTabSet(), id_, on ? 1 : 0);
}

void XiFolderTabsTabImp::SetText(const XiString& text) {
    text_ = text;
    if (record_)
        XinTabSetTabText(record_, text_.c_str());
    // The rebuild gives this tab a new record, so a record pointer taken before this call is stale
    // afterwards.
    if (shown_ && owner_->StripWindow())
        owner_->RebuildTabs();
}

int32_t XiFolderTabsTabImp::FirstTabStop() {
    return page_ ? page_->FirstTabStop() : -1;
}

int32_t XiFolderTabsTabImp::LinkTabOrder(int32_t id) {
    return page_ ? page_->LinkTabOrder(id) : id;
}

void XiFolderTabsTabImp::ApplyVisibility(bool shown) {
    // An unchanged state must not go further, because a rebuild removes and inserts every shown
    // tab.
    if (shown == shown_)
        return;
    // Set before the rebuild, which reads this flag to decide whether the tab gets a record.
    shown_ = shown;
    owner_->RebuildTabs();
}

void XiFolderTabsTabImp::SetPage(const XiHandle<XiControlImp>& page, const XiHandle<XiControlImp>& parent) {
    page_ = page.Get();
    owner_->AddPage(page, parent);
}

void XiFolderTabsTabImp::CreatePage(const XiHandle<XiControlImp>& parent) {
    // An existing page is kept. Without a parent nothing would hold the new box, as page_ is not
    // counted.
    if (page_ || parent.IsEmpty())
        return;
    XiHandle<XiControlImp> box(new XiBoxImp(-1, false));
    parent->AddChild(box);
    SetPage(box, parent);
}

void XiFolderTabsTabImp::ShowPage() {
    if (page_)
        page_->SetShown(true);
}

// Unlike SetText this starts no rebuild. A tab without a record keeps the text until SyncNative
// copies it.
void XiFolderTabsTabImp::SetTipText(const XiString& text) {
    tip_ = text;
    if (record_)
        XinTabSetTabTip(record_, tip_.c_str());
}

void XiFolderTabsTabImp::SetSecondText(const XiString& text) {
    second_ = text;
    if (record_)
        XinTabSetTabSecondText(record_, second_.c_str());
}

void XiFolderTabsTabImp::SetBitmap(const XiString& name, const XiString& directory) {
    bitmapName_ = name;
    bitmapDirectory_ = directory;
    if (record_)
        XinTabSetTabBitmap(record_, bitmapName_.c_str(), bitmapDirectory_.c_str());
}

// RebuildTabs calls this right after giving the tab a new record. The id is written first because
// the enable call on the strip finds its tab by id.
void XiFolderTabsTabImp::SyncNative() {
    if (!record_)
        return;
    XinTabSetTabId(record_, id_);
    XinTabSetTabEnabled(record_, enabled_ ? 1 : 0);
    if (XinWindow* window = owner_->StripWindow())
        XinTabSetEnableById(window, owner_->GetTabSet(), id_, enabled_ ? 1 : 0);
    // Empty texts are skipped here and below, so this fills a fresh record but does not clear a
    // text that a record already holds.
    if (!text_.IsEmpty())
        XinTabSetTabText(record_, text_.c_str());
    if (!tip_.IsEmpty())
        XinTabSetTabTip(record_, tip_.c_str());
    if (!second_.IsEmpty())
        XinTabSetTabSecondText(record_, second_.c_str());
    if (!bitmapName_.IsEmpty())
        XinTabSetTabBitmap(record_, bitmapName_.c_str(), bitmapDirectory_.c_str());
}

// The folder tabs.

XiFolderTabsImp::XiFolderTabsImp(int32_t id, const XiRect& rect) : XiSelfDrawnImp(id, rect) {
    GetLayoutSizes() = XiLayoutSizes{};
    SetLabelWidth(0);
}

XiFolderTabsImp::~XiFolderTabsImp() {
    // The records belong to the set and the tabs' back pointers are not counted, so a tab handle
    // kept elsewhere must not be used once the control is gone.
    XinTabSetFree(set_);
    set_ = nullptr;
}

bool XiFolderTabsImp::IsConsistent() const {
    if (tabs_.GetCount() > 0 && !set_)
        return false;
    // The check goes one way: a hidden tab must have no record, while a shown tab without one
    // still passes.
    for (int32_t i = 0; i < tabs_.GetCount(); ++i)
        if (GetTab(i)->GetRecord() && !GetTab(i)->IsTabShown())
            return false;
    return true;
}

XinWindow* XiFolderTabsImp::StripWindow() const {
    return set_ && IsCreated() ? XiControlWindow(*this) : nullptr;
}

void XiFolderTabsImp::FindById(XiHandle<XiControlImp>& out, int32_t id) {
    // Cleared first, so that a miss leaves an empty handle rather than the caller's old value.
    out.Reset();
    // The control's own id wins over a tab that has the same one.
    if (GetId() == id) {
        out = Self();
        return;
    }
    for (int32_t i = 0; i < tabs_.GetCount(); ++i) {
        if (GetTab(i)->GetId() == id) {
            out = XiHandle<XiControlImp>(GetTab(i));
            return;
        }
    }
}

void XiFolderTabsImp::SetEnabled(bool on) {
    XiSelfDrawnImp::SetEnabled(on);
    // Only the records change here. Each tab keeps its own flag, and SyncNative writes that flag
    // when records are next made anew.
    for (int32_t i = 0; i < tabs_.GetCount(); ++i) {
        if (XinTabDef* record = GetTab(i)->GetRecord())
            XinTabSetTabEnabled(record, on ? 1 : 0);
    }
}

void XiFolderTabsImp::SetRect(const XiRect& rect, bool redraw) {
    XiSelfDrawnImp::SetRect(rect, redraw);
    if (XinWindow* window = StripWindow())
        XinTabSetMove(window, set_, rect);
}

void XiFolderTabsImp::OnPaint(const XiRect& update) {
    (void)update;
    // PlacePages sets this flag, so the work below is done once and later paints leave at this
    // line.
    if (laidOut_)
        return;
    if (GetLayoutRect().IsNull()) {
        // Never arranged (placed by its definition alone): the stored
        // rectangle is where it stands, not an empty one.
        XiRect r;
        GetRect(r);
        SetLayoutRect(r);
    }
    // Without pages or a strip laidOut_ stays false, and the next paint tries again.
    if (!PlacePages())
        return;
    XiSelfDrawnImp::ApplyStoredRect();
    if (pages_.IsSet())
        pages_->ApplyStoredRect();
}

void XiFolderTabsImp::Remove() {
    // Taken before the base removal, because StripWindow depends on the control still being
    // created.
    XinWindow* window = StripWindow();
    XiHandle<XiControlImp> self = Self(); // the base gives back the parent's reference
    XiSelfDrawnImp::Remove();
    if (window)
        XinTabSetDestroy(window, set_);
}

void XiFolderTabsImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    XiLayoutSizes& s = GetLayoutSizes();
    // The strip's own share, used alone while there are no pages. With pages preferring 200 x 100
    // the result is 208 x 128.
    s = XiLayoutSizes{8, 28, 8, 28, 0, 0};
    if (pages_.IsEmpty())
        return;
    pages_->MeasureLayout(window);
    const XiLayoutSizes& p = pages_->GetLayoutSizes();
    s.preferred_width = p.preferred_width + 8;
    s.minimum_width = p.minimum_width + 8;
    // A maximum of 0 is passed on as 0; adding the margin would turn it into a real maximum of 8.
    // The height below follows the same rule.
    s.maximum_width = p.maximum_width != 0 ? p.maximum_width + 8 : 0;
    s.preferred_height = p.preferred_height + 28;
    s.minimum_height = p.minimum_height + 28;
    s.maximum_height = p.maximum_height != 0 ? p.maximum_height + 28 : 0;
}

void XiFolderTabsImp::ArrangeLayout(const XiRect& rect, bool flag) {
    (void)flag;
    // Stored before PlacePages, which reads it back. If there is no strip yet, only the rectangle
    // is kept and OnPaint places the pages later.
    SetLayoutRect(XiFitToMaximum(*this, rect));
    PlacePages();
}

bool XiFolderTabsImp::PlacePages() {
    XinWindow* window = StripWindow();
    XiRect insets{};
    if (pages_.IsEmpty() || !window || !XinTabSetGetDisplayRect(window, set_, &insets))
        return false;
    // The native layer answers the display area as insets from the strip's
    // edges; the strip covers the stored rectangle.
    const XiRect& r = GetLayoutRect();
    laidOut_ = true;
    // Top and left move inwards by addition, bottom and right by subtraction. A stored rectangle
    // of top 10, left 20, bottom 310, right 420 with insets 24, 4, 4, 4 in the same order gives
    // 34, 24, 306, 416.
    pages_->ArrangeLayout(
        XiRect{r.top + insets.top, r.left + insets.left, r.bottom - insets.bottom, r.right - insets.right},
        false);
    return true;
}

void XiFolderTabsImp::ApplyStoredRect() {
    XiSelfDrawnImp::ApplyStoredRect();
    if (pages_.IsSet())
        pages_->ApplyStoredRect();
}

void XiFolderTabsImp::OnSize(XiSizeEvent& record) {
    // Inside a layout box the box arranges this control, so following the window as well would
    // compete with it. A minimized window's size is not laid out.
    if (IsInLayoutBox() || record.minimized)
        return;
    XiRect r;
    GetRect(r);
    // Top and left stay, and the far edges move to the window's. A control at top 30, left 0 in a
    // window 800 wide and 600 high becomes 30, 0, 600, 800.
    r.bottom = record.height;
    r.right = record.width;
    ArrangeLayout(r, false);
}

void XiFolderTabsImp::OnEvent46(XiRectEvent& record) {
    // Only the native strip moves; the stored rectangle and the pages are not touched here.
    if (XinWindow* window = StripWindow())
        XinTabSetMove(window, set_, record.rect);
}

int32_t XiFolderTabsImp::FirstTabStop() {
    // The page stack is asked first and the tabs' own pages only when it has no stop. The value -1
    // means none was found.
    if (pages_.IsSet()) {
        if (const int32_t id = pages_->FirstTabStop(); id != -1)
            return id;
    }
    for (int32_t i = 0; i < tabs_.GetCount(); ++i) {
        if (const int32_t id = GetTab(i)->FirstTabStop(); id != -1)
            return id;
    }
    return -1;
}

int32_t XiFolderTabsImp::LinkTabOrder(int32_t id) {
    if (pages_.IsSet())
        id = pages_->LinkTabOrder(id);
    // The id is handed from page to page, last tab first, so the result comes from the earliest
    // tab with a page. Tabs without a page pass it on unchanged.
    for (int32_t i = tabs_.GetCount() - 1; i >= 0; --i)
        id = GetTab(i)->LinkTabOrder(id);
    return id;
}

void XiFolderTabsImp::AssignIds(XiIdListImp& ids) {
    XiSelfDrawnImp::AssignIds(ids);
    for (int32_t i = 0; i < tabs_.GetCount(); ++i) {
        // An id that was set earlier, such as one read from a definition, is kept, and no number
        // is drawn from the list for it.
        if (GetTab(i)->GetId() == 0)
            GetTab(i)->SetId(ids.TakeNext());
    }
}

void XiFolderTabsImp::ApplyVisibility(bool shown) {
    // Remembered because the strip may not exist yet; AttachCObject reads it to hide a strip made
    // later.
    shown_ = shown;
    if (XinWindow* window = StripWindow())
        XinTabSetShow(window, set_, shown ? 1 : 0);
    if (pages_.IsSet())
        pages_->SetShown(shown);
    XiSelfDrawnImp::ApplyVisibility(shown);
}

void XiFolderTabsImp::AttachCObject(XiObj* object) {
    // The interface's first event attaches its controls before creation
    // does it again: a strip filled anew would lose the selection made in
    // between.
    const bool again = object && GetCObject() == object;
    // The comparison above has to come before this call, since afterwards GetCObject may already
    // answer the new object and every attach would look like a repeat.
    XiSelfDrawnImp::AttachCObject(object);
    XinWindow* window = StripWindow();
    if (!window || again)
        return;
    // The set was made with the first tab, perhaps before the id and rectangle were known: the
    // definition-built form starts with id 0 and an empty rectangle. Both are refreshed before the
    // insertion.
    set_->id = GetId();
    GetRect(set_->rect);
    (void)XinTabSetInsertAll(window, set_); // a tab without id or text stops the insertion there
    if (!shown_)
        XinTabSetShow(window, set_, 0);
}

XiHandle<XiFolderTabsTabImp> XiFolderTabsImp::AddTab() {
    // The first tab makes the set, and the multi-row flag and position are read at that moment.
    if (!set_) {
        XiRect r;
        GetRect(r);
        set_ = XinTabSetCreate(GetId(), r, multiRow_ ? 1 : 0, position_);
    }
    XiHandle<XiFolderTabsTabImp> tab(MakeTab(XinTabSetAddTab(set_)));
    tabs_.Append(tab);
    // Before creation the id stays 0 and AssignIds supplies it later; that pass may already be
    // over for a created control.
    if (IsCreated()) {
        XiHandle<XiInterfaceImp> itf;
        GetInterface(itf);
        if (itf.IsSet())
            tab->SetId(itf->GetIdList().TakeNext());
    }
    assert(IsConsistent());
    return tab;
}

XiFolderTabsTabImp* XiFolderTabsImp::MakeTab(XinTabDef* record) {
    return new XiFolderTabsTabImp(this, record);
}

void XiFolderTabsImp::SetTabPosition(uint32_t position) {
    if (!IsCreated())
        position_ = position;
}

void XiFolderTabsImp::SetMultiRow(bool multiRow) {
    if (!IsCreated())
        multiRow_ = multiRow;
}

void XiFolderTabsImp::SelectTab(int32_t id) {
    XinWindow* window = StripWindow();
    if (!window)
        return;
    for (int32_t i = 0; i < tabs_.GetCount(); ++i) {
        if (GetTab(i)->GetId() == id) {
            XinTabSetSelect(window, set_, id);
            return;
        }
    }
}

void XiFolderTabsImp::SetPages(const XiHandle<XiControlImp>& pages) {
    pages_ = pages;
    if (pages_.IsSet())
        pages_->SetInLayoutBox(true);
}

void XiFolderTabsImp::AddPage(const XiHandle<XiControlImp>& page, const XiHandle<XiControlImp>& parent) {
    // The stack is made once, and only when there is a parent to put it in.
    if (pages_.IsEmpty() && parent.IsSet()) {
        XiHandle<XiControlImp> stack(new XiLayeredBoxesImp(0));
        parent->AddChild(stack);
        SetPages(stack);
    }
    // The pages may also be a plain box read from the definition. That kind has no layers, so the
    // cast is guarded and the page is not added to it.
    if (pages_.IsSet() && pages_->IsKindOf(XiLayeredBoxesImp::StaticTypeId()))
        static_cast<XiLayeredBoxesImp&>(*pages_).AddLayer(page);
}

void XiFolderTabsImp::RebuildTabs() {
    if (!set_)
        return;
    XinWindow* window = StripWindow();
    // Read before the strip is emptied, as the selection would be lost with the tabs. Without a
    // window -1 stands for no selection.
    const int32_t selected = window ? XinTabSetGetSelected(window, set_) : -1;
    if (window)
        XinTabSetRemoveAll(window, set_);
    else
        XinTabControlDefClear(set_);
    bool found = false;
    for (int32_t i = 0; i < tabs_.GetCount(); ++i) {
        XiFolderTabsTabImp* tab = GetTab(i);
        // The old records went with the emptied set, so each tab drops its pointer, and hidden
        // tabs stay without one.
        tab->SetRecord(nullptr);
        if (!tab->IsTabShown())
            continue;
        tab->SetRecord(XinTabSetAddTab(set_));
        tab->SyncNative();
        found = found || tab->GetId() == selected;
    }
    assert(IsConsistent());
    if (!window)
        return;
    (void)XinTabSetRebuild(window, set_);
    const int32_t now = XinTabSetGetSelected(window, set_);
    // With tabs 5, 6, 7 and 6 selected, hiding 5 finds 6 again and reselects it if the strip moved
    // elsewhere. Hiding 6 leaves found false, and the strip's own choice is selected once more.
    if (found && selected != 0 && now != selected)
        XinTabSetSelect(window, set_, selected);
    else if (!found)
        XinTabSetSelect(window, set_, now); // so that the selection-change notice follows the rebuild
}

// The definition-built form.

XiResFolderTabsImp::XiResFolderTabsImp() : XiFolderTabsImp(0, XiRect{}) {}

XiResFolderTabsImp::XiResFolderTabsImp(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& context)
    : XiResFolderTabsImp() {
    IncRef(); // the handles made while reading must not end the control
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            // A property that is not taken is reported and reading goes on with the next one.
            if (!ReadProperty(node, context))
                node.ReportUnknownProperty();
        }
    }
    DecRef();
}

bool XiResFolderTabsImp::ReadProperty(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& context) {
    switch (node.GetKeywordId()) {
    case kXiKwFolderTab: {
        // The tab exists before its properties are read, so the setters write straight into its
        // record.
        XiHandle<XiFolderTabsTabImp> tab = AddTab();
        if (node.ExpectComposite()) {
            while (node.NextInOrder()) {
                if (!ReadTabProperty(node, context, *tab))
                    node.ReportUnknownProperty();
            }
        }
        return true;
    }
    case kXiKwTabPosition:
        // The codes do not run in the order of the positions: 1515 gives 1 (bottom) and 1514 gives
        // 2 (left). A bad value is reported here and still counts as taken, which avoids a second
        // report by the caller.
        switch (node.GetKeyword()) {
        case 1513:
            SetTabPosition(0);
            break;
        case 1515:
            SetTabPosition(1);
            break;
        case 1514:
            SetTabPosition(2);
            break;
        case 1516:
            SetTabPosition(3);
            break;
        default:
            node.ReportInvalidValue();
            break;
        }
        return true;
    case kXiKwMultiRow:
        SetMultiRow(node.GetBoolean());
        return true;
    case kXiTypeHorizontalBox:
    case kXiTypeVerticalBox: {
        XiHandle<XiControlImp> box;
        // False makes the caller report the property, both without an interface and when no
        // control could be made.
        if (context.IsEmpty() || context->AddControlFromNode(box, node).IsEmpty())
            return false;
        SetPages(box);
        return true;
    }
    default:
        return ReadControlProperty(node, Self());
    }
}

bool XiResFolderTabsImp::ReadTabProperty(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& context,
                                         XiFolderTabsTabImp& tab) {
    switch (node.GetKeywordId()) {
    case 1050:
        tab.SetId(node.GetInteger());
        return true;
    case 1065:
        tab.SetText(node.GetString());
        return true;
    case 1504:
        // The property states the opposite of the flag: true disables the tab.
        tab.SetEnabled(!node.GetBoolean());
        return true;
    case kXiKwTabBitmap: {
        const XiString name = node.GetString();
        XiApplication* app = XiApplication::Get();
        const XiString appName = app ? app->GetName(0) : XiString();
        // Set before the load below, so that the name is looked up under the application's
        // directory.
        XinImageCacheDirectorySet(appName.c_str());
        // Loaded only to prove that the name works and released at once, since the tab keeps just
        // the name and directory.
        if (void* probe = XinImageCacheLoad(name.c_str(), kXinImageBitmap, 0, 1, nullptr, nullptr)) {
            XinImageCacheRelease(probe, kXinImageBitmap);
            tab.SetBitmap(name, appName);
        } else {
            node.ReportInvalidValue();
        }
        return true;
    }
    case kXiKwTabSecondText:
        tab.SetSecondText(node.GetString());
        return true;
    case kXiKwTabTipText:
        tab.SetTipText(node.GetString());
        return true;
    // Accepted without effect, so that it is not reported as unknown.
    case 1616:
        return true;
    case kXiTypeHorizontalBox:
    case kXiTypeVerticalBox: {
        XiHandle<XiControlImp> box;
        if (context.IsEmpty() || context->AddControlFromNode(box, node).IsEmpty())
            return false;
        // The interface is passed as parent, so the first page also puts the layered boxes into
        // it.
        tab.SetPage(box, XiHandle<XiControlImp>(context));
        return true;
    }
    default:
        // Tabs do not fall back on the common control properties, as the control itself does.
        return false;
    }
}
