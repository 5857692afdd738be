#pragma once

#include <cstdint>
#include <typeinfo>

#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "core/values/value_type.h"
#include "script/model/script_variable.h"

class XiResourceImp;
class XiResVariableContextImp;
class XiResFunctionDefImp;
class XiResVariableImp;

// Run-time statuses of PassActual; on each the argument's variable is null.
enum XiResPassStatus : int32_t {
    kXiPassOk = 0,
    kXiPassTypeCheckFailed = 1, // the actual does not type-check, or no variable
    kXiPassNoValue = 2,         // the actual gave no value
    kXiPassRefused = 3,         // the value does not suit the declared type
};

// One declared argument of a function, method or constructor: name, type,
// whether it is passed by reference, whether a call must give it, and its
// default. It is tied to a variable of the function's local scope (owned by
// that scope), checks an actual argument when a call is bound and moves the
// actual value into the variable when the call runs. While a by-reference
// call runs the variable shares the caller's value; the variable's own value
// waits in the saved value until RestoreVariable.
class XiResArgumentImp : public XiImp {
    XI_TYPE_OWN(XiResArgumentImp)

public:
    // Empty name and type, by value, required.
    XiResArgumentImp();
    // Reads an argument node (faults through the reader); the argument is
    // made whatever it reads, the function decides whether to declare it.
    XiResArgumentImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                     XiResFunctionDefImp* owner);
    // An argument already bound to its variable (the implicit "this").
    XiResArgumentImp(const XiString& name, const XiValueType& type, XiResVariableImp* variable,
                     bool byReference, bool required);
    // Shares the type and the variable; the default is copied deeply.
    XiResArgumentImp(const XiResArgumentImp& other);
    ~XiResArgumentImp() override = default;
    XiResArgumentImp& operator=(const XiResArgumentImp&) = delete;

    virtual void Clone(XiHandle<XiResArgumentImp>& out) const;
    // Ties the argument to the variable of its name in the local scope, made
    // and added there when missing; nothing while the type is unknown.
    virtual void DeclareVariable(const XiHandle<XiResVariableContextImp>& local);
    // Binds the actual expression in the context and checks it against the
    // argument (663, 662, 741 to the context's errors with code 1).
    virtual void BindActual(XiExpr& actual, const XiHandle<XiResVariableContextImp>& context);
    // Moves the actual's value into the variable (status: XiResPassStatus,
    // only ever raised).
    virtual void PassActual(const XiExpr& actual, const XiHandle<XiResVariableContextImp>& context,
                            const XiHandle<XiResVariableContextImp>& runtime, int32_t& status);
    // What PassActual does with an actual whose value is the non-null
    // LongInt number, done without the value: the number stored into the
    // variable as its plain assignment stores it. False, nothing changed,
    // whenever PassActual would do anything else (another class of argument
    // or variable, by reference, an Object or refused type, another type of
    // value held); the caller then passes the actual the general way.
    [[gnu::always_inline]] inline bool PassNumber(int32_t number);
    // What PassActual does for a by-reference argument whose actual is a
    // plain variable node (of exactly that class) holding a value the
    // argument accepts: the variable's value shared into the argument's
    // variable, without the node's general evaluation. False, nothing
    // changed, for anything else; the caller then passes it the general way.
    bool PassVariableReference(const XiExprImp* actual);
    // Whether PassVariableReference would pass the actual; nothing changed.
    bool TakesVariableReference(const XiExprImp* actual) const;
    // TakesVariableReference in two steps, for a caller that asks the
    // object's class itself: the value the pass would share, null where
    // the pass is not plain (its type not yet asked) ...
    const XiValueImp* PlainReferenceValue(const XiExprImp* actual) const;
    // ... and whether the argument accepts that value, an Object holding
    // an instance of objectClass.
    bool AcceptsObject(const XiValueImp& value, const XiValueObjectDefImp* objectClass) const;
    // Whether PassNumber would take a number in place (the argument's own
    // LongInt value); nothing changed. In line: a method call's compact
    // run asks it for each argument.
    [[gnu::always_inline]] bool TakesNumber() const noexcept {
        if (!PlainPass() || !variable_ || byReference_ ||
            (type_.IsSet() && type_->GetTypeCode() == kXiTypeObject) || !VariablePlain())
            return false;
        const XiValueImp* own = variable_->GetValueHandle().Get();
        return own && own->GetTypeCode() == kXiTypeLongInt;
    }
    // True when PassActual and RestoreVariable are this class's own for
    // this argument, so that PassNumber may stand in for them. Each class
    // answers for itself alone: one deriving from it answers false until it
    // says otherwise. PassNumber asks once: the answer must not change
    // after the argument is made.
    virtual bool HasPlainPass() const noexcept { return typeid(*this) == typeid(XiResArgumentImp); }
    // Gives the variable its own value back after a by-reference call.
    virtual void RestoreVariable(const XiExpr& actual, const XiHandle<XiResVariableContextImp>& context,
                                 const XiHandle<XiResVariableContextImp>& runtime);
    // One property of the argument node; always true.
    virtual bool ReadProperty(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                              XiResFunctionDefImp* owner);
    // Resolves a class named before it was declared (657 to the context's
    // errors when it still is not) and then declares the variable.
    void ResolveClassName(const XiHandle<XiResVariableContextImp>& context);

    const XiString& GetName() const noexcept { return name_; }
    const XiValueType& GetType() const noexcept { return type_; }
    bool IsByReference() const noexcept { return byReference_ != 0; }
    bool IsRequired() const noexcept { return required_ != 0; }
    const XiValue& GetDefaultValue() const noexcept { return defaultValue_; }
    XiResVariableImp* GetVariable() const noexcept { return variable_; }
    const XiString& GetClassName() const noexcept { return className_; }

protected:
    // For arguments that pass rows: they are always passed by reference.
    void SetByReference(bool on) noexcept { byReference_ = on ? 1 : 0; }
    // For arguments that take their name from what they pass.
    void SetName(const XiString& name) { name_ = name; }

private:
    void ReadDefault(XiResourceImp& reader);
    void ReadClass(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                   XiResFunctionDefImp* owner);
    void Finish(XiResourceImp& reader);
    // Whether a value of the actual type (and class) is accepted.
    bool Accepts(int32_t code, const XiValueObjectDefImp* actualClass, bool hasType) const;
    void PassObject(const XiValue& value);
    bool PlainPass() const noexcept {
        if (plainPass_ == kPlainPassUnasked)
            plainPass_ = HasPlainPass() ? 1 : 0;
        return plainPass_ != 0;
    }

    // The variable's HasPlainAccess, asked once per variable (its class
    // never changes).
    // REQUIRES: variable_ is set.
    bool VariablePlain() const noexcept {
        if (variablePlain_ == kPlainPassUnasked)
            variablePlain_ = variable_->HasPlainAccess() ? 1 : 0;
        return variablePlain_ != 0;
    }

    static constexpr uint8_t kPlainPassUnasked = 2;

    XiString name_;                                     // also the variable's name
    XiValueType type_;                                  // empty while a class name waits
    uint8_t byReference_ = 0;                           // passed by reference
    uint8_t required_ = 1;                              // a call must give it
    mutable uint8_t plainPass_ = kPlainPassUnasked;     // HasPlainPass's answer, once asked
    mutable uint8_t variablePlain_ = kPlainPassUnasked; // VariablePlain's answer for variable_
    XiValue defaultValue_;                              // used when a call omits it
    XiResVariableImp* variable_ = nullptr;              // in the local scope, which owns it
    XiValue savedValue_;                                // the variable's own value during a by-reference call
    XiString className_;                                // a class not yet declared when read
};

using XiResArgument = XiHandle<XiResArgumentImp>;

// Inline: every call of a script function passes its numbers through it.
bool XiResArgumentImp::PassNumber(int32_t number) {
    if (!PlainPass() || !variable_ || byReference_ ||
        (type_.IsSet() && type_->GetTypeCode() == kXiTypeObject) || !VariablePlain())
        return false;
    // Only a LongInt value takes the number in place, and a LongInt
    // argument accepts a LongInt actual whatever its expression names.
    XiValueImp* own = variable_->GetValueHandle().Get();
    return own && own->StoreLongInt(number);
}
