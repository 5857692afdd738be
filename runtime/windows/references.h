#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/stream.h"
#include "core/error.h"
#include "core/message_text.h"
#include "core/object.h"
#include "core/string.h"
#include "db/views/view.h"
#include "runtime/app/context.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"
#include "xi/classes/control.h"

class XiResourceImp;

// Message ids of the references' reports.
constexpr XiStringId kXiMsgNoControlWithId = 3002;
constexpr XiStringId kXiMsgNotAList = 3018;
constexpr XiStringId kXiMsgNoObjectOfKind = 3039;
constexpr XiStringId kXiMsgObjectTakenImplicitly = 3040;
// Keyword ids of an object reference.
constexpr XiResKeywordId kXiKwObjectImplicit = 3040;
constexpr XiResKeywordId kXiKwObjectIndex = 3166;

// Reports code 101 with the message through the error reference; nothing
// without one.
void XiCvReportAt(const XiError& reference, const XiString& message);
// The text of the message id, placed by the source reference (the
// definition's file and line before it) when there is one.
XiString XiCvPlacedMessage(const XiResErrorReference& at, XiStringId id);

// A statement's reference to a control of its window by an id expression.
class ControlReference {
public:
    ControlReference() = default;
    ControlReference(const ControlReference& other) = default;
    ControlReference& operator=(const ControlReference&) = delete;

    // The expression of the reader's current property and its position.
    void ReadProperty(XiResourceImp& reader);
    // Binds the expression; one that fails to bind is dropped.
    void Bind(const XiResVariableContext& context);
    // The interface's control whose id the expression gives, in the
    // running context; when there is none (also without expression) message
    // 3002 with the id goes to the actions' note receiver, code 101.
    void FindControl(XiHandle<XiControlImp>& out, XiControlImp* container,
                     const XiResVariableContext& context);
    void ReportError(const XiString& message) const { XiCvReportAt(errorReference_, message); }
    bool IsEmpty() const noexcept { return expression_.IsEmpty(); }

private:
    ActionExpression expression_;
    XiError errorReference_;
};

// A statement's reference to a control of a wanted kind in its window, by
// its id (the index) or implicitly: the object that the window's opening
// action designates, else the first direct child of the kind.
class ObjectReference {
public:
    // Index -1 (none), not implicit; without an error reference a plain
    // receiver takes the reports.
    explicit ObjectReference(const XiError& errorReference = XiError());
    // As above, the error reference made from the reader's current property.
    explicit ObjectReference(XiResourceImp& reader);
    // Index, error reference and flag copied; the copy is unresolved.
    ObjectReference(const ObjectReference& other);
    ObjectReference& operator=(const ObjectReference&) = delete;

    // The index is the current property's integer, reported at its position.
    void ReadIndex(XiResourceImp& reader);
    // 3040: the implicit flag; 3166: the index and the error reference;
    // false for other ids.
    bool ReadProperty(XiResourceImp& reader);
    // Each child of the current composite through ReadProperty; a child it
    // does not take is reported as unknown. Nothing for a simple property.
    void ReadProperties(XiResourceImp& reader);
    // Resolves against the interface (bind time); on failure reports and
    // stays unresolved.
    void Resolve(XiControlImp* container, XiTypeId wanted, XiStringId wrongKindMessage);
    // Resolves to a list control.
    void ResolveList(XiControlImp* container);
    // The resolved control; null before resolution or after a failure.
    XiControlImp* GetObject() const noexcept { return object_; }
    void ReportError(const XiString& message) const { XiCvReportAt(errorReference_, message); }
    int32_t GetIndex() const noexcept { return index_; }

private:
    int32_t index_ = -1;
    XiError errorReference_;
    uint8_t implicit_ = 0;
    XiControlImp* object_ = nullptr; // borrowed from the window's control tree
};

// A statement's list of view names, resolved at bind time.
class ViewListReference {
public:
    ViewListReference();
    // Names, error references and the inherit flag copied; the views are
    // resolved again.
    ViewListReference(const ViewListReference& other);
    ViewListReference& operator=(const ViewListReference&) = delete;

    // Appends the name of the reader's current property with its position.
    void AddFromNode(XiResourceImp& reader);
    // Looks every name up: in a window, in its interface's context and then
    // among what its direct controls name; outside one, along the context
    // chain. A name not found is reported (2029) and skipped.
    void Resolve(const XiResVariableContext& context);
    int32_t GetViewCount() const noexcept { return views_->GetCount(); }
    // The view at the position; empty out of range.
    void GetView(XiDbView& out, int32_t index) const;
    // The resolved view of the name, case ignored; empty when none.
    void FindView(XiDbView& out, const XiString& name) const;
    int32_t GetNameCount() const noexcept { return names_.GetCount(); }
    // Appends a view found otherwise (a list's view); the next Resolve
    // forgets it.
    void AppendView(const XiDbView& view) { views_->Add(view); }
    void SetInherit(bool on) noexcept { inherit_ = on ? 1 : 0; }
    // The views a window opened by the action lists; set by the owner.
    void SetListViews(bool on) noexcept { listViews_ = on ? 1 : 0; }
    bool GetListViews() const noexcept { return listViews_ != 0; }

private:
    XiStringArray names_{10};
    XiHandleArray errorReferences_{10}; // XiErrorImp, parallel to names_
    XiHandle<XiDbViewListImp> views_;
    uint8_t inherit_ = 0;
    uint8_t listViews_ = 0;
};
