#pragma once

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "core/array.h"
#include "core/defs/node.h"
#include "core/expr/expr_code.h"
#include "script/model/action.h"

class XiResourceImp;
class XiResArgumentImp;
class XiResClassDefImp;
class XiResFunctionDefImp;
class XiValueObjectImp;
class XiValueObjectDefImp;
class XiFlatFunction;

// The call of a script function: the statement a function-call node runs.
// It shares the function's local scope, argument objects (its own copies of
// them) and body; a plain call passes the actual arguments into the
// argument variables, runs the body and undoes the bindings. A call made
// while the body runs (recursion) or while a plain call passes its
// arguments (an actual that calls the function again), and a method call,
// build the body afresh from its node in a fresh scope. A plain or
// recursive call answers 0 whatever the body answered; a method call 3
// after its failures.
// A fresh scope and the body built in it are kept for the next call of the
// same kind once the body ran, as long as building it reported nothing: a
// later build from the same node, for an object of the same class and
// arguments of the same types, would give the same bound body, and the body
// re-initialises its locals whenever it runs.
// A fresh scope of a script function's call, the copies of the formals
// declared in it, and the body last built there with what it was built for.
struct XiResCallFrame {
    XiResCallFrame() = default;
    // Out of line: every call hands a frame back, and the holder's test for
    // an empty pointer then stays in the call instead of a call of its own.
    ~XiResCallFrame();
    XiResCallFrame(const XiResCallFrame&) = delete;
    XiResCallFrame& operator=(const XiResCallFrame&) = delete;

    XiHandle<XiResVariableContextImp> scope;
    XiHandleArray formals{10};
    XiResAction body; // empty until a clean build
    // What the body was built for, held so that no other object can take
    // their place: the node it was read from, the class "this" held and the
    // formals' value types.
    XiResNode bodyNode;
    XiHandle<XiValueObjectDefImp> objectClass;
    std::vector<XiValueType> argumentTypes;
    // A method body's flat form (see XiFlatFunction::CompileMethod),
    // compiled from flatBody at flatEpoch; empty where the body has none.
    std::shared_ptr<XiFlatFunction> flat;
    const XiResActionImp* flatBody = nullptr;
    uint64_t flatEpoch = 0;

    // The type a method's "this" takes for one call, of the class: the one
    // kept here while nothing else holds it and it reads as it was made,
    // else a new one.
    const XiValueType& ThisType(XiValueObjectDefImp* classDef);

private:
    XiValueType thisType; // the last type ThisType made
    // What thisType read when it was made (see ThisType).
    std::tuple<int32_t, int32_t, int32_t, int32_t, bool, bool, bool, const XiValueTypeImp*,
               const XiValueObjectDefImp*>
        thisTypeMade;
};

// The idle frames of one script function, shared by all its calls: a frame
// is taken for the length of one recursive or method call and given back,
// so the function keeps as many as its calls ever ran nested (not one per
// call site and path), and the bodies it runs stay few and warm. Every call
// of a function passes the same declared arguments, so any idle frame suits
// any of its calls; its body is checked against what the call runs before
// it is reused. Owned by the function's definition.
struct XiResCallFrames {
    std::vector<std::unique_ptr<XiResCallFrame>> idle[2]; // recursive, method calls
    // The function's flat form (see XiFlatFunction), when its body has one:
    // compiled from flatBody at flatEpoch. A body whose calls were not all
    // bound yet (their first evaluation binds them) is tried again after
    // flatWait more calls, the wait doubled at every try.
    std::shared_ptr<XiFlatFunction> flat;
    const XiResActionImp* flatBody = nullptr;
    uint64_t flatEpoch = 0;
    uint32_t flatWait = 1; // the first call binds what it reaches
    uint32_t flatTries = 0;
};

class XiResActionUserFunctionImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionUserFunctionImp, XiResActionImp)

public:
    XiResActionUserFunctionImp(XiResourceImp& callReader, const XiValueType& resultType,
                               const XiHandle<XiResVariableContextImp>& localContext, XiResActionImp* body,
                               int32_t argumentCount, const XiString& name, const XiResNode& bodyNode,
                               const XiHandleArray& arguments, bool methodCall);
    XiResActionUserFunctionImp(const XiResActionUserFunctionImp& other);
    ~XiResActionUserFunctionImp() override = default;

    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override;

    void SetModes(bool methodCall, bool qualified) noexcept {
        methodCall_ = methodCall ? 1 : 0;
        qualified_ = qualified ? 1 : 0;
    }
    const XiString& GetName() const noexcept { return name_; }
    // The call made as Execute makes it, through the function's flat form
    // (a plain call) or its body's (a method call, see RunCompactMethod),
    // its number into number: true where the form ran; false, nothing done
    // (no focus check made), where Execute must run instead: the context
    // has a focus target to check, the call is of another kind or its
    // result type is not LongInt, or the form is missing or does not take
    // the call's values.
    bool RunFlatNumber(const XiHandle<XiResVariableContextImp>& context, int32_t& number);
    // The function's shared idle frames (not owned; the definition outlives
    // its calls); without it the call keeps idle frames of its own.
    void SetFrameStore(XiResCallFrames* store) noexcept { sharedFrames_ = store; }

protected:
    // The bound argument expressions by position ("this" first; empty where
    // a call gives none) and this call's copies of the declared arguments.
    const XiHandleArray& GetActuals() const noexcept { return actuals_; }
    const XiHandleArray& GetFormals() const noexcept { return formals_; }
    const XiHandle<XiResVariableContextImp>& GetCallLocalContext() const noexcept { return localContext_; }
    int32_t GetArgumentCount() const noexcept { return argumentCount_; }

private:
    friend class XiFlatCompiler;
    bool IsConstructorOrDestructor() const noexcept { return constructorOrDestructor_ != 0; }
    // Passes the pairs from first up to (not including) end, each actual
    // evaluated once; the failure code of the first pair that failed, 0
    // when none did.
    int32_t PassArguments(const XiHandleArray& formals, const XiHandle<XiResVariableContextImp>& scope,
                          const XiHandle<XiResVariableContextImp>& runtime, int32_t first, int32_t end);
    // Passes a pure LongInt actual through its compact form; false when the
    // general pass must run instead.
    bool PassCompact(XiResArgumentImp* formal, XiExprImp* actual, int32_t index);
    // Whether the actual at index is the tree its compact form was made of.
    bool HasCompactForm(const XiExprImp* actual, int32_t index) const noexcept;
    void UndoArguments(const XiHandleArray& formals, const XiHandle<XiResVariableContextImp>& scope,
                       const XiHandle<XiResVariableContextImp>& runtime);
    using Frame = XiResCallFrame;
    // A fresh scope beside the local one, holding copies of the formals.
    void MakeFreshScope(XiHandle<XiResVariableContextImp>& scope, XiHandleArray& formals, bool method);
    // An idle frame of the kind (method or recursive call) with its scope
    // linked as a fresh one is; a new one when none is idle.
    std::unique_ptr<Frame> TakeFrame(bool method);
    // Keeps the frame for the next call when it holds a body; otherwise
    // unlinks its scope and drops it.
    void KeepFrame(std::unique_ptr<Frame> frame, bool method);
    // Runs the frame's body when it was built for the same node, class and
    // argument types; otherwise builds, binds and runs a body from the node in
    // the frame's scope, and keeps it when building reported nothing.
    ExecuteStatus RunFreshBody(Frame& frame, const XiResNode& bodyNode,
                               const XiHandle<XiValueObjectDefImp>& objectClass,
                               const XiHandle<XiResVariableContextImp>& runtime, const XiValue& result);
    // RunFreshBody's second case (kept out of line: the kept body is the
    // common one and runs without a call of its own).
    ExecuteStatus BuildAndRunBody(Frame& frame, const XiResNode& bodyNode,
                                  const XiHandle<XiValueObjectDefImp>& objectClass,
                                  const XiHandle<XiResVariableContextImp>& runtime, const XiValue& result);
    // A plain call of a function with a body and a LongInt result, each
    // declared argument a LongInt passed by value and given by the call:
    // what a flat form can stand for.
    bool TakesFlatForm() const noexcept;
    // A plain call through the function's flat form: true, with the result
    // stored, where the form ran; false, before any step, where the general
    // way must run (no form, or an argument or result it does not take).
    bool RunFlat(const XiValue& result);
    // RunFlat's steps, the number into number; a result given must be a
    // LongInt value (checked where RunFlat checks it).
    bool RunFlatForm(const XiValue* result, int32_t& number);
    // Compiles the function's flat form when the bindings seem settled.
    [[gnu::noinline]] void RenewFlat(XiResCallFrames& store, uint64_t epoch);
    ExecuteStatus PlainCall(const XiHandle<XiResVariableContextImp>& context, const XiValue& result);
    ExecuteStatus RecursiveCall(const XiHandle<XiResVariableContextImp>& context, const XiValue& result);
    ExecuteStatus MethodCall(const XiHandle<XiResVariableContextImp>& context, const XiValue& result);
    // A method call through the flat form of the body its idle frame holds,
    // without taking the frame or passing the arguments: true, with its
    // number, where the form ran; false, nothing changed, where the
    // general way must run (it would report something, take another way or
    // build another body, or the form does not take the call's values).
    // A result given must be a LongInt value (checked among the first
    // checks).
    bool RunCompactMethod(const XiHandle<XiResVariableContextImp>& context, const XiValue* result,
                          int32_t& number);
    // The frame's flat form for its body, compiled anew when the body or
    // the bindings changed (epoch: XiFlatEpoch() as the caller read it, no
    // binding since); null when there is none.
    const XiFlatFunction* MethodForm(Frame& frame, uint64_t epoch);
    ExecuteStatus RunMethod(const XiHandle<XiValueObjectImp>& object, XiResArgumentImp* self,
                            const XiValue& thisValue, Frame& frame,
                            const XiHandle<XiResVariableContextImp>& context, const XiValue& result);
    void ReportMissingReturn(const XiValue& result, ExecuteStatus status);

    XiHandleArray actuals_{10};                      // XiExprImp per position (empty where none)
    std::vector<XiExprCode> actualCodes_;            // the actuals' compact forms, by position
    XiHandleArray formals_{10};                      // this call's copies of XiResArgumentImp
    XiHandle<XiResVariableContextImp> localContext_; // the function's, shared
    XiResActionImp* body_;                           // the function's body; not counted
    uint8_t methodCall_ = 0;                         // call mode 1 or 2
    uint8_t qualified_ = 0;                          // call mode 2
    int32_t argumentCount_;                          // position of the last argument
    XiString name_;                                  // the function's name
    XiResNode bodyNode_;                             // to build the body afresh
    uint8_t missingBodyReported_ = 0;                // 771 reported once
    // The method a call resolved last, when the object's class held it
    // itself: it serves again while that class has the same member scope
    // holding it at the same place and nothing was bound since (functions
    // are only appended, so nothing before it can start to match). Raw
    // pointers: a handle from a call into its class would hold a cycle.
    const XiResClassDefImp* memoClass_ = nullptr;
    const XiResVariableContextImp* memoScope_ = nullptr;
    XiResFunctionDefImp* memoMethod_ = nullptr;
    int32_t memoIndex_ = -1;
    uint64_t memoEpoch_ = 0;
    uint8_t constructorOrDestructor_ = 0;            // the name is "Constructor" or "Destructor"
    uint8_t bound_ = 0;                              // Bind ran (again: kept flat forms are stale)
    uint8_t flatCompact_ = 0;                        // TakesFlatForm, every actual compact (at Bind)
    XiResCallFrames ownFrames_;                      // used without the function's store
    XiResCallFrames* sharedFrames_ = nullptr;        // the function's; not owned
};
