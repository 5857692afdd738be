#include "xi/classes/menu.h"

#include <strings.h>

#include <cstring>

#include "xi/classes/toolbar.h"
#include "xi/classes/window.h"
#include "xin/app.h"
#include "xin/main_frame.h"
#include "xin/small.h"
#include "xin/toolbar.h"

namespace {

XinWindow* NativeOf(const XiHandle<XiWindowImp>& window) {
    return window.IsSet() ? window->GetNativeWindow() : nullptr;
}

XinMenuItem* FindByText(XinMenuItem* items, int32_t count, const char* text) {
    for (int32_t i = 0; items && i < count; ++i) {
        if (items[i].text && std::strcmp(items[i].text, text) == 0)
            return &items[i];
        if (XinMenuItem* found = FindByText(items[i].children, items[i].child_count, text))
            return found;
    }
    return nullptr;
}

XiHandle<XiMenuItemImp> ViewOn(XinMenuItem* record) {
    return record ? XiHandle<XiMenuItemImp>(new XiMenuItemImp(record)) : XiHandle<XiMenuItemImp>();
}

// Inserting into an item array: -1 or the count append; beyond is refused.
bool InsertInto(int32_t count, int32_t position, const XinMenuItem* item, XinMenu* menu, XinMenuItem* owner) {
    if (position == -1)
        position = count;
    if (position < 0 || position > count)
        return false;
    return menu ? XinMenuItemInsert(menu, position, item) != nullptr
                : XinMenuItemSubInsert(owner, position, item) != nullptr;
}

// Removing from the top level of a menu: the record's parts go with it.
bool RemoveFromMenu(XinMenu* menu, int32_t position) {
    if (position == -1)
        position = menu->count - 1;
    if (position < 0 || position >= menu->count)
        return false;
    XinMenuItemsFree(1, &menu->items[position]);
    return XinMenuItemRemove(menu, position) != 0;
}

bool RemoveFromItem(XinMenuItem* item, int32_t position) {
    if (position == -1)
        position = item->child_count - 1;
    return XinMenuItemSubRemove(item, position) != 0;
}

} // namespace

// XiMenuImp ---------------------------------------------------------------

XiMenuImp::XiMenuImp(const XiString& title) : menu_(XinMenuCreate(title.c_str())) {
    assert(menu_ != nullptr);
}

XiMenuImp::XiMenuImp(const XiMenuImp& other) : XiImp(other), menu_(XinMenuCopy(other.menu_)) {
    assert(menu_ != nullptr);
}

XiMenuImp::XiMenuImp(const XiHandle<XiWindowImp>& window) : menu_(XinWindowMenuGet(NativeOf(window), 0)) {
    if (!menu_)
        menu_ = XinMenuCreate(nullptr);
}

XiMenuImp::~XiMenuImp() {
    DestroyToolBars();
    XinMenuFree(menu_);
}

XiHandle<XiMenuItemImp> XiMenuImp::FindItem(int32_t id) {
    return ViewOn(XinMenuItemFind(menu_->items, menu_->count, id));
}

XiHandle<XiMenuItemImp> XiMenuImp::FindItemByText(const XiString& text) {
    return ViewOn(FindByText(menu_->items, menu_->count, text.c_str()));
}

bool XiMenuImp::HasCommand(int32_t id) {
    return XinToolbarCommandExists(static_cast<uint32_t>(id)) != 0 ||
           XinMenuItemFind(menu_->items, menu_->count, id) != nullptr;
}

bool XiMenuImp::SetInWindow(const XiHandle<XiWindowImp>& window, bool rebuild) {
    return XinWindowMenuSet(NativeOf(window), menu_, rebuild ? 1 : 0) != 0;
}

void XiMenuImp::ReplaceFromWindow(const XiHandle<XiWindowImp>& window) {
    XinMenu* copy = XinWindowMenuGet(NativeOf(window), 0);
    XinMenuFree(menu_);
    menu_ = copy ? copy : XinMenuCreate(nullptr);
}

bool XiMenuImp::InsertItem(const XiMenuItemImp& item, int32_t position) {
    return InsertInto(menu_->count, position, item.GetRecord(), menu_, nullptr);
}

bool XiMenuImp::RemoveItem(int32_t position) {
    return RemoveFromMenu(menu_, position);
}

void XiMenuImp::RemoveAll() {
    while (RemoveFromMenu(menu_, -1)) {
    }
}

bool XiMenuImp::SetItemEnabled(const XiHandle<XiWindowImp>& window, int32_t id, bool enabled) {
    XinMenuItem* item = XinMenuItemFind(menu_->items, menu_->count, id);
    if (item)
        item->enabled = enabled ? 1 : 0;
    if (XinWindow* w = NativeOf(window))
        XinWindowMenuItemEnable(w, id, enabled ? 1 : 0);
    return item != nullptr;
}

bool XiMenuImp::SetItemChecked(const XiHandle<XiWindowImp>& window, int32_t id, bool checked) {
    XinMenuItem* item = XinMenuItemFind(menu_->items, menu_->count, id);
    if (item)
        item->checked = checked ? 1 : 0;
    if (XinWindow* w = NativeOf(window))
        XinWindowMenuItemCheck(w, id, checked ? 1 : 0);
    return item != nullptr;
}

bool XiMenuImp::SetItemText(const XiHandle<XiWindowImp>& window, int32_t id, const XiString& text) {
    XinMenuItem* item = XinMenuItemFind(menu_->items, menu_->count, id);
    if (item)
        XinMenuItemTextSet(item, text.c_str());
    if (XinWindow* w = NativeOf(window))
        XinWindowMenuItemTextChange(w, id, text.c_str());
    return item != nullptr;
}

bool XiMenuImp::SetItemHelp(const XiHandle<XiWindowImp>& window, int32_t id, const XiString& text) {
    XinMenuItem* item = XinMenuItemFind(menu_->items, menu_->count, id);
    if (item)
        XinMenuItemHelpSet(item, text.c_str());
    if (XinWindow* w = NativeOf(window))
        XinWindowMenuItemHelpChange(w, id, text.c_str());
    return item != nullptr;
}

XinToolbarDef* XiMenuImp::FindToolBar(const XiString& name) const {
    for (XinToolbarDef* toolbar : toolbars_)
        if (toolbar->name && strcasecmp(toolbar->name, name.c_str()) == 0)
            return toolbar;
    return nullptr;
}

bool XiMenuImp::AddToolBar(const XiString& name, int32_t sides, int32_t initialSide, int32_t placement1,
                           int32_t placement2, bool hidden) {
    if (FindToolBar(name))
        return false;
    XinToolbarDef* toolbar =
        XinToolbarCreate(name.c_str(), sides, initialSide, placement1, placement2, hidden ? 1 : 0);
    if (!toolbar)
        return false;
    toolbars_.push_back(toolbar);
    return true;
}

bool XiMenuImp::AddToolBarButton(const XiString& name, XiToolBarButtonImp& button) {
    XinToolbarDef* toolbar = FindToolBar(name);
    if (!toolbar)
        return false;
    (void)button.AddTo(toolbar);
    return true;
}

void XiMenuImp::ShowToolBars(bool show, const XiHandle<XiWindowImp>& window) {
    for (XinToolbarDef* toolbar : toolbars_)
        XinToolbarShow(toolbar->name, show ? 1 : 0, NativeOf(window));
}

void XiMenuImp::DestroyToolBars() {
    for (XinToolbarDef* toolbar : toolbars_) {
        if (XinMainFrameGet())
            XinToolbarDestroy(toolbar);
        else
            XinToolbarDefFree(toolbar); // the frame is gone: only the record is left to free
    }
    toolbars_.clear();
}

// XiMenuItemImp -----------------------------------------------------------

XiMenuItemImp::XiMenuItemImp(const XiMenuItemImp& other)
    : XiImp(other), owned_(true), item_(XinMenuItemCopy(other.item_)) {}

XiMenuItemImp::XiMenuItemImp(const XiString& text, const XiString& help, int32_t id, bool enabled,
                             bool checkable, bool checked)
    : owned_(true), item_(XinMenuItemCreate(text.c_str(), help.c_str())) {
    assert(item_ != nullptr);
    item_->tag = id;
    item_->enabled = enabled ? 1 : 0;
    item_->checkable = checkable ? 1 : 0;
    item_->checked = checked ? 1 : 0;
}

XiMenuItemImp::~XiMenuItemImp() {
    if (owned_)
        XinMenuItemFree(item_);
}

void XiMenuItemImp::SetText(const XiString& text) {
    XinMenuItemTextSet(item_, text.c_str());
}

void XiMenuItemImp::SetHelp(const XiString& text) {
    XinMenuItemHelpSet(item_, text.c_str());
}

XiHandle<XiMenuItemImp> XiMenuItemImp::FindItem(int32_t id) {
    if (item_->tag == id)
        return XiHandle<XiMenuItemImp>(this);
    return ViewOn(XinMenuItemFind(item_->children, item_->child_count, id));
}

XiHandle<XiMenuItemImp> XiMenuItemImp::FindItemByText(const XiString& text) {
    if (item_->text && std::strcmp(item_->text, text.c_str()) == 0)
        return XiHandle<XiMenuItemImp>(this);
    return ViewOn(FindByText(item_->children, item_->child_count, text.c_str()));
}

bool XiMenuItemImp::InsertItem(const XiMenuItemImp& item, int32_t position) {
    return InsertInto(item_->child_count, position, item.GetRecord(), nullptr, item_);
}

bool XiMenuItemImp::RemoveItem(int32_t position) {
    return RemoveFromItem(item_, position);
}

void XiMenuItemImp::RemoveAll() {
    while (RemoveFromItem(item_, -1)) {
    }
}

void XiMenuItemImp::AddAccelerator(int32_t key, bool control, bool alt, bool shift) {
    XinMenuItemAcceleratorAdd(item_, static_cast<uint16_t>(key), control ? 1 : 0, alt ? 1 : 0, shift ? 1 : 0);
}

// XiMenuIterImp -----------------------------------------------------------

int32_t XiMenuIterImp::GetCount() const {
    if (menu_.IsSet())
        return menu_->GetItemCount();
    return item_.IsSet() ? item_->GetRecord()->child_count : 0;
}

bool XiMenuIterImp::First() {
    position_ = 0;
    return IsValid();
}

bool XiMenuIterImp::Last() {
    const int32_t count = GetCount();
    position_ = count > 0 ? count - 1 : 0;
    return count > 0;
}

bool XiMenuIterImp::Next() {
    if (IsValid())
        ++position_;
    return IsValid();
}

bool XiMenuIterImp::Prev() {
    if (position_ <= 0)
        return false;
    --position_;
    return true;
}

XiHandle<XiMenuItemImp> XiMenuIterImp::Current() {
    if (!IsValid())
        return XiHandle<XiMenuItemImp>();
    XinMenuItem* items = menu_.IsSet() ? menu_->GetMenu()->items : item_->GetRecord()->children;
    assert(items != nullptr && "a valid position in an empty item array");
    return ViewOn(&items[position_]);
}

bool XiMenuIterImp::InsertAt(const XiMenuItemImp& item, int32_t position) {
    if (menu_.IsSet())
        return menu_->InsertItem(item, position);
    return item_.IsSet() && item_->InsertItem(item, position);
}

bool XiMenuIterImp::InsertAfter(const XiMenuItemImp& item) {
    return InsertAt(item, position_ + 1);
}

bool XiMenuIterImp::Insert(const XiMenuItemImp& item) {
    if (!InsertAt(item, position_))
        return false;
    ++position_;
    return true;
}

bool XiMenuIterImp::Remove() {
    if (menu_.IsSet())
        return menu_->RemoveItem(position_);
    return item_.IsSet() && item_->RemoveItem(position_);
}
