#include "xi/classes/control.h"

#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/lib/access.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/interface.h"
#include "xin/app.h"

void XiControlImp::GetInterface(XiHandle<XiInterfaceImp>& out) const {
    out.Reset();
    if (detached_)
        return;
    const XiControlImp* root = this;
    while (root->parent_)
        root = root->parent_;
    if (root->IsKindOf(XiInterfaceImp::StaticTypeId()))
        out.FromPointer(static_cast<XiInterfaceImp*>(const_cast<XiControlImp*>(root)));
}

void XiControlImp::FindById(XiHandle<XiControlImp>& out, int32_t id) {
    if (GetId() == id) {
        out.FromPointer(this);
        return;
    }
    out.Reset();
    XiHandle<XiControlImp> child;
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        GetChild(child, i);
        if (child.IsNull())
            continue;
        child->FindById(out, id);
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
    if (definition_ && !definition_->parent) {
        XiObjDef* tree = definition_;
        definition_ = nullptr;
        xi_def_free(tree);
    }
}

void XiControlImp::SetDefinition(XiObjDef* definition) {
    definition_ = definition;
    if (definition)
        definition->app_data = reinterpret_cast<uintptr_t>(this);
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
    return definition_ ? definition_->cid : id_;
}

void XiControlImp::SetId(int32_t id) {
    if (object_)
        object_->cid = id;
    else if (definition_)
        definition_->cid = id;
    else
        id_ = id;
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
        return attributes_;
    if (const uint32_t* word = DefAttributes())
        return *word;
    Report(kXiErrNoAttributeWord, *this);
    return 0;
}

void XiControlImp::SetAttributes(uint32_t attributes) {
    if (object_) {
        xi_set_attrib(object_, attributes);
    } else if (!definition_) {
        attributes_ = attributes;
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
        current = attributes_;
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
