#pragma once

#include <cstdint>

#include "core/array.h"
#include "script/model/builtin_call.h"
#include "script/model/builtin_class.h"
#include "script/model/value_object.h"

// Keyword ids of the ObjectList class and of its method arguments.
enum XiResObjectListKeyword : int32_t {
    kXiKwObjectListClass = 1912, // the class kind; also the source list of the constructor
    kXiKwObjectListObject = 1911,
    kXiKwObjectListIndex = 1913,
};

// The built-in class ObjectList: an ordered list of references to script
// objects. Its methods are "Add", "ReplaceObject", "Delete", "Clear",
// "GetObject" and "GetCount" (names compared case-sensitively).
class XiResObjectListClassDefImp : public XiResBuiltInClassDefImp {
    XI_TYPE_KIND(XiResObjectListClassDefImp, XiResBuiltInClassDefImp)

public:
    // Reads the class node into the context and adds the member "_handle".
    XiResObjectListClassDefImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    ~XiResObjectListClassDefImp() override = default;

    // A new, empty list of this class.
    void CreateInstance(XiHandle<XiValueObjectImp>& out) override;
    void MakeConstructorCall(XiExpr& out, const XiHandle<XiResFunctionDefImp>& constructor,
                             XiResourceImp& callReader,
                             const XiHandle<XiResVariableContextImp>& context) override;
    // The node of the method the definition names; empty for another name.
    void MakeMethodCall(XiExpr& out, const XiHandle<XiResFunctionDefImp>& method, XiResourceImp& callReader,
                        const XiHandle<XiResVariableContextImp>& context, int32_t mode) override;
    void Copy(XiHandle<XiResClassDefImp>& out) const override;

    // The class maker of the kind, and its registration.
    static XiResClassDefImp* Create(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    static void Register(XiResKeywordId typeCode);

private:
    XiResObjectListClassDefImp(const XiResObjectListClassDefImp& other) = default;
};

// An ObjectList instance. Each element is a value of its own holding the
// same object as the value it was made from, and owns one script reference
// on that object; adding an object twice stores it twice. Indexes are
// 0-based. When the list's own script life ends it releases its objects.
class XiResObjectListObjectImp : public XiResValueObjectImp {
    XI_TYPE_KIND(XiResObjectListObjectImp, XiResValueObjectImp)

public:
    explicit XiResObjectListObjectImp(XiResClassDefImp* classDef);
    ~XiResObjectListObjectImp() override = default;

    // Lists cannot be compared (2); assignment does nothing; nothing is
    // written and nothing counts as changed.
    int32_t CompareDeep(const XiHandle<XiValueObjectImp>& other, int32_t nullMode) override;
    void Assign(const XiHandle<XiValueImp>& source) override;
    void WriteMembers(XiResNodeBuilder& builder) override;
    bool AppendChangedMembers(XiChangedVariableList& list, const XiHandle<XiValueObjectImp>& other) override;
    // A new empty list of the same class.
    XiHandle<XiValueObjectImp> Clone() override;
    // The base's copy, then the source list's elements appended (shared).
    void CopyConstruct(XiResClassDefImp* classDef, const XiHandle<XiValueImp>& source,
                       bool outermost) override;
    // Releases every element's object, then the members.
    void Destroy() override;

    void Add(const XiValue& value);
    void AddAll(const XiResObjectListObjectImp& other);
    // False, nothing changed, for an index outside 0 .. count - 1.
    bool ReplaceObject(int32_t index, const XiValue& value);
    // Removes the first element holding the very same object; false when none.
    bool Delete(const XiValue& value);
    void Clear();
    // The receiving Object value holds the element's object; false, nothing
    // changed, for an index outside 0 .. count - 1 or a value of another type.
    bool GetObject(int32_t index, const XiValue& receiver) const;
    int32_t GetCount() const noexcept { return elements_.GetCount(); }

private:
    XiHandleArray elements_{10}; // XiValueImp holding the objects, in list order
};

// The list object an Object value holds; null for anything else.
XiResObjectListObjectImp* XiObjectListOf(const XiValue& value);
