#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/variable.h"
#include "script/model/action_factory.h"

class XiResourceImp;
class XiResVariableContextImp;
class XiResFunctionDefImp;
class XiResScriptFunctionDefImp;
class XiResNodeImp;

// Keywords of a class definition node.
enum XiResClassKeyword : int32_t {
    kXiKwClassDefinition = 1042, // a class (also the class name of a declaration)
    kXiKwClassConstructor = 1043,
    kXiKwClassDestructor = 1044,
    kXiKwClassBase = 1089,
    kXiKwClassKind = 3,   // first property of a built-in class: its kind
    kXiKwBuiltInName = 2, // the name of a built-in class
    kXiKwBuiltInMethod = 49,
    kXiKwBuiltInConstructor = 50,
    kXiKwBuiltInArgument = 1,
};

// A class of the script language: a name, an optional base class, members
// (the variables of the member scope) and methods (its functions), the
// constructors (overloaded by the names of their arguments), one destructor
// and a copy constructor. Instances are value objects. The this-scope holds
// the one "this" variable that constructors and the destructor share; it
// holds a prototype instance between runs and the instance being built or
// destroyed while they run. The class must outlive its instances.
class XiResClassDefImp : public XiValueObjectDefImp {
    XI_TYPE_KIND(XiResClassDefImp, XiValueObjectDefImp)

public:
    // A class of the name with an empty member scope and nothing else.
    explicit XiResClassDefImp(const XiString& name);
    // Reads a class definition node into the context (faults through the
    // reader); the class enters itself into the context when its name is read.
    XiResClassDefImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    ~XiResClassDefImp() override;

    void GetName(XiString& out) const override;
    int32_t GetDataSize() const override;
    void FindMemberType(XiHandle<XiValueTypeImp>& out, const XiString& name) const override;
    void FindMethodResultType(XiHandle<XiValueTypeImp>& out, const XiString& name) const override;
    bool IsDerivedFrom(const XiValueObjectDefImp* other) const override;
    void CreateInstance(XiHandle<XiValueObjectImp>& out) override;
    // The constructor's call wrapped into a function-call expression.
    virtual void MakeConstructorCall(XiExpr& out, const XiHandle<XiResFunctionDefImp>& constructor,
                                     XiResourceImp& callReader,
                                     const XiHandle<XiResVariableContextImp>& context);
    // The method's call wrapped into a function-call expression.
    virtual void MakeMethodCall(XiExpr& out, const XiHandle<XiResFunctionDefImp>& method,
                                XiResourceImp& callReader, const XiHandle<XiResVariableContextImp>& context,
                                int32_t mode);
    // The member scope; every copy of it carries this class as its owner.
    virtual void GetMemberContext(XiHandle<XiResVariableContextImp>& out) const;
    // A new class equal to this one, for a cloned scope: the same scopes,
    // clones of the constructors and destructor, no base class.
    virtual void Copy(XiHandle<XiResClassDefImp>& out) const;
    // Re-links the member definitions under the context and binds the
    // constructors and the destructor in the this-scope.
    virtual void ReparentDefinitions(const XiHandle<XiResVariableContextImp>& context);

    void FindMethod(XiHandle<XiResFunctionDefImp>& out, const XiString& name) const;
    // The first constructor whose signature names every child of the call
    // node and holds exactly one property more ("this").
    void FindConstructor(XiHandle<XiResFunctionDefImp>& out, const XiHandle<XiResNodeImp>& callNode) const;
    void GetCopyConstructor(XiHandle<XiResFunctionDefImp>& out) const;
    void GetDestructor(XiHandle<XiResFunctionDefImp>& out) const;
    XiResClassDefImp* GetBaseClass() const noexcept { return baseClass_.Get(); }
    void SetBaseClass(const XiHandle<XiResClassDefImp>& base) { baseClass_ = base; }
    const XiHandle<XiResVariableContextImp>& GetThisScope() const noexcept { return thisScope_; }
    const XiHandle<XiResVariableContextImp>& MemberContext() const noexcept { return memberContext_; }
    const XiString& Name() const noexcept { return name_; }
    bool IsNoRelease() const noexcept { return noRelease_ != 0; }
    // The class's own Object type.
    const XiValueType& GetOwnType() const noexcept { return ownType_; }
    int32_t GetConstructorCount() const noexcept { return constructors_.GetCount(); }

    // The class registry of the kinds built into the program.
    using ClassCreator = XiResClassDefImp* (*)(XiResourceImp& reader,
                                               const XiHandle<XiResVariableContextImp>& context);
    static void RegisterClassMaker(XiResKeywordId typeCode, ClassCreator creator);
    static void ClearClassMakers();
    // A built-in class of the kind the node's first property (keyword 3)
    // names, added to the context; empty (reader rewound) otherwise.
    static void MakeClass(XiHandle<XiResClassDefImp>& out, XiResourceImp& reader,
                          const XiHandle<XiResVariableContextImp>& context);

protected:
    // Copy for a cloned scope (see Copy).
    XiResClassDefImp(const XiResClassDefImp& other);
    // The scopes, the own type and the "this" variable, under the context.
    void MakeScopes(const XiHandle<XiResVariableContextImp>& context);
    // The prototype instance becomes the object of "this".
    void StorePrototype(const XiHandle<XiValueObjectImp>& prototype);
    virtual bool ReadProperty(XiResourceImp& reader);
    void AddConstructor(const XiHandle<XiResFunctionDefImp>& constructor, XiResourceImp& reader);
    void EnterName(XiResourceImp& reader, const XiString& name);

    XiString name_;                                   // the class name
    XiHandle<XiResClassDefImp> baseClass_;            // the direct base, or empty
    XiHandle<XiResVariableContextImp> memberContext_; // own members and methods
    XiHandleArray constructors_{10};                  // XiResFunctionDefImp, in definition order
    XiHandle<XiResFunctionDefImp> destructor_;        // or empty
    XiHandle<XiResVariableContextImp> thisScope_;     // holds exactly "this"
    uint8_t noRelease_ = 0;                           // instances never counted down
    XiHandle<XiResFunctionDefImp> copyConstructor_;   // or empty
    XiValueType ownType_;                             // Object type of this class

private:
    void ReadMember(XiResourceImp& reader);
    void ReadMethod(XiResourceImp& reader);
    void ReadBaseClass(XiResourceImp& reader);
    void TestCopyConstructor(const XiHandle<XiResFunctionDefImp>& constructor, XiResourceImp& reader);
};

using XiResClassDef = XiHandle<XiResClassDefImp>;

// A registry entry of a built-in class kind.
class ClassMakeInfoImp : public XiMakeInfoImp {
    XI_TYPE_KIND(ClassMakeInfoImp, XiMakeInfoImp)

public:
    ClassMakeInfoImp(XiResKeywordId typeCode, XiResClassDefImp::ClassCreator creator) noexcept
        : XiMakeInfoImp(typeCode), creator_(creator) {}
    ~ClassMakeInfoImp() override = default;
    XiResClassDefImp* Make(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context) const {
        return creator_(reader, context);
    }

private:
    XiResClassDefImp::ClassCreator creator_; // never null
};

// The Object type of a class.
XiValueType XiObjectTypeOf(XiValueObjectDefImp* classDef);
