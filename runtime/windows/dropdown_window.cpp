/*
 * Runs a drop-down list as a window: choices are collected, written as rows into the window's
 * first table, and the selected text is handed to a callback on closing. Choices added before
 * opening wait in a list and go into the table together in OnOpen; later ones are inserted at
 * once. The filled_ flag marks the change from one way to the other.
 */
#include "runtime/windows/dropdown_window.h"

#include "db/core/database.h"
#include "db/core/row.h"
#include "db/core/table.h"
#include "runtime/app/application.h"
#include "runtime/windows/setup_windows.h"

namespace {

constexpr const char* kSelection = "Selection";
constexpr int32_t kListControlId = 100;

XiCvDropDownColumnHook g_columnHook = nullptr;

void FlushErrors() {
    if (XiCvApplication* application = XiCvApplication::Get())
        (void)application->FlushCollectedErrors();
}

} // namespace

// Returns the hook that was set before, so a caller can put it back. A null hook turns the call in
// AddItem off.
XiCvDropDownColumnHook SetDropDownColumnHook(XiCvDropDownColumnHook hook) {
    const XiCvDropDownColumnHook before = g_columnHook;
    g_columnHook = hook;
    return before;
}

XiCvDDLWindowImp::XiCvDDLWindowImp(XiResourceImp* definition, const XiHandle<XiWindowImp>& owner,
                                   const XiString& name, const XiResAction& opener,
                                   const XiResAction& closeReturnActions, const XiString& currentValue)
    : XiCvWindowImp(definition, owner, name, opener, closeReturnActions), currentValue_(currentValue) {}

XiCvDDLWindowImp::XiCvDDLWindowImp(const XiHandle<XiCvInterfaceImp>& interface) : XiCvWindowImp(interface) {}

XiCvDDLWindowImp::XiCvDDLWindowImp() = default;

// Writes as many of the three parts as the table has columns. The first column is written without
// a test, since InsertItems has already turned away a table without fields.
void XiCvDDLWindowImp::InsertItem(XiDbTableImp& table, XiDbRowImp& row, const Item& item) {
    XiValue(row.ColumnAt(0)->GetValue()).AssignValue(XiValue(item.text));
    if (row.GetColumnCount() > 1)
        XiValue(row.ColumnAt(1)->GetValue()).AssignValue(XiValue(item.second));
    if (row.GetColumnCount() > 2)
        XiValue(row.ColumnAt(2)->GetValue()).AssignValue(XiValue(item.third));
    // A refused row is reported by the table; the other choices go on.
    (void)table.InsertRecord(row, false);
}

void XiCvDDLWindowImp::AddItem(const XiString& text, int32_t second, int32_t third) {
    items_.push_back(Item{text, second, third});
    // The hook runs for each item whose second value is not 0, so it has to bear repeated calls
    // for the same list.
    if (second != 0 && g_columnHook) {
        XiHandle<XiControlImp> list;
        GetCvInterface().FindById(list, kListControlId);
        if (list.IsSet() && list.Get() != &GetCvInterface())
            g_columnHook(*list);
    }
    // Before opening, the item is only stored, and a match with the current value is noted for
    // OnOpen.
    if (!filled_) {
        if (text.CompareString(currentValue_, false) == 0)
            currentValueListed_ = true;
        return;
    }
    // Without its table the list shows no item: there is nothing to add to.
    (void)InsertItems(items_.size() - 1);
}

bool XiCvDDLWindowImp::InsertItems(size_t first) {
    XiHandle<XiDbTableImp> table;
    GetCvInterface().GetTable(table, 0);
    if (table.IsEmpty() || table->GetFieldCount() == 0)
        return false;
    // The database takes changes only inside a transaction; its commit tells
    // the list that shows the table of all the new rows at once.
    XiDbDatabaseImp* database = table->GetDatabase();
    if (database)
        (void)database->BeginTransaction(false);
    // One row object serves all items, each overwriting the columns of the one before.
    XiDbRowImp row(*table);
    for (size_t i = first; i < items_.size(); ++i)
        InsertItem(*table, row, items_[i]);
    if (database)
        (void)database->EndTransaction(true);
    return true;
}

void XiCvDDLWindowImp::OnOpen() {
    // Keeps the window alive to the end of the method, even if opening it leads to its release.
    XiHandle<XiWindowImp> keep(this);
    XiCvErrorCollectGuard collecting;
    if (InsertItems(0)) {
        for (const Item& item : items_)
            if (item.text.CompareString(currentValue_, false) == 0)
                currentValueListed_ = true;
    }
    // Set before the base class opens the window, so an item added during that call goes straight
    // into the table.
    filled_ = true;
    // The current value is preselected only if it is among the choices; otherwise the variable is
    // left alone.
    if (currentValueListed_)
        (void)XiCvLoadWindowVariable(GetCvInterface(), kSelection, XiValue(currentValue_));
    XiCvWindowImp::OnOpen();
    FlushErrors();
}

void XiCvDDLWindowImp::OnClose() {
    XiHandle<XiWindowImp> keep(this);
    XiCvWindowImp::OnClose();
    // A forced close reports no selection.
    if (IsCloseForced() || !callback_)
        return;
    XiValue selection;
    // A variable that cannot be read means no callback at all, while one without a value is
    // reported as an empty string. The text is a local, so the callback must copy what it wants to
    // keep.
    if (XiCvReadWindowVariable(selection, GetCvInterface(), kSelection)) {
        const XiString text = selection.IsSet() ? selection.AsString() : XiString();
        callback_(userData_, &text);
    }
}
