// The texts and members of the compact form: pattern tests, text
// comparisons, texts joined into a variable, and members of objects and of
// array elements, compiled and read.

#include "core/expr/expr_code.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string>

#include "core/expr/expr_binary.h"
#include "core/expr/expr_code_steps.h"
#include "core/expr/expr_identifier.h"
#include "core/expr/expr_type_rules.h"
#include "core/expr/expr_unary.h"
#include "core/expr/expr_variable.h"

using namespace xi_expr_code;

namespace {

bool IsTextCode(int32_t code) {
    return code == kXiTypeString || code == kXiTypeVarString;
}

// Where a plain variable or a literal of a text type keeps its value; null
// for any other node.
const XiHandle<XiValueImp>* TextSlotOf(const XiExprImp& node) {
    if (!IsTextCode(node.GetTypeCode()))
        return nullptr;
    if (PlainVariable(node))
        return SlotOf(node);
    if (IsClass<XiExprValueImp>(node))
        return &static_cast<const XiExprValueImp&>(node).GetValue();
    return nullptr;
}

} // namespace

const char* XiExprCode::TextAt(const XiHandle<XiValueImp>* slot) noexcept {
    const XiValueImp* value = slot->Get();
    const char* text = value ? value->GetText() : nullptr;
    if (!text)
        return nullptr;
    return value->IsNull() ? "" : text;
}

bool XiExprCode::CompilePattern(const XiExprImp& node) {
    if (!IsClass<XiExprBinaryImp>(node))
        return false;
    const XiExpr text = ChildOf(node, 0), pattern = ChildOf(node, 1);
    if (text.IsEmpty() || pattern.IsEmpty())
        return false;
    const XiHandle<XiValueImp>* textSlot = TextSlotOf(*text.Get());
    const XiHandle<XiValueImp>* patternSlot = TextSlotOf(*pattern.Get());
    if (!textSlot || !patternSlot)
        return false;
    patterns_.push_back(Pattern{textSlot, patternSlot, node.GetOperatorCode() == kXiOpLike ? 1 : 0});
    Append(kPattern, static_cast<int32_t>(patterns_.size() - 1));
    return true;
}

bool XiExprCode::CompileTextComparison(const XiExprImp& node) {
    if (!IsClass<XiExprBinaryImp>(node))
        return false;
    const XiExpr left = ChildOf(node, 0), right = ChildOf(node, 1);
    if (left.IsEmpty() || right.IsEmpty() || !IsTextCode(left->GetTypeCode()) ||
        !IsTextCode(right->GetTypeCode()))
        return false;
    TextComparison comparison{TextSlotOf(*left.Get()), TextSlotOf(*right.Get()), -1, -1,
                              node.GetOperatorCode()};
    const size_t members = members_.size();
    if (!comparison.left)
        comparison.leftMember = CompileMember(*left.Get());
    if (!comparison.right && (comparison.left || comparison.leftMember >= 0))
        comparison.rightMember = CompileMember(*right.Get());
    if ((!comparison.left && comparison.leftMember < 0) ||
        (!comparison.right && comparison.rightMember < 0)) {
        members_.resize(members);
        return false;
    }
    textComparisons_.push_back(comparison);
    Append(kTextCompare, static_cast<int32_t>(textComparisons_.size() - 1));
    return true;
}

XiValueImp* XiExprCode::TextSide(const XiHandle<XiValueImp>* slot, int32_t member) const {
    XiValueImp* value = slot ? slot->Get() : MemberValue(members_[static_cast<size_t>(member)], true);
    if (!value || value->IsNull() || !IsTextCode(value->GetTypeCode()))
        return nullptr;
    return value;
}

bool XiExprCode::CompileJoin(const XiExprImp& node) {
    // target = a + b (+ c ...), each sum a VarString (so that its own value
    // joins the texts as they stand), or target = a, into a plain VarString
    // variable.
    if (!IsClass<XiExprBinaryImp>(node) || node.GetOperatorCode() != kXiOpAssign)
        return false;
    const XiExpr target = ChildOf(node, 0), source = ChildOf(node, 1);
    if (target.IsEmpty() || source.IsEmpty() || !PlainVariable(*target.Get()) ||
        target->GetTypeCode() != kXiTypeVarString)
        return false;
    // The sums nest to the left: the last part is the outermost right side.
    std::vector<XiExpr> parts;
    XiExpr sum = source;
    while (IsClass<XiExprBinaryImp>(*sum.Get()) && sum->GetOperatorCode() == kXiOpAdd &&
           sum->GetTypeCode() == kXiTypeVarString) {
        const XiExpr left = ChildOf(*sum.Get(), 0), right = ChildOf(*sum.Get(), 1);
        if (left.IsEmpty() || right.IsEmpty() || parts.size() + 1 >= static_cast<size_t>(kMaxJoinParts))
            return false;
        parts.push_back(right);
        sum = left;
    }
    // A lone text (`label = row.name`) stores as a join of one part.
    parts.push_back(sum);
    std::reverse(parts.begin(), parts.end());
    Join join{PlainStoreSlotOf(*target.Get()), {}, static_cast<int32_t>(parts.size())};
    const size_t members = members_.size();
    for (size_t i = 0; i < parts.size(); ++i) {
        const XiExprImp& part = *parts[i].Get();
        JoinPart& out = join.parts[i];
        out.slot = TextSlotOf(part);
        out.member = out.slot || !IsTextCode(part.GetTypeCode()) ? -1 : CompileMember(part);
        if (!out.slot && out.member < 0) {
            members_.resize(members);
            return false;
        }
    }
    joins_.push_back(join);
    sideEffect_ = true;
    maxDepth_ = 1;
    Append(kJoin, static_cast<int32_t>(joins_.size() - 1));
    return true;
}

const char* XiExprCode::JoinPartText(const JoinPart& part) const {
    if (part.slot)
        return TextAt(part.slot);
    const XiValueImp* value = MemberValue(members_[static_cast<size_t>(part.member)], true);
    if (!value || !IsTextCode(value->GetTypeCode()))
        return nullptr;
    const char* text = value->GetText();
    if (!text)
        return nullptr;
    return value->IsNull() ? "" : text;
}

bool XiExprCode::RunJoin(const Join& join) const {
    if (join.count == 1) {
        // A lone text goes over as the assignment takes it, as it stands;
        // a null one makes the target null, which the general way does.
        const JoinPart& part = join.parts[0];
        const XiValueImp* value =
            part.slot ? part.slot->Get() : MemberValue(members_[static_cast<size_t>(part.member)], true);
        XiValueImp* target = join.target ? join.target->Get() : nullptr;
        if (!value || !target || value->IsNull() || !IsTextCode(value->GetTypeCode()))
            return false;
        const char* text = value->GetText();
        return text && target->StoreJoinedText(text, value->LengthOfText(text), "", 0);
    }
    // The parts are read from the last, as the operators read them (each
    // its right operand first); all are pure, so only where the texts
    // stand matters.
    const char* texts[kMaxJoinParts];
    for (int32_t i = join.count - 1; i >= 0; --i) {
        texts[i] = JoinPartText(join.parts[i]);
        if (!texts[i])
            return false;
    }
    XiValueImp* target = join.target ? join.target->Get() : nullptr;
    if (!target)
        return false;
    if (join.count == 2)
        return target->StoreJoinedText(texts[0], target->LengthOfText(texts[0]), texts[1],
                                       static_cast<int32_t>(std::strlen(texts[1])));
    // The parts after the first joined aside into a buffer kept for the
    // next run, then stored after the first as two texts are, so that a
    // text joined onto itself still grows where it stands.
    static std::string rest;
    rest.clear();
    for (int32_t i = 1; i < join.count; ++i)
        rest.append(texts[i]);
    return target->StoreJoinedText(texts[0], target->LengthOfText(texts[0]), rest.data(),
                                   static_cast<int32_t>(rest.size()));
}

int32_t XiExprCode::CompileMember(const XiExprImp& node, int32_t op) {
    if (!IsClass<XiExprBinaryImp>(node) || node.GetOperatorCode() != kXiOpMember)
        return -1;
    const XiExpr object = ChildOf(node, 0), name = ChildOf(node, 1);
    // The member operator finds an identifier's member through the
    // identifier's own memo; any other right side goes its own way.
    if (object.IsEmpty() || name.IsEmpty() || !IsClass<XiExprIdentifierImp>(*name.Get()))
        return -1;
    const auto* identifier = static_cast<const XiExprIdentifierImp*>(name.Get());
    if (PlainVariable(*object.Get())) {
        members_.push_back(Member{SlotOf(*object.Get()), nullptr, identifier, op});
        return static_cast<int32_t>(members_.size() - 1);
    }
    // An element of an array: the array a plain variable, the index a
    // LongInt leaf, so that finding the element changes nothing.
    if (!IsClass<XiExprBinaryImp>(*object.Get()) || object->GetOperatorCode() != kXiOpIndex)
        return -1;
    const XiExpr array = ChildOf(*object.Get(), 0), index = ChildOf(*object.Get(), 1);
    if (array.IsEmpty() || index.IsEmpty() || !PlainVariable(*array.Get()) ||
        index->GetTypeCode() != kXiTypeLongInt)
        return -1;
    const XiHandle<XiValueImp>* indexSlot = PlainVariable(*index.Get()) ? SlotOf(*index.Get())
                                            : IsClass<XiExprValueImp>(*index.Get())
                                                ? &static_cast<const XiExprValueImp&>(*index.Get()).GetValue()
                                                : nullptr;
    if (!indexSlot)
        return -1;
    members_.push_back(Member{SlotOf(*array.Get()), indexSlot, identifier, op});
    return static_cast<int32_t>(members_.size() - 1);
}

bool XiExprCode::SameMemberPlace(const Member& a, const Member& b) {
    const XiString& name = a.name->GetName();
    const XiString& other = b.name->GetName();
    if (a.object != b.object || name.GetLength() != other.GetLength() ||
        std::memcmp(name.c_str(), other.c_str(), static_cast<size_t>(name.GetLength())) != 0)
        return false;
    if (a.index == b.index)
        return true;
    // Two literal indexes are two values of their own.
    int32_t left = 0, right = 0;
    return a.index && b.index && a.index->IsSet() && b.index->IsSet() && a.index->Get()->PeekLongInt(left) &&
           b.index->Get()->PeekLongInt(right) && left == right;
}

bool XiExprCode::CompileMemberUpdate(const XiExprImp& target, const XiExprImp& source) {
    const int32_t op = source.GetOperatorCode();
    if (!IsClass<XiExprBinaryImp>(source) ||
        (op != kXiOpAdd && op != kXiOpSubtract && op != kXiOpMultiply && op != kXiOpRemainder))
        return false;
    const XiExpr left = ChildOf(source, 0), right = ChildOf(source, 1);
    if (left.IsEmpty() || right.IsEmpty() || left->GetTypeCode() != kXiTypeLongInt ||
        right->GetTypeCode() != kXiTypeLongInt)
        return false;
    const size_t steps = steps_.size(), members = members_.size();
    const int32_t depth = maxDepth_;
    const auto undo = [&] {
        steps_.resize(steps);
        members_.resize(members);
        maxDepth_ = depth;
        return false;
    };
    const int32_t member = CompileMember(target, op);
    const int32_t read = member >= 0 ? CompileMember(*left.Get()) : -1;
    if (read < 0 ||
        !SameMemberPlace(members_[static_cast<size_t>(member)], members_[static_cast<size_t>(read)]))
        return undo();
    members_.pop_back();
    members_[static_cast<size_t>(member)].read = true;
    // Compact operands are pure: read before the member instead of after,
    // the right operand gives the same number.
    const size_t others = patterns_.size() + joins_.size() + textComparisons_.size();
    if (!CompileOperand(*right.Get(), 0) || sideEffect_ ||
        patterns_.size() + joins_.size() + textComparisons_.size() != others)
        return undo();
    sideEffect_ = true;
    Append(kCompoundMember, member);
    return true;
}

bool XiExprCode::CompileMemberStore(const XiExprImp& node, const XiExprImp& target, const XiExprImp& source) {
    const int32_t op = node.GetOperatorCode();
    if (node.GetTypeCode() != kXiTypeLongInt || target.GetTypeCode() != kXiTypeLongInt ||
        source.GetTypeCode() != kXiTypeLongInt)
        return false;
    // `m = m + r` stores as `m += r` does: one lookup of the member.
    if (op == kXiOpAssign && CompileMemberUpdate(target, source))
        return true;
    if (!CompileOperand(source, 0))
        return false;
    const int32_t member = CompileMember(target, CompoundOperator(op));
    if (member < 0)
        return false;
    sideEffect_ = true;
    Append(op == kXiOpAssign ? kAssignMember : kCompoundMember, member);
    return true;
}

namespace {

// PlainMemberValue for a kind that makes its answer on request.
[[gnu::noinline]] XiValueImp* MadeMemberValue(XiValueObjectImp& object, const XiExprIdentifierImp& name) {
    XiHandle<XiVariableImp> made;
    object.LookupMemberKept(made, name.GetName(), name.MemberMemo());
    XiVariableImp* found = made.Get();
    if (!found || !found->HasPlainAccess())
        return nullptr;
    // The object's members live as long as the object.
    return found->GetValueHandle().Get();
}

// PlainMemberValue's body, in line where a member step reads or stores.
[[gnu::always_inline]] inline XiValueImp* KeptMemberValue(XiValueObjectImp& object,
                                                          const XiExprIdentifierImp& name) {
    XiVariableImp* found = nullptr;
    XiMemberLookupMemo& memo = name.MemberMemo();
    if (!object.FindMemberKept(found, name.GetName(), memo))
        return MadeMemberValue(object, name);
    if (!found)
        return nullptr;
    // The member's class is asked once for its place (see the memo).
    if (memo.plainStamp != memo.stamp || memo.plainIndex != memo.index) {
        memo.plain = found->HasPlainAccess();
        memo.plainStamp = memo.stamp;
        memo.plainIndex = memo.index;
    }
    // Another access reads and stores its own way.
    return memo.plain ? found->GetValueHandle().Get() : nullptr;
}

} // namespace

XiValueImp* XiExprCode::MemberValue(const Member& member, bool read) {
    const XiValueImp* value = member.object->Get();
    if (member.index) {
        // The element as the index operator finds it; one that is not
        // there is reported by the general path.
        const XiValueImp* index = member.index->Get();
        int32_t at = 0;
        if (!value || !index || !index->PeekLongInt(at))
            return nullptr;
        // The array, held by its variable, holds the element.
        value = value->GetElement(at).Get();
    }
    if (!value || value->GetTypeCode() != kXiTypeObject)
        return nullptr;
    // The object is held by the variable's value while the step runs.
    XiValueObjectImp* object = value->GetObjectPointer();
    if (!object || (read && object->GetScriptRefs() == 0 && !object->IsInDestructor()))
        return nullptr;
    return KeptMemberValue(*object, *member.name);
}

XiValueImp* XiExprCode::PlainMemberValue(XiValueObjectImp& object, const XiExprIdentifierImp& name) {
    return KeptMemberValue(object, name);
}

bool XiExprCode::PatternFlag(const Pattern& test, int32_t& flag) {
    // The pattern first, as the operator reads it; both are leaves.
    const char* patternText = TextAt(test.pattern);
    const char* text = patternText ? TextAt(test.text) : nullptr;
    if (!text)
        return false;
    flag = XiString::MatchWildcardText(text, patternText, test.mode) ? 1 : 0;
    return true;
}

bool XiExprCode::TextComparisonFlag(const TextComparison& comparison, int32_t& flag) const {
    // Both sides are pure: the left read first, as the operator reads it.
    // Two texts that are not null order alike in every null mode.
    XiValueImp* left = TextSide(comparison.left, comparison.leftMember);
    XiValueImp* right = left ? TextSide(comparison.right, comparison.rightMember) : nullptr;
    if (!right)
        return false;
    // The same bytes collate as equal in every order; only texts that
    // differ need the collation.
    const char* leftText = left->GetText();
    const char* rightText = right->GetText();
    const int32_t c = leftText && rightText && std::strcmp(leftText, rightText) == 0
                          ? 0
                          : left->Compare(XiHandle<XiValueImp>(right), kXiNullsFirst);
    if (c == kXiNotComparable)
        return false;
    flag = XiComparisonHolds(comparison.op, c) ? 1 : 0;
    return true;
}
