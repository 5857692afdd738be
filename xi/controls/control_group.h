#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "xi/classes/control.h"

class XiResourceImp;

// Controls of one interface gathered by their ids (the radio buttons that
// exclude each other, say) without containing them: the members stay
// children of their own containers, and the group lists their ids in its
// definition, or in its C-level group once created. Groups take no part in
// the focus order.
class XiGroupImp : public XiControlImp {
    XI_TYPE_KIND(XiGroupImp, XiControlImp)

public:
    // An empty group.
    explicit XiGroupImp(int32_t id);
    ~XiGroupImp() override = default;

    // The group itself when id is its own; members are not searched.
    void FindById(XiHandle<XiControlImp>& out, int32_t id) override;
    void FindByInnerId(XiHandle<XiControlImp>& out, int32_t id) override;
    int32_t GetChildCount() const override;
    // The member at index, looked up by id under the group's parent; empty
    // past the end or without a parent.
    void GetChild(XiHandle<XiControlImp>& out, int32_t index) const override;
    // Adds the control's id to the members.
    void AddChild(const XiHandle<XiControlImp>& control) override;
    // Only the group: its members belong to the parents that hold them.
    void CollectSubtree(XiHandleArray& out) override;
    // A group without a positive id takes the next free one; members are
    // not touched.
    void AssignIds(XiIdListImp& ids) override;
    void BuildTabOrder() override {}
    void AttachCObject(XiObj* object) override;

    void AddMemberId(int32_t id);
    // -1 when index is not below the count.
    int32_t GetMemberId(int32_t index) const;
};

// A group built from a definition node: every 1569 adds a member id, then
// the common control properties.
class XiResGroupImp : public XiGroupImp {
    XI_TYPE_KIND(XiResGroupImp, XiGroupImp)

public:
    XiResGroupImp() : XiGroupImp(0) {}
    explicit XiResGroupImp(XiResourceImp& node);
    ~XiResGroupImp() override = default;
    // One property of a group definition; false when nobody takes it.
    bool ReadGroupProperty(XiResourceImp& node);
    // The error references of the member properties, in definition order.
    const XiHandleArray& GetMemberReferences() const noexcept { return memberReferences_; }

private:
    XiHandleArray memberReferences_{10};
};
