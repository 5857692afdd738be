#pragma once

#include <cstdint>
#include <vector>

#include "core/object.h"
#include "core/string.h"
#include "runtime/windows/window.h"

// The list side of a choice that has a second value: brings the list
// column of id 4 forward in the window's list control (id 100), once. The
// runtime lists install it; until they do such choices change no columns.
using XiCvDropDownColumnHook = void (*)(XiControlImp& list);
// Installs the hook; answers the one installed before.
XiCvDropDownColumnHook SetDropDownColumnHook(XiCvDropDownColumnHook hook);

// The drop-down list window: a project window that lets the user pick one
// of the texts a caller supplies. The choices fill the window's first table
// (column 0 the text, 1 and 2 the two numbers when the table has those
// columns); the window variable "Selection" is preset with the caller's
// current value when that value is one of the choices; an unforced close
// hands the text of "Selection" to the callback. The list that shows the
// table and the actions that set "Selection" and close the window are the
// project's. Text comparisons are exact.
//
// GUI thread only.
class XiCvDDLWindowImp : public XiCvWindowImp {
    XI_TYPE_KIND(XiCvDDLWindowImp, XiCvWindowImp)

public:
    using Callback = void (*)(void* userData, const XiString* selection);

    // The first five as for XiCvWindowImp; the current value is copied.
    XiCvDDLWindowImp(XiResourceImp* definition, const XiHandle<XiWindowImp>& owner, const XiString& name,
                     const XiResAction& opener, const XiResAction& closeReturnActions,
                     const XiString& currentValue);
    explicit XiCvDDLWindowImp(const XiHandle<XiCvInterfaceImp>& interface);
    XiCvDDLWindowImp();

    // Appends a choice; once the window is open it goes straight into the
    // table. A second value other than 0 has the list (control 100) show
    // its column 4 first (through the column hook).
    void AddItem(const XiString& text, int32_t second, int32_t third);
    // A later call replaces both.
    void SetCallback(void* userData, Callback callback) noexcept {
        userData_ = userData;
        callback_ = callback;
    }
    // The name the editors' completion lists know the callback by: the
    // owner is the callback's user data. The window still closes through
    // the project's own actions, never by itself after a pick.
    void SetSelectCallback(void* owner, Callback callback) noexcept { SetCallback(owner, callback); }
    // Fills the table in one transaction and presets "Selection", then the
    // window's own open step; errors on the way are shown together.
    void OnOpen() override;
    // A close without force (a statement's or the frame's own) hands the
    // selection to the callback.
    void OnClose() override;

    int32_t GetItemCount() const noexcept { return static_cast<int32_t>(items_.size()); }
    bool IsFilled() const noexcept { return filled_; }
    bool IsCurrentValueListed() const noexcept { return currentValueListed_; }

private:
    struct Item {
        XiString text;
        int32_t second;
        int32_t third;
    };
    // Sets the row's columns from the item (those the table has) and inserts it.
    static void InsertItem(XiDbTableImp& table, XiDbRowImp& row, const Item& item);
    // The items from first on into the first table, in one transaction;
    // false without a table.
    [[nodiscard]] bool InsertItems(size_t first);

    void* userData_ = nullptr;
    Callback callback_ = nullptr;
    std::vector<Item> items_; // in the order added
    XiString currentValue_;
    bool filled_ = false;
    bool currentValueListed_ = false;
};
