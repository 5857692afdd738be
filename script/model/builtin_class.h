#pragma once

#include "core/error.h"
#include "core/values/value_type.h"
#include "script/model/class_def.h"
#include "script/model/function_def.h"

class XiResourceImp;
class XiResVariableContextImp;

// A class whose methods the program implements. The project still declares
// it (kind, name, the methods' and constructors' names and arguments); each
// kind derives its class definition from this one, supplies the instances
// and builds the call of each method itself (MakeConstructorCall,
// MakeMethodCall). A built-in class has no member variables of its own
// declaration, no base class and no destructor.
class XiResBuiltInClassDefImp : public XiResClassDefImp {
    XI_TYPE_KIND(XiResBuiltInClassDefImp, XiResClassDefImp)

public:
    ~XiResBuiltInClassDefImp() override = default;

    void CreateInstance(XiHandle<XiValueObjectImp>& out) override = 0;

protected:
    // A class with an empty name.
    XiResBuiltInClassDefImp();
    XiResBuiltInClassDefImp(const XiResBuiltInClassDefImp& other) = default;

    // Reads the class node the reader stands on into the context: the
    // member scope is linked under it, every property is read (faults
    // through the reader) and a plain script object of the class becomes
    // the prototype of "this".
    void Read(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    // Kind (3), name (2), method (49), constructor (50); false otherwise.
    bool ReadProperty(XiResourceImp& reader) override;
    // Tells the call's error receiver that the kind implements no method of
    // the declared method's name (message 642), so that the call is not
    // dropped silently.
    static void ReportNotImplemented(XiResourceImp& callReader, const XiHandle<XiResFunctionDefImp>& method);
};

// A method or constructor of a built-in class: only a signature ("this"
// and the declared argument properties as they are written); no argument
// objects besides "this", no locals, no result type, no body. It makes no
// call itself: its class builds the call nodes.
class XiResBuiltInClassFunctionDefImp : public XiResFunctionDefImp {
    XI_TYPE_KIND(XiResBuiltInClassFunctionDefImp, XiResFunctionDefImp)

public:
    // A method from its declaration node; with a this-type "this" is its
    // first argument.
    XiResBuiltInClassFunctionDefImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                                    const XiValueType& thisType);
    // The named constructor of the class whose this-scope is the context.
    XiResBuiltInClassFunctionDefImp(const XiString& name, XiResourceImp& reader,
                                    const XiHandle<XiResVariableContextImp>& context,
                                    const XiValueType& thisType);
    XiResBuiltInClassFunctionDefImp(const XiResBuiltInClassFunctionDefImp& other);
    ~XiResBuiltInClassFunctionDefImp() override = default;

    // Empty: the class builds the calls.
    void MakeCall(XiResAction& out, XiResourceImp& callReader,
                  const XiHandle<XiResVariableContextImp>& context, int32_t mode) override;
    // Nothing.
    void Execute(const XiHandle<XiResVariableContextImp>& context) override;
    void Clone(XiHandle<XiResFunctionDefImp>& out) const override;

    const XiError& GetErrorReceiver() const noexcept { return errorReceiver_; }

private:
    void ReadAll(XiResourceImp& reader);
    bool ReadDeclaration(XiResourceImp& reader);

    XiError errorReceiver_; // the reader's; empty in a copy
};
