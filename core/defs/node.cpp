/*
 * Keeps one node of a resource tree: its property, content, children and change notices. The
 * content sits in one slot that starts as a pending default and becomes a plain literal kept in
 * place or a full value object, which is made only when something needs it. A reader fills nodes
 * through AdoptLiteral and AdoptValue, while SetValue converts from other types and StoreValue
 * tells the clients. The setters drop the source text when they change the value, so it has to be
 * set after the value. Children are listed by order number and also carry a position, which
 * WriteTo can follow instead.
 */
#include "core/defs/node.h"

#include <cstring>
#include <new>

#include "core/blob.h"
#include "core/defs/scope.h"
#include "core/defs/source_offset.h"
#include "core/defs/stream.h"
#include "core/expr/expr_identifier.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/output.h"
#include "core/values/plain_literal.h"
#include "core/values/value_type.h"

namespace {

// One hook for the whole process, called at the end of the node constructor. LinkContexts also
// looks at it: while no hook is set, adding a child links no contexts.
XiResNodeCreatedHook g_nodeCreatedHook = nullptr;

// The value type code of the value object that nodes of a kind carry; -1 for
// kinds without one.
int32_t ValueCodeOf(XiResPropertyKind kind) {
    switch (kind) {
    case kXiKindName:
    case kXiKindString:
        return kXiTypeVarString;
    case kXiKindKeyword:
    case kXiKindLong:
        return kXiTypeLongInt;
    case kXiKindInteger:
        return kXiTypeShortInt;
    case kXiKindDouble:
        return kXiTypeDouble;
    case kXiKindBoolean:
        return kXiTypeBoolean;
    default:
        return -1;
    }
}

// True when the text of a text value fills its length: no zero byte inside.
bool HoldsWholeText(XiValueImp& value) {
    // GetLength counts the closing zero, so "abc" has length 4 and passes as 3 + 1. A text of a,
    // zero byte, b also has length 4, but strlen stops at 1, and 2 is not 4.
    const char* text = value.GetText();
    return text && std::strlen(text) + 1 == static_cast<size_t>(value.GetLength());
}

// True when converting the source into a value of the target's type gives
// an exact copy of the source: the same plain code and the same decimals,
// and no text with a zero byte inside (conversion would cut it there).
bool ConvertsToType(XiValueImp& source, const XiValueTypeImp& target) {
    const int32_t code = source.GetTypeCode();
    // A null source is refused here even when the codes match, which lets callers take a true
    // result as proof that the value is not null.
    if (code != target.GetTypeCode() || source.IsNull())
        return false;
    switch (code) {
    case kXiTypeVarString:
        return HoldsWholeText(source);
    case kXiTypeShortInt:
    case kXiTypeLongInt:
    case kXiTypeBoolean:
        return true;
    case kXiTypeDouble:
        // Two doubles of the same code can still differ in how they are shown, so the decimals and
        // the general format must both agree before the value counts as an exact copy.
        return source.GetType()->GetDecimals() == target.GetDecimals() &&
               source.GetType()->GetGeneralFormat() == target.GetGeneralFormat();
    default:
        return false;
    }
}

bool ConvertsToItself(XiValueImp& source, const XiValueImp& target) {
    return ConvertsToType(source, *target.GetType());
}

// The reader's type object of the code, which lives as long as the process.
const XiValueTypeImp* LiteralTypeOf(int32_t code) {
    // Filled one entry at a time on first use and indexed by the code itself, so a code of -1 must
    // not get here. The callers in this file ask only while a default is pending, which the
    // constructor allows only for codes of 0 and up. ReplacesPendingDefault compares these
    // pointers by address, so a code must keep the same object.
    static const XiValueTypeImp* types[kXiTypeUnknown + 1] = {};
    if (!types[code])
        types[code] = XiLiteralValueType(code).Get();
    return types[code];
}

bool SameBytes(const XiString& a, const XiString& b) {
    // The lengths are compared first, which keeps memcmp inside both buffers; unlike a string
    // compare it also sees what follows a zero byte.
    return a.GetLength() == b.GetLength() && std::memcmp(a.c_str(), b.c_str(), a.GetLength()) == 0;
}

// Builds the result in a string of its own, so out may be the same object as text.
void Quote(XiString& out, const XiString& text) {
    XiString quoted("\"");
    quoted += text;
    quoted += '"';
    out = quoted;
}

} // namespace

XiResNodeCreatedHook XiResNodeImp::GetNodeCreatedHook() noexcept {
    return g_nodeCreatedHook;
}

void XiResNodeImp::SetNodeCreatedHook(XiResNodeCreatedHook hook) noexcept {
    g_nodeCreatedHook = hook;
}

// The property must be set, since its kind decides at once which member of the shared slot comes
// to life: an expression for the expression kind, else an empty value handle. That choice is kept
// in holdsExpression_ and stays for the life of the node, because the destructor and SetExpression
// rely on it.
XiResNodeImp::XiResNodeImp(const XiResProperty& property, int32_t order, bool isRoot)
    : order_(order), property_(property), isRoot_(isRoot ? 1 : 0),
      holdsExpression_(property->GetKind() == kXiKindExpression ? 1 : 0) {
    if (holdsExpression_)
        new (&expression_) XiExpr();
    else
        new (&value_) XiValue();
    // The hook gets a handle to this node, which must not destroy it.
    IncRef();
    // The default value is made on first use: a reader's fresh value mostly
    // takes its place at once (AdoptValue).
    valuePending_ = ValueCodeOf(property_->GetKind()) >= 0 ? 1 : 0;
    // Runs last, when the slot and valuePending_ are set, so the hook can already read or change
    // the value of the node it is given.
    if (g_nodeCreatedHook)
        g_nodeCreatedHook(XiResNode(this));
    // Takes back only the count added above; a handle that the hook has kept still counts.
    DecRef();
}

XiResNodeImp::~XiResNodeImp() {
    if (const Extra* extra = ExtraPointer(); extra && extra->clients.GetCount() > 0) {
        // The clients are copied first because NodeDestroyed may lead to RemoveClient, which would
        // shift the list under the loop. The copy also holds the clients until all of them have
        // been told.
        XiHandleArray clients(10);
        for (int32_t i = 0; i < extra->clients.GetCount(); ++i)
            clients.Append(extra->clients.At(i));
        for (int32_t i = 0; i < clients.GetCount(); ++i)
            clients.AtAs<XiResNodeClientImp>(i)->NodeDestroyed();
    }
    // A child with another holder can outlive this node, and parent_ is a plain pointer that does
    // not keep the parent alive, so the links back are dealt with while this node is still whole.
    children_.UnlinkParent(this);
    if (listenerCounts_)
        DropListenerCounts();
    // The slot has no destructor of its own, so the flags must tell exactly which member is alive.
    // A literal number needs no cleanup; a literal text does, and it is told from the numbers by
    // the code of the kind.
    if (holdsExpression_)
        expression_.~XiExpr();
    else if (!literalInSlot_)
        value_.~XiValue();
    else if (ValueCodeOf(GetKind()) == kXiTypeVarString)
        literalText_.~XiString();
    // Held notices and clients are let go of before the children.
    delete children_.TakeExtra();
}

// ---------------------------------------------------------------------------
// Reading.

int32_t XiResNodeImp::GetChildCount() const {
    return children_.GetCount();
}

void XiResNodeImp::GetChild(XiResNode& out, int32_t index) const {
    out = XiResNode(ChildAt(index));
}

// Looks at direct children only and gives the first match in list order; out is emptied when there
// is none, so an old handle in it never survives.
void XiResNodeImp::FindChild(XiResNode& out, XiResKeywordId id) const {
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
        if (ChildAt(i)->GetKeywordId() == id) {
            out = XiResNode(ChildAt(i));
            return;
        }
    }
    out.Reset();
}

bool XiResNodeImp::HasChild(const XiResNodeImp* child) const {
    // A node in no child list, or linked to another parent and held by
    // that parent's list alone, is no child here; a linked child is.
    if (!child || child->childListHolds_ == 0)
        return false;
    if (child->parent_ == this)
        return true;
    if (child->parent_ && child->childListHolds_ == 1)
        return false;
    // Reached by a child with no parent link (added with setParent 0) or by one that stands in
    // several lists. With parent_ pointing elsewhere and childListHolds_ at 2, the second list may
    // be this one, so only a search can tell.
    return IndexOf(child) != -1;
}

// Searches depth first below this node. The node itself does not count as contained in itself.
bool XiResNodeImp::ContainsDeep(const XiResNodeImp* node) const {
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
        if (ChildAt(i) == node || ChildAt(i)->ContainsDeep(node))
            return true;
    }
    return false;
}

int32_t XiResNodeImp::IndexOf(const XiResNodeImp* child) const {
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
        if (ChildAt(i) == child)
            return i;
    }
    return -1;
}

void XiResNodeImp::FindChildByPosition(XiResNode& out, int32_t position) const {
    out.Reset();
    if (position < 0 || position >= children_.GetCount())
        return;
    // Goes from the end, so when two children share a position the later one in the list is found.
    // List order follows order_ and can differ from position order, which is why the position
    // cannot serve as an index.
    for (int32_t i = children_.GetCount() - 1; i >= 0; --i) {
        if (ChildAt(i)->position_ == position) {
            out = XiResNode(ChildAt(i));
            return;
        }
    }
}

void XiResNodeImp::GetParent(XiResNode& out) const {
    out = XiResNode(parent_);
}

// Climbs the parent links to the top; a node without a parent is its own root. A child added with
// setParent 0 does not lead up to the list that holds it.
void XiResNodeImp::GetRoot(XiResNode& out) {
    XiResNodeImp* node = this;
    while (node->parent_)
        node = node->parent_;
    out = XiResNode(node);
}

// A property that is not repeatable may occur once per parent. The test goes by the property
// object, so a second node of the same definition is what gets refused.
bool XiResNodeImp::CanAddTo(const XiResNodeImp& parent) const {
    return property_->IsRepeatable() || !parent.children_.HoldsProperty(property_.Get());
}

// ---------------------------------------------------------------------------
// Texts.

void XiResNodeImp::ValueText(XiString& out) const {
    if (Value().IsSet())
        Value().AsString(out);
    else
        out.Empty();
}

void XiResNodeImp::ExpressionText(XiString& out) const {
    if (GetExpression().IsSet())
        GetExpression()->TextInForm(out, 0);
    else
        out.Empty();
}

// Gives the value as it would stand inside the parentheses of GetText: strings in quotes, numbers
// bare, keywords by name. A keyword node without a value is looked up as 0, and a boolean without
// one reads as false.
void XiResNodeImp::GetValueText(XiString& out) {
    switch (GetKind()) {
    case kXiKindComposite:
        // A composite has no value of its own; it borrows the text of its first child whose
        // property is marked as display value, which may itself be a composite and look further
        // down.
        for (int32_t i = 0; i < children_.GetCount(); ++i) {
            if (ChildAt(i)->property_->IsDisplayValue()) {
                ChildAt(i)->GetValueText(out);
                return;
            }
        }
        out.Empty();
        return;
    case kXiKindKeyword:
        property_->GetKeywordName(out, Value().IsSet() ? Value().AsInt() : 0);
        return;
    case kXiKindString: {
        XiString text;
        ValueText(text);
        Quote(out, text);
        return;
    }
    case kXiKindInteger:
    case kXiKindLong:
        ValueText(out);
        return;
    case kXiKindBoolean:
        LookupString(out, Value().IsSet() && Value().AsBoolean() ? kXiMsgWordTrue : kXiMsgWordFalse);
        return;
    case kXiKindBinary:
        out.Empty();
        return;
    default:
        if (Value().IsSet())
            ValueText(out);
        else
            ExpressionText(out);
        return;
    }
}

// Differs from GetValueText in the default branch: kinds not named here come out in quotes, so an
// integer 5 gives "5" where GetValueText gives a bare 5. Composites are not searched for a display
// child and give an empty pair of quotes.
void XiResNodeImp::GetValueDisplayText(XiString& out) {
    switch (GetKind()) {
    case kXiKindNone:
        out.Empty();
        return;
    case kXiKindName:
        ValueText(out);
        return;
    case kXiKindKeyword:
        property_->GetKeywordName(out, Value().IsSet() ? Value().AsInt() : 0);
        return;
    case kXiKindExpression:
        ExpressionText(out);
        return;
    default: {
        XiString text;
        ValueText(text);
        Quote(out, text);
        return;
    }
    }
}

void XiResNodeImp::GetSourceText(XiString& out) {
    // Goes by the text being empty, not by hasSourceText_, so an empty source text also falls back
    // to the text made from the value.
    if (!sourceText_.IsEmpty())
        out = sourceText_;
    else
        GetValueText(out);
}

// Writes the node and all below it. In mode 1 each child starts a new line, indented by two spaces
// per level; in other modes one space separates them. A composite A with an integer child B of 5
// gives "A { B( 5 ) }" in mode 0. A root adds no name or braces, only its children.
void XiResNodeImp::GetText(XiString& out, int32_t mode, int32_t indent) {
    XiString text;
    // A node whose property has the id 0 is written as a comment, and any children it has are left
    // out.
    if (property_->GetId() == 0) {
        XiString value;
        GetValueText(value);
        text = "/* ";
        text += value;
        text += " */";
        out = text;
        return;
    }
    const char separator = mode == 1 ? '\n' : ' ';
    XiString indentText;
    if (mode == 1) {
        for (int32_t i = 0; i < indent; ++i)
            indentText += "  ";
    }
    const bool composite = GetKind() == kXiKindComposite;
    if (!isRoot_) {
        text += indentText;
        // A property without a name still needs a readable tag, so its id is used: id 12 gives
        // PROP12.
        if (property_->GetName().IsEmpty()) {
            XiString number;
            number.Format("PROP%d", property_->GetId());
            text += number;
        } else {
            text += property_->GetName();
        }
        if (composite) {
            text += " {";
        } else if (GetKind() == kXiKindNone) {
            text += "()";
        } else {
            XiString value;
            GetValueText(value);
            text += "( ";
            text += value;
            text += " )";
        }
    }
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
        XiString child;
        ChildAt(i)->GetText(child, mode, indent + 1);
        text += separator;
        text += child;
    }
    if (!isRoot_ && composite) {
        text += separator;
        text += indentText;
        text += "}";
    }
    out = text;
}

// Compares kind, property and content, going down through composites child by child in list order,
// so the same children in another order are not equal. Positions and source texts play no part.
// Reading through Value() may turn a pending default or a literal into a value object on either
// side.
bool XiResNodeImp::IsEqual(const XiResNodeImp& other) const {
    if (GetKind() != other.GetKind())
        return false;
    const XiString& name = property_->GetName();
    const XiString& otherName = other.property_->GetName();
    if (!name.Equals(otherName)) {
        // Two different names settle it. Only when at least one property has no name does the id
        // decide.
        if (!name.IsEmpty() && !otherName.IsEmpty())
            return false;
        if (property_->GetId() != other.property_->GetId())
            return false;
    }
    if (property_.HoldsKind<XiResCompositePropertyImp>()) {
        if (children_.GetCount() != other.children_.GetCount())
            return false;
        for (int32_t i = 0; i < children_.GetCount(); ++i) {
            if (!ChildAt(i)->IsEqual(*other.ChildAt(i)))
                return false;
        }
        return true;
    }
    if (GetKind() == kXiKindExpression) {
        const XiExpr& own = GetExpression();
        const XiExpr& others = other.GetExpression();
        if (own.IsEmpty() || others.IsEmpty())
            return own.IsEmpty() && others.IsEmpty();
        return own->IsEqual(others);
    }
    if (Value().IsEmpty() || other.Value().IsEmpty())
        return Value().IsEmpty() && other.Value().IsEmpty();
    return Value()->Compare(other.Value(), kXiNullsFirst) == 0;
}

// ---------------------------------------------------------------------------
// Values.

void XiResNodeImp::ClearSourceText() {
    if (!hasSourceText_)
        return;
    sourceText_.Empty();
    hasSourceText_ = 0;
}

// Tries the cheap ways first: keep the payload in the slot, replace a default not yet made, and
// only then convert. True means the node now holds the value, also when it held an equal one
// before; false means the node or the caller has no value, or the conversion failed.
bool XiResNodeImp::SetValue(const XiValue& value) {
    if (TakeAsLiteral(value))
        return true;
    if (ReplacesPendingDefault(value)) {
        // The caller keeps its handle and may change the object later, so the node gets a copy of
        // its own. AdoptValue can skip this copy because it is handed the only reference.
        value_ = XiValue(new XiValueImp(*value));
        valuePending_ = 0;
        ClearSourceText();
        return true;
    }
    if (valuePending_ && value.IsSet())
        return ConvertIntoPending(value);
    if (Value().IsEmpty() || value.IsEmpty())
        return false;
    // The value already fits the node's type exactly, so the detour through a converted copy is
    // not needed.
    if (ConvertsToItself(*value, *Value()))
        return StoreValue(value);
    // Converted into a value of its own first, so that a value that does not
    // convert leaves the node as it was.
    XiValue converted(Value()->GetType());
    if (!value->ConvertInto(converted))
        return false;
    return StoreValue(converted);
}

// Called only while the default is pending, with a value that is set. It finds the target type
// from the kind, so the default object need not be made just to learn its type.
bool XiResNodeImp::ConvertIntoPending(const XiValue& value) {
    const XiValueTypeImp* type = LiteralTypeOf(ValueCodeOf(property_->GetKind()));
    if (ConvertsToType(*value, *type)) {
        const bool stored = StoreValue(value);
        // StoreValue had to make a value object; if nobody else holds it and nobody listens, its
        // payload goes back into the slot and the object is let go.
        KeepStoredValueAsLiteral();
        return stored;
    }
    // The conversion into the type of the default not made yet; when it can
    // stand in for the default, it is the value, else it is stored as usual.
    XiValue converted(XiValueType(const_cast<XiValueTypeImp*>(type)));
    // A failed conversion leaves the node with its default, which is made at this point, and with
    // its source text untouched.
    if (!value->ConvertInto(converted)) {
        (void)Value();
        return false;
    }
    if (TakeAsLiteral(converted))
        return true;
    // The converted object is local and of the reader's type, so it can be moved into the slot
    // without a copy.
    if (ReplacesPendingDefault(converted)) {
        value_ = std::move(converted);
        valuePending_ = 0;
        ClearSourceText();
        return true;
    }
    return StoreValue(converted);
}

bool XiResNodeImp::ReplacesPendingDefault(const XiValue& value) const {
    // The default value not yet made is null and of the reader's type of the
    // code; a value of that type that converts to itself is not null, so it
    // differs, and assigning it to the default would give a copy of it.
    if (!valuePending_ || value.IsEmpty() ||
        value->GetType().Get() != LiteralTypeOf(ValueCodeOf(property_->GetKind())))
        return false;
    // Testing the value against its own type leaves the other conditions: not null, a plain code,
    // no zero byte in a text. With a listener the answer is no, since StoreValue then has to keep
    // the previous value and send the notice.
    return ConvertsToItself(*value, *value) && !NoticeHasListener();
}

// Takes over the object itself when the caller held the only reference. Cases that need a
// conversion, a notice or a copy are passed on to SetValue, so the result is the same and only the
// cost differs.
bool XiResNodeImp::AdoptValue(XiValue&& value) {
    // A value another holder may still change or look at is copied.
    if (value.IsSet() && value->GetRefCount() != 1)
        return SetValue(value);
    if (TakeAsLiteral(value))
        return true;
    if (ReplacesPendingDefault(value)) {
        value_ = std::move(value);
        valuePending_ = 0;
        ClearSourceText();
        return true;
    }
    // Makes the value object if it was pending or a literal, so from here on the slot holds a real
    // handle that can be compared and replaced.
    XiValue& own = Value();
    if (own.IsEmpty() || value.IsEmpty() || value->GetType().Get() != own->GetType().Get() ||
        !ConvertsToItself(*value, *own) || NoticeHasListener())
        return SetValue(value);
    // An equal value changes nothing, so the node keeps its own object and its source text.
    if (own->Compare(value, kXiNullsFirst) == 0)
        return true;
    value_ = std::move(value);
    ClearSourceText();
    return true;
}

// Keeps the text in the slot without making a value object. When the kind, an earlier value or a
// listener rules that out, the text goes the usual way as a literal value.
bool XiResNodeImp::AdoptLiteral(const XiString& text) {
    if (!CanKeepLiteral(kXiTypeVarString))
        return AdoptValue(XiValue(kXiLiteralType, text));
    EnterLiteral();
    new (&literalText_) XiString(text);
    return true;
}

// The argument type picks the code that must match the kind. A 16 bit 7 given to a node of kind
// long fails that match, goes through AdoptValue and SetValue, and ends up converted to a long
// value.
bool XiResNodeImp::AdoptLiteral(int16_t number) {
    return AdoptNumberLiteral(kXiTypeShortInt, number, &XiResNodeImp::literalShort_);
}

bool XiResNodeImp::AdoptLiteral(int32_t number) {
    return AdoptNumberLiteral(kXiTypeLongInt, number, &XiResNodeImp::literalLong_);
}

bool XiResNodeImp::AdoptLiteral(bool flag) {
    return AdoptNumberLiteral(kXiTypeBoolean, flag, &XiResNodeImp::literalFlag_);
}

bool XiResNodeImp::AdoptLiteral(double number) {
    return AdoptNumberLiteral(kXiTypeDouble, number, &XiResNodeImp::literalDouble_);
}

template <typename Number>
bool XiResNodeImp::AdoptNumberLiteral(int32_t code, Number number, Number XiResNodeImp::*payload) {
    // The code and the payload member must belong together: MakeLiteralValue and the destructor
    // find the live member from the kind alone.
    if (!CanKeepLiteral(code))
        return AdoptValue(XiValue(kXiLiteralType, number));
    EnterLiteral();
    this->*payload = number;
    return true;
}

bool XiResNodeImp::CanKeepLiteral(int32_t code) const {
    // A fresh literal of the kind's own code is of the reader's type of
    // the code and converts to itself (a text is cut at a zero byte when
    // the literal is made, as it would be now): ReplacesPendingDefault
    // holds for it exactly when the default is pending and nobody listens.
    return valuePending_ && code == ValueCodeOf(property_->GetKind()) && !NoticeHasListener();
}

// Ends the life of the empty handle, so afterwards the slot holds no object although
// literalInSlot_ says it does. The caller must fill in the payload at once, before anything reads
// the value. The assertion guards the start state: pending, with nothing held.
void XiResNodeImp::EnterLiteral() {
    assert(valuePending_ && !literalInSlot_ && value_.IsEmpty());
    value_.~XiValue();
    valuePending_ = 0;
    literalInSlot_ = 1;
    ClearSourceText();
}

namespace {

// True when a literal of the code made of the value's payload is the same
// value.
bool IsPlainLiteral(XiValueImp& value, int32_t code) {
    return value.GetTypeCode() == code && XiIsPlainLiteral(value);
}

template <typename Number> Number StoredNumber(XiValueImp& value) {
    Number number;
    // Copied as bytes because the payload is raw memory; this needs no particular alignment and no
    // object of the type at that address. Number must match the code that was checked before.
    std::memcpy(&number, value.DataPointer(), sizeof number);
    return number;
}

} // namespace

// Serves two callers: TakeAsLiteral brings a value from outside while the default is pending, and
// KeepStoredValueAsLiteral brings the node's own object. False means that neither the slot nor the
// flags have changed.
bool XiResNodeImp::KeepPlainLiteral(XiValueImp& value, int32_t code) {
    assert(code == ValueCodeOf(property_->GetKind()));
    if (!IsPlainLiteral(value, code))
        return false;
    // The payload is taken before the slot lets go of what it holds, which
    // may be this very value.
    switch (code) {
    case kXiTypeVarString: {
        // The length counts the closing zero: "abc" has length 4 and 3 characters are copied. The
        // copy must come before the destructor below, which may free the object the text lives in.
        XiString text(value.GetText(), value.GetLength() - 1);
        value_.~XiValue();
        new (&literalText_) XiString(std::move(text));
        break;
    }
    case kXiTypeShortInt:
        ReplaceByNumber(StoredNumber<int16_t>(value), &XiResNodeImp::literalShort_);
        break;
    case kXiTypeLongInt:
        ReplaceByNumber(StoredNumber<int32_t>(value), &XiResNodeImp::literalLong_);
        break;
    case kXiTypeDouble:
        ReplaceByNumber(StoredNumber<double>(value), &XiResNodeImp::literalDouble_);
        break;
    default:
        // A boolean is stored as one byte; any value but zero becomes true.
        ReplaceByNumber(StoredNumber<uint8_t>(value) != 0, &XiResNodeImp::literalFlag_);
        break;
    }
    // Both flags are set together for the two callers: the first came with a pending default, the
    // second with a value object, and both now have a literal in the slot.
    valuePending_ = 0;
    literalInSlot_ = 1;
    return true;
}

bool XiResNodeImp::TakeAsLiteral(const XiValue& value) {
    // A plain literal of the kind's own code is of the reader's type of the
    // code and converts to itself: ReplacesPendingDefault holds for it, and
    // taking it over would keep exactly the literal.
    if (value.IsEmpty() || !CanKeepLiteral(value->GetTypeCode()) ||
        !KeepPlainLiteral(*value, value->GetTypeCode()))
        return false;
    ClearSourceText();
    return true;
}

// The number comes by value, already read out, because destroying value_ may free the object it
// came from.
template <typename Number> void XiResNodeImp::ReplaceByNumber(Number number, Number XiResNodeImp::*payload) {
    value_.~XiValue();
    this->*payload = number;
}

void XiResNodeImp::KeepStoredValueAsLiteral() {
    // The object stays when another holder still has a handle to it, since that holder and the
    // node would no longer look at the same value. It also stays when a listener is present.
    if (literalInSlot_ || valuePending_ || value_.IsEmpty() || value_->GetRefCount() != 1 ||
        NoticeHasListener())
        return;
    (void)KeepPlainLiteral(*value_, ValueCodeOf(property_->GetKind()));
}

bool XiResNodeImp::StoreValue(const XiValue& converted) {
    // An equal value ends here without a notice and without touching the source text: setting 5 on
    // a node that holds 5 keeps the text it was read from.
    if (Value()->Compare(converted, kXiNullsFirst) == 0)
        return true;
    // The old value is kept only for clients that may look at it.
    const bool listened = NoticeHasListener();
    if (!listened) {
        Value().AssignValue(converted);
        ClearSourceText();
        return true;
    }
    // The copy must be taken before AssignValue, which changes the object in place. The reference
    // stays good across the notice because the extra data is a heap block of its own that
    // MakeExtra does not replace.
    XiValue& previous = MakeExtra().previousValue;
    previous = XiValue(new XiValueImp(*Value()));
    Value().AssignValue(converted);
    ClearSourceText();
    SendNotice(kXiChangeValue, this, nullptr);
    // Clients can see the old value through GetPreviousValue only while the notice runs.
    previous.Reset();
    return true;
}

// Refused for nodes of other kinds, whose slot holds no expression. Two empty or two equal
// expressions count as no change: no notice is sent and the source text stays.
bool XiResNodeImp::SetExpression(const XiExpr& expression) {
    if (!holdsExpression_)
        return false;
    if (expression_.IsEmpty() && expression.IsEmpty())
        return true;
    if (expression_.IsSet() && expression.IsSet() && expression_->IsEqual(expression))
        return true;
    expression_ = expression;
    ClearSourceText();
    SendNotice(kXiChangeValue, this, nullptr);
    return true;
}

bool XiResNodeImp::SetBinary(const XiHandle<XiBlobImp>& blob) {
    if (GetKind() != kXiKindBinary)
        return false;
    // An empty blob needs storing only if extra data exists that may hold an older one; otherwise
    // the node already reads as empty and no extra data is made for it. SetContext and SetOffset
    // follow the same rule.
    if (blob.IsSet() || ExtraPointer())
        MakeExtra().blob = blob;
    ClearSourceText();
    SendNotice(kXiChangeValue, this, nullptr);
    return true;
}

// Does not change the value but still sends a value notice, since the text that GetSourceText
// gives has changed. The same bytes again are no change.
void XiResNodeImp::SetSourceText(const XiString& text) {
    if (SameBytes(text, sourceText_))
        return;
    sourceText_ = text;
    hasSourceText_ = 1;
    if (literalInSlot_)
        ShareSourceTextWithLiteral();
    SendNotice(kXiChangeValue, this, nullptr);
}

void XiResNodeImp::ShareSourceTextWithLiteral() {
    // Once literalQuoted_ is set, literalText_ includes the quotes and is no longer the bare
    // payload, so the comparisons below would not hold for it.
    if (literalQuoted_ || ValueCodeOf(property_->GetKind()) != kXiTypeVarString)
        return;
    // A name is written as it is, a string mostly in quotes around it: the
    // payload then needs no text of its own.
    const int32_t length = literalText_.GetLength();
    const char* source = sourceText_.c_str();
    if (sourceText_.GetLength() == length) {
        if (std::memcmp(source, literalText_.c_str(), static_cast<size_t>(length)) == 0)
            literalText_ = sourceText_;
        return;
    }
    // For the payload ab, length is 2 and a source of "ab" with its quotes has 4 characters: the
    // quotes stand at 0 and 3, and two bytes are compared from 1. The payload then becomes the
    // whole source text, and literalQuoted_ tells MakeLiteralValue to drop the first and last
    // character.
    if (sourceText_.GetLength() == length + 2 && source[0] == '"' && source[length + 1] == '"' &&
        std::memcmp(source + 1, literalText_.c_str(), static_cast<size_t>(length)) == 0) {
        literalText_ = sourceText_;
        literalQuoted_ = 1;
    }
}

// For callers with a piece of a larger buffer: length bytes are taken and no closing zero is
// needed.
void XiResNodeImp::SetSourceText(const char* text, int32_t length) {
    if (sourceText_.GetLength() == length &&
        std::memcmp(sourceText_.c_str(), text, static_cast<size_t>(length)) == 0)
        return;
    sourceText_ = XiString(text, length);
    hasSourceText_ = 1;
    SendNotice(kXiChangeValue, this, nullptr);
}

// Fills a node that AddRequiredChildren has just made. It writes straight into the value, so no
// notice is sent and the source text is not cleared. Kinds without a case here, such as composites
// and binaries, are left as they are.
void XiResNodeImp::SetDefaultValue() {
    switch (GetKind()) {
    case kXiKindName:
    case kXiKindString:
        Value().AssignValue(XiValue("default_value"));
        return;
    case kXiKindKeyword:
        Value().AssignValue(XiValue(static_cast<int32_t>(property_->GetDefaultKeywordId())));
        return;
    case kXiKindInteger:
    case kXiKindLong:
    case kXiKindDouble:
    case kXiKindBoolean:
        // One integer zero serves all four kinds, since it is assigned into a value that already
        // has the type of the kind.
        Value().AssignValue(XiValue(static_cast<int32_t>(0)));
        return;
    case kXiKindExpression:
        expression_ =
            XiExpr(XiHandle<XiExprIdentifierImp>(new XiExprIdentifierImp(XiString("default_value"))));
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Children.

void XiResNodeImp::LinkContexts(XiResNodeImp* child) {
    if (!g_nodeCreatedHook)
        return;
    // Starts at this node and climbs until one has a context; that nearest one becomes the parent
    // of the contexts in the child's subtree. If none is found the child's contexts stay as they
    // were.
    for (XiResNodeImp* node = this; node; node = node->parent_) {
        if (const Extra* extra = node->ExtraPointer(); extra && extra->context.IsSet()) {
            child->SetContextParent(extra->context);
            return;
        }
    }
}

void XiResNodeImp::LinkChild(XiResNodeImp* child) {
    CountOwnClassParent();
    child->parent_ = this;
    LinkContexts(child);
}

// Puts the child at its place by order number. It refuses an empty child, the node itself and a
// child already listed. With setParent 0 the child is only listed: it keeps the parent and the
// position it had.
bool XiResNodeImp::AddChild(const XiResNode& child, uint8_t setParent) {
    if (child.IsEmpty() || child.Get() == this || HasChild(child.Get()))
        return false;
    // Holds the child until the end, because a client may drop the caller's handle or remove the
    // child while the notice runs.
    XiResNode keep = child;
    children_.AddOrdered(child.Get(), child->order_);
    if (setParent) {
        // Positions count additions, not list places: adding a child of order 5 and then one of
        // order 2 gives them positions 0 and 1, while the list sorts the second one first.
        child->position_ = nextPosition_++;
        LinkChild(child.Get());
    }
    SendNotice(kXiChangeChildAdded, child.Get(), nullptr);
    return true;
}

// An empty previous means the front. The index is only a wish, because InsertChildAt moves it
// where the order numbers demand.
bool XiResNodeImp::InsertChildAfter(const XiResNode& previous, const XiResNode& child, uint8_t setParent) {
    int32_t index = 0;
    if (previous.IsSet()) {
        index = IndexOf(previous.Get());
        if (index < 0)
            return false;
        ++index;
    }
    return InsertChildAt(index, child, setParent);
}

// Inserts near the wished index but keeps the list sorted by order_. A negative index means the
// end, and one beyond the count is refused. The wish is met exactly only among children of the
// same order.
bool XiResNodeImp::InsertChildAt(int32_t index, const XiResNode& child, uint8_t setParent) {
    const int32_t count = children_.GetCount();
    if (child.IsEmpty() || child.Get() == this || index > count || HasChild(child.Get()))
        return false;
    if (index < 0)
        index = count;
    XiResNode keep = child;
    child->position_ = nextPosition_++;
    const int32_t order = child->order_;
    if (count > 0) {
        // At the end there is no child to compare with, so if the last one sorts after the new one
        // the search starts from it. With orders 1, 3, 3 and a new child of order 1 at index 3,
        // the index goes to 2 and then down to 1, giving 1, 1, 3, 3.
        if (index == count && ChildAt(count - 1)->order_ > order)
            index = count - 1;
        if (index < count) {
            const int32_t there = ChildAt(index)->order_;
            if (there > order) {
                while (index > 0 && ChildAt(index - 1)->order_ > order)
                    --index;
            } else if (there < order) {
                while (index < count && ChildAt(index)->order_ < order)
                    ++index;
            }
        }
    }
    children_.InsertAt(child.Get(), index);
    if (setParent)
        LinkChild(child.Get());
    SendNotice(kXiChangeChildAdded, child.Get(), nullptr);
    return true;
}

// Inserts a child at a wished position, held to the range from 0 to the count, and moves the
// siblings' positions up to make room. The list itself stays sorted by order first and by position
// among equals.
void XiResNodeImp::InsertChildSorted(int32_t position, const XiResNode& child, uint8_t setParent,
                                     uint8_t useAddChild) {
    if (child.IsEmpty())
        return;
    XiResNode keep = child;
    const int32_t count = children_.GetCount();
    if (position > count)
        position = count;
    if (position < 0)
        position = 0;
    if (useAddChild) {
        if (!AddChild(child, setParent))
            return;
    } else {
        if (child.Get() == this || HasChild(child.Get()))
            return;
        const int32_t order = child->order_;
        int32_t index = 0;
        while (index < count) {
            XiResNodeImp* there = ChildAt(index);
            // Stops before the first sibling that sorts later, by a higher order or, at the same
            // order, by a position at or after the wished one.
            if (there->order_ > order || (there->order_ == order && there->position_ >= position))
                break;
            ++index;
        }
        children_.InsertAt(child.Get(), index);
        if (setParent) {
            // One more linked child: later additions must not reuse a position.
            ++nextPosition_;
            LinkChild(child.Get());
        }
        SendNotice(kXiChangeChildAdded, child.Get(), nullptr);
    }
    // Opens the gap: with siblings at 0, 1, 2 and a wished position of 1 they become 0, 2, 3, and
    // the child takes 1. The child itself is skipped, as its own position is written last.
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
        XiResNodeImp* sibling = ChildAt(i);
        if (sibling != child.Get() && sibling->position_ >= position)
            ++sibling->position_;
    }
    child->position_ = static_cast<uint16_t>(position);
}

// Takes a direct child out of the list, closes the gap in the positions and cuts the links to the
// parent and its contexts. False means the node was not in the list.
bool XiResNodeImp::RemoveChild(const XiResNode& child) {
    const int32_t index = child.IsSet() ? IndexOf(child.Get()) : -1;
    if (index < 0)
        return false;
    // Removing the list's hold could free the child, and a client may let go of this node during
    // the notice; both handles keep the nodes alive to the last line.
    XiResNode keep = child;
    XiResNode self(this);
    const uint16_t position = child->position_;
    for (int32_t i = 0; i < children_.GetCount(); ++i) {
        XiResNodeImp* sibling = ChildAt(i);
        // Removing position 1 from 0, 1, 2 leaves 0 and 1, and nextPosition_ drops by one so that
        // the next child gets 2.
        if (sibling != child.Get() && sibling->position_ > position)
            --sibling->position_;
    }
    if (nextPosition_ > 0)
        --nextPosition_;
    child->parent_ = nullptr;
    children_.RemoveAt(index);
    child->SetContextParent(XiResScope());
    // The child's parent_ is already empty by now, so the former parent is passed along for
    // clients that need it.
    SendNotice(kXiChangeChildRemoved, child.Get(), this);
    return true;
}

// Detaches the direct children one by one and then this node from its parent. The children keep
// their own subtrees, and those with other holders live on.
void XiResNodeImp::Delete() {
    XiResNode self(this);
    // The count is read afresh in each round and the first child is taken, so the loop still ends
    // properly if a client removes children during a notice.
    while (children_.GetCount() > 0) {
        XiResNode child(ChildAt(0));
        child->parent_ = nullptr;
        children_.RemoveAt(0);
        SendNotice(kXiChangeChildRemoved, child.Get(), this);
    }
    if (parent_) {
        // RemoveChild clears parent_ of this node, so the parent is held by a handle of its own
        // during the call.
        XiResNode parent(parent_);
        parent->RemoveChild(self);
    } else if (isRoot_) {
        // A root has no parent to report for it, so it sends the notice about itself.
        SendNotice(kXiChangeChildRemoved, this, nullptr);
    }
}

// Adds a child with a default value for each required property that has none yet, then does the
// same inside the new child. The descent ends at nodes that are not composites or that lack
// nothing required.
void XiResNodeImp::AddRequiredChildren() {
    if (GetKind() != kXiKindComposite)
        return;
    XiHandleArray required(10);
    property_->CollectRequired(required);
    for (int32_t r = 0; r < required.GetCount(); ++r) {
        XiResBasePropertyImp* definition = required.AtAs<XiResBasePropertyImp>(r);
        bool present = false;
        // Compares definition objects, not names, as StrikeRequired does, so a child added here
        // also satisfies CheckRequired.
        for (int32_t i = 0; i < children_.GetCount() && !present; ++i)
            present = ChildAt(i)->property_.Get() == definition;
        if (present)
            continue;
        int32_t ordinal = 0;
        XiResProperty found;
        // Looked up only for the ordinal, which becomes the order number of the new node and so
        // decides its place among the children.
        property_->FindPropertyByName(found, definition->GetName(), &ordinal);
        XiResNode node = XiMake<XiResNodeImp>(XiResProperty(definition), ordinal, false);
        node->SetDefaultValue();
        AddChild(node, kXiLinkParent);
        node->AddRequiredChildren();
    }
}

// Starts from the full list of required properties and lets each direct child strike its own; what
// remains is missing. Deeper levels are not checked. The result is false even when there is no
// error object to report to.
bool XiResNodeImp::CheckRequired(const XiError& errors, const XiHandle<XiResStreamImp>& stream) {
    if (!property_->HasRequired())
        return true;
    XiHandleArray missing(10);
    property_->CollectRequired(missing);
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        ChildAt(i)->StrikeRequired(missing);
    if (missing.GetCount() == 0)
        return true;
    // Made once and used for all messages, so they refer to the same place in the stream; without
    // a stream the bare message is reported.
    XiResErrorReference reference;
    if (stream.IsSet())
        stream->MakeErrorReference(reference);
    for (int32_t i = 0; i < missing.GetCount(); ++i) {
        XiString message;
        LookupString(message, kXiMsgRequiredMissing, missing.AtAs<XiResBasePropertyImp>(i)->GetName(),
                     property_->GetName());
        if (reference.IsSet()) {
            XiString formatted;
            reference->FormatMessage(formatted, message);
            message = formatted;
        }
        if (errors.IsSet())
            errors->Report(101, message);
    }
    return false;
}

void XiResNodeImp::StrikeRequired(XiHandleArray& definitions) const {
    if (!property_->IsRequired())
        return;
    for (int32_t i = 0; i < definitions.GetCount(); ++i) {
        if (definitions.At(i).Get() == property_.Get()) {
            // Returns right after the removal, so the loop does not go on with shifted indices,
            // and one child strikes one entry at most.
            definitions.RemoveAt(i);
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Writing.

bool XiResNodeImp::WriteTo(const XiHandle<XiResOutputImp>& output, uint8_t writeRootHeader,
                           uint8_t byPosition) {
    const XiResPropertyKind kind = GetKind();
    // Text output gets the content just as it was read, which keeps its spelling. Binary output
    // needs the typed value, and a composite is written through its children, so neither takes
    // this way.
    if (hasSourceText_ && kind != kXiKindComposite && !output->IsBinary()) {
        if (GetKeywordId() == kXiKwRawText)
            return output->WriteText(sourceText_);
        return output->WriteName(property_, sourceText_);
    }
    XiString text;
    switch (kind) {
    case kXiKindNone:
        return output->WriteName(property_, text);
    case kXiKindName:
        ValueText(text);
        return output->WriteName(property_, text);
    case kXiKindString:
        ValueText(text);
        return output->WriteString(property_, text);
    case kXiKindKeyword:
        return output->WriteKeyword(property_, Value().AsLongInt());
    case kXiKindInteger:
        return output->WriteInteger(property_, static_cast<int16_t>(Value().AsInt()));
    case kXiKindLong:
        return output->WriteLong(property_, Value().AsLong());
    case kXiKindDouble:
        return output->WriteDouble(property_, Value().AsDouble());
    case kXiKindBoolean:
        return output->WriteBoolean(property_, Value().AsBoolean() ? 1 : 0);
    case kXiKindExpression:
        if (GetKeywordId() == kXiKwStatement)
            return output->WriteStatement(property_, GetExpression());
        return output->WriteExpression(property_, GetExpression());
    case kXiKindBinary:
        return output->WriteBinary(property_, GetBlob());
    case kXiKindComposite:
        break;
    default:
        return false;
    }
    // Only a root can go without its opening and closing; writeRootHeader is handed down but makes
    // no difference to nodes that are not roots.
    const bool header = !isRoot_ || writeRootHeader;
    if (header && !output->BeginComposite(property_))
        return false;
    const int32_t count = children_.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        XiResNode child;
        // By position the children come out in the order of their positions instead of the sorted
        // list. A position no child has gives an empty handle and is skipped. The first failure
        // stops the writing at once, with the composite left unclosed.
        if (byPosition)
            FindChildByPosition(child, i);
        else
            child = XiResNode(ChildAt(i));
        if (child.IsSet() && !child->WriteTo(output, writeRootHeader, byPosition))
            return false;
    }
    return header ? output->EndComposite() : true;
}

// ---------------------------------------------------------------------------
// Links.

void XiResNodeImp::AddClient(const XiResNodeClient& client) {
    // A client added twice is held twice, and RemoveClient takes out one entry per call. Both
    // recount after changing the list, because the value setters rely on NoticeHasListener to
    // decide whether a notice is needed.
    if (client.IsSet()) {
        MakeExtra().clients.Append(client);
        RecountListener();
    }
}

void XiResNodeImp::RemoveClient(const XiResNodeClientImp* client) {
    Extra* extra = ExtraPointer();
    if (!extra)
        return;
    XiHandleArray& clients = extra->clients;
    for (int32_t i = 0; i < clients.GetCount(); ++i) {
        if (clients.At(i).Get() == client) {
            clients.RemoveAt(i);
            RecountListener();
            return;
        }
    }
}

void XiResNodeImp::SetContextParent(const XiResScope& context) {
    // A node with a context of its own stops the descent: only that context gets the new parent,
    // and contexts further down are left alone. Without one, the call goes on to the children.
    if (const Extra* extra = ExtraPointer(); extra && extra->context.IsSet()) {
        extra->context->SetParent(context);
        return;
    }
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        ChildAt(i)->SetContextParent(context);
}

// Gives the node's own context only; it does not look at the ancestors as LinkContexts does.
void XiResNodeImp::GetContext(XiResScope& out) const {
    if (const Extra* extra = ExtraPointer())
        out = extra->context;
    else
        out.Reset();
}

void XiResNodeImp::SetContext(const XiResScope& context) {
    if (context.IsSet() || ExtraPointer())
        MakeExtra().context = context;
}

void XiResNodeImp::ClearSourceReferences() {
    sourceReference_.Reset();
    for (int32_t i = 0; i < children_.GetCount(); ++i)
        ChildAt(i)->ClearSourceReferences();
}

void XiResNodeImp::SetSourceReference(const XiResErrorReference& reference) {
    sourceReference_.Set(reference);
}

void XiResNodeImp::SetOffset(const XiResOffset& offset) {
    if (offset.IsSet() || ExtraPointer())
        MakeExtra().offset = offset;
}

// Turns a pending default or a kept literal into a value object. It is const because the content
// stays the same and only its form changes, so a mere read can lead here. The two states exclude
// each other, and an expression node has no value to make.
XiValue& XiResNodeImp::MakePendingValue() const {
    assert(!(valuePending_ && literalInSlot_) && !holdsExpression_);
    return literalInSlot_ ? MakeLiteralValue() : MakeDefaultValue();
}

XiValue& XiResNodeImp::MakeLiteralValue() const {
    // Exactly the literal AdoptValue would have taken over.
    XiValue made;
    switch (ValueCodeOf(property_->GetKind())) {
    case kXiTypeVarString:
        // The text was shared with its quoted source: for a stored "ab" of 4 characters, 2 are
        // taken from the second one on, which gives back ab.
        if (literalQuoted_)
            made = XiValue(kXiLiteralType, XiString(literalText_.c_str() + 1, literalText_.GetLength() - 2));
        else
            made = XiValue(kXiLiteralType, literalText_);
        // The text must end before a handle is built in the same memory, and made already has the
        // content by then.
        literalText_.~XiString();
        literalQuoted_ = 0;
        break;
    case kXiTypeShortInt:
        made = XiValue(kXiLiteralType, literalShort_);
        break;
    case kXiTypeLongInt:
        made = XiValue(kXiLiteralType, literalLong_);
        break;
    case kXiTypeDouble:
        made = XiValue(kXiLiteralType, literalDouble_);
        break;
    default:
        made = XiValue(kXiLiteralType, literalFlag_);
        break;
    }
    // The slot holds no living handle at this point, so one is built in place; an assignment would
    // first try to release whatever bytes the literal left.
    new (&value_) XiValue(std::move(made));
    literalInSlot_ = 0;
    return value_;
}

// Here value_ is a living empty handle, unlike in MakeLiteralValue, so a plain assignment is
// right. The new value has the type of the kind and is null.
XiValue& XiResNodeImp::MakeDefaultValue() const {
    // Node values change only by conversion into their type: they share the
    // reader's type object of the code.
    value_ = XiValue(XiLiteralValueType(ValueCodeOf(property_->GetKind())));
    valuePending_ = 0;
    return value_;
}

// Holds what few nodes need (clients, context, blob, offset, previous value) outside the node to
// keep it small. It is made on first demand, hangs on the child list and is deleted by the
// destructor.
XiResNodeImp::Extra& XiResNodeImp::MakeExtra() {
    if (Extra* extra = ExtraPointer())
        return *extra;
    auto* extra = new Extra();
    children_.SetExtra(extra);
    return *extra;
}

namespace {
const XiValue kNoValue;
// Shared by every node without a value slot of its own. Value() hands it out
// as a mutable reference only because the slot of a value kind is mutable;
// every writer checks the kind (or an empty value) first.
XiValue g_noNodeValue;
const XiExpr kNoExpression;
const XiResOffset kNoOffset;
const XiHandle<XiBlobImp> kNoBlob;
} // namespace

XiValue& XiResNodeImp::NoValue() noexcept {
    // All nodes without a value share this one object, so a value stored into it would show up in
    // all of them; the assertion catches that at the next use.
    assert(g_noNodeValue.IsEmpty() && "a value was stored into the empty stand-in");
    return g_noNodeValue;
}

const XiExpr& XiResNodeImp::NoExpression() noexcept {
    return kNoExpression;
}

// Set only while StoreValue sends its notice, and only if a client listens; at other times it is
// empty.
const XiValue& XiResNodeImp::GetPreviousValue() const noexcept {
    const Extra* extra = ExtraPointer();
    return extra ? extra->previousValue : kNoValue;
}

const XiResOffset& XiResNodeImp::GetOffset() const noexcept {
    const Extra* extra = ExtraPointer();
    return extra ? extra->offset : kNoOffset;
}

const XiHandle<XiBlobImp>& XiResNodeImp::GetBlob() const noexcept {
    const Extra* extra = ExtraPointer();
    return extra ? extra->blob : kNoBlob;
}

// A read project holds one node per property: the layout is kept to 72 bytes.
static_assert(sizeof(void*) != 8 || sizeof(XiResNodeImp) <= 72, "a node outgrew its pool block");
