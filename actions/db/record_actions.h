#pragma once

#include <cstdint>

#include "actions/db/row_references.h"
#include "script/model/action.h"
#include "script/model/variable_context.h"

class XiResourceImp;

// The statements that write the current record of a named access row into
// its table: DatabaseInsert (3131, and 3967 keeping given key values),
// DatabaseUpdate (3132) and DatabaseDelete (3133). The node's value names
// the access row, resolved when the action is bound.
//
// Each write runs in a transaction level of its own, so the table's
// clients hear of it at once, or, inside a BeginTransaction of the
// project's, when that ends. A write the table refuses answers false with
// the table's error moved to the action error receiver (the table's own
// receiver is cleared). Status 0 on every path.
class XiCvActionDatabaseImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionDatabaseImp, XiResActionImp)

public:
    // The list actions set the row with row.Set.
    XiCvActionDatabaseImp();
    explicit XiCvActionDatabaseImp(XiResourceImp& reader);
    // The copy is unresolved until it is bound.
    XiCvActionDatabaseImp(const XiCvActionDatabaseImp& other);
    ~XiCvActionDatabaseImp() override = default;

    void Bind(const XiResVariableContext& context) override;
    ExecuteStatus Execute(const XiResVariableContext& context, const XiValue& result) override;

    AccessRowReference row;

protected:
    // The action's own write inside its transaction level.
    virtual bool Write(XiDbTableImp& table, XiDbAccessRowImp& accessRow, const XiHandleBase& originator) = 0;
    // Whether the access row may be written at all (no message when not).
    virtual bool MayWrite(const XiDbAccessRowImp& accessRow) const {
        (void)accessRow;
        return true;
    }
    // Delete passes the interface's change originator.
    virtual bool WantsOriginator() const { return false; }
};

class XiCvActionDatabaseInsertImp : public XiCvActionDatabaseImp {
    XI_TYPE_KIND(XiCvActionDatabaseInsertImp, XiCvActionDatabaseImp)

public:
    explicit XiCvActionDatabaseInsertImp(bool keepKey = false) : keepKey(keepKey ? 1 : 0) {}
    XiCvActionDatabaseInsertImp(XiResourceImp& reader, bool keepKey)
        : XiCvActionDatabaseImp(reader), keepKey(keepKey ? 1 : 0) {}
    XiCvActionDatabaseInsertImp(const XiCvActionDatabaseInsertImp& other) = default;

    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseInsertImp>(*this); }

    // A Sequential key value the row already holds stays (3967); without
    // it the key always gets the next number (3131).
    uint8_t keepKey = 0;

protected:
    bool Write(XiDbTableImp& table, XiDbAccessRowImp& accessRow, const XiHandleBase& originator) override;
};

class XiCvActionDatabaseUpdateImp : public XiCvActionDatabaseImp {
    XI_TYPE_KIND(XiCvActionDatabaseUpdateImp, XiCvActionDatabaseImp)

public:
    using XiCvActionDatabaseImp::XiCvActionDatabaseImp;
    XiCvActionDatabaseUpdateImp(const XiCvActionDatabaseUpdateImp& other) = default;

    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseUpdateImp>(*this); }

protected:
    // The source row (the record as read) is the old record.
    bool MayWrite(const XiDbAccessRowImp& accessRow) const override;
    bool Write(XiDbTableImp& table, XiDbAccessRowImp& accessRow, const XiHandleBase& originator) override;
};

class XiCvActionDatabaseDeleteImp : public XiCvActionDatabaseImp {
    XI_TYPE_KIND(XiCvActionDatabaseDeleteImp, XiCvActionDatabaseImp)

public:
    using XiCvActionDatabaseImp::XiCvActionDatabaseImp;
    XiCvActionDatabaseDeleteImp(const XiCvActionDatabaseDeleteImp& other) = default;

    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionDatabaseDeleteImp>(*this); }

protected:
    // Needs a source row whose primary-key values are all set.
    bool MayWrite(const XiDbAccessRowImp& accessRow) const override;
    bool Write(XiDbTableImp& table, XiDbAccessRowImp& accessRow, const XiHandleBase& originator) override;
    bool WantsOriginator() const override { return true; }
};

// Registers the four record writers; false when a code was taken.
[[nodiscard]] bool RegisterRecordActions();
