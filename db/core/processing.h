#pragma once

#include <cstdint>

#include "core/error.h"
#include "core/object.h"

class XiDbRowImp;
class XiDbTableImp;

// The hooks through which the integrity rules and the runtime's post-change
// processing guard and follow a table's record changes. The rule layers
// implement them; the table base only holds, binds, enables and hands on
// the error receiver.

// The integrity checks of a table.
class XiDbIntegrityCheckImp : public XiImp {
    XI_TYPE_OWN(XiDbIntegrityCheckImp)

public:
    ~XiDbIntegrityCheckImp() override = default;

    virtual void SetErrorReceiver(const XiError& receiver) { errors_ = receiver; }
    // The check item that the argument names; empty here.
    virtual void FindItem(XiHandleBase& out, const XiHandleBase& argument) {
        (void)argument;
        out.Reset();
    }
    virtual void Bind() {}
    // False refuses the change; the check reports its own error.
    virtual bool BeforeInsert(XiDbTableImp& table, const XiDbRowImp& row) = 0;
    virtual bool BeforeUpdate(XiDbTableImp& table, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) = 0;
    virtual bool BeforeDelete(XiDbTableImp&, const XiDbRowImp&) { return true; }
    // Called when a change fails after the check accepted it.
    virtual void UndoInsert(XiDbTableImp&, const XiDbRowImp&) {}
    virtual void UndoUpdate(XiDbTableImp&, const XiDbRowImp&, const XiDbRowImp&) {}
    virtual void UndoDelete(XiDbTableImp&, const XiDbRowImp&) {}

    bool IsEnabled() const noexcept { return enabled_ != 0; }
    void SetEnabled(bool flag) noexcept { enabled_ = flag ? 1 : 0; }
    const XiError& GetErrorReceiver() const noexcept { return errors_; }

protected:
    XiDbIntegrityCheckImp() = default;

private:
    XiError errors_;      // where the checks report
    uint8_t enabled_ = 1; // switched by the table and by the integrity statement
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
