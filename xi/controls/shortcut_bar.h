#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/color.h"
#include "core/defs/keyword.h"
#include "core/geometry.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/classes/bitmap.h"
#include "xi/controls/self_drawn.h"

class XiIdListImp;
class XiResourceImp;
class XiShortcutBarImp;
class XiShortcutBarSectionImp;
struct XinShortcutBar;
struct XinShortcutSection;

constexpr XiResKeywordId kXiKwStretchDown = 1690;
constexpr XiResKeywordId kXiKwStretchRight = 1691;
constexpr XiResKeywordId kXiKwSmallBitmap = 1771;
constexpr XiResKeywordId kXiKwLargeBitmap = 1772;

// One entry of a shortcut-bar section: a caption with a large and a small
// bitmap. Shown natively only while it is shown and has both bitmaps. The
// section holds it; the entry points back.
class XiShortcutBarEntryImp : public XiImp {
    XI_TYPE_OWN(XiShortcutBarEntryImp)

public:
    explicit XiShortcutBarEntryImp(XiShortcutBarSectionImp* owner);
    // Text, tip text and both bitmaps of the other entry, id 99, shown, the
    // same owner.
    XiShortcutBarEntryImp(const XiShortcutBarEntryImp& other);
    XiShortcutBarEntryImp& operator=(const XiShortcutBarEntryImp&) = delete;
    ~XiShortcutBarEntryImp() override = default;

    // Turning a hidden entry on shows it in the native section, turning a
    // shown one off removes it there.
    virtual void SetShown(bool shown);
    // Adds a positive id to the interface's id list; false when it is taken
    // (reported through the interface).
    virtual bool RegisterIds(XiInterfaceImp& interface);
    // An id of 0 or less takes the next free one.
    virtual void AssignIds(XiIdListImp& ids);
    // What the runtime entry does before its section is built: nothing here.
    virtual void Notify() {}

    int32_t GetId() const noexcept { return id_; }
    void SetId(int32_t id) noexcept { id_ = id; }
    bool IsShown() const noexcept { return shown_; }
    const XiString& GetText() const noexcept { return text_; }
    void SetText(const XiString& text) { text_ = text; }
    const XiString& GetTipText() const noexcept { return tip_; }
    void SetTipText(const XiString& text) { tip_ = text; }
    const XiHandle<XiBitmapImp>& GetLargeBitmap() const noexcept { return large_; }
    const XiHandle<XiBitmapImp>& GetSmallBitmap() const noexcept { return small_; }
    void SetLargeBitmap(const XiHandle<XiBitmapImp>& bitmap) { large_ = bitmap; }
    void SetSmallBitmap(const XiHandle<XiBitmapImp>& bitmap) { small_ = bitmap; }
    bool HasBothBitmaps() const noexcept { return large_.IsSet() && small_.IsSet(); }
    XiShortcutBarSectionImp* GetOwner() const noexcept { return owner_; }

private:
    int32_t id_ = 0;
    bool shown_ = true;
    XiString text_;
    XiString tip_;
    XiHandle<XiBitmapImp> large_;
    XiHandle<XiBitmapImp> small_;
    XiShortcutBarSectionImp* owner_; // not counted: the section holds the entry
};

// One section of a shortcut bar: a header text over a list of entries
// (counted handles, in display order). It has a native section only while
// the bar is native and the section is shown.
class XiShortcutBarSectionImp : public XiImp {
    XI_TYPE_OWN(XiShortcutBarSectionImp)

public:
    explicit XiShortcutBarSectionImp(XiShortcutBarImp* owner);
    ~XiShortcutBarSectionImp() override = default;

    // The native mode flag of the section: false here.
    virtual bool GetMode() const { return false; }
    virtual bool RegisterIds(XiInterfaceImp& interface);
    virtual void AssignIds(XiIdListImp& ids);
    // Every entry's Notify.
    virtual void NotifyEntries();
    // Out of the native section (when there is one) and out of the list.
    virtual void RemoveEntry(XiShortcutBarEntryImp* entry);
    // While the section is shown and native (and, to show, the entry has
    // both bitmaps): in at its place among the shown entries, or out.
    virtual void ShowEntry(XiShortcutBarEntryImp* entry);
    virtual void HideEntry(XiShortcutBarEntryImp* entry);

    // Appends the entry to the list (the runtime's classes fill it).
    void AppendEntry(const XiHandle<XiShortcutBarEntryImp>& entry) { entries_.Append(entry); }
    void FindEntryById(XiHandle<XiShortcutBarEntryImp>& out, int32_t id) const;
    // Turning a hidden section on shows it in the bar, a shown one off
    // removes it there.
    void SetShown(bool shown);
    void SetMode(bool mode);
    void SetColor(XiColor color);
    // Renames the entry's native item while the section is native.
    void SetEntryText(const XiShortcutBarEntryImp& entry);
    // True when the native list's current entry has the id.
    bool IsActive(int32_t id) const;
    // Inserts the native section at the index with its shown entries that
    // have both bitmaps.
    void CreateNative(int32_t index);
    void ForgetNative() noexcept { native_ = nullptr; }

    int32_t GetId() const noexcept { return id_; }
    void SetId(int32_t id) noexcept { id_ = id; }
    bool IsShown() const noexcept { return shown_; }
    const XiString& GetText() const noexcept { return text_; }
    void SetText(const XiString& text) { text_ = text; }
    const XiString& GetTipText() const noexcept { return tip_; }
    void SetTipText(const XiString& text) { tip_ = text; }
    int32_t GetEntryCount() const noexcept { return entries_.GetCount(); }
    // REQUIRES: 0 <= index < GetEntryCount().
    XiShortcutBarEntryImp* GetEntry(int32_t index) const {
        assert(index >= 0 && index < entries_.GetCount());
        return entries_.AtAs<XiShortcutBarEntryImp>(index);
    }
    XiShortcutBarImp* GetOwner() const noexcept { return owner_; }
    XinShortcutSection* GetNative() const noexcept { return native_; }

private:
    int32_t id_ = 0;
    XiHandleArray entries_{10}; // XiShortcutBarEntryImp
    XiString text_;
    XiString tip_;
    XiShortcutBarImp* owner_; // not counted: the bar holds the section
    bool mode_ = true;
    bool shown_ = true;
    XiColor color_ = 0;
    bool colorSet_ = false;
    XinShortcutSection* native_ = nullptr; // owned by the native bar; null while not in it
};

// A column of section headers, each opening a list of entries shown as
// bitmaps with a caption. The class keeps the model (sections and entries,
// hidden ones included); the native bar exists only while the control is
// shown, built from the model then and destroyed when it is hidden.
class XiShortcutBarImp : public XiSelfDrawnImp {
    XI_TYPE_KIND(XiShortcutBarImp, XiSelfDrawnImp)

public:
    XiShortcutBarImp();
    ~XiShortcutBarImp() override;

    bool IsSelfDrawn() const override { return true; }
    void SetRect(const XiRect& rect, bool redraw) override;
    void OnPaint(const XiRect& update) override { (void)update; }
    // Header lines in the 8-point font of family 0 on the window.
    void MeasureLayout(const XiHandle<XiWindowImp>& window) override;
    void ArrangeLayout(const XiRect& rect, bool flag) override;
    // The stretch flags follow the new client size.
    void OnSize(XiSizeEvent& record) override;
    void OnWindowDestroy() override;
    bool RegisterIds(const XiHandle<XiInterfaceImp>& interface) override;
    void AssignIds(XiIdListImp& ids) override;
    void ApplyVisibility(bool shown) override;
    // A control shown when it is bound builds its native bar then.
    void AttachCObject(XiObj* object) override;
    virtual void CreateNative();
    // Out of range: nothing. A shown section leaves the native bar at its
    // place among the shown ones.
    virtual void RemoveSection(int32_t index);
    virtual void InsertSection(const XiHandle<XiShortcutBarSectionImp>& section, int32_t index);
    // While the bar is native: the section in at, or out of, its place
    // among the shown sections.
    virtual void ShowSection(XiShortcutBarSectionImp* section);
    virtual void HideSection(XiShortcutBarSectionImp* section);

    void FindSectionById(XiHandle<XiShortcutBarSectionImp>& out, int32_t id) const;
    void FindEntryById(XiHandle<XiShortcutBarEntryImp>& out, int32_t id) const;
    // False when a bitmap is missing or differs in size from the first
    // entry's that fixed the size.
    bool CheckBitmapSizes(const XiHandle<XiBitmapImp>& small, const XiHandle<XiBitmapImp>& large);
    void SetStretchDown(bool on) noexcept { stretchDown_ = on; }
    void SetStretchRight(bool on) noexcept { stretchRight_ = on; }

    const XiString& GetBarText() const noexcept { return text_; }
    void SetBarText(const XiString& text) { text_ = text; }
    int32_t GetSectionCount() const noexcept { return sections_.GetCount(); }
    // REQUIRES: 0 <= index < GetSectionCount().
    XiShortcutBarSectionImp* GetSection(int32_t index) const {
        assert(index >= 0 && index < sections_.GetCount());
        return sections_.AtAs<XiShortcutBarSectionImp>(index);
    }
    XinShortcutBar* GetNativeBar() const noexcept { return native_; }
    bool IsNativeShown() const noexcept { return native_ != nullptr && visible_; }
    // The native bar only while the control is shown; a native section
    // only in a native bar and while the section is shown. Checked in
    // debug builds after each change of either.
    bool IsConsistent() const;

private:
    // Native index of a shown section: the shown sections before it.
    int32_t NativeIndexOf(const XiShortcutBarSectionImp* section) const;
    void DestroyNative();

    XiString text_;
    XiHandleArray sections_{10};       // XiShortcutBarSectionImp, in display order
    XinShortcutBar* native_ = nullptr; // owned; null while not shown
    int32_t smallWidth_ = 0, smallHeight_ = 0;
    int32_t largeWidth_ = 0, largeHeight_ = 0;
    bool stretchDown_ = false;
    bool stretchRight_ = false;
    bool visible_ = false;         // the last ApplyVisibility
    bool ownIdRegistered_ = false; // the bar's own id went into the id list
};

// The definition readers of the bar, a section and an entry: each answers
// whether it took the property.
class XiResShortcutBarImp : public XiShortcutBarImp {
    XI_TYPE_KIND(XiResShortcutBarImp, XiShortcutBarImp)

public:
    XiResShortcutBarImp() = default;
    virtual bool ReadProperty(XiResourceImp& node);
};

class XiResShortcutBarSectionImp : public XiShortcutBarSectionImp {
public:
    explicit XiResShortcutBarSectionImp(XiShortcutBarImp* owner) : XiShortcutBarSectionImp(owner) {}
    virtual bool ReadProperty(XiResourceImp& node);
};

class XiResShortcutBarEntryImp : public XiShortcutBarEntryImp {
public:
    explicit XiResShortcutBarEntryImp(XiShortcutBarSectionImp* owner) : XiShortcutBarEntryImp(owner) {}
    virtual bool ReadProperty(XiResourceImp& node);
};
