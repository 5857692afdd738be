#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/error.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value_type.h"
#include "core/values/variable.h"
#include "script/model/action.h"

class XiResourceImp;
class XiResVariableContextImp;
class XiResCompositePropertyImp;
class XiResNodeImp;
class XiResArgumentImp;
class XiExprImp;

// Keywords of a function definition node.
enum XiResFunctionKeyword : int32_t {
    kXiKwFunctionBody = 1030,        // the statements (a group)
    kXiKwFunctionDefinition = 1034,  // a function or a method
    kXiKwFunctionResult = 1036,      // composite: the result type
    kXiKwFunctionArgument = 1037,    // composite: one argument
    kXiKwArgumentByReference = 1038, // boolean
    kXiKwArgumentDefault = 1759,     // expression
    kXiKwArgumentOptional = 1789,    // boolean
    kXiKwBaseConstructorCall = 1045, // expression: an explicit base-class constructor call
};

// Call modes handed to MakeCall.
enum XiResCallMode : int32_t {
    kXiCallPlain = 0,     // a function found by name in a scope
    kXiCallMethod = 1,    // a method of "this" or of an object expression
    kXiCallQualified = 2, // a method named Class::method
};

// Base of every callable of the script language: script functions, methods
// of built-in classes and library functions. It owns the name (the name of
// its call signature), the signature (one expression property per argument,
// keyword ids counted from 1 in declaration order; a method's "this" takes
// 1), the result type, the declared arguments and the local scope in which
// they and the locals live. A call is a definition node on the signature
// whose children carry the argument expressions by name (MakeCallNode).
class XiResFunctionDefImp : public XiImp {
    XI_TYPE_KIND(XiResFunctionDefImp, XiImp)

public:
    ~XiResFunctionDefImp() override;

    // The signature's name; empty before the name is read.
    virtual void GetName(XiString& out) const;
    virtual void GetBody(XiResAction& out) const;
    virtual void GetBodyNode(XiHandle<XiResNodeImp>& out) const;
    // Whether a read argument may be declared; true here.
    virtual bool AcceptArgument(const XiHandle<XiResArgumentImp>& argument, XiResourceImp& reader);
    // The statement that performs a call read from the call reader (a reader
    // over a call node built by MakeCallNode).
    virtual void MakeCall(XiResAction& out, XiResourceImp& callReader,
                          const XiHandle<XiResVariableContextImp>& context, int32_t mode) = 0;
    // Links the local scope under the context.
    virtual void SetParentContext(const XiHandle<XiResVariableContextImp>& context);
    virtual void Bind(const XiHandle<XiResVariableContextImp>& context);
    virtual void Execute(const XiHandle<XiResVariableContextImp>& context) = 0;
    // A new definition equal to this one, for a cloned scope.
    virtual void Clone(XiHandle<XiResFunctionDefImp>& out) const = 0;
    virtual void SetBody(const XiResAction& body, const XiHandle<XiResNodeImp>& bodyNode);

    // One property of a function definition (name, result type, argument);
    // false for another keyword. Faults are reported through the reader.
    bool ReadProperty(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    // Both signatures hold the same argument names (and as many of them).
    bool HasSameArguments(const XiHandle<XiResFunctionDefImp>& other) const;
    // The call node of the function for the argument node's named arguments,
    // with a "this" child for the object expression when one is given.
    // Empty, with message 643 (severity 1) to the receiver, when an argument
    // name is not in the signature.
    static void MakeCallNode(XiHandle<XiResNodeImp>& out, const XiHandle<XiResFunctionDefImp>& function,
                             const XiHandle<XiResNodeImp>& arguments, const XiExpr& self,
                             const XiError& errors);
    // The declared argument of that name (case-sensitive), or empty.
    void FindArgument(XiHandle<XiResArgumentImp>& out, const XiString& name) const;

    const XiHandle<XiResCompositePropertyImp>& GetSignature() const noexcept { return signature_; }
    const XiValueType& GetResultType() const noexcept { return resultType_; }
    const XiHandle<XiResVariableContextImp>& GetLocalContext() const noexcept { return localContext_; }
    int32_t GetArgumentCount() const noexcept { return argumentCount_; }
    const XiHandleArray& GetArguments() const noexcept { return arguments_; }
    bool IsQualifiedByClass() const noexcept { return qualifiedByClass_ != 0; }

    // Makers of the argument objects and local scopes of every function made
    // afterwards; the run-time application installs its own.
    using ArgumentMaker = void (*)(XiHandle<XiResArgumentImp>& out, XiResourceImp& reader,
                                   const XiHandle<XiResVariableContextImp>& context,
                                   XiResFunctionDefImp* owner);
    using LocalContextMaker = void (*)(XiHandle<XiResVariableContextImp>& out);
    static void SetArgumentMaker(ArgumentMaker maker);
    static void SetLocalContextMaker(LocalContextMaker maker);
    static void MakeLocalContext(XiHandle<XiResVariableContextImp>& out);

protected:
    // Empty signature and result, a local scope from the maker.
    XiResFunctionDefImp();
    // The same signature and result type, a clone of the local scope and of
    // every argument.
    XiResFunctionDefImp(const XiResFunctionDefImp& other);

    // A new signature of the name, with "this" when a method's this was declared.
    void StartSignature(const XiString& name);
    // Declares an implicit "this" argument bound to the variable.
    void AddThisArgument(const XiString& name, const XiValueType& type,
                         const XiHandle<XiVariableImp>& variable);
    // A method read inside its class: a fresh reference variable "this" of
    // the type in the local scope, which must still be empty, and the
    // implicit argument bound to it.
    void DeclareThis(const XiValueType& type);
    // A method read outside its class: the implicit argument bound to the
    // class scope's variable 0. Nothing when the type is empty or the scope
    // holds no script variable there.
    void BindThisTo(const XiHandle<XiResVariableContextImp>& context, const XiValueType& type);
    void SetQualifiedByClass(bool flag) noexcept { qualifiedByClass_ = flag ? 1 : 0; }
    // For definitions that read their own argument and result declarations.
    void SetResultType(const XiValueType& type) { resultType_ = type; }
    void SetArgumentCount(int32_t count) noexcept { argumentCount_ = count; }
    void SetLocalContext(const XiHandle<XiResVariableContextImp>& context) { localContext_ = context; }

private:
    void ReadResultType(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    void ReadArgument(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);

    XiHandle<XiResCompositePropertyImp> signature_;  // name = the function's name
    XiValueType resultType_;                         // empty without result
    XiHandle<XiResVariableContextImp> localContext_; // arguments and locals
    int32_t argumentCount_ = 0;                      // keyword id of the last argument property
    XiHandleArray arguments_{10};                    // XiResArgumentImp in declaration order
    uint8_t qualifiedByClass_ = 0;                   // defined outside its class
};

using XiResFunctionDef = XiHandle<XiResFunctionDefImp>;

// Reports the message through the reader (its source reference attached).
void XiReportThroughReader(XiResourceImp& reader, int32_t id, const XiString& a = XiString(),
                           const XiString& b = XiString());
