#pragma once

#include "core/defs/node.h"
#include "core/error.h"
#include "script/model/class_def.h"
#include "script/model/function_def.h"
#include "script/model/user_function_call.h"

// A function written in the script: a function of a project, a method of a
// class, or a class's constructor or destructor. It adds the body (a group),
// the node the body was read from (recursive and method calls build the body
// afresh from it), the class a method defined outside its class belongs to,
// and the calls of the base class's constructor (first statement) and
// destructor (last statement). A call is a user-function statement made by
// MakeCall, which shares the function's local scope, arguments and body.
class XiResScriptFunctionDefImp : public XiResFunctionDefImp {
    XI_TYPE_KIND(XiResScriptFunctionDefImp, XiResFunctionDefImp)

public:
    // The function or method of a definition node; with a this-type, a
    // method whose "this" is its first argument.
    XiResScriptFunctionDefImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                              const XiValueType& thisType);
    // "Constructor" or "Destructor" of the class whose this-scope is the
    // context: its "this" is the scope's one variable; base-class calls are
    // added after the properties are read.
    XiResScriptFunctionDefImp(const XiString& name, XiResourceImp& reader,
                              const XiHandle<XiResVariableContextImp>& context, const XiValueType& thisType);
    // The base copy and a clone of the body.
    XiResScriptFunctionDefImp(const XiResScriptFunctionDefImp& other);
    ~XiResScriptFunctionDefImp() override;

    void GetBody(XiResAction& out) const override;
    void GetBodyNode(XiHandle<XiResNodeImp>& out) const override;
    bool AcceptArgument(const XiHandle<XiResArgumentImp>& argument, XiResourceImp& reader) override;
    void MakeCall(XiResAction& out, XiResourceImp& callReader,
                  const XiHandle<XiResVariableContextImp>& context, int32_t mode) override;
    // Re-links the local scope, binds the body in it and checks its returns.
    void SetParentContext(const XiHandle<XiResVariableContextImp>& context) override;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    // Runs the body (status dropped); nothing without one.
    void Execute(const XiHandle<XiResVariableContextImp>& context) override;
    void Clone(XiHandle<XiResFunctionDefImp>& out) const override;
    void SetBody(const XiResAction& body, const XiHandle<XiResNodeImp>& bodyNode) override;

    const XiHandle<XiResClassDefImp>& GetOwnerClass() const noexcept { return ownerClass_; }

private:
    void ReadAll(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                 const XiValueType& thisType);
    bool ReadProperty(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                      const XiValueType& thisType);
    void ReadBody(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    void ReadBaseConstructorCall(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                                 const XiValueType& thisType);
    void AddBaseCalls(XiResourceImp& reader, const XiString& name, const XiValueType& thisType);
    bool ArgumentsAgree(const XiResArgumentImp& mine, const XiResArgumentImp& declared,
                        XiResourceImp& reader);

    XiResAction body_;                      // a group, a single statement or empty
    XiHandle<XiResNodeImp> bodyNode_;       // the node the body was read from
    uint8_t callsBaseConstructor_ = 0;      // the definition calls a base constructor itself
    XiError errorReceiver_;                 // the reader's; later return-type errors go here
    XiHandle<XiResClassDefImp> ownerClass_; // the class of an out-of-class method definition
    // Last, so that the frames (and the bodies built in them) go before
    // the body and the scopes they were built from.
    XiResCallFrames frames_; // idle frames of this function's calls
};

// Wraps a base-class constructor or destructor call of the class type into a
// construct statement placed first (atEnd false) or last in the body.
void XiAddConstructStatement(XiResAction& body, const XiExpr& call, const XiValueType& classType, bool atEnd);
