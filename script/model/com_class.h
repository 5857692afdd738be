#pragma once

#include <cstdint>

#include "core/expr/expr_services.h"
#include "script/model/class_def.h"
#include "script/model/com_types.h"
#include "script/model/function_def.h"
#include "script/model/script_variable.h"
#include "script/model/user_function_call.h"
#include "script/model/value_object.h"

class XiResCOMObjectImp;

// Keywords of an automation class definition.
enum XiResCOMKeyword : int32_t {
    kXiKwCOMClass = 1783,        // composite: the class
    kXiKwCOMProgId = 1780,       // string
    kXiKwCOMPropertyName = 1781, // string: a variable's dispatch name
    kXiKwCOMMethodName = 1782,   // string: a function's dispatch name
    kXiKwCOMInvokeKind = 1793,   // keyword: one of the three below
    kXiKwCOMInvokePut = 1790,
    kXiKwCOMInvokeGet = 1791,
    kXiKwCOMInvokeMethod = 1792,
};

// A script class whose objects are automation objects made by ProgID: its
// member variables are the object's properties, its member functions the
// object's methods or property accessors. It has no "this" variable.
class XiResCOMClassDefImp : public XiResClassDefImp {
public:
    // The identity the expression layer knows automation classes by.
    static XiTypeId StaticTypeId() noexcept { return XiResCOMClassDefTypeId(); }
    XiTypeId ClassId() const noexcept override { return StaticTypeId(); }
    bool IsKindOf(XiTypeId type) const noexcept override {
        return type == StaticTypeId() || XiResClassDefImp::IsKindOf(type);
    }

    // An empty class of the name: no ProgID, no members.
    explicit XiResCOMClassDefImp(const XiString& name);
    // Reads a class node (1783) into the enclosing context; faults through
    // the reader.
    XiResCOMClassDefImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    ~XiResCOMClassDefImp() override = default;

    // A new object of this class, without its automation object yet.
    void CreateInstance(XiHandle<XiValueObjectImp>& out) override;

    const XiString& GetProgId() const noexcept { return progId_; }
    int32_t GetMemberVariableCount() const noexcept { return memberCount_; }

private:
    bool ReadComProperty(XiResourceImp& reader);

    XiString progId_;         // empty until read
    int32_t memberCount_ = 0; // member variables added to the member scope
};

// A member variable of an automation class: reading it gets the property of
// the live object, assigning it puts the property. Its own value is the
// cache: a get stores into it, a put stores into it before calling.
class XiResCOMVariableImp : public XiResVariableImp {
    XI_TYPE_KIND(XiResCOMVariableImp, XiResVariableImp)

public:
    XiResCOMVariableImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    ~XiResCOMVariableImp() override = default;

    void GetValue(XiHandle<XiValueImp>& out) override;
    void SetValue(XiHandle<XiValueImp>& out, const XiHandle<XiValueImp>& source) override;
    // A copy with the dispatch name and no owner.
    void Clone(XiHandle<XiVariableImp>& out) override;

    const XiString& GetDispatchName() const noexcept { return dispatchName_; }
    // The object whose member the variable is (not counted); null in the
    // class's own copy.
    void SetOwner(XiResCOMObjectImp* owner) noexcept { owner_ = owner; }

private:
    XiResCOMVariableImp() = default;
    bool SendValue(const XiValue& cache, bool& called);

    XiString dispatchName_;
    XiResCOMObjectImp* owner_ = nullptr;
};

// A member function of an automation class: its call is a dispatch call.
class XiResCOMFunctionDefImp : public XiResFunctionDefImp {
    XI_TYPE_KIND(XiResCOMFunctionDefImp, XiResFunctionDefImp)

public:
    // Reads a function node (1034); the object of the type is the first
    // argument "this".
    XiResCOMFunctionDefImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& memberContext,
                           const XiValueType& objectType);
    // The class's implicit constructor: "Constructor" with "this" only.
    XiResCOMFunctionDefImp();
    XiResCOMFunctionDefImp(const XiResCOMFunctionDefImp& other);
    ~XiResCOMFunctionDefImp() override;

    // The call statement (CreateCallAction).
    void MakeCall(XiResAction& out, XiResourceImp& callReader,
                  const XiHandle<XiResVariableContextImp>& context, int32_t mode) override;
    void Execute(const XiHandle<XiResVariableContextImp>& context) override;
    void Clone(XiHandle<XiResFunctionDefImp>& out) const override;

    const XiString& GetDispatchName() const noexcept { return dispatchName_; }
    uint16_t GetInvokeKind() const noexcept { return invokeKind_; }

private:
    XiString dispatchName_;
    uint16_t invokeKind_ = plat::DISPATCH_METHOD;
};

// An instance of an automation class: holds its automation object in a
// shared interface holder (with that object's own type data). Objects that
// share a holder share one reference to the automation object.
class XiResCOMObjectImp : public XiResValueObjectImp {
    XI_TYPE_KIND(XiResCOMObjectImp, XiResValueObjectImp)

public:
    XiResCOMObjectImp(XiResClassDefImp* classDef, const XiString& progId, int32_t memberCount);
    XiResCOMObjectImp(const XiResCOMObjectImp& other);
    ~XiResCOMObjectImp() override = default;

    int32_t CompareDeep(const XiHandle<XiValueObjectImp>& other, int32_t nullMode) override;
    // Shares the other automation object's holder, then the members.
    void Assign(const XiHandle<XiValueImp>& source) override;
    // The base's release; the holder goes with the object's last reference.
    void ReleaseScriptReference() override;
    XiHandle<XiValueObjectImp> Clone() override;
    void CopyConstruct(XiResClassDefImp* classDef, const XiHandle<XiValueImp>& source,
                       bool outermost) override;
    // Counts a reference, initialises the members and creates the automation
    // object (on the machine the name text names, else here); the script
    // constructor call is not run. Failures go to the action notes (718, 722).
    void Construct(const XiExpr& constructorCall, const XiString& name) override;

    // The interface becomes the object's (owned: released with the holder).
    void AttachInterface(plat::IDispatch* interface, bool owned);
    plat::IDispatch* GetInterface() const noexcept {
        return holder_.IsSet() ? holder_->GetInterface() : nullptr;
    }
    const XiHandle<XiCOMIdImp>& GetHolder() const noexcept { return holder_; }
    void SetHolder(const XiHandle<XiCOMIdImp>& holder) { holder_ = holder; }
    const XiString& GetProgId() const noexcept { return progId_; }

private:
    void OwnMembers();

    XiString progId_;
    XiHandle<XiCOMIdImp> holder_; // empty until the automation object exists
    int32_t memberCount_;         // the first members are the class's properties
};

// The call of an automation method or property accessor.
class XiResActionCOMFunctionImp : public XiResActionUserFunctionImp {
    XI_TYPE_KIND(XiResActionCOMFunctionImp, XiResActionUserFunctionImp)

public:
    XiResActionCOMFunctionImp(XiResourceImp& callReader, const XiResCOMFunctionDefImp& function);
    XiResActionCOMFunctionImp(const XiResActionCOMFunctionImp& other);
    ~XiResActionCOMFunctionImp() override = default;

    // Always 0: failures go to the action notes (736, 715, 717, 711) and
    // leave the result null.
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override;

private:
    bool AddArgument(int32_t position, const XiValue& value);
    void ReadBack(int32_t position, const XiValue& value);
    int32_t DeclaredCode(int32_t position) const;

    XiString dispatchName_;
    uint16_t invokeKind_;
};

// The automation object a value holds; null for anything else.
XiResCOMObjectImp* XiCOMObjectOf(const XiValue& value);
