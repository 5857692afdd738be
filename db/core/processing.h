#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"

class XiDbRowImp;
class XiDbTableImp;

// The hooks through which the integrity rules and the runtime's post-change
// processing guard and follow a table's record changes. The rule layers
// implement them; the table base only holds, binds, enables and hands on
// the error receiver.

// The integrity checks of a table. The rules of a table definition derive
// from it; the names of their operations pair with these: OnInsert, OnUpdate,
// OnDelete are BeforeInsert, BeforeUpdate, BeforeDelete; RevertInsert,
// RevertUpdate, RevertDelete are UndoInsert, UndoUpdate, UndoDelete;
// FindByName is FindItem with the name as a text value.
class XiDbIntegrityCheckImp : public XiImp {
    XI_TYPE_OWN(XiDbIntegrityCheckImp)

public:
    ~XiDbIntegrityCheckImp() override = default;

    virtual void SetErrorReceiver(const XiError& receiver) { errors_ = receiver; }
    // The check item that the argument (a value holding its name) names:
    // here the check itself when its name equals the text ignoring case.
    virtual void FindItem(XiHandleBase& out, const XiHandleBase& argument) {
        if (!name_.IsEmpty() && name_.CompareString(NameOf(argument), true) == 0)
            out = XiHandleBase(this);
        else
            out.Reset();
    }
    virtual void Bind() {}
    // False refuses the change; the check reports its own error.
    virtual bool BeforeInsert(XiDbTableImp& table, const XiDbRowImp& row) = 0;
    virtual bool BeforeUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) = 0;
    virtual bool BeforeDelete(XiDbTableImp&, const XiDbRowImp&) { return true; }
    // Called when a change fails after the check accepted it (a later rule
    // refused it, or the store failed); each undoes by the opposite change
    // (an update with old and new swapped).
    virtual void UndoInsert(XiDbTableImp& table, const XiDbRowImp& row) { (void)BeforeDelete(table, row); }
    virtual void UndoUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) {
        (void)BeforeUpdate(table, newRow, oldRow);
    }
    virtual void UndoDelete(XiDbTableImp& table, const XiDbRowImp& row) { (void)BeforeInsert(table, row); }

    bool IsEnabled() const noexcept { return enabled_ != 0; }
    void SetEnabled(bool flag) noexcept { enabled_ = flag ? 1 : 0; }
    const XiError& GetErrorReceiver() const noexcept { return errors_; }
    const XiString& GetName() const noexcept { return name_; }
    void SetName(const XiString& name) { name_ = name; }

    // The text of a name argument of FindItem (a value handle); empty for
    // anything else.
    static XiString NameOf(const XiHandleBase& argument) {
        XiString text;
        if (argument.HoldsKind<XiValueImp>())
            static_cast<XiValueImp*>(argument.Get())->ToString(text);
        return text;
    }

protected:
    XiDbIntegrityCheckImp() = default;

private:
    XiError errors_;      // where the checks report
    uint8_t enabled_ = 1; // switched by the table and by the integrity statement
    XiString name_;       // empty unless the definition names the check
};

// The post-change processing of a table; the answers are not used.
class XiDbPostChangeProcessingImp : public XiImp {
    XI_TYPE_OWN(XiDbPostChangeProcessingImp)

public:
    ~XiDbPostChangeProcessingImp() override = default;

    virtual void Bind() {}
    virtual bool AfterInsert(const XiDbRowImp&) { return true; }
    virtual bool AfterUpdate(const XiDbRowImp&, const XiDbRowImp&) { return true; }
    virtual bool AfterDelete(const XiDbRowImp&) { return true; }

    bool IsEnabled() const noexcept { return enabled_ != 0; }
    void SetEnabled(bool flag) noexcept { enabled_ = flag ? 1 : 0; }

protected:
    XiDbPostChangeProcessingImp() = default;

private:
    uint8_t enabled_ = 1; // true when made
};
