#pragma once

#include <cstdint>
#include <vector>

#include "core/expr/expr_node.h"
#include "core/values/value.h"

class XiValueImp;
class XiExprIdentifierImp;
class XiValueObjectImp;

// The compact form of a bound expression tree over LongInt numbers and
// Boolean flags: plain variables and literals, members named by an
// identifier of the object a plain variable holds (`row.qty`, a method's
// `this.n`), the arithmetic, shift, bitwise, comparison and logical
// operators, and at the root one side effect on a plain variable
// (assignment, compound assignment, increment or decrement) or on such a
// member (assignment, compound assignment); the object may also be the
// element of a plain Array variable indexed by a plain variable or a
// literal (`items[i].b`). Texts take part in two shapes:
// a pattern test (LIKE, EXACTLY) of two plain variables or literals, a
// comparison of two texts, each a plain variable, a literal or a member
// (`row.status == "open"`), and at
// the root the assignment of one text, or of two to four such texts joined,
// to a plain VarString variable. Double numbers take part in one shape: at the root the
// assignment or compound assignment to a plain Double variable of Double
// arithmetic (+, -, *, /) whose leaves are plain variables and literals of
// LongInt or Double numbers, answering 0; and at the root a comparison of
// two such operands, one of them a Double, answering its flag. Both run
// over a stack of Double numbers. It runs as a flat list of steps over a small stack of numbers,
// reading and writing the numbers where the variables keep them, without a
// value handle per node.
//
// The code answers exactly what the tree's own evaluation would answer, and
// it answers only while it can: every step checks what the tree's nodes
// would check (a variable holding a non-null LongInt of the plain value
// class, a variable of a class that stores through the plain assignment, a
// divisor that is not 0; for a member, an object that is there, alive where
// the value is read, and that has the member, of the plain access). When a
// check fails, Run answers false before any side effect, and the caller
// evaluates the tree the general way; it then computes the same pure
// operands again and makes the report the general path makes. Nothing of the compact form reports.
//
// The code holds plain pointers to the tree's nodes: the tree must outlive
// it and must not change after Compile (Bind, SetChild); whoever holds both
// compiles again or clears the code when the tree is replaced.
class XiExprCode {
public:
    XiExprCode() = default;
    // A copy is empty: it would point into another tree.
    XiExprCode(const XiExprCode&) noexcept {}
    XiExprCode& operator=(const XiExprCode&) = delete;

    // The compact form of the tree; false (the code empty) when a node is
    // outside it, or while compact forms are switched off.
    bool Compile(const XiExpr& root);
    // A node whose number the caller computes before Run and keeps in a
    // value handle, read as a variable's (a call's result).
    struct Operand {
        const XiExprImp* node;
        const XiHandle<XiValueImp>* slot;
    };
    // As Compile, the given nodes read from their slots.
    bool Compile(const XiExpr& root, const std::vector<Operand>& operands);
    // Whether Compile makes compact forms (on at start). Tests switch them
    // off to run the same script the general way and compare.
    static void SetEnabled(bool flag) noexcept;
    static bool IsEnabled() noexcept;
    void Clear() noexcept {
        steps_.clear();
        members_.clear();
        patterns_.clear();
        joins_.clear();
        textComparisons_.clear();
        root_ = nullptr;
        typeCode_ = kXiTypeUnknown;
        shape_ = kSteps;
        runner_ = nullptr;
    }
    bool IsSet() const noexcept { return root_ != nullptr; }
    // The tree compiled; null when empty.
    const XiExprImp* GetRoot() const noexcept { return root_; }
    // The root's type code: LongInt, Boolean, VarString (a join) or Double.
    int32_t GetTypeCode() const noexcept { return typeCode_; }
    // True when the root changes a variable.
    bool HasSideEffect() const noexcept { return sideEffect_; }
    // The value of the object's member that the identifier names, found as
    // the member operator finds it (through the identifier's lookup memo);
    // null where the member is missing or read and stored another way than
    // through its value.
    static XiValueImp* PlainMemberValue(XiValueObjectImp& object, const XiExprIdentifierImp& name);

    // Runs the code: the result's number (a flag is 0 or 1) into out and
    // true; false, nothing changed, when the general path must run instead.
    // REQUIRES: IsSet().
    [[gnu::always_inline]] bool Run(int32_t& out) const {
        // A lone variable or literal, the most frequent argument, read here.
        if (shape_ == kSingle) {
            const XiValueImp* value = steps_.front().slot->Get();
            return value && value->PeekLongInt(out);
        }
        // Every other shape has a runner of its own, chosen by Compile: one
        // call whose target the processor learns per statement, instead of
        // a test of the shape after another.
        return runner_(*this, out);
    }

private:
    enum Op : uint8_t;
    enum Shape : uint8_t;
    struct Step {
        Op op;
        // A load or fused step of a LongInt literal whose number is in
        // operand (see CompileLeaf): the runners made for it read no value.
        bool immediate;
        int32_t operand; // jump target, the operator of a compound assignment, or the immediate number
        // Where the variable or literal read or written keeps its value
        // handle: the member of the variable (or literal) node's object,
        // which lives as long as the tree does; read anew at every step,
        // since a variable may be given another value object.
        const XiHandle<XiValueImp>* slot;
    };

    // A pattern test of a text by a pattern, each a plain variable or a
    // literal: where they keep their values.
    struct Pattern {
        const XiHandle<XiValueImp>* text;
        const XiHandle<XiValueImp>* pattern;
        int32_t mode; // 1 for LIKE, 0 for EXACTLY
    };
    // A comparison of two texts, each a plain variable, a literal or a
    // member (by its index in members_, slot null).
    struct TextComparison {
        const XiHandle<XiValueImp>* left;
        const XiHandle<XiValueImp>* right;
        int32_t leftMember;
        int32_t rightMember;
        int32_t op; // the comparison operator
    };
    // Texts joined into a VarString variable of the plain access: one
    // (`t = o.b`) or more, each a plain variable, a literal or a member (by
    // its index in members_, slot null), joined left to right
    // (`a + ": " + o.b`).
    static constexpr int32_t kMaxJoinParts = 4;
    struct JoinPart {
        const XiHandle<XiValueImp>* slot;
        int32_t member;
    };
    struct Join {
        const XiHandle<XiValueImp>* target; // null without the plain access
        JoinPart parts[kMaxJoinParts];
        int32_t count;
    };
    // A member named by an identifier in the object a plain variable holds,
    // or the element of a plain Array variable that a LongInt leaf indexes.
    struct Member {
        const XiHandle<XiValueImp>* object; // the variable's value handle, as a step's slot
        const XiHandle<XiValueImp>* index;  // the index leaf's, or null for the variable's own object
        const XiExprIdentifierImp* name;    // the member's identifier node, with its lookup memo
        int32_t op;                         // a compound assignment's plain operator
        bool read = false;                  // a store that stands for a read too (see MemberValue)
    };

    // The value of the member variable, found as the member operator finds
    // it: null where the general path must run (see the class comment). A
    // read also needs the object alive, as reading a member does.
    static XiValueImp* MemberValue(const Member& member, bool read);
    // The text a String or VarString value gives as the pattern operators
    // read it ("" for a null one); null for any other value, whose test
    // goes the general way.
    static const char* TextAt(const XiHandle<XiValueImp>* slot) noexcept;
    // The pattern test of the node (LIKE, EXACTLY over plain texts); false,
    // nothing appended, for any other node.
    bool CompilePattern(const XiExprImp& node);
    // The comparison of two texts (see TextComparison); false, nothing
    // appended, for any other node.
    bool CompileTextComparison(const XiExprImp& node);
    // A side of a text comparison: the value, null where the general path
    // must run.
    XiValueImp* TextSide(const XiHandle<XiValueImp>* slot, int32_t member) const;
    // The root's assignment of texts joined (see Join); false, nothing
    // appended, for any other shape.
    bool CompileJoin(const XiExprImp& node);
    // The text of a part of a join as the operator reads it ("" for a null
    // one); null where the general path must run.
    const char* JoinPartText(const JoinPart& part) const;
    // The join's texts stored into its target; false, nothing changed,
    // where the general path must run.
    bool RunJoin(const Join& join) const;
    // The member reference of a member node inside the compact form; -1
    // (nothing appended) for any other node.
    int32_t CompileMember(const XiExprImp& node, int32_t op = 0);
    // The root's assignment `m = m op r` to a member m, op one of + - * %,
    // as the compound assignment `m op= r`; false, nothing appended, for
    // any other shape.
    bool CompileMemberUpdate(const XiExprImp& target, const XiExprImp& source);
    // Whether two member references name the same member of the same
    // object: the same object (and index) variables, the same member name.
    static bool SameMemberPlace(const Member& a, const Member& b);
    // The root's assignment or compound assignment to a member.
    bool CompileMemberStore(const XiExprImp& node, const XiExprImp& target, const XiExprImp& source);
    // Run's loop: from the first step, or (with members) from the step
    // with the numbers the loop without members had, up to fromTop. The
    // loop without members calls nothing and hands a member step on to
    // the loop with them.
    template <bool kMembers>
    bool RunFrom(const Step* from, const int32_t* fromStack, int32_t fromTop, int32_t& out) const;
    // What Run calls for a shape other than kSingle.
    using Runner = bool (*)(const XiExprCode& code, int32_t& out);
    // The runner of a LongInt or Boolean shape (expr_code_run.cpp) and of
    // a Double one (expr_code_double.cpp).
    Runner LongRunner() const;
    Runner DoubleRunner() const;
    // The runners of the shapes without the loop; each makes its steps'
    // own checks, in order. Those of the most frequent shapes are made for
    // the operators of their steps, so that none asks for them while it
    // runs: kOp and kNext a fused step's, kOperator a store's (kXiOpNone
    // for the plain assignment), kOperand an increment's bits.
    // kImmediate (a bit per leaf after the first, in order) marks the
    // leaves that are immediate steps.
    template <Op kOp, int kImmediate> static bool RunLeafPair(const XiExprCode& code, int32_t& out);
    template <Op kOp, Op kNext, int kImmediate>
    static bool RunLeafPairChain(const XiExprCode& code, int32_t& out);
    template <Op kOp, int kImmediate> static bool RunLeafPairStore(const XiExprCode& code, int32_t& out);
    template <int32_t kOperator, bool kImmediate>
    static bool RunLeafStore(const XiExprCode& code, int32_t& out);
    template <int32_t kOperand> static bool RunLoneStep(const XiExprCode& code, int32_t& out);
    bool RunLeafStore(int32_t& out) const;
    bool RunLoneMember(int32_t& out) const;
    bool RunLeafToMember(int32_t& out) const;
    // Whether the steps make a kChain.
    bool IsChain() const;
    // Run of kChain: the steps over one number kept out of memory.
    bool RunChain(int32_t& out) const;
    // A fused step's operator (kAddLoad .. kNotEqualLoad) on two numbers;
    // false for a remainder by 0, which the general path reports.
    static bool Fused(Op op, int32_t left, int32_t right, int32_t& out);
    // The flag of a pattern step and of a text comparison step into flag;
    // false where the general path must run.
    static bool PatternFlag(const Pattern& test, int32_t& flag);
    bool TextComparisonFlag(const TextComparison& comparison, int32_t& flag) const;
    // RunFrom<true>, never folded into the loop without members.
    [[gnu::noinline]] bool RunMembersFrom(const Step* step, const int32_t* stack, int32_t top,
                                          int32_t& out) const;
    // Appends the steps of a pure operand; false outside the compact form,
    // perhaps with steps appended, which Compile then clears. Its parts
    // below answer the same way.
    bool CompileOperand(const XiExprImp& node, int32_t depth);
    // A given operand, a plain variable or a literal: one load; false,
    // nothing appended, for any other node.
    bool CompileLeaf(const XiExprImp& node);
    // Negation, complement and NOT of the operand of the node's type.
    bool CompileUnary(const XiExprImp& node, int32_t op, int32_t code, int32_t depth);
    // A binary operator over LongInt or Boolean operands.
    bool CompileBinary(const XiExprImp& node, int32_t op, int32_t code, int32_t depth);
    // AND and OR: the left flag, the jump past the right one, the right flag.
    bool CompileLogic(int32_t op, const XiExprImp& left, const XiExprImp& right, int32_t depth);
    // An arithmetic operator, or where comparison is set a comparison, of
    // two LongInt operands; a leaf on either side is fused into its step.
    bool CompileNumberOperator(int32_t op, bool comparison, const XiExprImp& left, const XiExprImp& right,
                               int32_t depth);
    // The operand given to Compile that the node is; null for any other.
    const Operand* FindOperand(const XiExprImp& node) const noexcept;
    // The Double shape: its root, and a pure operand of it.
    bool CompileDoubleRoot(const XiExprImp& node);
    bool CompileDoubleOperand(const XiExprImp& node, int32_t depth);
    // A Boolean root: CompileRoot's forms, else a Double comparison.
    bool CompileBooleanRoot(const XiExprImp& node);
    // A comparison with a Double side whose sides are pure operands of the
    // Double shape: their numbers, then the flag.
    bool CompileDoubleComparison(const XiExprImp& node);
    // Run of the Double shape.
    bool RunDouble(int32_t& out) const;
    // Whether the Double steps make a kDoubleShort, and its run: a load,
    // fused operators (where kFused), then the last step, of kind kLast
    // (a store or a fused comparison) with the operator kOperator, over
    // one number. Each kind and operator of the last step has its own
    // runner, so that none asks for them while it runs. kImmediate: the
    // load is an immediate step (a LongInt literal, `x = x + 1`).
    bool IsDoubleShort() const;
    template <Op kLast, int32_t kOperator, bool kFused, bool kImmediate>
    static bool RunDoubleShort(const XiExprCode& code, int32_t& out);
    // The root's store of a Double number (compound: with the target's
    // number by the operator); false, nothing changed, where the general
    // path must run.
    static bool StoreDoubleAt(const Step& step, double number, bool compound);
    static bool StoreDoubleAt(const Step& step, double number, bool compound, int32_t op);
    bool CompileRoot(const XiExprImp& node);
    void Append(Op op, int32_t operand = 0, const XiHandle<XiValueImp>* slot = nullptr) {
        steps_.push_back(Step{op, false, operand, slot});
    }

    std::vector<Step> steps_;
    std::vector<Member> members_;                    // what member steps name, by their operand
    std::vector<Pattern> patterns_;                  // what pattern steps test, by their operand
    std::vector<Join> joins_;                        // what a join step stores, by its operand
    std::vector<TextComparison> textComparisons_;    // what a text comparison step compares
    const std::vector<Operand>* operands_ = nullptr; // while compiling only
    const XiExprImp* root_ = nullptr;
    int32_t typeCode_ = kXiTypeUnknown;
    int32_t maxDepth_ = 0;
    bool sideEffect_ = false;
    // What Run looks at first: one load, or steps that call out (members,
    // texts), take their own ways.
    // The shortest codes run without the loop: an increment or decrement
    // alone, two leaves with a fused operator, a leaf followed by fused
    // operators only, a leaf assigned or compound-assigned to a plain
    // variable, and a member read alone.
    enum Shape : uint8_t {
        kSteps,
        kSingle,
        kWithMembers,
        kLoneStep,
        kLeafPair,
        kLeafStore,
        kLeafChain,
        kDouble,
        kDoubleShort,  // a Double code of a load and fused steps (`x = x + 1`, `x >= 3e9`)
        kLoneMember,   // a member read alone (a method's `Return(n)`)
        kLeafToMember, // a leaf stored or combined into a member
        // A leaf and fused operators, each with a leaf on its right or its
        // left, perhaps stored into a plain variable (`s = s + (i * 3) % 7`).
        kChain
    };
    Shape shape_ = kSteps;
    Runner runner_ = nullptr; // the shape's runner; set with root_
};
