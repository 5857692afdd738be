#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/string.h"
#include "db/core/range.h"

class XiDbRowImp;
class XiDbTableImp;

// Delete rules of a set, per side.
enum XiDbSetRule : int32_t {
    kXiDbSetRestrict = 0,
    kXiDbSetCascade = 1,
    kXiDbSetDisconnect = 2,
};

// A named set between an owner table and a member table, kept by the
// database and by both tables. The tables are plain pointers: the database
// owns the tables and the sets alike. The view layer adds the range of the
// related records and the disconnect operation.
class XiDbSetImp : public XiImp {
    XI_TYPE_OWN(XiDbSetImp)

public:
    XiDbSetImp(const XiString& name, XiDbTableImp* owner, XiDbTableImp* member)
        : name_(name), owner_(owner), member_(member) {}
    ~XiDbSetImp() override = default;

    // Sides of a related-records range: the row belongs to the owner (0) or
    // to the member table (1).
    static constexpr int32_t kOwnerSide = 0;
    static constexpr int32_t kMemberSide = 1;
    // A range over the other table's records related to the row, copied into
    // the group; empty here (no related records).
    virtual void CreateRelatedRange(XiDbRange& out, const XiDbRowImp& row, int32_t side,
                                    const XiDbRowGroup& group) {
        (void)row;
        (void)side;
        (void)group;
        out.Reset();
    }
    // Links the member row's record to the owner row's record; false here.
    [[nodiscard]] virtual bool AddMember(const XiDbRowImp& ownerRow, const XiDbRowImp& memberRow) {
        (void)ownerRow;
        (void)memberRow;
        return false;
    }
    // Unlinks them; false here.
    [[nodiscard]] virtual bool RemoveMember(const XiDbRowImp& ownerRow, const XiDbRowImp& memberRow) {
        (void)ownerRow;
        (void)memberRow;
        return false;
    }
    // The owner record of the member row's record into the out row; false
    // here and when the record has no owner.
    virtual bool GetOwner(const XiDbRowImp& memberRow, XiDbRowImp& ownerRow) {
        (void)memberRow;
        (void)ownerRow;
        return false;
    }
    // Unties a member record from its owner record; true here.
    virtual bool Disconnect(const XiDbRowImp& ownerRow, const XiDbRowImp& memberRow) {
        (void)ownerRow;
        (void)memberRow;
        return true;
    }

    const XiString& GetName() const noexcept { return name_; }
    XiDbTableImp* GetOwnerTable() const noexcept { return owner_; }
    XiDbTableImp* GetMemberTable() const noexcept { return member_; }
    int32_t GetOwnerDeleteRule() const noexcept { return ownerRule_; }
    int32_t GetMemberDeleteRule() const noexcept { return memberRule_; }
    void SetOwnerDeleteRule(int32_t rule) noexcept { ownerRule_ = rule; }
    void SetMemberDeleteRule(int32_t rule) noexcept { memberRule_ = rule; }
    // Two switches a set definition carries; their meaning lies with the
    // concrete set. True and false after construction.
    bool GetFirstFlag() const noexcept { return firstFlag_ != 0; }
    bool GetSecondFlag() const noexcept { return secondFlag_ != 0; }
    void SetFirstFlag(bool flag) noexcept { firstFlag_ = flag ? 1 : 0; }
    void SetSecondFlag(bool flag) noexcept { secondFlag_ = flag ? 1 : 0; }

private:
    XiString name_;
    XiDbTableImp* owner_;  // not counted
    XiDbTableImp* member_; // not counted
    int32_t ownerRule_ = kXiDbSetDisconnect;
    int32_t memberRule_ = kXiDbSetDisconnect;
    uint8_t firstFlag_ = 1;
    uint8_t secondFlag_ = 0;
};
