/*
 * Implements the statements that append a value to a named hint and step through the values of
 * one. A common base reads and binds the name, value and handle arguments, and the two Execute
 * methods resolve the handle number to a builder or a reader. Both set the result to false first,
 * so an early return reports failure without further work. Reading keeps no position in the
 * statement: the caller's variable carries it from run to run.
 */
#include "script/actions/builder_hints.h"

#include "core/defs/node.h"
#include "core/defs/resource_reader.h"
#include "script/actions/live_objects.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"

namespace {

// A hint node's text as the resource holds it: as written, trimmed, or the
// generated text form (strings quoted) when nothing was written.
XiString HintText(XiResNodeImp& node) {
    XiString text = XiTrimBlanks(node.GetRawSourceText());
    // The generated form is used only if the written text is blank after trimming, so the spelling
    // in the resource has precedence.
    if (text.IsEmpty())
        node.GetValueText(text);
    return text;
}

// Brings an argument into the form that HintText gives for strings, so the two can be compared
// directly: abc becomes a text of five characters, an empty text one of two.
XiString Quoted(const XiString& text) {
    XiString out("\"");
    out += text;
    out += '"';
    return out;
}

// The last hint whose name has the text form; null when none. Entries
// without a name are passed over.
XiResNodeImp* FindHint(const XiResNodeImp& collection, const XiString& quotedName) {
    // Searching from the end makes the later hint win: among the names A, B, A, a search for A
    // gives index 2. The pointer returned belongs to the collection, so the caller must keep the
    // collection's handle while using it.
    for (int32_t i = collection.GetChildCount() - 1; i >= 0; --i) {
        XiResNode name;
        collection.ChildAt(i)->FindChild(name, kXiKwHintName);
        if (name.IsSet() && HintText(*name).Equals(quotedName))
            return collection.ChildAt(i);
    }
    return nullptr;
}

bool IsValue(const XiResNodeImp& node) {
    return node.GetKeywordId() == kXiKwHintValue;
}

// The first value child at or after the index; -1 when none.
int32_t ValueAtOrAfter(const XiResNodeImp& hint, int32_t index) {
    // An index equal to the child count skips the loop and gives -1, so callers may pass i + 1
    // after the last child.
    for (int32_t i = index; i < hint.GetChildCount(); ++i) {
        if (IsValue(*hint.ChildAt(i)))
            return i;
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// The arguments both share.

XiResActionBuilderHintImp::XiResActionBuilderHintImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
    // Ties each keyword id to the member that receives it. A further argument needs an entry here,
    // a line in Bind and a test in ArgumentsEvaluable.
    const XiArgumentSlot slots[] = {
        {kXiKwBuilderHintName, &name_}, {kXiKwBuilderHintValue, &value_}, {kXiKwBuilderHintHandle, &handle_}};
    XiReadArguments(*this, reader, slots);
}

void XiResActionBuilderHintImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(name_, context);
    XiBindStatementArgument(value_, context);
    XiBindStatementArgument(handle_, context);
}

bool XiResActionBuilderHintImp::ArgumentsEvaluable() const {
    return name_.IsEvaluable() && value_.IsEvaluable() && handle_.IsEvaluable();
}

// ---------------------------------------------------------------------------
// Write.

XiResActionBuilderHintWriteImp::XiResActionBuilderHintWriteImp(XiResourceImp& reader) : XiResActionBuilderHintImp(reader) {}

ExecuteStatus XiResActionBuilderHintWriteImp::Execute(const XiResVariableContext& context,
                                                      const XiValue& result) {
    XiValidateFocus(context);
    // Set before the first check, so the early returns below answer false.
    XiSetResult(result, XiValue(false));
    if (!ArgumentsEvaluable())
        return kXiExecuteGoOn;
    // The local handle stays in scope until the builder has been used, since the builder pointer
    // is obtained through it.
    XiResUserHandle handle;
    FindWriteHandle(handle, XiArgumentLong(handle_, context));
    XiResNodeBuilder* builder = handle.IsSet() ? handle->GetBuilder() : nullptr;
    if (!builder)
        return kXiExecuteGoOn;
    // Value and name are evaluated only once a builder is found, so an unknown handle number
    // leaves both expressions unevaluated.
    const XiString value = XiArgumentText(value_, context);
    const XiString name = XiArgumentText(name_, context);
    XiSetResult(result, XiValue(builder->AddBuilderHint(name, value)));
    return kXiExecuteGoOn;
}

bool XiResActionBuilderHintWriteImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionBuilderHintWriteImp>);
}

// ---------------------------------------------------------------------------
// Read.

XiResActionBuilderHintReadImp::XiResActionBuilderHintReadImp(XiResourceImp& reader) : XiResActionBuilderHintImp(reader) {}

ExecuteStatus XiResActionBuilderHintReadImp::Execute(const XiResVariableContext& context,
                                                     const XiValue& result) {
    XiValidateFocus(context);
    XiSetResult(result, XiValue(false));
    if (!ArgumentsEvaluable())
        return kXiExecuteGoOn;
    XiResUserHandle handle;
    FindReadHandle(handle, XiArgumentLong(handle_, context));
    XiResourceImp* reader = handle.IsSet() ? handle->GetReader() : nullptr;
    // A handle without a reader, or a reader without a root node, ends the run with false and the
    // variable unchanged.
    if (!reader || reader->GetRoot().IsEmpty())
        return kXiExecuteGoOn;
    XiResNode collection;
    reader->GetRoot()->FindChild(collection, kXiKwHintCollection);
    if (collection.IsEmpty())
        return kXiExecuteGoOn;
    // The name is quoted first because FindHint compares it with the hint's text including its
    // quotes.
    XiResNodeImp* hint = FindHint(*collection, Quoted(XiArgumentText(name_, context)));
    if (!hint)
        return kXiExecuteGoOn;

    // The previous value is looked up again at every run: the first value
    // equal to it decides, so repeated values are never got past.
    const XiString previous = Quoted(XiArgumentText(value_, context));
    // An empty variable yields just the two quotes, hence length 2; it marks the start of a walk.
    const bool fromStart = previous.GetLength() == 2;
    int32_t taken = -1;
    // With the values a, b, c and the variable holding a, the first pass matches and takes the
    // index of b. With c it matches the last value, finds no successor and sets the variable to
    // null.
    for (int32_t i = ValueAtOrAfter(*hint, 0); i != -1; i = ValueAtOrAfter(*hint, i + 1)) {
        // Tested before fromStart: if the first stored value is itself empty, an empty variable
        // counts as having read it and the walk moves on. In the other order, that empty value
        // would be handed out again at every run.
        if (HintText(*hint->ChildAt(i)).Equals(previous)) {
            taken = ValueAtOrAfter(*hint, i + 1);
            if (taken == -1) {
                XiSetOutputNull(value_, context);
                return kXiExecuteGoOn;
            }
            break;
        }
        if (fromStart) {
            taken = i;
            break;
        }
    }
    // Reached with -1 when the hint has no values or does not hold the previous one; the variable
    // keeps its content.
    if (taken == -1)
        return kXiExecuteGoOn;
    // Strips the first and last character, the quotes: a text of five characters gives Mid(1, 3).
    // A text shorter than two characters gives the empty string instead of a negative length.
    const XiString text = HintText(*hint->ChildAt(taken));
    XiSetOutput(value_, context,
                XiValue(text.GetLength() >= 2 ? text.Mid(1, text.GetLength() - 2) : XiString()));
    XiSetResult(result, XiValue(true));
    return kXiExecuteGoOn;
}

bool XiResActionBuilderHintReadImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionBuilderHintReadImp>);
}
