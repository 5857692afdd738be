/*
 * Lets a script walk through or query a resource that it opened for reading. Register picks, for a
 * type code, a creator that fixes the expected kind, and that kind steers everything later.
 * Execute turns the handle number into a reader, has FindProperty choose the node, then either
 * moves the reader on with Step or delivers the node's value with ReadTyped. The reader's current
 * position is shared state: a step changes what the next read through the same handle sees.
 */
#include "script/actions/property_read.h"

#include <iterator>

#include "core/defs/node.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_context.h"
#include "core/message_ids.h"
#include "script/actions/live_objects.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_errors.h"
#include "script/model/action_factory.h"

namespace {

// The registered forms: type code, expected kind.
struct Form {
    XiResKeywordId typeCode;
    // Passed to the constructor by the creator at the same index of kCreators.
    int32_t expectedKind;
};

constexpr Form kForms[] = {
    {1815, kXiReadStep},        {1816, kXiKindString},     {1817, kXiKindInteger}, {1818, kXiKindLong},
    {1819, kXiKindBoolean},     {1820, kXiKindDouble},     {1821, kXiKindKeyword}, {1859, kXiKindName},
    {1860, kXiReadKeywordName}, {1861, kXiKindExpression}, {1904, kXiReadAnyKind},
};

// A creator receives just the reader and the context, so the expected kind has to be part of the
// function itself: one instantiation for each form.
template <int32_t kExpectedKind> XiResActionImp* Create(XiResourceImp& reader, const XiResVariableContext&) {
    return new XiResActionPropertyReadImp(reader, kExpectedKind);
}

// One creator per form, in the order of kForms.
constexpr XiActionCreator kCreators[] = {
    Create<kXiReadStep>,        Create<kXiKindString>,     Create<kXiKindInteger>, Create<kXiKindLong>,
    Create<kXiKindBoolean>,     Create<kXiKindDouble>,     Create<kXiKindKeyword>, Create<kXiKindName>,
    Create<kXiReadKeywordName>, Create<kXiKindExpression>, Create<kXiReadAnyKind>,
};
// Compares the lengths only. The order must be kept by hand: two swapped entries would still
// compile and give both codes the wrong kind.
static_assert(std::size(kForms) == std::size(kCreators));

// The declared result of a form; Unknown where a kind has none.
int32_t ResultTypeCode(int32_t expectedKind) {
    switch (expectedKind) {
    case kXiReadStep:
    case kXiKindBoolean:
        return kXiTypeBoolean;
    case kXiKindName:
    case kXiKindString:
    case kXiKindExpression:
    case kXiReadKeywordName:
    // The real kind is known only when the read runs, so the declaration settles for text, while
    // ReadTyped delivers the property's own value.
    case kXiReadAnyKind:
        return kXiTypeVarString;
    case kXiKindKeyword:
    case kXiKindInteger:
        return kXiTypeShortInt;
    case kXiKindLong:
        return kXiTypeLongInt;
    case kXiKindDouble:
        return kXiTypeDouble;
    default:
        return kXiTypeUnknown;
    }
}

// The message id of the name of a kind in the type mismatch; 0 for a kind
// that has none.
XiStringId KindNameId(int32_t kind) {
    // Indexed by kind, 0 to 12. The last two entries belong to kXiReadKeywordName (11) and
    // kXiReadAnyKind (12), so a new kind must keep these positions in step.
    static constexpr XiStringId kIds[] = {515, 509, 510, 506, 513, 751, 750, 529, 514, 521, 0, 538, 513};
    // Keeps kXiReadStep (-1) and kinds past the table from indexing outside it; KindName then
    // answers "Unknown".
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(kIds)))
        return 0;
    return kIds[kind];
}

XiString KindName(int32_t kind) {
    const XiStringId id = KindNameId(kind);
    if (id == 0)
        return XiString("Unknown");
    XiString name;
    LookupString(name, id);
    return name;
}

void DisplayName(XiString& out, const XiResNodeImp& property) {
    const XiString& name = property.GetProperty()->GetName();
    // A property without a name is shown by its id: keyword id 1068 gives "number 1068".
    if (name.IsEmpty())
        out.Format("number %d", property.GetKeywordId());
    else
        out = name;
}

bool IsComposite(const XiResourceImp& reader) {
    const XiResNode& current = reader.GetCurrent();
    // The test for a current node comes first because the kind is read through it. FindProperty
    // relies on this before it dereferences the current node.
    return current.IsSet() && current->GetKind() == kXiKindComposite;
}

// The last child of the composite with the name (case counting) or id.
void FindChildByName(XiResNode& out, const XiResNodeImp& parent, const XiString& name) {
    // Searching from the end makes the last of several equal names win. Without a match, out is
    // left as it was, which FindProperty uses to decide whether to try the id.
    for (int32_t i = parent.GetChildCount() - 1; i >= 0; --i) {
        if (parent.ChildAt(i)->GetProperty()->GetName().Equals(name)) {
            out = XiResNode(parent.ChildAt(i));
            return;
        }
    }
}

void FindChildById(XiResNode& out, const XiResNodeImp& parent, int32_t id) {
    // Same direction as the search by name, so a repeated id also yields its last child.
    for (int32_t i = parent.GetChildCount() - 1; i >= 0; --i) {
        if (parent.ChildAt(i)->GetKeywordId() == id) {
            out = XiResNode(parent.ChildAt(i));
            return;
        }
    }
}

// The value as written in the source, trimmed; a string read as a string
// also loses its quotes.
XiString RawText(XiResNodeImp& property, bool unquote) {
    XiString text = property.GetRawSourceText();
    // A property without raw source text falls back to the text of its value.
    if (text.IsEmpty())
        property.GetValueText(text);
    text = XiTrimBlanks(text);
    const int32_t length = text.GetLength();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // For "ab" with its quotes the length is 4, and Mid(1, 2) leaves ab. Just the outer pair goes;
    // quotes inside stay as written.
    if (unquote && length >= 2 && text[0] == '"' && text[length - 1] == '"')
        text = text.Mid(1, length - 2);
    return text;
}

} // namespace

XiResActionPropertyReadImp::XiResActionPropertyReadImp(XiResourceImp& reader, int32_t expectedKind)
    : expectedKind_(expectedKind) {
    const int32_t code = ResultTypeCode(expectedKind);
    // A kind without a declared type leaves the result type unset. The registered forms all have
    // one.
    if (code != kXiTypeUnknown)
        SetResultType(XiResultTypeOf(code));
    const XiArgumentSlot slots[] = {
        {kXiKwResourceReadHandle, &resource_},
        {kXiKwPropertyNameOut, &nameOut_},
        {kXiKwKeywordIdOut, &idOut_},
        {kXiKwPropertyKindOut, &kindOut_},
        {kXiKwReadByName, &name_},
        {kXiKwReadById, &id_},
    };
    XiReadArguments(*this, reader, slots);
}

void XiResActionPropertyReadImp::Bind(const XiResVariableContext& context) {
    // The output arguments are bound like the inputs, since Step assigns through them. Arguments
    // not given are skipped.
    for (ActionExpression* argument : {&resource_, &nameOut_, &idOut_, &kindOut_, &name_, &id_}) {
        if (!argument->IsEmpty())
            XiBindStatementArgument(*argument, context);
    }
}

ExecuteStatus XiResActionPropertyReadImp::Execute(const XiResVariableContext& context,
                                                  const XiValue& result) {
    XiValidateFocus(context);
    XiSetResult(result, XiValue(false));
    if (!resource_.IsEvaluable())
        return kXiExecuteGoOn;
    XiResUserHandle handle;
    FindReadHandle(handle, XiArgumentLong(resource_, context));
    // The reader pointer is borrowed from the handle, which stays in scope until the read is
    // finished.
    XiResourceImp* reader = handle.IsSet() ? handle->GetReader() : nullptr;
    if (!reader)
        return kXiExecuteGoOn;
    XiResNode property;
    FindProperty(property, *reader, context);
    // Null here, against false for an unknown handle, lets a script tell a property that was not
    // found from a bad number. It holds for the stepping form too: without a node to start from,
    // the reader is not moved.
    if (property.IsEmpty()) {
        XiSetResultNull(result);
        return kXiExecuteGoOn;
    }
    // A step runs even when nobody takes the result, because it moves the reader and fills the
    // outputs. A typed read has no other effect to deliver, so it needs a result.
    if (expectedKind_ == kXiReadStep)
        Step(*reader, context, result);
    else if (result.IsSet())
        ReadTyped(*property, result);
    return kXiExecuteGoOn;
}

void XiResActionPropertyReadImp::FindProperty(XiResNode& out, const XiResourceImp& reader,
                                              const XiResVariableContext& context) {
    // The searches below do not clear out when they fail, so it must start empty.
    out.Reset();
    const bool byName = name_.IsEvaluable();
    const bool byId = id_.IsEvaluable();
    if (!byName && !byId) {
        out = reader.GetCurrent();
        return;
    }
    // Only a composite has children to search. For any other current node out stays empty and the
    // statement gives null.
    if (!IsComposite(reader))
        return;
    const XiResNodeImp& parent = *reader.GetCurrent();
    if (byName)
        FindChildByName(out, parent, XiArgumentText(name_, context));
    // The id is a fallback: when both are given and the name matches a child, the id is not even
    // evaluated.
    if (out.IsEmpty() && byId)
        FindChildById(out, parent, XiArgumentLong(id_, context));
}

void XiResActionPropertyReadImp::Step(XiResourceImp& reader, const XiResVariableContext& context,
                                      const XiValue& result) {
    // Next moves the reader, so the current node may be fetched only afterwards.
    if (reader.Next()) {
        const XiResNodeImp& current = *reader.GetCurrent();
        XiString name;
        reader.PropertyDisplayName(name);
        XiSetOutput(idOut_, context, XiValue(static_cast<int32_t>(current.GetKeywordId())));
        XiSetOutput(nameOut_, context, XiValue(name));
        XiSetOutput(kindOut_, context, XiValue(static_cast<int32_t>(current.GetKind())));
        XiSetResult(result, XiValue(true));
        return;
    }
    // The result keeps the false that Execute set. The id output separates the two endings, -1 for
    // an error and null for a plain end; the kind output is not touched in either.
    const XiError& errors = reader.GetErrors();
    if (errors.IsSet() && errors->GetCode() != 0) {
        XiSetOutput(nameOut_, context, XiValue(errors->GetMessage()));
        XiSetOutput(idOut_, context, XiValue(int32_t{-1}));
    } else {
        XiSetOutputNull(nameOut_, context);
        XiSetOutputNull(idOut_, context);
    }
}

void XiResActionPropertyReadImp::ReadTyped(XiResNodeImp& property, const XiValue& result) {
    const int32_t kind = property.GetKind();
    // Kinds must match exactly, with no conversion between numbers: a Long property read by the
    // Integer form is refused. The two exceptions are the form for any kind, and the keyword-name
    // form, which accepts a keyword.
    const bool accepted = kind == expectedKind_ || expectedKind_ == kXiReadAnyKind ||
                          (expectedKind_ == kXiReadKeywordName && kind == kXiKindKeyword);
    if (!accepted) {
        ReportKindMismatch(property);
        XiSetResultNull(result);
        return;
    }
    // Source text takes precedence over the stored value and is delivered as text whatever the
    // expected kind. Quotes are dropped only by the string form: a quoted "ab" gives ab under 1816
    // but keeps its quotes under 1904.
    if (property.HasSourceText()) {
        const bool unquote = expectedKind_ == kXiKindString && kind == kXiKindString;
        XiSetResult(result, XiValue(RawText(property, unquote)));
        return;
    }
    // For the any-kind form the property's own kind selects the case, so a keyword reaches the
    // default and gives its stored value, not its name. The other forms keep their expected kind,
    // which leads kXiReadKeywordName to its own case.
    const int32_t effective = expectedKind_ == kXiReadAnyKind ? kind : expectedKind_;
    XiString text;
    switch (effective) {
    case kXiKindNone:
        XiSetResultNull(result);
        return;
    case kXiKindExpression:
        if (property.GetExpression().IsEmpty()) {
            XiSetResultNull(result);
            return;
        }
        property.GetExpression()->ToTextAs(text, kXiTextScript);
        XiSetResult(result, XiValue(text));
        return;
    case kXiReadKeywordName:
        property.GetValueDisplayText(text);
        XiSetResult(result, XiValue(text));
        return;
    default:
        XiSetResult(result, property.GetValue());
        return;
    }
}

void XiResActionPropertyReadImp::ReportKindMismatch(XiResNodeImp& property) {
    XiString name;
    DisplayName(name, property);
    XiString message;
    LookupMessage(message, kXiMsgPropertyKindMismatch, KindName(expectedKind_), name,
                  KindName(property.GetKind()));
    // A property that knows its place in the source gets that place worked into the message;
    // otherwise the plain message is reported.
    const XiHandle<XiResErrorReferenceImp>& reference = property.SourceReferenceField();
    if (reference.IsSet()) {
        XiString placed;
        reference->FormatMessage(placed, message);
        message = placed;
    }
    ReportActionNote(kXiErrContent, message);
}

bool XiResActionPropertyReadImp::Register(XiResKeywordId typeCode) {
    // The index found in kForms selects the creator, which is why both tables share one order.
    for (size_t i = 0; i < std::size(kForms); ++i) {
        if (kForms[i].typeCode == typeCode)
            return RegisterAction(typeCode, kCreators[i]);
    }
    return false;
}
