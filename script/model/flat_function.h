#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/object.h"
#include "script/model/variable_context.h"

class XiExprFunctionImp;
class XiExprIdentifierImp;
class XiExprImp;
class XiResActionImp;
class XiResActionUserFunctionImp;
class XiResVariableContextImp;
class XiValueImp;
struct XiCompactStatement;

// The flat form of a simple script function: a body of If, Return and
// assignment statements over LongInt arguments, LongInt locals of the body,
// literals, the arithmetic operators +, - and *, a remainder by a literal
// other than 0, the comparisons, && and || over comparisons without calls
// (which cannot fail or change anything, so that both sides computed give
// what the shortened evaluation gives), and calls of such functions, compiled
// once into a list of steps over numbered slots (the arguments by
// position, then the locals). A method's body may also
// read and assign LongInt members of "this", whose numbers take slots after
// the locals for one call (see CompileMethod).
// A call of such a function runs the steps with the arguments' numbers,
// not through the argument variables, the body's statement groups and the
// result values: nothing in the form can fail, report or give way, so it
// answers exactly what the general run would, making the same focus check
// per call and per statement run, against the same focus target, in the
// same order. Every way through the body ends in a Return, so no run
// misses one, and every local is assigned before it is read on every way,
// so no run meets the null a local starts a run with.
//
// Only bodies whose general run the form matches are compiled: exactly the
// plain classes of groups, scopes, nodes and calls, local variables only in
// the body's own group (LongInt, of the plain access), each statement with
// the compact form a group runs, and every Return into a LongInt result; anything else leaves the function
// the general way. The form holds the trees and statements it was made from; it is compiled again once
// anything is bound again (XiFlatEpoch moves), and a call's general run starts only before the form's first
// step.
class XiFlatFunction {
public:
    XiFlatFunction(const XiFlatFunction&) = delete;
    XiFlatFunction& operator=(const XiFlatFunction&) = delete;
    ~XiFlatFunction();

    // The form of the function that the call calls, with the form of every
    // function its body calls (kept by those functions' calls); empty when
    // the body is outside the form, and then waiting set where it may come
    // in once a call in it is bound (its first evaluation binds it). Called
    // only between runs of the form.
    static std::shared_ptr<XiFlatFunction> Compile(XiResActionUserFunctionImp& call, bool& waiting);
    // The form of a method's body as a call built it in its own scope
    // (formals[0] is "this", the others by-value LongInt arguments): its
    // statements may also read and assign LongInt members of "this", which
    // take slots after the locals; it calls no function. Empty when the
    // body is outside the form.
    static std::shared_ptr<XiFlatFunction> CompileMethod(const XiResActionImp& body,
                                                         const XiResVariableContextImp& scope,
                                                         const XiHandleArray& formals);

    // The body run with the arguments' numbers (one per formal slot); the
    // number of the Return it reached.
    int32_t Run(const int32_t* arguments) const {
        if (locals_ == 0)
            return RunIn(const_cast<int32_t*>(arguments));
        return RunWithLocals(arguments);
    }
    // Run for a call made by a statement: a body that returns at its first
    // statement without the statements' loop. (A form's own calls take Run:
    // the loop that recursion runs stays as it was.)
    int32_t RunCalled(const int32_t* arguments) const { return lone_ ? RunLone(arguments) : Run(arguments); }

    // A method's body run with the slots of its arguments, locals and
    // members (the members' numbers after the locals); an assignment to a
    // member stores into its value as well, one per member slot, each a
    // LongInt value of its own.
    int32_t RunMethod(int32_t* slots, XiValueImp* const* members) const { return RunIn(slots, members); }

    // The members of "this" a method's form reads, by member slot: the
    // identifiers that name them.
    int32_t GetMemberCount() const noexcept { return static_cast<int32_t>(members_.size()); }
    const XiExprIdentifierImp& MemberName(int32_t i) const { return *members_[static_cast<size_t>(i)]; }

    // The number of formal slots the run reads.
    int32_t GetSlotCount() const noexcept { return slots_; }
    // The number of the body group's local variables (slots after the
    // formal ones).
    int32_t GetLocalCount() const noexcept { return locals_; }
    // The body group's scope: the statements' run-time context.
    XiResVariableContextImp* GetScope() const noexcept { return focusScope_.Get(); }

    // Whether the call, made now, may run through its function's flat form
    // running nothing but the form's steps: a plain call of a script
    // function whose form is current, and none of the forms it runs (its
    // own, those of the functions it calls) has a focus target for its
    // checks, whose validation might run script; or a call of a method
    // (not a constructor or destructor), whose compact run declines before
    // it changes anything where its form's scope has one. False where the
    // call is to be left to its general way for anything but its steps to
    // run. The caller's own context's focus target is the caller's to ask.
    static bool RunsQuietly(const XiExprFunctionImp& call) noexcept;

    // Whether calls use the flat form (on at start, and only while compact
    // forms are on). Tests switch it off to run the same script the general
    // way and compare.
    static void SetEnabled(bool flag) noexcept;
    static bool IsEnabled() noexcept;

private:
    friend class XiFlatCompiler;
    XiFlatFunction() = default;

    enum Op : uint8_t {
        kSlot,   // push the argument at operand
        kNumber, // push operand
        kAdd,    // the two numbers on top (left on top, right below) combined
        kSubtract,
        kMultiply,
        kRemainder, // by a literal other than 0 (a remainder by 0 reports)
        kLessEqual,
        kGreaterEqual,
        kLess,
        kGreater,
        kEqual,
        kNotEqual,
        kAnd, // both flags on top set (a flag is 1 or 0)
        kOr,
        kFocus, // a call's focus check, before its actuals; the call's way chosen
        kCall,  // operand: the call's index; its actuals on top, first lowest
        // An operator (binary) whose right operand is a literal (operand),
        // fused with it: on the number on top, or on the slot at slot, the
        // number pushed (`k % 1000`, `k < 2`). A literal reads nothing, so
        // that it may be taken after the left operand.
        kWithNumber,
        kSlotWithNumber,
    };
    struct Step {
        Op op;
        Op binary;     // kWithNumber, kSlotWithNumber: the operator
        uint16_t slot; // kSlotWithNumber: the slot read
        int32_t operand;
    };
    struct Call {
        const XiFlatFunction* callee; // this form or one held in callees_
        int32_t count;                // actuals
    };
    // A Return, an If or an assignment, each with its expression's steps
    // [begin, end), or a jump. An If goes on with the next statement (its
    // Then block) on true and with target on false; a jump ends a block
    // that runs on past its If, at target.
    enum Kind : uint8_t {
        kReturn,
        kIf,
        kStore,       // the number into the local slot at target
        kStoreMember, // the number into the member slot at target and its value
        kJump,        // no statement: nothing checked
        kGroupJump,   // the end of a branch's group, which clears the action errors as it ends
    };
    struct Statement {
        int32_t begin;
        int32_t end;
        int32_t target;
        Kind kind;
        bool leaves; // one leaf, an operator over two leaves (and a literal), or two terms: see Leaves
    };

    // The run over slots that hold the arguments and room for the locals
    // (and a method's members, with their values).
    int32_t RunIn(int32_t* slots, XiValueImp* const* members = nullptr) const;
    // The arguments copied into slots with room for the locals, then RunIn.
    int32_t RunWithLocals(const int32_t* arguments) const;
    // RunIn of a body that returns at its first statement (see lone_): its
    // focus check and the number, without the statements' loop.
    int32_t RunLone(const int32_t* arguments) const;

    // The steps [begin, end) run over the arguments; the number left.
    int32_t Evaluate(int32_t begin, int32_t end, const int32_t* arguments) const;
    // The same for the most frequent expressions, without the loop: a
    // leaf, or an operator over two leaves (`a + b`, `k * 3 + j`), alone
    // or with its number fused with a literal (`v * v % 17`), a leaf
    // being a slot, a literal or an operator fused with a literal over a
    // slot (`k < 2`); or an operator over two terms, each a leaf or an
    // operator over two leaves (`v > peak && v < limit`, `a + b > c`), by
    // Terms.
    static int32_t Leaves(const Step* steps, int32_t count, const int32_t* arguments) noexcept;
    // Leaves' operator over two terms: 5 or 7 steps, the right term's first.
    static int32_t Terms(const Step* steps, int32_t count, const int32_t* arguments) noexcept;
    // A leaf's number (see Leaves).
    static int32_t Leaf(const Step& step, const int32_t* arguments) noexcept;
    // No scope of focusScopes_ has a focus target.
    bool FocusQuiet() const noexcept;
    // An operator's number over the left and the right operand.
    static int32_t Binary(Op op, int32_t left, int32_t right) noexcept;

    std::vector<Step> steps_;
    std::vector<Statement> statements_; // the body's first block first
    std::vector<Call> calls_;
    std::vector<std::shared_ptr<XiFlatFunction>> callees_; // other functions called
    std::vector<XiHandleBase> held_;                       // the trees and statements the steps stand for
    XiHandle<XiResVariableContextImp> focusScope_;         // the body group's scope, checked per statement
    // The scopes whose focus checks a run makes, each once: focusScope_ and
    // those of the forms it calls (held by callees_).
    std::vector<XiResVariableContextImp*> focusScopes_;
    XiResActionImp* body_ = nullptr;                       // the function's body, held in held_
    int32_t slots_ = 0;                                    // formal slots
    int32_t locals_ = 0;                                   // local slots after them
    std::vector<const XiExprIdentifierImp*> members_;      // a method's member slots after the locals; held
    // A function's body whose first statement is a Return of a leaf or of
    // an operator over two leaves, alone or with a literal (see Leaves),
    // which reads no local (none is assigned before it): RunCalled takes
    // RunLone.
    bool lone_ = false;
};

// Moves whenever a group or a call of a script is bound again or a
// statement list changes: a kept flat form made before is compiled again.
uint64_t XiFlatEpoch() noexcept;
void XiNextFlatEpoch() noexcept;
