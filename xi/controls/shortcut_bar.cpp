/*
 * Keeps a model of sections and entries and mirrors its shown part in a native bar. Showing a
 * created control builds the bar, then its shown sections with those shown entries that have both
 * bitmaps; hiding it destroys the native side and leaves the model. Visibility changes travel
 * upward, from entry to section and from section to bar, and the native index is found by counting
 * the siblings before the item that are native too. Native items are added and removed by id, so
 * ids have to be settled before the build. The readers at the end fill the model from definition
 * nodes.
 */
#include "xi/controls/shortcut_bar.h"

#include <algorithm>
#include <cassert>

#include "core/defs/resource_reader.h"
#include "xi/base/font.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/draw_context.h"
#include "xi/classes/event_records.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface.h"
#include "xi/controls/progress_bar.h"
#include "xi/lib/bitmap.h"
#include "xin/controls/shortcut_bar.h"

namespace {

// Gives null for an unset handle and for a bitmap without an image. The pointer still belongs to
// the bitmap, so the caller's handle has to outlive its use.
plat::CBitmap* NativeOf(const XiHandle<XiBitmapImp>& bitmap) {
    XI_BITMAP* image = bitmap.IsSet() ? bitmap->GetImage() : nullptr;
    return image ? image->image : nullptr;
}

// Adds a positive id to the interface's id list; false (reported) when it
// is taken.
bool RegisterId(XiInterfaceImp& interface, int32_t id) {
    // An id of 0 or less claims nothing and counts as success, so items without an id do not fail
    // the registration.
    if (id <= 0 || interface.GetIdList().Add(id))
        return true;
    interface.ReportDuplicateId(id);
    return false;
}

} // namespace

// Entries.

XiShortcutBarEntryImp::XiShortcutBarEntryImp(XiShortcutBarSectionImp* owner) : owner_(owner) {}

// The base is default-constructed, not copied, and the copy is not put into the owner's list. As
// 99 is positive, AssignIds leaves it alone; another id has to come from SetId.
XiShortcutBarEntryImp::XiShortcutBarEntryImp(const XiShortcutBarEntryImp& other)
    : XiImp(), id_(99), text_(other.text_), tip_(other.tip_), large_(other.large_), small_(other.small_),
      owner_(other.owner_) {}

// The section is told only on a real change, so a repeated call does not add or remove the native
// item twice. Without an owner just the flag changes, which is enough for a later native build.
void XiShortcutBarEntryImp::SetShown(bool shown) {
    if (owner_ && shown && !shown_)
        owner_->ShowEntry(this);
    else if (owner_ && !shown && shown_)
        owner_->HideEntry(this);
    shown_ = shown;
}

bool XiShortcutBarEntryImp::RegisterIds(XiInterfaceImp& interface) {
    return RegisterId(interface, id_);
}

void XiShortcutBarEntryImp::AssignIds(XiIdListImp& ids) {
    if (id_ <= 0)
        id_ = ids.TakeNext();
}

// Sections.

XiShortcutBarSectionImp::XiShortcutBarSectionImp(XiShortcutBarImp* owner) : owner_(owner) {}

bool XiShortcutBarSectionImp::RegisterIds(XiInterfaceImp& interface) {
    bool ok = RegisterId(interface, id_);
    // The call stands before "&& ok" so that an earlier failure does not short-circuit it: the
    // remaining entries are still registered and their duplicates reported.
    for (int32_t i = 0; i < entries_.GetCount(); ++i)
        ok = GetEntry(i)->RegisterIds(interface) && ok;
    return ok;
}

void XiShortcutBarSectionImp::AssignIds(XiIdListImp& ids) {
    if (id_ < 1)
        id_ = ids.TakeNext();
    for (int32_t i = 0; i < entries_.GetCount(); ++i)
        GetEntry(i)->AssignIds(ids);
}

void XiShortcutBarSectionImp::NotifyEntries() {
    for (int32_t i = 0; i < entries_.GetCount(); ++i)
        GetEntry(i)->Notify();
}

void XiShortcutBarSectionImp::RemoveEntry(XiShortcutBarEntryImp* entry) {
    // The id is the key of the native item, so it must still be the one the item was added with.
    if (native_)
        XinShortcutItemRemove(native_, static_cast<uintptr_t>(entry->GetId()));
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        if (GetEntry(i) == entry) {
            // The list may hold the last reference, so entry is not used after this.
            entries_.RemoveAt(i);
            return;
        }
    }
}

void XiShortcutBarSectionImp::ShowEntry(XiShortcutBarEntryImp* entry) {
    if (!shown_ || !native_ || !entry->HasBothBitmaps())
        return;
    // The position counts the earlier entries that pass the same test as in CreateNative. If the
    // list holds a complete shown entry, a hidden one, one without a small bitmap and then this
    // entry, the index is 1.
    int32_t index = 0;
    for (int32_t i = 0; i < entries_.GetCount() && GetEntry(i) != entry; ++i)
        index += GetEntry(i)->IsShown() && GetEntry(i)->HasBothBitmaps() ? 1 : 0;
    XinShortcutItemAdd(native_, static_cast<uintptr_t>(entry->GetId()), entry->GetText().c_str(), index,
                       NativeOf(entry->GetSmallBitmap()), NativeOf(entry->GetLargeBitmap()),
                       entry->GetTipText().c_str());
}

void XiShortcutBarSectionImp::HideEntry(XiShortcutBarEntryImp* entry) {
    if (shown_ && native_)
        XinShortcutItemRemove(native_, static_cast<uintptr_t>(entry->GetId()));
}

void XiShortcutBarSectionImp::FindEntryById(XiHandle<XiShortcutBarEntryImp>& out, int32_t id) const {
    out.Reset();
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        if (GetEntry(i)->GetId() == id) {
            out = XiHandle<XiShortcutBarEntryImp>(GetEntry(i));
            return;
        }
    }
}

// The bar acts before shown_ changes. That is harmless to the index, since NativeIndexOf counts
// only the sections before this one, and CreateNative does not look at the section's own flag.
void XiShortcutBarSectionImp::SetShown(bool shown) {
    if (owner_ && shown && !shown_) {
        owner_->ShowSection(this);
    } else if (owner_ && !shown && shown_) {
        owner_->HideSection(this);
        // HideSection removes the native section but leaves this pointer, which must not outlive
        // it.
        native_ = nullptr;
    }
    shown_ = shown;
    assert(!owner_ || owner_->IsConsistent());
}

void XiShortcutBarSectionImp::SetMode(bool mode) {
    if (mode == mode_)
        return;
    mode_ = mode;
    if (native_)
        XinShortcutSectionViewSet(native_, mode ? 1 : 0);
}

// The colour is kept for the next native build. colorSet_ records that one was given, so that a
// colour of 0 can be told from none.
void XiShortcutBarSectionImp::SetColor(XiColor color) {
    color_ = color;
    colorSet_ = true;
    if (native_)
        XinShortcutSectionColorSet(native_, color);
}

// The text is read from the entry, so the entry's own SetText has to come first; neither method
// calls the other.
void XiShortcutBarSectionImp::SetEntryText(const XiShortcutBarEntryImp& entry) {
    if (native_)
        XinShortcutItemTextSet(native_, static_cast<uintptr_t>(entry.GetId()), entry.GetText().c_str());
}

bool XiShortcutBarSectionImp::IsActive(int32_t id) const {
    return XinShortcutBarIsCurrentItem(native_, static_cast<uintptr_t>(id));
}

void XiShortcutBarSectionImp::CreateNative(int32_t index) {
    // Without a native bar the section stays in the model only, and the bar's CreateNative builds
    // it later.
    XinShortcutBar* bar = owner_ ? owner_->GetNativeBar() : nullptr;
    if (!bar)
        return;
    native_ = XinShortcutSectionAdd(bar, index, text_.c_str(), 0, index == 0 ? 1 : 0, 0);
    if (!native_)
        return;
    XinShortcutSectionViewSet(native_, GetMode() ? 1 : 0);
    if (colorSet_)
        XinShortcutSectionColorSet(native_, color_);
    // Moves on only for entries that are added, so native positions have no gaps: with the second
    // of three entries hidden, the other two get 0 and 1.
    int32_t at = 0;
    for (int32_t i = 0; i < entries_.GetCount(); ++i) {
        XiShortcutBarEntryImp* entry = GetEntry(i);
        if (!entry->IsShown() || !entry->HasBothBitmaps())
            continue;
        XinShortcutItemAdd(native_, static_cast<uintptr_t>(entry->GetId()), entry->GetText().c_str(), at++,
                           NativeOf(entry->GetSmallBitmap()), NativeOf(entry->GetLargeBitmap()),
                           entry->GetTipText().c_str());
    }
}

// The bar.

XiShortcutBarImp::XiShortcutBarImp() : XiSelfDrawnImp(0, XiRect{}) {}

XiShortcutBarImp::~XiShortcutBarImp() {
    DestroyNative();
}

bool XiShortcutBarImp::IsConsistent() const {
    if (native_ && !visible_)
        return false;
    for (int32_t i = 0; i < sections_.GetCount(); ++i) {
        const XiShortcutBarSectionImp* section = GetSection(i);
        if (section->GetNative() && (!native_ || !section->IsShown()))
            return false;
    }
    return true;
}

// Reached from the destructor, from hiding and from the window's destruction, in varying order;
// the null test makes a repeated call do nothing.
void XiShortcutBarImp::DestroyNative() {
    if (!native_)
        return;
    XinShortcutBarDestroy(native_);
    native_ = nullptr;
    // The native sections belonged to the bar just destroyed, so the pointers to them have to be
    // dropped as well.
    for (int32_t i = 0; i < sections_.GetCount(); ++i)
        GetSection(i)->ForgetNative();
}

void XiShortcutBarImp::SetRect(const XiRect& rect, bool redraw) {
    XiSelfDrawnImp::SetRect(rect, redraw);
    if (native_)
        XinShortcutBarRectSet(native_, rect);
}

void XiShortcutBarImp::MeasureLayout(const XiHandle<XiWindowImp>& window) {
    XiFontHandle font;
    XiFontGet(font, 0, 8, false, false, false);
    if (window.IsSet()) {
        XiDrawContext context(window);
        context.SetFont(font);
    }
    int32_t leading = 0, ascent = 0, descent = 0;
    font->GetMetrics(&leading, &ascent, &descent);
    // With a line of 13 and three sections, headers is 3 * 19 + 15 = 72 and the minimum height 72
    // + 26 + 98 = 196. A section of four entries raises the preferred height to 72 + 62 * 4 = 320.
    // Only one section's entries are counted at a time, so the longest section decides.
    const int32_t line = leading + ascent + descent;
    const int32_t headers = sections_.GetCount() * (line + 6) + 15;
    XiLayoutSizes& s = GetLayoutSizes();
    s = XiLayoutSizes{};
    s.minimum_height = s.preferred_height = headers + 2 * line + 98;
    for (int32_t i = 0; i < sections_.GetCount(); ++i) {
        const XiShortcutBarSectionImp* section = GetSection(i);
        // The widest header text plus 16 sets the width; entry captions are not measured.
        s.minimum_width = std::max(s.minimum_width, font->TextWidth(section->GetText().c_str(), -1) + 16);
        s.preferred_height = std::max(s.preferred_height, headers + (line + 49) * section->GetEntryCount());
    }
    s.preferred_width = s.minimum_width;
}

void XiShortcutBarImp::ArrangeLayout(const XiRect& rect, bool flag) {
    (void)flag;
    SetLayoutRect(rect);
}

// Only the right and bottom edges follow the window; left and top stay. SetRect then moves the
// control and, if there is one, the native bar.
void XiShortcutBarImp::OnSize(XiSizeEvent& record) {
    if (record.minimized || (!stretchDown_ && !stretchRight_))
        return;
    XiRect r;
    GetRect(r);
    if (stretchDown_)
        r.bottom = record.height;
    if (stretchRight_)
        r.right = record.width;
    SetRect(r, true);
}

void XiShortcutBarImp::OnWindowDestroy() {
    DestroyNative();
}

bool XiShortcutBarImp::RegisterIds(const XiHandle<XiInterfaceImp>& interface) {
    // A second pass would find the bar's own id already taken and report it as a duplicate.
    if (ownIdRegistered_)
        return true;
    if (interface.IsNull())
        return false;
    bool ok = RegisterId(*interface, GetId());
    ownIdRegistered_ = ok;
    for (int32_t i = 0; i < sections_.GetCount(); ++i)
        ok = GetSection(i)->RegisterIds(*interface) && ok;
    return ok;
}

void XiShortcutBarImp::AssignIds(XiIdListImp& ids) {
    XiSelfDrawnImp::AssignIds(ids);
    for (int32_t i = 0; i < sections_.GetCount(); ++i)
        GetSection(i)->AssignIds(ids);
}

void XiShortcutBarImp::ApplyVisibility(bool shown) {
    // Set first because CreateNative tests it. Before the control is created, this flag is all
    // that is recorded here, and no native bar is built.
    visible_ = shown;
    if (shown && IsCreated()) {
        CreateNative();
    } else if (!shown) {
        DestroyNative();
    }
    XiSelfDrawnImp::ApplyVisibility(shown);
    assert(IsConsistent());
}

void XiShortcutBarImp::AttachCObject(XiObj* object) {
    XiSelfDrawnImp::AttachCObject(object);
    // Visibility applied before the object existed could not build the native bar, so it is
    // applied again now that there is an object.
    if (object && IsVisible() && !native_)
        ApplyVisibility(true);
}

void XiShortcutBarImp::CreateNative() {
    const bool build = visible_ && IsCreated();
    if (build && !native_) {
        XiRect r;
        GetRect(r);
        native_ = XinShortcutBarCreate(XiControlWindow(*this), GetId(), r);
    }
    // Counts the shown sections passed so far, including those already native, so a section built
    // now lands in its place among them.
    int32_t index = 0;
    for (int32_t i = 0; i < sections_.GetCount(); ++i) {
        XiShortcutBarSectionImp* section = GetSection(i);
        // Runs for hidden sections too and even when nothing is built, and always before the
        // section's native items are made from its entries.
        section->NotifyEntries();
        if (build && native_ && section->IsShown() && !section->GetNative())
            section->CreateNative(index);
        if (section->IsShown())
            ++index;
    }
}

// With sections A shown, B hidden and C shown, C gets 1. A section that is not in the list would
// get the count of all shown ones, so callers ask while it is still listed.
int32_t XiShortcutBarImp::NativeIndexOf(const XiShortcutBarSectionImp* section) const {
    int32_t index = 0;
    for (int32_t i = 0; i < sections_.GetCount() && GetSection(i) != section; ++i)
        index += GetSection(i)->IsShown() ? 1 : 0;
    return index;
}

void XiShortcutBarImp::RemoveSection(int32_t index) {
    if (index < 0 || index >= sections_.GetCount())
        return;
    // The native bar holds only the shown sections, so its index counts
    // those before this one; the native section goes with the call.
    XiShortcutBarSectionImp* section = GetSection(index);
    if (native_ && section->GetNative()) {
        XinShortcutSectionRemove(native_, NativeIndexOf(section));
        section->ForgetNative();
    }
    // Comes last: the native index is looked up through this list, and the list may hold the
    // section's last reference.
    sections_.RemoveAt(index);
    assert(IsConsistent());
}

void XiShortcutBarImp::InsertSection(const XiHandle<XiShortcutBarSectionImp>& section, int32_t index) {
    // An index equal to the count is valid and appends.
    if (section.IsNull() || index < 0 || index > sections_.GetCount())
        return;
    assert(section->GetOwner() == this && "a section of another bar");
    sections_.InsertAt(section, index);
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    // Gives free ids to the section and its entries where they have none; without an interface
    // they keep what they have.
    if (itf.IsSet())
        section->AssignIds(itf->GetIdList());
}

void XiShortcutBarImp::ShowSection(XiShortcutBarSectionImp* section) {
    // CreateNative stores the new native pointer in the section itself, whereas HideSection leaves
    // clearing it to the caller.
    if (IsNativeShown())
        section->CreateNative(NativeIndexOf(section));
}

void XiShortcutBarImp::HideSection(XiShortcutBarSectionImp* section) {
    if (IsNativeShown())
        XinShortcutSectionRemove(native_, NativeIndexOf(section));
}

void XiShortcutBarImp::FindSectionById(XiHandle<XiShortcutBarSectionImp>& out, int32_t id) const {
    out.Reset();
    for (int32_t i = 0; i < sections_.GetCount(); ++i) {
        // With duplicate ids the first section in display order wins; with no match out stays
        // empty.
        if (GetSection(i)->GetId() == id) {
            out = XiHandle<XiShortcutBarSectionImp>(GetSection(i));
            return;
        }
    }
}

void XiShortcutBarImp::FindEntryById(XiHandle<XiShortcutBarEntryImp>& out, int32_t id) const {
    out.Reset();
    // The loop must stop at the first hit, because each section's search begins by resetting out
    // and would lose it.
    for (int32_t i = 0; i < sections_.GetCount() && out.IsEmpty(); ++i)
        GetSection(i)->FindEntryById(out, id);
}

bool XiShortcutBarImp::CheckBitmapSizes(const XiHandle<XiBitmapImp>& small,
                                        const XiHandle<XiBitmapImp>& large) {
    if (small.IsNull() || large.IsNull())
        return false;
    auto check = [](const XiBitmapImp& bitmap, int32_t& width, int32_t& height) {
        // A stored size of 0 by 0 means none is fixed yet, so the first bitmap sets it and fits by
        // definition.
        if (width == 0 && height == 0) {
            width = bitmap.GetWidth();
            height = bitmap.GetHeight();
            return true;
        }
        return bitmap.GetWidth() == width && bitmap.GetHeight() == height;
    };
    // Both checks run before the results are joined, so a small bitmap that does not fit cannot
    // keep the large size from being recorded. If the first pair is 16x16 and 32x32, a later pair
    // of 32x32 and 32x32 gives false.
    const bool smallFits = check(*small, smallWidth_, smallHeight_);
    const bool largeFits = check(*large, largeWidth_, largeHeight_);
    return smallFits && largeFits;
}

// The readers.

bool XiResShortcutBarImp::ReadProperty(XiResourceImp& node) {
    switch (const XiResKeywordId id = node.GetKeywordId(); id) {
    case 1004:
    case 1065:
        SetBarText(node.GetString());
        return true;
    case kXiKwStretchDown:
        SetStretchDown(node.GetBoolean());
        return true;
    case kXiKwStretchRight:
        SetStretchRight(node.GetBoolean());
        return true;
    default:
        // These ids go to the common control reader, whose answer is passed on; for the rest,
        // false tells the caller that the property was not taken.
        if (id == 1050 || id == 1510 || (id >= 1513 && id <= 1516) || (id >= 1727 && id <= 1730))
            return ReadControlProperty(node, Self());
        return false;
    }
}

namespace {

// The properties a section and an entry share: text, id, hidden and tip.
template <class Item> bool ReadItemProperty(XiResourceImp& node, Item& item) {
    switch (node.GetKeywordId()) {
    case 1004:
    case 1065:
        item.SetText(node.GetString());
        return true;
    case 1050:
        item.SetId(node.GetInteger());
        return true;
    case 1510:
        // The property says hidden, so its value is inverted: true turns the item off.
        item.SetShown(!node.GetBoolean());
        return true;
    case 1765:
        item.SetTipText(node.GetString());
        return true;
    default:
        return false;
    }
}

} // namespace

bool XiResShortcutBarSectionImp::ReadProperty(XiResourceImp& node) {
    return ReadItemProperty(node, *this);
}

bool XiResShortcutBarEntryImp::ReadProperty(XiResourceImp& node) {
    switch (node.GetKeywordId()) {
    case kXiKwSmallBitmap: {
        XiHandle<XiBitmapImp> bitmap;
        ReadBitmapDefinition(node, XiString(), bitmap, true);
        SetSmallBitmap(bitmap);
        return true;
    }
    case kXiKwLargeBitmap: {
        XiHandle<XiBitmapImp> bitmap;
        ReadBitmapDefinition(node, XiString(), bitmap, true);
        SetLargeBitmap(bitmap);
        if (GetSmallBitmap().IsNull())
            SetSmallBitmap(bitmap);
        return true;
    }
    default:
        return ReadItemProperty(node, *this);
    }
}
