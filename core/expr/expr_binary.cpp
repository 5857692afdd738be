/*
 * Carries the tree work of an expression node with two operands: binding, simplifying, cloning,
 * comparing, tracking changes and finding the variable behind a member or index expression. Most
 * methods pass the request on to both operands, skip an empty one and combine the answers. The
 * member operator is the special case: its right side is a name to look up in the object that the
 * left side yields, not an expression to prepare. Code that replaces an operand must announce it
 * through XiExprShape, because the answers that WalkShape caches belong to one shape generation.
 */
#include "core/expr/expr_binary.h"
#include "core/expr/expr_variable.h"

#include <typeinfo>
#include <utility>

#include "core/expr/expr_identifier.h"
#include "core/expr/expr_services.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/output.h"
#include "core/values/operator_tables.h"
#include "core/values/variable.h"

// Nodes of an evaluated tree are read at every step: one cache line each
// (a node that straddles two lines made calls measurably slower).
static_assert(sizeof(void*) != 8 || sizeof(XiExprBinaryImp) <= 64, "an operator node takes one cache line");

namespace {

bool IsIdentifier(const XiExpr& expr) {
    return expr.IsSet() && expr->IsKindOf(XiExprIdentifierImp::StaticTypeId());
}

bool IsLiteral(const XiExpr& expr) {
    return expr.IsSet() && expr->IsKindOf(XiExprValueImp::StaticTypeId());
}

// The Boolean of a literal, read in a fresh context of kind 1.
bool LiteralIsTrue(const XiExpr& literal) {
    XiValue value;
    literal->Evaluate(value, XiExprContext(new XiExprContextImp(1)));
    // A literal that yields no value counts as false, so an AND with it folds to False.
    return value.IsSet() && value.AsBoolean();
}

XiExpr BooleanLiteral(bool flag) {
    return XiExpr(XiValue(flag));
}

} // namespace

XiExprBinaryImp::XiExprBinaryImp(int32_t operatorCode, const XiExpr& left, const XiExpr& right)
    : operatorCode_(operatorCode), left_(left), right_(right) {
    // The empty receiver keeps this check silent. Its answer is stored because Simplify asks for
    // it right after building a node over two literals.
    lastCheck_ = CheckTypes(XiError(), true) ? 1 : 0;
}

XiExprBinaryImp::XiExprBinaryImp(int32_t operatorCode, XiExpr&& left, XiExpr&& right)
    : operatorCode_(operatorCode), left_(std::move(left)), right_(std::move(right)) {
    // The parameters are moved from by now; only the members still hold the operands.
    lastCheck_ = CheckTypes(XiError(), true) ? 1 : 0;
}

int32_t XiExprBinaryImp::GetTypeCode() const {
    return resultTypeCode_;
}

void XiExprBinaryImp::GetType(XiValueType& out) const {
    out = resultType_;
}

void XiExprBinaryImp::GetChild(XiExpr& out, int32_t index) const {
    if (index == 0)
        out = left_;
    else if (index == 1)
        out = right_;
    else
        out.Reset();
}

int32_t XiExprBinaryImp::GetOperatorCode() const {
    return operatorCode_;
}

// An index expression gets a new nameless variable made around the evaluated element, while a
// member expression gets the variable that the object's lookup finds. For any other operator, or
// when the left side yields no object, out stays empty, so callers must test it.
void XiExprBinaryImp::GetVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context) {
    out.Reset();
    if (operatorCode_ == kXiOpIndex) {
        XiValue element;
        Evaluate(element, context);
        out = XiHandle<XiVariableImp>(new XiVariableImp(XiString(), element));
        return;
    }
    if (operatorCode_ != kXiOpMember || !IsIdentifier(right_) || left_.IsEmpty())
        return;
    XiValue value;
    left_->Evaluate(value, context);
    if (value.IsEmpty())
        return;
    XiHandle<XiValueObjectImp> object = value->GetObject();
    if (object.IsEmpty())
        return;
    FindMemberVariable(out, object);
}

// These are the two operators for which GetVariable can answer with a variable.
bool XiExprBinaryImp::IsAccessor() const {
    return operatorCode_ == kXiOpIndex || operatorCode_ == kXiOpMember;
}

// The right side is asked only when the left side says no; an empty operand counts as no.
bool XiExprBinaryImp::IsDefinedIn(const XiExprContext& context) {
    return (left_.IsSet() && left_->IsDefinedIn(context)) || (right_.IsSet() && right_->IsDefinedIn(context));
}

bool XiExprBinaryImp::RefersTo(const XiExprContext& context) {
    return (left_.IsSet() && left_->RefersTo(context)) || (right_.IsSet() && right_->RefersTo(context));
}

int32_t XiExprBinaryImp::DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                                   const XiExprContext& lookup) {
    const int32_t l = left_.IsSet() ? left_->DependsOn(list, context, lookup) : 0;
    const int32_t r = right_.IsSet() ? right_->DependsOn(list, context, lookup) : 0;
    // The larger answer wins: 1 on the left and 2 on the right give 2, while 1 and 0 give 1
    // whichever side they come from.
    int32_t result = l;
    if (r == 2)
        result = 2;
    else if (r == 1 && l == 0)
        result = 1;
    // A change of the object variable is no change of obj.member unless the
    // member itself changed.
    if (operatorCode_ != kXiOpMember || result != 2 || !IsIdentifier(right_) ||
        !left_.HoldsKind<XiExprVariableImp>())
        return result;
    // From here on the answer is 2 unless the member is found and is missing from the list.
    // Whatever cannot be determined, such as a variable without a value or an unknown member,
    // keeps the 2, so that no change is overlooked. With obj in the list but its member absent
    // from it, the answer drops to 0.
    XiHandle<XiVariableImp> variable;
    left_->GetVariable(variable, context);
    if (variable.IsEmpty() || variable->GetValueHandle().IsEmpty())
        return result;
    const XiValue value = variable->GetValueHandle();
    if (value->GetTypeCode() != kXiTypeObject)
        return result;
    XiHandle<XiValueObjectImp> object = value->GetObject();
    if (object.IsEmpty())
        return result;
    XiString name;
    MemberNameText(name);
    XiHandle<XiVariableImp> member;
    object->LookupMember(member, name);
    if (member.IsSet() && !list.Contains(member))
        return 0;
    return result;
}

// Operand order counts: a + b does not equal b + a, since left is compared with left and right
// with right.
bool XiExprBinaryImp::Equals(const XiExpr& other) const {
    if (other.IsEmpty() || !other->IsKindOf(StaticTypeId()))
        return false;
    const auto* theirs = static_cast<const XiExprBinaryImp*>(other.Get());
    if (theirs->operatorCode_ != operatorCode_)
        return false;
    // With an operand missing there is nothing to compare in depth, so both sides must then be the
    // very same nodes or both be empty.
    if (left_.IsEmpty() || right_.IsEmpty() || theirs->left_.IsEmpty() || theirs->right_.IsEmpty())
        return left_.Get() == theirs->left_.Get() && right_.Get() == theirs->right_.Get();
    return left_->Equals(theirs->left_) && right_->Equals(theirs->right_);
}

bool XiExprBinaryImp::ContainsConvertToVariable() const {
    // The flag is cached and may date from an earlier shape of the tree, so it is refreshed before
    // it is read.
    RefreshShapeAnswers();
    return containsConvert_ != 0;
}

// Works out both cached answers in one pass and stamps them with the current generation, which
// ties them to the tree as it stands now.
void XiExprBinaryImp::WalkShape() const {
    containsConvert_ = (left_.IsSet() && left_->ContainsConvertToVariable()) ||
                               (right_.IsSet() && right_->ContainsConvertToVariable())
                           ? 1
                           : 0;
    nothingToRelease_ = NothingToReleaseIn(left_) && NothingToReleaseIn(right_) ? 1 : 0;
    shapeGeneration_ = XiExprShape::generation;
}

bool XiExprBinaryImp::NothingToReleaseIn(const XiExpr& operand) {
    if (operand.IsEmpty())
        return true;
    // Only kinds known to let go of nothing count; every other kind may.
    const XiExprImp* node = operand.Get();
    // The exact class is compared, so a derived class, which might hold something of its own,
    // falls through to the last test and answers false. A variable node counts only when it is not
    // of the temporary object kind.
    const std::type_info& kind = typeid(*node);
    if (kind == typeid(XiExprBinaryImp))
        return static_cast<const XiExprBinaryImp*>(node)->NothingToRelease();
    if (kind == typeid(XiExprVariableImp))
        return static_cast<const XiExprVariableImp*>(node)->GetKind() != XiExprVariableImp::kTemporaryObject;
    return kind == typeid(XiExprValueImp) || kind == typeid(XiExprIdentifierImp);
}

// Refuses an empty node and any index other than 0 and 1, leaving the operands as they were. No
// type check is run for the new operand here; Recheck runs one.
bool XiExprBinaryImp::SetChild(int32_t index, const XiExpr& node) {
    if (node.IsEmpty())
        return false;
    if (index == 0)
        left_ = node;
    else if (index == 1)
        right_ = node;
    else
        return false;
    XiExprShape::Changed();
    return true;
}

void XiExprBinaryImp::Prepare(const XiExprContext& context) {
    if (left_.IsSet())
        left_->Prepare(context);
    // The right side of a member expression only names something inside the object, so there is
    // nothing to prepare in the context.
    if (right_.IsSet() && operatorCode_ != kXiOpMember)
        right_->Prepare(context);
}

void XiExprBinaryImp::Bind(XiExpr& out, const XiExprParser& parser) {
    // The parser hears of this node before its operands are bound and perhaps replaced.
    if (parser.IsSet())
        parser->NotifyBind(Self());
    if (left_.IsSet()) {
        XiExpr bound;
        left_->Bind(bound, parser);
        // An operand that binds to itself is not announced as a change, so a bind that alters
        // nothing does not call for the cached answers to be worked out again.
        if (bound.IsSet() && bound.Get() != left_.Get()) {
            left_ = bound;
            XiExprShape::Changed();
        }
    }
    if (operatorCode_ == kXiOpMember) {
        // An identifier on the right is already a usable member name, and without a parser nothing
        // can be resolved, so the node stays as it is. Any other right side goes to the parser,
        // whose Resolve supplies the node to use instead.
        if (IsIdentifier(right_) || parser.IsEmpty()) {
            out = Self();
            return;
        }
        parser->Resolve(out, Self());
        return;
    }
    if (right_.IsSet()) {
        XiExpr bound;
        right_->Bind(bound, parser);
        if (bound.IsSet() && bound.Get() != right_.Get()) {
            right_ = bound;
            XiExprShape::Changed();
        }
    }
    out = Self();
}

void XiExprBinaryImp::Simplify(XiExpr& out) {
    // Two number literals (the common "0 * 8") fold without the copies of
    // the operands, the folded node and its context.
    if (FoldNumbers(out, operatorCode_, left_, right_))
        return;
    // The simplified operands are kept in locals and the result goes to out, so this node keeps
    // its own operands. The steps run from cheapest to most general: folding literals, then the
    // AND and OR shortcuts, and last a new node over whatever the operands became.
    XiExpr sl, sr;
    if (left_.IsSet())
        left_->Simplify(sl);
    if (right_.IsSet())
        right_->Simplify(sr);
    // Assignments are never folded: their evaluation would write into a literal.
    if (IsLiteral(sl) && IsLiteral(sr) && operatorCode_ < kXiOpAssign) {
        // Worth a second try, because an operand may have become a number only now: in (1 + 2) * 4
        // the left side is no literal until it has been simplified to 3.
        if (FoldNumbers(out, operatorCode_, sl, sr))
            return;
        // The node checks itself when made; over two literals a second,
        // deep check would answer the same.
        XiExpr folded(new XiExprBinaryImp(operatorCode_, sl, sr));
        // Literals that fail the check or evaluate to nothing are not folded here; the steps below
        // then decide.
        if (folded->LastTypeCheck()) {
            XiValue value;
            folded->Evaluate(value, XiExprContext(new XiExprContextImp(1)));
            if (value.IsSet()) {
                out = XiExpr(value);
                return;
            }
        }
    }
    if (operatorCode_ == kXiOpAnd || operatorCode_ == kXiOpOr) {
        const bool isAnd = operatorCode_ == kXiOpAnd;
        // AND: a true side leaves the other, a false side decides; OR the reverse.
        if (IsLiteral(sl)) {
            // For AND, a true left side gives true == true and the right side is the result, while
            // a false one gives the literal False. For OR isAnd is false, so a true left side
            // differs and gives True, and a false one leaves the right side.
            out = LiteralIsTrue(sl) == isAnd ? sr : BooleanLiteral(!isAnd);
            return;
        }
        // Reached only when the left side is no literal. In x AND False the result is False and x
        // drops out of the tree, so it is not evaluated later.
        if (IsLiteral(sr)) {
            out = LiteralIsTrue(sr) == isAnd ? sl : BooleanLiteral(!isAnd);
            return;
        }
    }
    out = XiExpr(new XiExprBinaryImp(operatorCode_, sl, sr));
}

XiExprBinaryImp::~XiExprBinaryImp() {
    ReleaseOperands(left_, right_);
}

bool XiExprBinaryImp::WriteBinary(const XiHandle<XiResOutputImp>& output) {
    return WriteTree(output, Self());
}

int32_t XiExprBinaryImp::WriteOwnRecord(const XiHandle<XiResOutputImp>& output) {
    // Both operands are tested before anything is written, so an incomplete node leaves no record
    // behind. The answer is -1 then, and also when the output refuses the record, as the text
    // writer does.
    if (output.IsEmpty() || left_.IsEmpty() || right_.IsEmpty())
        return -1;
    // The operator takes a single byte in the record, so its code has to fit in 0 to 255.
    const uint8_t code = static_cast<uint8_t>(operatorCode_);
    return output->WriteExprToken(kXiRecordBinary, 1, &code) ? 2 : -1;
}

void XiExprBinaryImp::Release() {
    // The cached answer spares a walk through a subtree that has nothing to let go.
    if (NothingToRelease())
        return;
    if (left_.IsSet())
        left_->Release();
    if (right_.IsSet())
        right_->Release();
}

// A deep copy: the operands are cloned too, and an empty one stays empty. The constructor checks
// the types of the new node, so no check result has to be carried over.
void XiExprBinaryImp::Clone(XiExpr& out) const {
    XiExpr left, right;
    if (left_.IsSet())
        left_->Clone(left);
    if (right_.IsSet())
        right_->Clone(right);
    out = XiExpr(new XiExprBinaryImp(operatorCode_, left, right));
}

// The operands come first, and the node's own check runs only when both have passed, because it
// builds on their types. The answer speaks for the operands; the outcome of the node's own check
// does not enter it.
bool XiExprBinaryImp::Recheck(const XiExprContext& context) {
    bool ok = left_.IsEmpty() || left_->Recheck(context);
    if (ok && right_.IsSet())
        ok = right_->Recheck(context);
    if (ok)
        TypeCheck(XiError());
    return ok;
}

void XiExprBinaryImp::PartialEvaluate(XiExpr& out, const XiExprContext& keep,
                                      const XiExprContext& evaluation) {
    XiExpr left, right;
    if (left_.IsSet())
        left_->PartialEvaluate(left, keep, evaluation);
    if (right_.IsSet())
        right_->PartialEvaluate(right, keep, evaluation);
    // A new node is made even when neither operand changed, and operands that became literals stay
    // under the operator; folding them is the work of Simplify.
    out = XiExpr(new XiExprBinaryImp(operatorCode_, left, right));
}

void XiExprBinaryImp::GetOrCreateVariable(XiHandle<XiVariableImp>& out, const XiExprContext& context) {
    GetVariable(out, context);
    // Only a member expression whose member was not found goes on to the substitute below. For
    // other operators out may come back empty.
    if (operatorCode_ != kXiOpMember || !IsIdentifier(right_) || out.IsSet())
        return;
    XiString name, leftText, message;
    MemberNameText(name);
    if (left_.IsSet())
        left_->ToTextAs(leftText, kXiTextScript);
    LookupString(message, kXiMsgMemberNotSuited, name, leftText);
    // Without a context there is no receiver to report to, but the substitute variable is still
    // made.
    if (context.IsSet())
        context->GetErrors()->Report(106, message);
    XiValueType type;
    XiHandle<XiValueObjectDefImp> classDef;
    if (left_.IsSet())
        left_->GetClassDef(classDef);
    if (classDef.IsSet())
        classDef->FindMemberType(type, name);
    // A member that the class definition of the left side does not know, or a left side without
    // one, falls back to a long integer.
    if (type.IsEmpty())
        type = XiValueType(new XiValueTypeImp(kXiTypeLongInt));
    // The substitute lets the caller carry on after the error. It is not added to the object, so a
    // value stored in it is not found by a later lookup.
    out = XiHandle<XiVariableImp>(new XiVariableImp(XiString(), type));
}

void XiExprBinaryImp::MemberNameText(XiString& out) const {
    // A plain identifier's script text is its name, shared without a copy
    // (emptying the out text first would give it a body of its own).
    if (right_.IsSet() && typeid(*right_.Get()) == typeid(XiExprIdentifierImp)) {
        out = static_cast<const XiExprIdentifierImp*>(right_.Get())->GetName();
        return;
    }
    out.Empty();
    if (right_.IsEmpty())
        return;
    right_->ToText(out, XiExprTextInfo(new XiExprTextInfoImp(kXiTextScript, true)));
}

void XiExprBinaryImp::LookupMemberByText(XiHandle<XiVariableImp>& out, XiValueObjectImp& object) {
    XiString name;
    MemberNameText(name);
    object.LookupMember(out, name);
}

// Asks the object first. Only on a miss, and only for a left side with a COM class definition, is
// the member made from its declaration and added to the object, so that the next lookup can find
// it there. Every other way out leaves the variable empty.
void XiExprBinaryImp::FindMemberVariable(XiHandle<XiVariableImp>& out,
                                         const XiHandle<XiValueObjectImp>& object) {
    out.Reset();
    if (object.IsEmpty())
        return;
    // A plain identifier's name is read where it stands, without a copy.
    if (right_.IsSet() && typeid(*right_.Get()) == typeid(XiExprIdentifierImp)) {
        const auto* identifier = static_cast<const XiExprIdentifierImp*>(right_.Get());
        object->LookupMemberKept(out, identifier->GetName(), identifier->MemberMemo());
    } else
        LookupMemberByText(out, *object);
    if (out.IsSet() || left_.IsEmpty())
        return;
    XiString name;
    MemberNameText(name);
    // Members of COM objects are made from their declaration on first access.
    XiValueType type;
    left_->GetType(type);
    XiHandle<XiValueObjectDefImp> classDef =
        type.IsSet() ? type->GetClassDef() : XiHandle<XiValueObjectDefImp>();
    if (classDef.IsEmpty() || !classDef->IsKindOf(XiResCOMClassDefTypeId()))
        return;
    XiExprServices& services = GetExprServices();
    XiHandle<XiVariableImp> declared;
    services.FindDeclaredMember(declared, *classDef, name);
    if (declared.IsEmpty())
        return;
    // The declaration belongs to the class, so the object gets a clone; adding the declaration
    // itself would make the objects of that class share one variable.
    XiHandle<XiVariableImp> member;
    declared->Clone(member);
    if (member.IsEmpty())
        return;
    XiValue value;
    member->GetValue(value);
    if (value.IsSet() && value->GetTypeCode() == kXiTypeObject) {
        XiHandle<XiValueObjectImp> held = value->GetObject();
        if (held.IsSet())
            held->AddScriptReference(true);
    }
    services.SetOwnerObject(*member, *object);
    object->AddMember(member);
    // Set last, after the member has its owner and its place in the object, so that a caller does
    // not get a half-connected variable.
    out = member;
}

// Without a context there is nobody to tell, so the message is not even looked up.
void XiExprBinaryImp::ReportTo(const XiExprContext& context, int32_t code, int32_t messageId) const {
    if (context.IsEmpty())
        return;
    XiString message;
    LookupString(message, messageId);
    context->GetErrors()->Report(code, message);
}
