/*
 * Builds a node tree from a stream through ReadChildren, which sorts out repeated, incomplete and
 * referenced nodes as they arrive, and then serves that tree property by property. The walk is
 * held in parent_, index_ and current_: Walk enters and leaves composites, while the typed getters
 * look at current_. last_ outlives current_, so a report made after the end of a composite still
 * has a position. Failures show up as reports to errors_ plus a default value, so a caller that
 * must know whether reading succeeded has to look at the receiver.
 */
#include "core/defs/resource_reader.h"

#include "core/blob.h"
#include "core/defs/scope.h"
#include "core/defs/source_offset.h"
#include "core/expr/expr_context.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_node.h"
#include "core/message_ids.h"

XiResourceImp::XiResourceImp(const XiResStream& stream, const XiResProperty& rootDefinition,
                             const XiResScope& context, const XiError& errors,
                             XiResResourceProvider* provider, uint8_t flag, uint8_t validate,
                             uint8_t nodeFlag)
    : errors_(errors) {
    // Holds a count during the read, so that a handle to this reader taken and released meanwhile
    // can't bring the count to zero.
    IncRef();
    root_ = XiMake<XiResNodeImp>(rootDefinition, rootDefinition->GetOrdinal(), nodeFlag != 0);
    XiResErrorReference reference;
    stream->MakeErrorReference(reference);
    root_->SetSourceReference(reference);
    stream->GetSourceName(sourceName_);
    // The answer is dropped: a root that lacks required properties keeps its tree, and the error
    // receiver is where the failure shows.
    ReadChildren(stream, root_, context, provider, validate != 0, flag);
    stream->EndRead();
    Rewind();
    DecRef();
}

// parent_ and current_ both start at the node. If it is composite, the first Next enters it; if it
// is simple, the getters can be used on it straight away.
XiResourceImp::XiResourceImp(const XiResNode& node, const XiError& errors)
    : root_(node), errors_(errors), parent_(node), current_(node), last_(node) {}

// ---------------------------------------------------------------------------
// Walking.

bool XiResourceImp::Next() {
    return Walk(false);
}

bool XiResourceImp::NextInOrder() {
    return Walk(true);
}

// Makes one step of the walk. It first enters a current composite, then takes the next child of
// parent_, or leaves parent_ when none is left. Each composite entered therefore gives exactly one
// false at its end, and nested loops of Next rely on that to stay in step.
bool XiResourceImp::Walk(bool byPosition) {
    // A composite that the caller did not read is entered too, unless ReportUnknownProperty marked
    // it; the mark is used up here.
    if (current_.IsSet() && current_->GetKind() == kXiKindComposite) {
        if (!skipContents_) {
            parent_ = current_;
            index_ = 0;
        } else {
            skipContents_ = 0;
        }
    }
    // parent_ is empty once the root has been left. Rewind makes the tree walkable again.
    if (parent_.IsEmpty()) {
        XiString message;
        LookupString(message, kXiMsgCannotContinue);
        if (errors_.IsSet())
            errors_->Report(101, message);
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(parent_->GetChildCount());
    while (index_ < count) {
        XiResNode child;
        if (byPosition)
            parent_->FindChildByPosition(child, static_cast<int32_t>(index_));
        else
            parent_->GetChild(child, static_cast<int32_t>(index_));
        ++index_;
        if (child.IsEmpty())
            continue; // a source position without a child
        current_ = child;
        last_ = child;
        const XiResKeywordId id = child->GetKeywordId();
        // Passed over in this same loop: a file may hold any number in a row.
        if (id == kXiKwPassOver && !byPosition) {
            if (child->GetKind() != kXiKindComposite)
                continue;
            // current_ is this composite, so the call enters it and its first property is what the
            // caller sees next.
            return Walk(byPosition);
        }
        if (id == kXiKwHintCollection && child->GetKind() == kXiKindComposite) {
            // Steps over the whole collection: the first call enters it, SkipRest jumps to its
            // end, and the next call leaves it with false. If it is empty, the first call has
            // already left it. The last call then goes on to the following sibling.
            if (Walk(byPosition)) {
                SkipRest();
                Walk(byPosition);
            }
            return Walk(byPosition);
        }
        return true;
    }
    // The composite is finished; the walk goes on after it in its parent,
    // but never beyond the node the reader was made over.
    XiResNode finished = parent_;
    // last_ is set to the finished composite for later reports; current_ is cleared below, as
    // otherwise the next step would enter the same composite again.
    current_ = finished;
    last_ = finished;
    if (finished.Get() == root_.Get())
        parent_.Reset();
    else
        finished->GetParent(parent_);
    if (parent_.IsSet()) {
        const int32_t siblings = parent_->GetChildCount();
        int32_t place = 0;
        // index_ was used for the inner composite, so the place in the outer one is worked out
        // afresh: from the source position, or by searching for the same node. A composite found
        // at place 2 sets index_ to 3.
        if (byPosition) {
            place = finished->GetPosition();
        } else {
            while (place < siblings && parent_->ChildAt(place) != finished.Get())
                ++place;
        }
        index_ = static_cast<uint32_t>(place + 1);
    }
    current_.Reset();
    return false;
}

// Clearing current_ matters as much as moving index_: a composite still standing there would be
// entered by the next step instead of ending this level.
void XiResourceImp::SkipRest() {
    current_.Reset();
    index_ = parent_.IsSet() ? static_cast<uint32_t>(parent_->GetChildCount()) : 0;
}

void XiResourceImp::Rewind() {
    parent_ = root_;
    current_ = root_;
    last_ = root_;
    index_ = 0;
    skipContents_ = 0;
}

XiResKeywordId XiResourceImp::GetKeywordId() const {
    return current_.IsSet() ? current_->GetKeywordId() : kXiNoKeywordId;
}

namespace {

// A definition as messages name it: its name, or "number <id>" without one.
void DisplayNameOf(XiString& out, const XiResBasePropertyImp& definition) {
    if (definition.GetName().IsEmpty())
        out.Format("number %d", definition.GetId());
    else
        out = definition.GetName();
}

} // namespace

void XiResourceImp::PropertyDisplayName(XiString& out) const {
    if (current_.IsEmpty())
        out.Empty();
    else
        DisplayNameOfNode(out, current_);
}

// Finds the naming definition from the top down by recursing to the root first. The root's id is
// looked up in namingSchema_, and each lower node's id in the result for its parent. A level
// without a match leaves everything below it empty, and the plain name or number is then used.
void XiResourceImp::SchemaDefinitionOf(XiResProperty& out, const XiResNode& node, int32_t depth) const {
    out.Reset();
    // Deeper than any tree a reader holds: a parent chain that loops.
    constexpr int32_t kMaxDepth = 1000;
    if (depth > kMaxDepth)
        return;
    XiResNode parent;
    node->GetParent(parent);
    XiResProperty scope = namingSchema_;
    if (parent.IsSet() && parent.Get() != node.Get())
        SchemaDefinitionOf(scope, parent, depth + 1);
    if (scope.IsSet())
        scope->FindPropertyById(out, node->GetKeywordId(), nullptr);
}

void XiResourceImp::DisplayNameOfNode(XiString& out, const XiResNode& node) const {
    const XiResBasePropertyImp& own = *node->GetProperty();
    // A definition's own name comes first; the schema is asked only for unnamed ones.
    if (namingSchema_.IsSet() && own.GetName().IsEmpty()) {
        XiResProperty named;
        SchemaDefinitionOf(named, node, 0);
        if (named.IsSet() && !named->GetName().IsEmpty()) {
            out = named->GetName();
            return;
        }
    }
    DisplayNameOf(out, own);
}

// count says how many of a and b the message takes; callers pass empty strings for the rest.
void XiResourceImp::ReportMessage(int32_t id, const XiString& a, const XiString& b, int32_t count) {
    XiString message;
    if (count == 0)
        LookupString(message, id);
    else if (count == 1)
        LookupString(message, id, a);
    else
        LookupString(message, id, a, b);
    ReportError(message);
}

bool XiResourceImp::ExpectComposite() {
    if (current_.IsSet() && current_->GetKind() == kXiKindComposite)
        return true;
    XiString name;
    PropertyDisplayName(name);
    ReportMessage(kXiMsgNotComposite, name, XiString(), 1);
    return false;
}

bool XiResourceImp::ExpectSimple() {
    if (current_.IsSet() && current_->GetKind() != kXiKindComposite)
        return true;
    XiString name;
    PropertyDisplayName(name);
    ReportMessage(kXiMsgNotSimple, name, XiString(), 1);
    return false;
}

bool XiResourceImp::ExpectKind(XiResPropertyKind kind) {
    // ExpectSimple has reported an absent or composite property, so each mismatch gives one
    // message, and current_ is known to be set below.
    if (!ExpectSimple())
        return false;
    if (current_->GetKind() == kind)
        return true;
    XiString name;
    PropertyDisplayName(name);
    ReportMessage(kXiMsgWrongKind, name, XiString(), 1);
    return false;
}

// ---------------------------------------------------------------------------
// Typed getters.

const XiValue* XiResourceImp::ValueOfKind(XiResPropertyKind kind, XiValue& untyped) {
    // The pointer leads either into the current node or to the caller's own untyped, so it must
    // not be kept longer than those two live.
    if (current_.IsSet() && current_->GetKind() == kind)
        return &current_->GetValue();
    // An untyped value is passed on whatever kind was asked for; the getter's As call does the
    // conversion.
    if (UntypedValue(untyped))
        return &untyped;
    (void)ExpectKind(kind); // reports
    return nullptr;
}

bool XiResourceImp::UntypedValue(XiValue& out) const {
    // A named definition states its kind, so an expression there is a mismatch and not a value to
    // be used in its place.
    if (current_.IsEmpty() || current_->GetKind() != kXiKindExpression ||
        !current_->GetProperty()->GetName().IsEmpty())
        return false;
    const XiExpr& expression = current_->GetExpression();
    if (expression.IsEmpty())
        return false;
    if (expression->ClassId() == XiExprValueImp::StaticTypeId()) {
        out = static_cast<XiExprValueImp*>(expression.Get())->GetValue();
        return out.IsSet();
    }
    // Anything but a plain literal is worked on through a copied handle and evaluated only if
    // constant, since there is no object here that could supply names.
    XiExpr folded;
    expression->CopyHandle(folded);
    if (folded.IsEmpty() || !folded->IsConstant())
        return false;
    folded->Evaluate(out, XiMake<XiExprContextImp>(1u));
    return out.IsSet();
}

XiString XiResourceImp::GetName() {
    XiValue untyped;
    const XiValue* value = ValueOfKind(kXiKindName, untyped);
    return value ? value->AsString() : XiString();
}

int32_t XiResourceImp::GetKeyword() {
    XiValue untyped;
    const XiValue* value = ValueOfKind(kXiKindKeyword, untyped);
    return value ? value->AsInt() : 0;
}

XiString XiResourceImp::GetKeywordText() {
    XiString text;
    if (ExpectKind(kXiKindKeyword))
        current_->GetValueDisplayText(text);
    return text;
}

XiString XiResourceImp::GetString() {
    XiValue untyped;
    const XiValue* value = ValueOfKind(kXiKindString, untyped);
    return value ? value->AsString() : XiString();
}

int32_t XiResourceImp::GetInteger() {
    XiValue untyped;
    const XiValue* value = ValueOfKind(kXiKindInteger, untyped);
    return value ? value->AsInt() : 0;
}

int32_t XiResourceImp::GetLong() {
    XiValue untyped;
    const XiValue* value = ValueOfKind(kXiKindLong, untyped);
    return value ? value->AsLongInt() : 0;
}

double XiResourceImp::GetDouble() {
    XiValue untyped;
    const XiValue* value = ValueOfKind(kXiKindDouble, untyped);
    return value ? value->AsDouble() : 0.0;
}

bool XiResourceImp::GetBoolean() {
    XiValue untyped;
    const XiValue* value = ValueOfKind(kXiKindBoolean, untyped);
    return value ? value->AsBoolean() : false;
}

void XiResourceImp::GetBinary(XiHandle<XiBlobImp>& out) {
    out.Reset();
    // Goes by ExpectKind directly, so an unnamed expression is reported here and not evaluated.
    if (ExpectKind(kXiKindBinary))
        out = current_->GetBlob();
}

XiExpr XiResourceImp::GetValue() {
    XiExpr result;
    if (current_.IsEmpty())
        return result;
    const XiResPropertyKind kind = current_->GetKind();
    if (kind == kXiKindName) {
        result =
            XiExpr(XiHandle<XiExprIdentifierImp>(new XiExprIdentifierImp(current_->GetValue().AsString())));
    } else if (kind >= kXiKindString && kind <= kXiKindBoolean) {
        // The range test before this relies on the order of the kind constants: a kind placed
        // between string and boolean would be turned into a literal too.
        result = XiExpr(static_cast<const XiHandle<XiValueImp>&>(current_->GetValue()));
    } else if (kind == kXiKindExpression) {
        result = current_->GetExpression();
    } else {
        XiString name;
        PropertyDisplayName(name);
        ReportMessage(kXiMsgWrongKind, name, XiString(), 1);
    }
    if (result.IsEmpty() && !current_->GetProperty()->IsExpressionA())
        ReportMessage(kXiMsgExpressionRequired, XiString(), XiString(), 0);
    return result;
}

// ---------------------------------------------------------------------------
// Reports.

void XiResourceImp::ReportUnknownProperty() {
    XiString name;
    PropertyDisplayName(name);
    XiString parentName;
    if (parent_.IsSet())
        DisplayNameOfNode(parentName, parent_);
    ReportMessage(kXiMsgUnknownProperty, name, parentName, 2);
    // Makes the next step pass over the contents; without it they would come up one by one as
    // properties of the caller's loop.
    if (current_.IsSet() && current_->GetKind() == kXiKindComposite)
        skipContents_ = 1;
}

void XiResourceImp::ReportBadValue() {
    XiString value;
    if (current_.IsSet())
        current_->GetValueDisplayText(value);
    XiString name;
    PropertyDisplayName(name);
    ReportMessage(kXiMsgBadValue, value, name, 2);
}

void XiResourceImp::ReportError(const XiString& message) {
    XiString text = message;
    // Uses last_, since current_ is empty after the end of a composite. Without a reference the
    // message goes out unchanged.
    if (last_.IsSet() && last_->SourceReferenceField().IsSet())
        last_->SourceReferenceField()->FormatMessage(text, message);
    if (errors_.IsSet())
        errors_->Report(101, text);
}

void XiResourceImp::Report(int32_t code, const XiString& message) {
    if (errors_.IsSet())
        errors_->Report(code, message);
}

// ---------------------------------------------------------------------------
// Positions.

void XiResourceImp::GetSourceReference(XiResErrorReference& out) const {
    if (last_.IsSet())
        out = last_->SourceReferenceField();
    else
        out.Reset();
}

void XiResourceImp::MakeErrorReference(XiError& out) const {
    if (last_.IsSet() && last_->SourceReferenceField().IsSet())
        out = XiMake<XiErrorReferenceImp>(errors_, last_->SourceReferenceField());
    else
        out = errors_;
}

void XiResourceImp::GetSourceOffset(XiResOffset& out) const {
    if (current_.IsSet())
        out = current_->GetOffset();
    else
        out.Reset();
}

bool XiResourceImp::IsDisplayValue() const {
    return current_.IsSet() && current_->GetProperty()->IsDisplayValue();
}

// ---------------------------------------------------------------------------
// Consuming the root's first property.

bool XiResourceImp::TakeFirst(XiResNode& out, XiResKeywordId id) {
    out.Reset();
    // A message without properties has nothing to take.
    if (root_.IsEmpty() || root_->GetChildCount() == 0)
        return false;
    root_->GetChild(out, 0);
    if (out->GetKeywordId() != id) {
        out.Reset();
        return false;
    }
    // Removal lets repeated calls take the leading properties one after another. index_ is not
    // adjusted, so take them before walking the root or call Rewind afterwards: with index_ at 2,
    // the walk would miss one child.
    root_->RemoveChild(out);
    return true;
}

void XiResourceImp::TakeFirstString(XiString& out, XiResKeywordId id) {
    out.Empty();
    XiResNode first;
    // A first child with the right id is removed even if it has no value; the text is then empty.
    if (TakeFirst(first, id) && first->GetValue().IsSet())
        first->GetValue().AsString(out);
}

int32_t XiResourceImp::TakeFirstLong(XiResKeywordId id) {
    XiResNode first;
    // A stored -1 can't be told apart from a missing value.
    if (!TakeFirst(first, id) || first->GetValue().IsEmpty() || first->GetValue()->IsNull())
        return -1;
    return first->GetValue().AsLongInt();
}

// ---------------------------------------------------------------------------
// Reading a tree.

bool XiResourceImp::ReadChildren(const XiResStream& stream, const XiResNode& parent,
                                 const XiResScope& context, XiResResourceProvider* provider, bool validate,
                                 uint8_t flag) {
    XiResNode child;
    // Each composite consumes its own part of the stream through the recursive call, so ReadNode
    // must be called until it answers false, even for nodes that are thrown away.
    while (stream->ReadNode(parent->GetProperty(), context, child)) {
        if (child.IsEmpty())
            continue; // the stream went on without a node
        XiResNode node = child;
        child.Reset();
        // Checked before the node is attached, and for text streams only. The repetition is
        // reported and dropped, and the first one stays.
        if (stream->IsText() && !node->CanAddTo(*parent)) {
            XiString message;
            LookupString(message, kXiMsgRepeatedProperty, node->GetProperty()->GetName(),
                         parent->GetProperty()->GetName());
            XiResErrorReference reference;
            stream->MakeErrorReference(reference);
            XiString text = message;
            if (reference.IsSet())
                reference->FormatMessage(text, message);
            if (errors_.IsSet())
                errors_->Report(101, text);
            // The repetition's own contents must not surface under the parent.
            if (node->GetKind() == kXiKindComposite)
                ReadChildren(stream, node, context, provider, false, flag);
            continue;
        }
        // The reference node itself is not attached; the children of the resource it names take
        // its place.
        if (node->GetKeywordId() == kXiKwResourceReference && provider && provider->ResolvesReferences()) {
            SpliceReference(stream, parent, node, provider);
            continue;
        }
        // Attached before its contents are read and taken out again if a required property is
        // missing. That failure does not end the parent's loop, so later siblings are still read.
        parent->AddChild(node, kXiLinkParent);
        if (node->GetKind() == kXiKindComposite && !ReadChildren(stream, node, context, provider, true, flag))
            parent->RemoveChild(node);
    }
    // Comes after the loop, when the children are all in and incomplete composites are out.
    // validate governs this level only; nested composites are read with true.
    if (validate && stream->IsText() && !parent->CheckRequired(errors_, stream))
        return false;
    return true;
}

void XiResourceImp::SpliceReference(const XiResStream& stream, const XiResNode& parent,
                                    const XiResNode& child, XiResResourceProvider* provider) {
    XiError& providerErrors = provider->ProviderErrors();
    XiError remembered = providerErrors;
    // The group collects the provider's errors during the splice, and the receiver it replaces is
    // put back at the end. An early return added in between would leave the provider reporting
    // into the group.
    XiHandle<XiErrorGroupImp> group = XiMake<XiErrorGroupImp>(0);
    providerErrors = group;
    XiString name;
    if (child->GetValue().IsSet())
        child->GetValue().AsString(name);
    XiResource reader;
    // Read against the parent's definition, because the resource's children become children of
    // this parent.
    provider->ReadResourceAs(reader, name, parent->GetProperty());
    if (reader.IsSet()) {
        const XiResNode& root = reader->GetRoot();
        // The handles are gathered first, so attaching a node elsewhere can't upset the loop over
        // the old root. Three children arrive in the parent in the same order.
        XiHandleArray children(10);
        for (int32_t i = 0; i < root->GetChildCount(); ++i)
            children.Append(XiResNode(root->ChildAt(i)));
        for (int32_t i = 0; i < children.GetCount(); ++i) {
            XiResNode spliced = XiResNode::Cast(children.At(i));
            stream->AssignNodeNumber(spliced);
            parent->AddChild(spliced, kXiLinkParent);
        }
    }
    // Also reached when no reader came back, so the errors of a failed lookup are passed on.
    if (group->GetCode() != 0)
        group->ForwardTo(remembered);
    provider->ProviderErrors() = remembered;
}
