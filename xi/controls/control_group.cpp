#include "xi/controls/control_group.h"

#include <cassert>
#include <cstring>

#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "xi/base/tree_memory.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/id_list.h"
#include "xi/controls/rect_frame.h"
#include "xi/lib/access.h"

namespace {

constexpr int32_t kKwMember = 1569;

// The library's group builder wants at least one member; a group made on
// its own starts without, so its record is made here.
XiObjDef* GroupDefinition(int32_t id) {
    auto* def = XiTreeNew<XiObjDef>(nullptr);
    def->type = XIT_GROUP;
    def->cid = id;
    def->type_def = XiTreeNew<XiGroupDef>(def);
    return def;
}

} // namespace

XiGroupImp::XiGroupImp(int32_t id) : XiControlImp(GroupDefinition(id)) {}

void XiGroupImp::FindById(XiHandle<XiControlImp>& out, int32_t id) {
    if (GetId() == id)
        out = Self();
    else
        out.Reset();
}

void XiGroupImp::FindByInnerId(XiHandle<XiControlImp>& out, int32_t id) {
    (void)id;
    out.Reset();
}

int32_t XiGroupImp::GetChildCount() const {
    int32_t count = 0;
    if (const XiObj* obj = GetCObject())
        count = obj->type == XIT_GROUP ? static_cast<const XiGroupData*>(obj->data)->count : 0;
    else if (const XiObjDef* def = GetDefinition())
        count = static_cast<const XiGroupDef*>(def->type_def)->count;
    assert(count >= 0 && "a member count below zero");
    return count;
}

int32_t XiGroupImp::GetMemberId(int32_t index) const {
    if (index < 0 || index >= GetChildCount())
        return -1;
    if (const XiObj* obj = GetCObject())
        return static_cast<const XiGroupData*>(obj->data)->cids[index];
    return static_cast<const XiGroupDef*>(GetDefinition()->type_def)->cids[index];
}

void XiGroupImp::GetChild(XiHandle<XiControlImp>& out, int32_t index) const {
    out.Reset();
    // Past the end there is no member; -1 is a real control id (a folder
    // tab's page box) and must not be looked up.
    if (index < 0 || index >= GetChildCount())
        return;
    XiHandle<XiControlImp> parent = GetParent();
    if (parent.IsSet())
        parent->FindById(out, GetMemberId(index));
}

void XiGroupImp::AddChild(const XiHandle<XiControlImp>& control) {
    if (control.IsSet())
        AddMemberId(control->GetId());
}

void XiGroupImp::AddMemberId(int32_t id) {
    if (XiObj* obj = GetCObject()) {
        xi_group_add_member(obj, id);
        return;
    }
    XiObjDef* def = GetDefinition();
    if (!def)
        return;
    auto* part = static_cast<XiGroupDef*>(def->type_def);
    assert(part->count >= 0 && (part->count == 0 || part->cids) && "member ids and their count disagree");
    auto* cids =
        static_cast<int32_t*>(XiTreeAlloc(sizeof(int32_t) * static_cast<uint32_t>(part->count + 1), def));
    if (!cids)
        return;
    if (part->count > 0)
        std::memcpy(cids, part->cids, sizeof(int32_t) * static_cast<size_t>(part->count));
    cids[part->count] = id;
    if (part->cids)
        XiTreeFree(part->cids);
    part->cids = cids;
    ++part->count;
}

void XiGroupImp::AssignIds(XiIdListImp& ids) {
    if (GetId() <= 0)
        SetId(ids.TakeNext());
}

void XiGroupImp::AttachCObject(XiObj* object) {
    // Bound to the object of the created tree that carries the group's id.
    XiObj* group = object;
    if (object && object->type != XIT_GROUP && GetDefinition())
        group = xi_get_obj(object, GetId());
    XiControlImp::AttachCObject(group ? group : object);
}

XiResGroupImp::XiResGroupImp(XiResourceImp& node) : XiGroupImp(0) {
    IncRef();
    if (node.ExpectComposite()) {
        while (node.Next())
            if (!ReadGroupProperty(node))
                node.ReportUnknownProperty();
    }
    DecRef();
}

bool XiResGroupImp::ReadGroupProperty(XiResourceImp& node) {
    if (node.GetKeywordId() != kKwMember)
        return ReadControlProperty(node, Self());
    AddMemberId(node.GetInteger());
    XiError reference;
    node.MakeErrorReference(reference);
    memberReferences_.Append(reference);
    return true;
}

void XiGroupImp::CollectSubtree(XiHandleArray& out) {
    // The members are collected through their own parents; collected here
    // too, each would give back its parent's reference twice.
    if (GetDefinition() || GetCObject())
        out.Append(Self());
}
