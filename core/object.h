#pragma once

#include <cstdint>
#include <cassert>
#include <type_traits>
#include <utility>

// Object base of the system: intrusive reference counts, the system's own
// run-time type identity and the counted handle that owns objects.
//
// Counts are plain integers: handles to one object are never used on two
// threads at once.

// One word that identifies a class within one run. Values are handed out from
// one process-wide counter (first value 1) and only compared with each other.
struct XiTypeId {
    uint32_t value = 0;

    bool operator==(const XiTypeId& other) const noexcept { return value == other.value; }
    bool operator!=(const XiTypeId& other) const noexcept { return value != other.value; }
};

// Takes the next value of the process-wide type-id counter.
XiTypeId XiNextTypeId() noexcept;

class XiImp;

// The non-virtual base that holds the reference count. A new object has
// count 0 and belongs to its creator until it is put into a handle.
class XiBaseObject {
public:
    // Both accept null and then do nothing. Release destroys the object
    // through its virtual destructor when the count reaches 0.
    static void AddRef(XiBaseObject* object) noexcept {
        if (object)
            ++object->refCount_;
    }
    static inline void Release(XiImp* object) noexcept;

    // Raw count changes for the self-hold of a constructor: IncRef before
    // work that may make and drop handles to the object under construction,
    // DecRef (which never destroys) on every way out.
    void IncRef() noexcept { ++refCount_; }
    // REQUIRES: a count above 0.
    void DecRef() noexcept {
        assert(refCount_ > 0 && "reference count below zero");
        --refCount_;
    }

    int32_t GetRefCount() const noexcept { return refCount_; }

protected:
    XiBaseObject() = default;
    XiBaseObject(const XiBaseObject&) noexcept {}  // a copy starts with its own count
    XiBaseObject& operator=(const XiBaseObject&) noexcept { return *this; }
    ~XiBaseObject() = default;

private:
    int32_t refCount_ = 0;  // number of handles (and raw holds) on the object
};

// Base of every implementation class. Every concrete class overrides ClassId
// and IsKindOf, normally through XI_TYPE_OWN or XI_TYPE_KIND below.
class XiImp : public XiBaseObject {
public:
    virtual ~XiImp() = default;
    virtual XiTypeId ClassId() const noexcept = 0;
    virtual bool IsKindOf(XiTypeId type) const noexcept = 0;
};

// A direct child of XiImp that asks its base still gets a defined answer.
inline bool XiImp::IsKindOf(XiTypeId) const noexcept { return false; }

inline void XiBaseObject::Release(XiImp* object) noexcept {
    if (!object)
        return;
    assert(static_cast<XiBaseObject*>(object)->refCount_ > 0 && "released more often than held");
    if (--static_cast<XiBaseObject*>(object)->refCount_ == 0)
        delete object;
}

// Class identity, first form: the class answers for its own kind only.
#define XI_TYPE_OWN(Class)                                                                               \
public:                                                                                                  \
    static XiTypeId StaticTypeId() noexcept {                                                            \
        static const XiTypeId id = XiNextTypeId();                                                       \
        return id;                                                                                       \
    }                                                                                                    \
    XiTypeId ClassId() const noexcept override { return StaticTypeId(); }                                \
    bool IsKindOf(XiTypeId type) const noexcept override { return type == StaticTypeId(); }

// Class identity, second form: its own kind, else whatever the direct base says.
#define XI_TYPE_KIND(Class, Base)                                                                        \
public:                                                                                                  \
    static XiTypeId StaticTypeId() noexcept {                                                            \
        static const XiTypeId id = XiNextTypeId();                                                       \
        return id;                                                                                       \
    }                                                                                                    \
    XiTypeId ClassId() const noexcept override { return StaticTypeId(); }                                \
    bool IsKindOf(XiTypeId type) const noexcept override {                                               \
        return type == StaticTypeId() || Base::IsKindOf(type);                                           \
    }

// Untyped core of the counted handle: one raw pointer, null when empty.
// Copying adds a reference; the last release deletes the object.
class XiHandleBase {
public:
    XiHandleBase() noexcept = default;
    explicit XiHandleBase(XiImp* object) noexcept : object_(object) { XiBaseObject::AddRef(object); }
    XiHandleBase(const XiHandleBase& other) noexcept : object_(other.object_) {
        XiBaseObject::AddRef(object_);
    }
    XiHandleBase(XiHandleBase&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    ~XiHandleBase() { XiBaseObject::Release(object_); }

    // The new object gains its reference before the old one loses its own,
    // so self-assignment never destroys what is being stored.
    XiHandleBase& operator=(const XiHandleBase& other) noexcept {
        XiBaseObject::AddRef(other.object_);
        XiImp* old = object_;
        object_ = other.object_;
        XiBaseObject::Release(old);
        return *this;
    }
    XiHandleBase& operator=(XiHandleBase&& other) noexcept {
        if (this != &other) {
            XiImp* old = object_;
            object_ = other.object_;
            other.object_ = nullptr;
            XiBaseObject::Release(old);
        }
        return *this;
    }

    // Stores the pointer and adds a reference (nothing for null).
    void FromPointer(XiImp* object) noexcept {
        XiBaseObject::AddRef(object);
        XiImp* old = object_;
        object_ = object;
        XiBaseObject::Release(old);
    }
    void Reset() noexcept { FromPointer(nullptr); }

    XiImp* Get() const noexcept { return object_; }
    bool IsEmpty() const noexcept { return object_ == nullptr; }
    bool IsNull() const noexcept { return object_ == nullptr; }
    bool IsSet() const noexcept { return object_ != nullptr; }
    bool SameObject(const XiHandleBase& other) const noexcept { return object_ == other.object_; }
    bool operator!=(const XiHandleBase& other) const noexcept { return object_ != other.object_; }
    bool IsNot(const XiImp* object) const noexcept { return object_ != object; }

    // True when the handle holds an object of the kind of T.
    template <class T>
    bool HoldsKind() const noexcept {
        return object_ && object_->IsKindOf(T::StaticTypeId());
    }

protected:
    XiImp* object_ = nullptr;  // the held object, or null
};

// Typed handle: the same behaviour as the core, with typed access. A handle
// of a derived class converts to a handle of its base.
template <class T>
class XiHandle : public XiHandleBase {
public:
    XiHandle() noexcept = default;
    explicit XiHandle(T* object) noexcept : XiHandleBase(object) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    XiHandle(const XiHandle<U>& other) noexcept : XiHandleBase(static_cast<T*>(other.Get())) {}

    // The caller has checked the kind (IsKindOf) before narrowing.
    static XiHandle Cast(const XiHandleBase& other) noexcept {
        return XiHandle(static_cast<T*>(other.Get()));
    }

    void FromPointer(T* object) noexcept { XiHandleBase::FromPointer(object); }

    T* Get() const noexcept { return static_cast<T*>(object_); }
    T* operator->() const noexcept { return static_cast<T*>(object_); }
    T& operator*() const noexcept { return *static_cast<T*>(object_); }
};

// Makes a new object and puts it into a handle.
template <class T, class... Args>
XiHandle<T> XiMake(Args&&... args) {
    return XiHandle<T>(new T(std::forward<Args>(args)...));
}
