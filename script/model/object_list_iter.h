#pragma once

#include <cstdint>

#include "script/model/builtin_call.h"
#include "script/model/builtin_class.h"
#include "script/model/value_object.h"

class XiResObjectListObjectImp;

// Keyword ids of the ObjectListIter class.
enum XiResObjectListIterKeyword : int32_t {
    kXiKwObjectListIterClass = 1914,
    kXiKwObjectListIterList = 1633, // the list of the constructor
};

// The built-in class ObjectListIter: walks an ObjectList by position. Its
// methods are "Head", "Next", "GetCounters", "Valid" and "GetObject".
class XiResObjectListIterClassDefImp : public XiResBuiltInClassDefImp {
    XI_TYPE_KIND(XiResObjectListIterClassDefImp, XiResBuiltInClassDefImp)

public:
    XiResObjectListIterClassDefImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    ~XiResObjectListIterClassDefImp() override = default;

    // A new iterator of this class, attached to no list.
    void CreateInstance(XiHandle<XiValueObjectImp>& out) override;
    void MakeConstructorCall(XiExpr& out, const XiHandle<XiResFunctionDefImp>& constructor,
                             XiResourceImp& callReader,
                             const XiHandle<XiResVariableContextImp>& context) override;
    void MakeMethodCall(XiExpr& out, const XiHandle<XiResFunctionDefImp>& method, XiResourceImp& callReader,
                        const XiHandle<XiResVariableContextImp>& context, int32_t mode) override;
    void Copy(XiHandle<XiResClassDefImp>& out) const override;

    static XiResClassDefImp* Create(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    static void Register(XiResKeywordId typeCode);

private:
    XiResObjectListIterClassDefImp(const XiResObjectListIterClassDefImp& other) = default;
};

// An ObjectListIter instance: the list it is attached to (one script
// reference on the list object, so the list outlives its variables while
// the iterator holds it) and a position. The list is read afresh at every
// question; no snapshot is taken. An iterator attached to no list is never
// valid, stays at position 0 and reports 0 elements.
class XiResObjectListIterObjectImp : public XiResValueObjectImp {
    XI_TYPE_KIND(XiResObjectListIterObjectImp, XiResValueObjectImp)

public:
    explicit XiResObjectListIterObjectImp(XiResClassDefImp* classDef);
    ~XiResObjectListIterObjectImp() override = default;

    int32_t CompareDeep(const XiHandle<XiValueObjectImp>& other, int32_t nullMode) override;
    void Assign(const XiHandle<XiValueImp>& source) override;
    void WriteMembers(XiResNodeBuilder& builder) override;
    bool AppendChangedMembers(XiChangedVariableList& list, const XiHandle<XiValueObjectImp>& other) override;
    // A new iterator of the same class, attached to no list.
    XiHandle<XiValueObjectImp> Clone() override;
    // The base's copy, then attached to the source iterator's list at 0.
    void CopyConstruct(XiResClassDefImp* classDef, const XiHandle<XiValueImp>& source,
                       bool outermost) override;
    // Detaches, then releases the members.
    void Destroy() override;

    // Attaches to the list the value holds (detached first); position 0. A
    // value that holds no list leaves the iterator detached.
    void Attach(const XiValue& list);
    void Detach();
    void Head();
    // One further, without bound (only while attached).
    void Next();
    bool Valid() const;
    bool GetObject(const XiValue& receiver) const;
    // "array size is %d index is %d" with the element count and position.
    XiString Counters() const;

    int32_t GetPosition() const noexcept { return position_; }

private:
    XiResObjectListObjectImp* List() const;

    XiValue list_;         // holds the list object; empty while detached
    int32_t position_ = 0; // 0-based index into the list's elements
};
