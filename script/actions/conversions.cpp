/*
 * Implements statements that convert a value to a type, turn a character into a number and back,
 * and assign one script object to another. The conversions read the statement's own value as their
 * single argument, while the assignment reads a composite with a target, a source and a flag.
 * Binding must precede a run; for the assignment it also checks the operands and builds the
 * expression that Execute evaluates. The Execute methods answer go-on on every path, so failure
 * shows only in the result or in a report.
 */
#include "script/actions/conversions.h"

#include "core/defs/resource_reader.h"
#include "core/expr/expr_binary.h"
#include "core/message_ids.h"
#include "core/values/operator_tables.h"
#include "core/values/value_type.h"
#include "core/values/variable.h"
#include "script/actions/statement_results.h"
#include "script/actions/statement_support.h"
#include "script/model/action_factory.h"

namespace {

// The target type is a template parameter because the factory signature has no room for it: each
// instantiation is a separate function that can be registered by itself.
template <int32_t kTypeCode>
XiResActionImp* CreateConversion(XiResourceImp& reader, const XiResVariableContext&) {
    return new XiResActionConvertToTypeImp(reader, kTypeCode);
}

// Reads the statement's own value into the argument, holding the statement.
void ReadOwnValue(XiResActionImp& statement, ActionExpression& argument, XiResourceImp& reader) {
    statement.IncRef();
    argument.Read(reader);
    statement.DecRef();
}

// Uses Bound without a check, so the argument must have been found evaluable first; Bind does this
// before it calls CheckOperands. Gives null when the expression has no type.
XiValueObjectDefImp* ClassOf(const ActionExpression& argument) {
    XiValueType type;
    argument.Bound->GetType(type);
    return type.IsSet() ? type->GetClassDefPointer() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Conversion to a type.

XiResActionConvertToTypeImp::XiResActionConvertToTypeImp(XiResourceImp& reader, int32_t targetTypeCode) {
    // Only the declared result type depends on the type code; Execute is the same for the three
    // registrations.
    SetResultType(XiResultTypeOf(targetTypeCode));
    ReadOwnValue(*this, argument_, reader);
}

void XiResActionConvertToTypeImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(argument_, context);
}

ExecuteStatus XiResActionConvertToTypeImp::Execute(const XiResVariableContext& context,
                                                   const XiValue& result) {
    XiValidateFocus(context);
    if (argument_.IsEmpty() || !argument_.IsEvaluable())
        return kXiExecuteGoOn;
    const XiValue value = XiArgumentValue(argument_, context);
    // An unset value leaves the caller's result as it was, just as an argument that cannot be
    // evaluated does.
    if (value.IsSet())
        XiSetResult(result, value);
    return kXiExecuteGoOn;
}

bool XiResActionConvertToTypeImp::RegisterBoolean(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateConversion<kXiTypeBoolean>);
}

bool XiResActionConvertToTypeImp::RegisterDouble(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateConversion<kXiTypeDouble>);
}

bool XiResActionConvertToTypeImp::RegisterLongInt(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateConversion<kXiTypeLongInt>);
}

// ---------------------------------------------------------------------------
// Character to number.

XiResActionCharacterToNumberImp::XiResActionCharacterToNumberImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeShortInt));
    ReadOwnValue(*this, argument_, reader);
}

void XiResActionCharacterToNumberImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(argument_, context);
}

ExecuteStatus XiResActionCharacterToNumberImp::Execute(const XiResVariableContext& context,
                                                       const XiValue& result) {
    XiValidateFocus(context);
    if (argument_.IsEmpty() || !argument_.IsEvaluable())
        return kXiExecuteGoOn;
    const XiString text = XiArgumentText(argument_, context);
    // Must come before the access to the first character, which an empty text does not have.
    if (text.IsEmpty()) {
        XiSetResult(result, XiValue(int32_t{0}));
        return kXiExecuteGoOn;
    }
    // The inner cast fixes the sign, because plain char is signed on some platforms and unsigned
    // on others. Character 200 becomes -56 and is widened to 16 bits as -56; character 65 stays
    // 65.
    XiSetResult(result, XiValue(static_cast<int16_t>(static_cast<int8_t>(text[0]))));
    return kXiExecuteGoOn;
}

bool XiResActionCharacterToNumberImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionCharacterToNumberImp>);
}

// ---------------------------------------------------------------------------
// Number to character.

XiResActionNumberToCharacterImp::XiResActionNumberToCharacterImp(XiResourceImp& reader) {
    SetResultType(XiResultTypeOf(kXiTypeVarString));
    ReadOwnValue(*this, argument_, reader);
}

void XiResActionNumberToCharacterImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(argument_, context);
}

ExecuteStatus XiResActionNumberToCharacterImp::Execute(const XiResVariableContext& context,
                                                       const XiValue& result) {
    XiValidateFocus(context);
    XiString text;
    // There is no early return here, unlike in the other conversions: without a usable argument
    // the text stays empty and is still stored, so an old result does not survive.
    if (!argument_.IsEmpty() && argument_.IsEvaluable()) {
        const XiValue value = XiArgumentValue(argument_, context);
        // The mask keeps the low byte: 321 is 0x141 and gives 0x41, or 65. A negative number from
        // the opposite conversion returns to its character, as -56 gives 200.
        if (value.IsSet())
            text.AppendChar(static_cast<char>(value.AsShortInt() & 0xFF));
    }
    XiSetResult(result, XiValue(text));
    return kXiExecuteGoOn;
}

bool XiResActionNumberToCharacterImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionNumberToCharacterImp>);
}

// ---------------------------------------------------------------------------
// Value assignment.

XiResActionValueAssignImp::XiResActionValueAssignImp(XiResourceImp& reader) {
    IncRef();
    // Taken before the properties are read, so that it refers to the statement as a whole;
    // CheckOperands reports through it later, during binding.
    reader.MakeErrorReference(errors_);
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            switch (reader.GetKeywordId()) {
            case kXiKwAssignTarget:
                target_.Read(reader);
                break;
            case kXiKwAssignSource:
                source_.Read(reader);
                break;
            case kXiKwAssignAnyClass:
                anyClass_ = reader.GetBoolean() ? 1 : 0;
                break;
            default:
                reader.ReportUnknownProperty();
                break;
            }
        }
    }
    DecRef();
}

// The assignment node is left out because it refers to the bound operands of the source statement.
// IsBound is therefore false for the copy until its own Bind succeeds.
XiResActionValueAssignImp::XiResActionValueAssignImp(const XiResActionValueAssignImp& other)
    : XiResActionImp(other), target_(other.target_), source_(other.source_), errors_(other.errors_),
      anyClass_(other.anyClass_) {}

// Builds the assignment only after both operands are evaluable and CheckOperands accepts them.
// Operands that cannot be evaluated end the method without a report from here.
void XiResActionValueAssignImp::Bind(const XiResVariableContext& context) {
    XiBindStatementArgument(target_, context);
    XiBindStatementArgument(source_, context);
    if (!target_.IsEvaluable() || !source_.IsEvaluable())
        return;
    if (!CheckOperands())
        return;
    // The operand order matters: target first, then source. The node works on the bound operands
    // themselves, so it must be built after they are bound.
    assignment_ = XiMake<XiExprBinaryImp>(kXiOpValueAssign, target_.Bound, source_.Bound);
}

bool XiResActionValueAssignImp::CheckOperands() {
    bool fits =
        source_.Bound->GetTypeCode() == kXiTypeObject && target_.Bound->GetTypeCode() == kXiTypeObject;
    // The class test is skipped when any class is allowed, but both operands must be objects even
    // then.
    if (fits && !anyClass_) {
        XiValueObjectDefImp* sourceClass = ClassOf(source_);
        XiValueObjectDefImp* targetClass = ClassOf(target_);
        // The target has to be the more derived side: a Derived target accepts a Base source,
        // while a Base target refuses a Derived source. An operand without a class is refused as
        // well.
        fits = sourceClass && targetClass && targetClass->IsDerivedFrom(sourceClass);
    }
    if (fits)
        return true;
    XiString message;
    LookupMessage(message, kXiMsgValueAssignTypes);
    // Without a receiver the refusal goes unreported, but the answer is still false and no
    // assignment is built.
    if (errors_.IsSet())
        errors_->Report(kXiErrContent, message);
    return false;
}

// The result parameter is unnamed because this statement works through its target; the caller's
// result is not touched.
ExecuteStatus XiResActionValueAssignImp::Execute(const XiResVariableContext& context, const XiValue&) {
    if (!target_.IsEvaluable() || !source_.IsEvaluable())
        return kXiExecuteGoOn;
    XiValidateFocus(context);
    // Empty when binding refused the operands or when this is a copy not yet bound; the run then
    // has no effect.
    if (assignment_.IsEmpty())
        return kXiExecuteGoOn;
    // Evaluate needs a value to write to, but the assignment's effect is on the target object, so
    // this value is discarded.
    XiValue dropped;
    assignment_->Evaluate(dropped, context);
    assignment_->Release();
    return kXiExecuteGoOn;
}

bool XiResActionValueAssignImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, XiCreateStatement<XiResActionValueAssignImp>);
}
