#include "xi/classes/control.h"

#include <algorithm>
#include <cassert>
#include <initializer_list>
#include <utility>

#include "xi/base/tree_memory.h"
#include "xi/classes/event_records.h"
#include "xi/classes/id_list.h"
#include "xi/classes/interface.h"
#include "xi/classes/xi_calls.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/interface.h"
#include "xi/lib/list_events.h"
#include "xi/lib/obj_services.h"
#include "xi/list/list_manager.h"
#include "xin/app.h"

void XiControlImp::GetInterface(XiHandle<XiInterfaceImp>& out) const {
    out.Reset();
    if (detached_)
        return;
    const XiControlImp* root = this;
    if (object_) {
        root = object_->itf ? ControlOf(object_->itf->app_data) : nullptr;
    } else {
        for (XiHandle<XiControlImp> up = root->GetParent(); up.IsSet(); up = root->GetParent())
            root = up.Get();
    }
    if (root && root->IsKindOf(XiInterfaceImp::StaticTypeId()))
        out.FromPointer(static_cast<XiInterfaceImp*>(const_cast<XiControlImp*>(root)));
}

void XiControlImp::FindById(XiHandle<XiControlImp>& out, int32_t id) {
    if (GetId() == id)
        out.FromPointer(this);
    else
        SearchChildren(out, id, &XiControlImp::FindById);
}

void XiControlImp::FindByNumber(XiHandle<XiControlImp>& out, int32_t number) {
    if (number != -1 && GetItemNumber() == number)
        out.FromPointer(this);
    else
        SearchChildren(out, number, &XiControlImp::FindByNumber);
}

void XiControlImp::SearchChildren(XiHandle<XiControlImp>& out, int32_t id, Finder find) {
    out.Reset();
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        if (child.IsNull())
            continue;
        (child.Get()->*find)(out, id);
        if (out.IsSet())
            return;
    }
}

// Events passed to the owner with this control in place of the one named.

bool XiControlImp::OnGetFocus(const XiHandle<XiControlImp>&) {
    return owner_ ? owner_->OnGetFocus(Self()) : true;
}

void XiControlImp::OnSelect(const XiHandle<XiControlImp>&) {
    if (owner_)
        owner_->OnSelect(Self());
}

void XiControlImp::OnActivate(const XiHandle<XiControlImp>&) {
    if (owner_)
        owner_->OnActivate(Self());
}

bool XiControlImp::OnChar(const XiHandle<XiControlImp>&, XiKeyEvent& record) {
    return owner_ ? owner_->OnChar(Self(), record) : true;
}

void XiControlImp::OnChange(const XiHandle<XiControlImp>&) {
    if (owner_)
        owner_->OnChange(Self());
}

bool XiControlImp::OnRowEvent(const XiHandle<XiControlImp>&, XiRowEventRecord& record) {
    return owner_ ? owner_->OnRowEvent(Self(), record) : true;
}

bool XiControlImp::OnEvent40(const XiHandle<XiControlImp>&, XiEvent40Record& record) {
    return owner_ ? owner_->OnEvent40(Self(), record) : true;
}

bool XiControlImp::OnEvent39(const XiHandle<XiControlImp>&, XiEvent39Record& record) {
    return owner_ ? owner_->OnEvent39(Self(), record) : true;
}

bool XiControlImp::OnEvent38(const XiHandle<XiControlImp>&, XiEvent38Record& record) {
    return owner_ ? owner_->OnEvent38(Self(), record) : true;
}

bool XiControlImp::OnRecordRequest19(const XiHandle<XiControlImp>&, XiRecordRequest& record) {
    return owner_ ? owner_->OnRecordRequest19(Self(), record) : false;
}

bool XiControlImp::OnRecordRequest20(const XiHandle<XiControlImp>&, XiRecordRequest& record) {
    return owner_ ? owner_->OnRecordRequest20(Self(), record) : false;
}

bool XiControlImp::OnRecordRequest21(const XiHandle<XiControlImp>&, XiRecordRequest& record) {
    return owner_ ? owner_->OnRecordRequest21(Self(), record) : false;
}

bool XiControlImp::OnRecordRequest23(const XiHandle<XiControlImp>&, XiRecordRequest& record) {
    return owner_ ? owner_->OnRecordRequest23(Self(), record) : false;
}

void XiControlImp::OnEvent22(const XiHandle<XiControlImp>&, XiEvent22Record& record) {
    if (owner_)
        owner_->OnEvent22(Self(), record);
    else
        record.result = 50;
}

void XiControlImp::OnCellRequest(const XiHandle<XiControlImp>&, XiCellRequest& record) {
    if (owner_)
        owner_->OnCellRequest(Self(), record);
}

void XiControlImp::OnEvent34(const XiHandle<XiControlImp>&, XiEvent34Record& record) {
    if (owner_)
        owner_->OnEvent34(Self(), record);
}

void XiControlImp::OnEvent41(const XiHandle<XiControlImp>&, XiEvent41Record& record) {
    if (owner_)
        owner_->OnEvent41(Self(), record);
}

void XiControlImp::OnEvent42(XiEvent42Record& record) {
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    // The interface is its own interface: asking it again would never end.
    if (itf.IsSet() && itf.Get() != this)
        itf->OnEvent42(record);
}

void XiControlImp::ForEachChild(void (XiControlImp::*operation)()) {
    XiHandle<XiControlImp> child; // holds the child while its call runs
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        if (child.IsSet())
            (child.Get()->*operation)();
    }
}

void XiControlImp::UpdateBinding() {
    ForEachChild(&XiControlImp::UpdateBinding);
}

void XiControlImp::OnEvent10_41() {
    ForEachChild(&XiControlImp::OnEvent10_41);
}

void XiControlImp::OnDirectoryChanged() {
    ForEachChild(&XiControlImp::OnDirectoryChanged);
}

// The records of the two paths.

namespace {

template <class T> T* PartOf(const XiObjDef* def) {
    return static_cast<T*>(def->type_def);
}

void Report(int32_t code, const XiControlImp& control) {
    XinError(code, 0, control.GetId());
}

} // namespace

XiControlImp::~XiControlImp() {
    if ((!definition_ && !object_) || (object_ && detached_))
        return;
    // The references AddChild took, last child first; the children's
    // definitions stay in this tree until it is freed below.
    for (int32_t i = XiControlImp::GetChildCount() - 1; i >= 0; --i) {
        XiObjDef* def = object_ ? nullptr : definition_->children[i];
        XiControlImp* child = ControlOf(object_ ? object_->children[i]->app_data : def->app_data);
        if (!child)
            continue;
        // A child someone else still holds outlives this control: its part
        // of the definition tree goes with it, so that nothing it keeps
        // points into the tree freed below.
        if (def && child->GetRefCount() > 1)
            child->TakeOwnDefinition(*definition_, i);
        XiBaseObject::Release(child);
    }
    if (definition_ && !definition_->parent) {
        XiObjDef* tree = definition_;
        definition_ = nullptr;
        xi_def_free(tree);
    }
}

void XiControlImp::TakeOwnDefinition(XiObjDef& parent, int32_t index) {
    assert(index >= 0 && index < parent.nbr_children && parent.children[index] == definition_);
    for (int32_t i = index; i + 1 < parent.nbr_children; ++i)
        parent.children[i] = parent.children[i + 1];
    --parent.nbr_children;
    definition_->parent = nullptr;
    xi_tree_move(definition_, nullptr);
    parent_ = nullptr;
}

void XiControlImp::SetDefinition(XiObjDef* definition) {
    definition_ = definition;
    if (definition)
        definition->app_data = reinterpret_cast<uintptr_t>(this);
    assert(IsConsistent());
}

bool XiControlImp::IsConsistent() const noexcept {
    return !(definition_ && object_);
}

void XiControlImp::AttachCObject(XiObj* object) {
    object_ = object;
    SetDefinition(nullptr);
    if (!object)
        return;
    for (int16_t i = 0; i < object->nbr_children; ++i) {
        XiObj* child = object->children[i];
        if (child && child->app_data)
            reinterpret_cast<XiControlImp*>(child->app_data)->AttachCObject(child);
    }
}

int32_t XiControlImp::GetId() const {
    if (object_)
        return object_->cid;
    return definition_ ? definition_->cid : 0;
}

void XiControlImp::SetId(int32_t id) {
    if (object_)
        object_->cid = id;
    else if (definition_)
        definition_->cid = id;
}

uint32_t* XiControlImp::DefAttributes() const {
    switch (definition_->type) {
    case XIT_BTN:
        return &PartOf<XiBtnDef>(definition_)->attrib;
    case XIT_FIELD:
        return &PartOf<XiFieldDef>(definition_)->attrib;
    case XIT_LINE:
        return &PartOf<XiLineDef>(definition_)->attrib;
    case XIT_RECT:
        return &PartOf<XiRectDef>(definition_)->attrib;
    case XIT_TEXT:
        return &PartOf<XiTextDef>(definition_)->attrib;
    case XIT_COLUMN:
        return &PartOf<XiColumnDef>(definition_)->attrib;
    case XIT_LIST:
        return &PartOf<XiListDef>(definition_)->attrib;
    case XIT_SELF_DRAWN:
        return &PartOf<XiSelfDrawnDef>(definition_)->attrib;
    default:
        return nullptr;
    }
}

uint32_t XiControlImp::GetAttributes() const {
    if (object_)
        return xi_get_attrib(object_);
    if (!definition_)
        return 0;
    if (const uint32_t* word = DefAttributes())
        return *word;
    Report(kXiErrNoAttributeWord, *this);
    return 0;
}

void XiControlImp::SetAttributes(uint32_t attributes) {
    if (object_) {
        xi_set_attrib(object_, attributes);
    } else if (!definition_) {
        return;
    } else if (uint32_t* word = DefAttributes()) {
        *word = attributes;
    } else {
        Report(kXiErrNoAttributeToSet, *this);
    }
}

void XiControlImp::SetAttributeBits(uint32_t mask, bool on) {
    uint32_t current = 0;
    if (object_) {
        current = xi_get_attrib(object_);
    } else if (!definition_) {
        return;
    } else if (const uint32_t* word = DefAttributes()) {
        current = *word;
    } else {
        Report(kXiErrNoAttributeToSet, *this);
        return;
    }
    SetAttributes(on ? (current | mask) : (current & ~mask));
}

namespace {

// The definition's text slot by type; null for types without text.
char** DefText(XiObjDef* def) {
    switch (def->type) {
    case XIT_BTN:
        return &PartOf<XiBtnDef>(def)->text;
    case XIT_TEXT:
        return &PartOf<XiTextDef>(def)->text;
    case XIT_COLUMN:
        return &PartOf<XiColumnDef>(def)->heading;
    case XIT_ITF:
        return &PartOf<XiItfDef>(def)->title;
    default:
        return nullptr;
    }
}

} // namespace

void XiControlImp::GetText(XiString& out) const {
    if (object_) {
        const char* text = xi_get_text(object_, nullptr, 0);
        out = XiString(text ? text : "");
        return;
    }
    out = XiString("");
    if (!definition_)
        return;
    if (char** slot = DefText(definition_)) {
        if (*slot)
            out = XiString(*slot);
        return;
    }
    Report(kXiErrNoTextWord, *this);
}

void XiControlImp::SetText(const XiString& text) {
    if (object_) {
        xi_set_text(object_, text.c_str());
        return;
    }
    if (!definition_)
        return;
    char** slot = DefText(definition_);
    if (!slot) {
        Report(kXiErrNoTextToSet, *this);
        return;
    }
    // The copy lives in the definition tree's memory and goes with it.
    if (char* copy = XiTreeStrDup(text.c_str(), definition_))
        *slot = copy;
}

void XiControlImp::SetDefWord(int32_t index, bool pixels, int32_t value) {
    assert(index >= 0 && index < 4 && "a rectangle has four words");
    if (object_) {
        Report(pixels ? kXiErrPixelCreated : kXiErrDefinitionCreated, *this);
        return;
    }
    if (!definition_)
        return;
    int32_t* word = nullptr;
    auto rectWord = [index](XiRect& r) -> int32_t* {
        int32_t* words[] = {&r.top, &r.left, &r.bottom, &r.right};
        return words[index];
    };
    auto pointWord = [index](XiPoint& from, XiPoint& to) -> int32_t* {
        int32_t* words[] = {&from.vertical, &from.horizontal, &to.vertical, &to.horizontal};
        return words[index];
    };
    switch (definition_->type) {
    case XIT_BTN: {
        auto* part = PartOf<XiBtnDef>(definition_);
        word = rectWord(pixels ? part->pixel_rect : part->rect);
        break;
    }
    case XIT_CONTAINER: {
        auto* part = PartOf<XiContainerDef>(definition_);
        word = rectWord(pixels ? part->pixel_rect : part->rect);
        break;
    }
    case XIT_RECT: {
        auto* part = PartOf<XiRectDef>(definition_);
        word = rectWord(pixels ? part->pixel_rect : part->rect);
        break;
    }
    case XIT_TEXT: {
        auto* part = PartOf<XiTextDef>(definition_);
        word = rectWord(pixels ? part->pixel_rect : part->rect);
        break;
    }
    case XIT_SELF_DRAWN: {
        auto* part = PartOf<XiSelfDrawnDef>(definition_);
        word = rectWord(pixels ? part->pixel_rect : part->rect);
        break;
    }
    case XIT_LINE: {
        auto* part = PartOf<XiLineDef>(definition_);
        word = pixels ? pointWord(part->pixel_point1, part->pixel_point2)
                      : pointWord(part->point1, part->point2);
        break;
    }
    case XIT_FIELD:
        if (index < 2) {
            auto* part = PartOf<XiFieldDef>(definition_);
            word = pixels ? (index == 0 ? &part->pix_top : &part->pix_left)
                          : (index == 0 ? &part->pos_v : &part->pos_h);
        }
        break;
    case XIT_LIST:
        if (index < 2) {
            auto* part = PartOf<XiListDef>(definition_);
            word = pixels ? (index == 0 ? &part->pix_top : &part->pix_left)
                          : (index == 0 ? &part->pos_v : &part->pos_h);
        }
        break;
    default:
        break;
    }
    if (!word) {
        Report(pixels ? kXiErrNoPixelWord : kXiErrNoDefinitionWord, *this);
        return;
    }
    *word = value;
}

// The control tree over the XI records.

XiHandle<XiControlImp> XiControlImp::GetParent() const {
    XiHandle<XiControlImp> out;
    if (creationParent_)
        out.FromPointer(ControlOf(creationParent_->app_data));
    else if (object_ && object_->parent)
        out.FromPointer(ControlOf(object_->parent->app_data));
    else if (definition_ && definition_->parent)
        out.FromPointer(ControlOf(definition_->parent->app_data));
    else
        out.FromPointer(parent_); // a root, or a parent that links its children itself
    return out;
}

int32_t XiControlImp::GetChildCount() const {
    if (object_)
        return object_->nbr_children;
    return definition_ ? definition_->nbr_children : 0;
}

void XiControlImp::GetChild(XiHandle<XiControlImp>& out, int32_t index) const {
    out.Reset();
    if (index < 0 || index >= GetChildCount())
        return;
    if (object_)
        out.FromPointer(ControlOf(object_->children[index]->app_data));
    else if (definition_)
        out.FromPointer(ControlOf(definition_->children[index]->app_data));
}

void XiControlImp::AddChild(const XiHandle<XiControlImp>& child) {
    XiControlImp* c = child.Get();
    if (!c)
        return;
    if (!IsCreated() && c->IsCreated()) {
        // A created child has no definition to join this control's tree.
        XinError(kXiErrAddCreatedChild, 0, c->GetId());
        return;
    }
    if (!IsCreated() && (!definition_ || !c->definition_))
        return;              // nothing to link the child's records into
    XiBaseObject::AddRef(c); // the parent's reference
    if (IsCreated()) {
        if (!c->IsCreated())
            c->Create(XiHandle<XiControlImp>(this));
        return;
    }
    XiObjDef* def = c->definition_;
    def->parent = definition_;
    xi_tree_reparent(def, definition_);
    const int16_t count = static_cast<int16_t>(definition_->nbr_children + 1);
    void* block = definition_->children ? xi_tree_realloc(definition_->children,
                                                          sizeof(XiObjDef*) * static_cast<uint32_t>(count))
                                        : xi_tree_malloc(sizeof(XiObjDef*), definition_);
    if (!block) {
        // Out of tree memory (the failure handler has run): the child stays out.
        def->parent = nullptr;
        XiBaseObject::Release(c);
        return;
    }
    definition_->children = static_cast<XiObjDef**>(block);
    definition_->children[count - 1] = def;
    definition_->nbr_children = count;
}

void XiControlImp::Remove() {
    if (!definition_ && !object_)
        return;
    XiHandle<XiControlImp> parent = GetParent();
    if (parent.IsNull())
        return;
    if (!object_) {
        XiObjDef* from = definition_->parent;
        for (int16_t i = 0; i < from->nbr_children; ++i) {
            if (from->children[i] != definition_)
                continue;
            for (int16_t j = i; j + 1 < from->nbr_children; ++j)
                from->children[j] = from->children[j + 1];
            --from->nbr_children;
            break;
        }
        XiObjDef* tree = definition_;
        definition_ = nullptr;
        tree->parent = nullptr;
        xi_def_free(tree);
    } else {
        if (xi_delete(object_) == 0)
            return;
        object_ = nullptr;
    }
    XiBaseObject::Release(this); // the reference AddChild took; may destroy this control
}

bool XiControlImp::RegisterIds(const XiHandle<XiInterfaceImp>& interface) {
    if (interface.IsNull())
        return false;
    bool ok = true;
    if (!idsRegistered_) {
        const int32_t id = GetId();
        if (id > 0 && !interface->GetIdList().Add(id)) {
            interface->ReportDuplicateId(id);
            ok = false;
        }
        idsRegistered_ = ok;
    }
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        if (child.IsSet() && !child->RegisterIds(interface))
            ok = false;
    }
    return ok;
}

void XiControlImp::AssignIds(XiIdListImp& ids) {
    if (GetId() <= 0)
        SetId(ids.TakeNext());
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        if (child.IsSet())
            child->AssignIds(ids);
    }
}

bool XiControlImp::Create(const XiHandle<XiControlImp>& parent) {
    if (IsCreated())
        return true;
    if (parent.IsSet() && !parent->IsCreated()) {
        XinError(kXiErrParentNotCreated, 0, GetId());
        return false;
    }
    if (!definition_)
        return false;
    XiHandle<XiInterfaceImp> itf;
    if (IsKindOf(XiInterfaceImp::StaticTypeId()))
        itf.FromPointer(static_cast<XiInterfaceImp*>(this));
    else if (parent.IsSet())
        parent->GetInterface(itf);
    if (itf.IsNull() || !RegisterIds(itf))
        return false;
    AssignIds(itf->GetIdList());
    if (parent.IsNull())
        BuildTabOrder();
    else
        creationParent_ = parent->object_;
    XiHandle<XiControlImp> keepAlive(this); // binding may run callbacks
    XiObjDef* kept = definition_;
    XiObj* made = xi_create(creationParent_, kept, 0);
    if (!made) {
        creationParent_ = nullptr;
        return false;
    }
    // The first event of a new window runs its opening, which may close the
    // window again (errors while binding): the tree is gone by now.
    if (IsKindOf(XiInterfaceImp::StaticTypeId()) && !XiItfAlive(made)) {
        creationParent_ = nullptr;
        if (object_ == made)
            object_ = nullptr;
        definition_ = nullptr;
        xi_def_free(kept);
        return false;
    }
    // An interface binds again when its window delivers the first event;
    // binding at once keeps the tree answering in between.
    AttachCObject(made);
    // The definitions are spent: the objects answer from now on.
    creationParent_ = nullptr;
    definition_ = nullptr;
    xi_def_free(kept);
    assert(IsConsistent());
    // Built in an existing native window, the interface hears no first
    // event of a new window: what creation queued is delivered now.
    if (IsKindOf(XiInterfaceImp::StaticTypeId()) &&
        static_cast<XiInterfaceImp*>(this)->Options().UsesNativeWindow())
        xi_dispatch_queued_events();
    return true;
}

int32_t* XiControlImp::NextFocusSlot() const {
    if (object_) {
        void* data = object_->data;
        switch (object_->type) {
        case XIT_BTN:
            return &static_cast<XiBtnData*>(data)->next_cid;
        case XIT_CONTAINER:
            return &static_cast<XiContainerData*>(data)->next_cid;
        case XIT_FORM:
            return &static_cast<XiFormData*>(data)->next_cid;
        case XIT_FIELD:
            return &static_cast<XiFieldData*>(data)->next_cid;
        case XIT_LIST:
            return &static_cast<XiListData*>(data)->next_cid;
        case XIT_SELF_DRAWN:
            return &static_cast<XiSelfDrawnData*>(data)->next_cid;
        default:
            return nullptr;
        }
    }
    switch (definition_->type) {
    case XIT_BTN:
        return &PartOf<XiBtnDef>(definition_)->next_cid;
    case XIT_CONTAINER:
        return &PartOf<XiContainerDef>(definition_)->next_cid;
    case XIT_FORM:
        return &PartOf<XiFormDef>(definition_)->next_cid;
    case XIT_FIELD:
        return &PartOf<XiFieldDef>(definition_)->next_cid;
    case XIT_LIST:
        return &PartOf<XiListDef>(definition_)->next_cid;
    case XIT_SELF_DRAWN:
        return &PartOf<XiSelfDrawnDef>(definition_)->next_cid;
    default:
        return nullptr;
    }
}

int32_t XiControlImp::GetNextFocusId() const {
    if (!object_ && !definition_)
        return 0;
    if (const int32_t* slot = NextFocusSlot())
        return *slot;
    return object_ ? -1 : 0;
}

void XiControlImp::SetNextFocusId(int32_t id) {
    if (!object_ && !definition_)
        return;
    if (int32_t* slot = NextFocusSlot()) {
        *slot = id;
        focusLinkSet_ = true;
    }
}

void XiControlImp::SetShown(bool shown) {
    if (shown_ == shown)
        return;
    shown_ = shown;
    if (containerShown_)
        ApplyVisibility(shown);
    if (IsCreated()) {
        // Boxes close or open the place the control took.
        XiHandle<XiInterfaceImp> itf;
        GetInterface(itf);
        if (itf.IsSet())
            itf->Relayout();
    }
}

void XiControlImp::SetContainerShown(bool shown) {
    if (containerShown_ == shown)
        return;
    containerShown_ = shown;
    ApplyVisibility(shown && shown_);
}

void XiControlImp::GetRect(XiRect& out) const {
    out = {};
    if (object_)
        xi_get_rect(object_, &out);
    else if (definition_)
        xi_get_def_rect(definition_, &out);
}

void XiControlImp::GetDefinedRect(XiRect& out) const {
    out = {};
    if (object_) {
        if (object_->type == XIT_ITF)
            xi_get_itf_form_rect(object_, &out);
        else
            Report(kXiErrNoDefinedRect, *this);
        return;
    }
    if (!definition_)
        return;
    // Spanned by two points: the corners are the smaller and the larger words.
    auto span = [&out](const XiPoint& a, const XiPoint& b) {
        out = XiRect{std::min(a.vertical, b.vertical), std::min(a.horizontal, b.horizontal),
                     std::max(a.vertical, b.vertical), std::max(a.horizontal, b.horizontal)};
    };
    switch (definition_->type) {
    case XIT_BTN:
        out = PartOf<XiBtnDef>(definition_)->rect;
        break;
    case XIT_CONTAINER:
        out = PartOf<XiContainerDef>(definition_)->rect;
        break;
    case XIT_RECT:
        out = PartOf<XiRectDef>(definition_)->rect;
        break;
    case XIT_TEXT:
        out = PartOf<XiTextDef>(definition_)->rect;
        break;
    case XIT_SELF_DRAWN:
        out = PartOf<XiSelfDrawnDef>(definition_)->rect;
        break;
    case XIT_LINE: {
        const auto* part = PartOf<XiLineDef>(definition_);
        span(part->point1, part->point2);
        break;
    }
    case XIT_FIELD: {
        // The position and the end of the field's one line.
        const auto* part = PartOf<XiFieldDef>(definition_);
        span(XiPoint{part->pos_v, part->pos_h}, XiPoint{part->pos_v, part->pos_h + part->width});
        break;
    }
    case XIT_LIST: {
        const auto* part = PartOf<XiListDef>(definition_);
        span(XiPoint{part->pos_v, part->pos_h},
             XiPoint{part->pos_v + part->height, part->pos_h + part->width});
        break;
    }
    default:
        Report(kXiErrNoDefinedRect, *this);
        break;
    }
}

bool XiControlImp::HasDescendant(const XiHandle<XiControlImp>& control) const {
    if (control.IsNull())
        return false;
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        if (child.IsSet() && (child.Get() == control.Get() || child->HasDescendant(control)))
            return true;
    }
    return false;
}

void XiControlImp::FindByInnerId(XiHandle<XiControlImp>& out, int32_t id) {
    SearchChildren(out, id, &XiControlImp::FindByInnerId);
}

void XiControlImp::FindByIdDeep(XiHandle<XiControlImp>& out, int32_t id) {
    if (GetId() == id)
        out.FromPointer(this);
    else
        SearchChildren(out, id, &XiControlImp::FindByIdDeep);
}

void XiControlImp::CollectSubtree(XiHandleArray& out) {
    if (!definition_ && !object_)
        return;
    out.Append(Self());
    XiHandle<XiControlImp> child;
    for (int32_t i = GetChildCount() - 1; i >= 0; --i) {
        GetChild(child, i);
        if (child.IsSet())
            child->CollectSubtree(out);
    }
}

void XiControlImp::Refresh() {
    if (IsCreated())
        ForEachChild(&XiControlImp::Refresh);
}

void XiControlImp::BroadcastFileSystemChange() {
    ForEachChild(&XiControlImp::BroadcastFileSystemChange);
}

void XiControlImp::GetFocusTarget(XiHandle<XiControlImp>& out, const XiHandle<XiControlImp>& parent) {
    (void)parent;
    out.FromPointer(this);
}

// Texts of the common record.

namespace {

XiString TextOrEmpty(const char* text) {
    return XiString(text ? text : "");
}

} // namespace

void XiControlImp::GetHelpText(XiString& out) const {
    out = TextOrEmpty(object_ ? object_->name : definition_ ? definition_->name : nullptr);
}

void XiControlImp::GetToolTip(XiString& out) const {
    out = TextOrEmpty(object_ ? object_->help : definition_ ? definition_->help : nullptr);
}

void XiControlImp::SetHelpText(const XiString& text) {
    if (object_)
        object_->name = XiTreeStrDup(text.c_str(), object_);
    else if (definition_)
        definition_->name = XiTreeStrDup(text.c_str(), definition_);
}

void XiControlImp::SetToolTip(const XiString& text) {
    if (object_)
        xi_set_tooltip(object_, text.c_str());
    else if (definition_)
        definition_->help = XiTreeStrDup(text.c_str(), definition_);
}

// Colours, pictures, rectangles and fonts.

namespace {

// The definition's colour word of a part; null for a part the type does not
// have. known is false for a type without colours.
uint32_t* DefColor(XiObjDef* def, int32_t part, bool& known) {
    known = true;
    auto pick = [part](std::initializer_list<std::pair<int32_t, uint32_t*>> words) -> uint32_t* {
        for (const auto& [p, word] : words)
            if (p == part)
                return word;
        return nullptr;
    };
    switch (def->type) {
    case XIT_BTN: {
        auto* b = PartOf<XiBtnDef>(def);
        return pick({{0, &b->colors[0]},
                     {1, &b->colors[1]},
                     {9, &b->color9},
                     {10, &b->colors[2]},
                     {11, &b->colors[3]}});
    }
    case XIT_FIELD: {
        auto* f = PartOf<XiFieldDef>(def);
        return pick({{0, &f->fore_color},
                     {1, &f->back_color},
                     {2, &f->border_light_color},
                     {3, &f->border_dark_color},
                     {4, &f->active_fore_color},
                     {5, &f->disabled_fore_color},
                     {6, &f->disabled_back_color},
                     {8, &f->active_back_color}});
    }
    case XIT_LINE: {
        auto* l = PartOf<XiLineDef>(def);
        return pick({{0, &l->fore_color}, {1, &l->back_color}});
    }
    case XIT_RECT: {
        auto* r = PartOf<XiRectDef>(def);
        return pick({{0, &r->fore_color}, {1, &r->back_color}, {2, &r->color2}, {3, &r->color3}});
    }
    case XIT_TEXT: {
        auto* t = PartOf<XiTextDef>(def);
        return pick({{0, &t->fore_color}, {1, &t->back_color}});
    }
    case XIT_ITF:
        return pick({{1, &PartOf<XiItfDef>(def)->back_color}});
    case XIT_LIST: {
        auto* l = PartOf<XiListDef>(def);
        return pick({{0, &l->fore_color},
                     {1, &l->back_color},
                     {4, &l->active_fore_color},
                     {5, &l->disabled_fore_color},
                     {6, &l->disabled_back_color},
                     {7, &l->line_color},
                     {8, &l->active_back_color},
                     {10, &l->selected_fore_color},
                     {11, &l->selected_back_color}});
    }
    default:
        known = false;
        return nullptr;
    }
}

// The definition's font slot by type; null for types without a font.
const XiFontHandle* DefFont(const XiObjDef* def) {
    switch (def->type) {
    case XIT_BTN:
        return &PartOf<XiBtnDef>(def)->font;
    case XIT_FIELD:
        return &PartOf<XiFieldDef>(def)->font;
    case XIT_TEXT:
        return &PartOf<XiTextDef>(def)->font;
    case XIT_COLUMN:
        return &PartOf<XiColumnDef>(def)->font;
    case XIT_ITF:
        return &PartOf<XiItfDef>(def)->font;
    case XIT_LIST:
        return &PartOf<XiListDef>(def)->font;
    default:
        return nullptr;
    }
}

} // namespace

void XiControlImp::SetColor(int32_t part, XiColor color) {
    if (object_) {
        // A row has no colour slot of its own: its list's manager draws it.
        if (object_->type == XIT_ROW && object_->parent && object_->parent->type == XIT_LIST)
            lm_set_row_color(XiListLm(object_->parent), XiCellRow(object_), color);
        xi_set_color(object_, part, color);
        return;
    }
    if (!definition_)
        return;
    bool known = false;
    if (uint32_t* word = DefColor(definition_, part, known))
        *word = color;
    else if (!known)
        Report(kXiErrNoColorToSet, *this);
}

void XiControlImp::NotifyDataChanged() {
    XiHandle<XiControlImp> keep(this);
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        XiHandle<XiControlImp> child;
        GetChild(child, i);
        if (child.IsSet())
            child->NotifyDataChanged();
    }
}

void XiControlImp::SetBitmap(uint32_t bitmap) {
    if (object_)
        xi_set_bitmap(object_, bitmap, bitmap);
}

void XiControlImp::SetRect(const XiRect& rect, bool redraw) {
    if (object_)
        xi_set_rect(object_, &rect, redraw ? 1 : 0);
}

void XiControlImp::GetEffectiveFont(XiFontHandle& out) const {
    out.Reset();
    XiHandle<XiControlImp> hold; // keeps the control asked alive
    for (const XiControlImp* c = this; c; hold = c->GetParent(), c = hold.Get()) {
        if (c->object_) {
            xi_get_font(out, c->object_);
        } else if (c->definition_) {
            if (const XiFontHandle* font = DefFont(c->definition_))
                out = *font;
        }
        if (out.IsSet())
            return;
    }
    XiFontGetDefault(out);
}

int32_t XiControlImp::GetIndexInParent() const {
    return object_ ? XiObjChildIndex(object_) : -1;
}

// Focus.

bool XiControlImp::CObjectMoveFocus(int32_t argument) {
    return object_ && xi_move_focus(object_, argument);
}

void XiControlImp::CObjectSetFocus() {
    if (object_)
        xi_set_focus(object_);
}

bool XiControlImp::MoveFocus(int32_t argument) {
    if (!IsCreated())
        return false;
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    return itf.IsSet() && itf->MoveFocusTo(Self(), argument);
}

void XiControlImp::SetFocus() {
    if (!IsCreated())
        return;
    XiHandle<XiInterfaceImp> itf;
    GetInterface(itf);
    if (itf.IsSet())
        itf->SetFocusTo(Self());
}

void XiControlImp::RequestCells() {
    if (!IsCreated()) {
        Report(kXiErrCellsNotCreated, *this);
        return;
    }
    XiObj* obj = GetCObject();
    if (!obj)
        return;
    switch (obj->type) {
    case XIT_CELL:
        if (!obj->app_data2) // a cell of a special kind has no data of the owner's
            lm_cell_request(XiListLm(obj->parent), kLmCell, XiCellRow(obj), obj->column);
        break;
    case XIT_COLUMN:
        if (obj->parent)
            lm_cell_request(XiListLm(obj->parent), kLmColumn, XiObjChildIndex(obj), 0);
        break;
    case XIT_LIST:
        lm_cell_request(XiListLm(obj), kLmList, 0, 0);
        break;
    case XIT_ROW:
        if (obj->parent)
            lm_cell_request(XiListLm(obj->parent), kLmRow, XiCellRow(obj) & 0xFFFF, 0);
        break;
    default:
        break;
    }
}

namespace {

// The control whose InvalidateRect is painting now and the rectangle it
// paints; none outside one. GUI thread only; a nested InvalidateRect (a
// control repainting another from its paint) saves and restores it.
struct PaintAfterWalk {
    const XiControlImp* control = nullptr;
    XiRect rect;
};
PaintAfterWalk paintAfterWalk;

} // namespace

bool XiControlImp::PaintsAfterWalk(const XiRect& update) const {
    return paintAfterWalk.control == this && paintAfterWalk.rect == update;
}

void XiControlImp::InvalidateRect(const XiRect& rect) {
    XiObj* obj = GetCObject();
    if (!obj)
        return;
    xi_set_paint_target(obj);
    const XiItfData* d = XiItfDataOf(obj->itf);
    if (d && d->callback && d->window) {
        XinEvent paint = XinEventMake(XinEventUpdate);
        paint.v.paint.top = rect.top;
        paint.v.paint.left = rect.left;
        paint.v.paint.bottom = rect.bottom;
        paint.v.paint.right = rect.right;
        // The paint event's walk over the window's controls paints every
        // other control now; this one paints once, last, below.
        const PaintAfterWalk outer = std::exchange(paintAfterWalk, PaintAfterWalk{this, rect});
        xi_event(d->window, &paint);
        paintAfterWalk = outer;
    }
    OnPaint(rect);
}
