#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/variable.h"
#include "script/model/class_def.h"

class XiResourceImp;
class XiResVariableContextImp;
class XiChangedVariableList;

// Keywords of a variable declaration node and of the base types it names.
enum XiResDeclarationKeyword : int32_t {
    kXiKwVariable = 1003,        // a variable declaration (also 1847)
    kXiKwVariableName = 1004,    // name: the name and the alias
    kXiKwBaseType = 1005,        // keyword: one of the base type keywords below
    kXiKwLength = 1006,          // integer: characters, or digits of a Numeric
    kXiKwDecimals = 1039,        // integer
    kXiKwNamedType = 1040,       // name of a declared type; also a type declaration
    kXiKwDimension = 1041,       // integer: one array dimension, outermost first
    kXiKwClassName = 1042,       // name: the variable refers to an object of the class
    kXiKwConstructorCall = 1045, // expression: a call of a class name
    kXiKwNameExpression = 1846,  // expression evaluated at initialisation
    kXiKwVariableValue = 1028,   // a written variable's scalar value
    kXiKwArrayElement = 1825,    // one written array element
};

// A variable declared in the script language: a global or local variable, a
// class member, the variable behind an argument or the temporary object of a
// constructor call. Besides the plain variable's name, alias and value it
// records how its type was given and how its object is built, and it carries
// the operations that scopes apply to all their variables at run time.
class XiResVariableImp : public XiVariableImp {
    XI_TYPE_KIND(XiResVariableImp, XiVariableImp)

public:
    // A new value of the type (an Object type creates an instance).
    XiResVariableImp(const XiString& name, const XiValueType& type);
    // Shares the value object.
    XiResVariableImp(const XiString& name, const XiValue& value);
    // Empty name, no value.
    XiResVariableImp();
    // Reads the declaration the reader stands on; messages go through the
    // reader. Without a usable type the variable keeps no value (HasType).
    XiResVariableImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    // The temporary object of a constructor call inside an expression: no
    // name, a new value of the type; the class's this-scope is linked under
    // the context and both expressions are prepared in it.
    XiResVariableImp(const XiExpr& constructorCall, const XiValueType& type,
                     const XiHandle<XiResVariableContextImp>& context, const XiExpr& nameExpression);
    ~XiResVariableImp() override = default;

    // Object values give up their script reference (array elements too).
    void ReleaseObjects() override;
    // Same name, a fresh value of the current type; the initial value is not
    // copied.
    void Clone(XiHandle<XiVariableImp>& out) override;
    // Resizes each nesting level to the next count, outermost first.
    void ApplyDimensions(const std::vector<int32_t>& counts) override;
    // The plain access of the base, for this class alone.
    bool HasPlainAccess() const noexcept override { return typeid(*this) == typeid(XiResVariableImp); }
    // Appends this variable to the list when its value differs from the other
    // variable's (a saved copy); true then.
    virtual bool AppendIfChanged(XiChangedVariableList& list, const XiHandle<XiVariableImp>& other);

    // Prepares the value for a run: objects are made fresh or cleared by the
    // declaration's rules, scalars become null.
    void Initialise(const XiHandle<XiResVariableContextImp>& context);
    void ResetToInitialValue();
    void SetInitialValue(const XiValue& value);
    void AddScriptReference(bool add);
    bool HasType() const noexcept { return GetValueHandle().IsSet(); }

    bool IsReferenceVariable() const noexcept { return isReference_ != 0; }
    void SetReferenceVariable(bool flag) noexcept { isReference_ = flag ? 1 : 0; }
    const XiExpr& GetConstructorCall() const noexcept { return constructorCall_; }
    const XiExpr& GetNameExpression() const noexcept { return nameExpression_; }
    const XiValue& GetInitialValue() const noexcept { return initialValue_; }

    // The type properties shared by every declaration (base type, length,
    // decimals, dimension); false, nothing touched, for another keyword.
    static bool ReadTypeProperty(XiResourceImp& reader, XiValueType& type);
    // The named type of the current property's name value, through the scope
    // chain; message 646 when no scope declares it (type then untouched).
    static void FindTypeInScope(XiResourceImp& reader, XiResVariableContextImp* context, XiValueType& type);
    // The class of that name, through the scope chain; empty when none.
    static void FindClassInScope(XiResClassDef& out, const XiString& name, XiResVariableContextImp* context);

protected:
    // Reads the declaration as the reading constructor does, offering each
    // property to the hook first (a true answer takes it); for kinds of
    // variable with properties of their own.
    using PropertyHook = bool (*)(XiResVariableImp& variable, XiResourceImp& reader);
    XiResVariableImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context,
                     PropertyHook hook);

private:
    // One property of a declaration; false when no rule knows the keyword.
    bool ReadDeclarationProperty(XiResourceImp& reader, XiResVariableContextImp* context, XiValueType& type);
    void ReadClassName(XiResourceImp& reader, XiResVariableContextImp* context, XiValueType& type);
    void ReadConstructorCall(XiResourceImp& reader, XiResVariableContextImp* context, XiValueType& type);
    // Refuses what no value can be made of, else gives the variable its value.
    void FinishDeclaration(XiResourceImp& reader, const XiValueType& type);
    void InitialiseObject(const XiHandle<XiResVariableContextImp>& context);
    // The text of the name expression when the object is constructed.
    XiString NameText(const XiHandle<XiResVariableContextImp>& context) const;

    XiExpr constructorCall_;  // a bound constructor call, run at initialisation
    XiValue initialValue_;    // what ResetToInitialValue restores
    uint8_t isReference_ = 0; // stands for a value owned elsewhere (by-reference argument, this)
    XiExpr nameExpression_;   // its text is handed to the object's construction
};

using XiResVariable = XiHandle<XiResVariableImp>;
