/*
 * Makes types, filled values and dates in one call each, and supplies a class definition whose
 * instances carry a single number. The builders return new objects, so a test can alter one
 * without touching another. TestClassDef creates TestObject instances when an object value needs
 * one, and both count calls in public fields that tests can read.
 */
#pragma once

#include <cstdint>

#include "core/date_time.h"
#include "core/values/value.h"
#include "core/values/value_type.h"
#include "core/values/variable.h"

// Small builders and a minimal class/instance pair for the value tests.
namespace script_test {

inline XiValueType TypeOf(int32_t code) {
    return XiMake<XiValueTypeImp>(code);
}

// A length of 0 means that none is set and the type keeps the one it was constructed with.
inline XiValueType NumericType(int32_t decimals, int32_t length = 0) {
    XiValueType type = XiMake<XiValueTypeImp>(XiString(), kXiTypeNumeric, decimals);
    if (length > 0)
        type->SetLength(length);
    return type;
}

// The length counts characters without the closing zero, so a value of StringType(5) reports a
// length of 6.
inline XiValueType StringType(int32_t length) {
    return XiMake<XiValueTypeImp>(XiString(), length);
}

inline XiValueType ArrayType(const XiValueType& element, int32_t count) {
    XiValueType type = XiMake<XiValueTypeImp>(kXiTypeArray);
    type->SetElementType(element);
    type->SetLength(count);
    return type;
}

// A Numeric value holding the stored (scaled) number as it is.
inline XiValue NumericValue(double stored, int32_t decimals, int32_t length = 0) {
    XiValue v(NumericType(decimals, length));
    // Raw Double data goes in without scaling: 1235.0 with 2 decimals is the amount 12.35, whereas
    // assigning XiValue(1235.0) would store 123500.
    v->SetFromData(kXiTypeDouble, &stored);
    return v;
}

inline XiValue FloatValue(float number, int32_t decimals = 6) {
    XiValueType type = TypeOf(kXiTypeFloat);
    type->SetDecimals(decimals);
    XiValue v(type);
    v->SetFromData(kXiTypeFloat, &number);
    return v;
}

// A set value of the code with its default content.
inline XiValue SetValueOf(int32_t code) {
    XiValue v(TypeOf(code));
    // Without this the value could still be null, and a null source converts successfully into
    // everything, hiding a missing conversion.
    v->SetNull(false);
    return v;
}

inline XiDateTime Date(int32_t y, int32_t m, int32_t d) {
    XiDateTime date = XiMake<XiDateTimeImp>(y, m, d, 0, 0, 0, 0);
    // The null time part is what makes XiValue choose the Date code; zeros alone would mean
    // midnight and give a DateTime.
    date->SetTimeNull(true);
    return date;
}

inline XiDateTime Time(int32_t h, int32_t min, int32_t s, int32_t ms) {
    // The day is a filler that the constructor needs; the next line marks the date part as null,
    // so XiValue makes a Time.
    XiDateTime date = XiMake<XiDateTimeImp>(1900, 1, 1, h, min, s, ms);
    date->SetDateNull(true);
    return date;
}

class TestObject;

// A class whose instances hold one number.
class TestClassDef : public XiValueObjectDefImp {
public:
    explicit TestClassDef(const char* name) : name_(name) {}
    void GetName(XiString& out) const override { out = name_; }
    int32_t GetDataSize() const override { return 12; }
    void FindMemberType(XiHandle<XiValueTypeImp>& out, const XiString&) const override { out.Reset(); }
    void FindMethodResultType(XiHandle<XiValueTypeImp>& out, const XiString&) const override { out.Reset(); }
    bool IsDerivedFrom(const XiValueObjectDefImp* other) const override { return other == this; }
    void CreateInstance(XiHandle<XiValueObjectImp>& out) override;

    // Raised by CreateInstance alone; a Clone makes its object directly and is not counted.
    int32_t instancesMade = 0;

private:
    XiString name_;
};

class TestObject : public XiValueObjectImp {
public:
    explicit TestObject(TestClassDef* owner) : owner_(owner) {}
    void GetName(XiString& out) const override { owner_->GetName(out); }
    void GetClass(XiHandle<XiValueObjectDefImp>& out) const override {
        out = XiHandle<XiValueObjectDefImp>(owner_);
    }
    void LookupMember(XiHandle<XiVariableImp>& out, const XiString&) override { out.Reset(); }
    // The cast is unchecked, so the other object must be a TestObject and not null. Contents 5 and
    // 42 compare as -1.
    int32_t CompareDeep(const XiHandle<XiValueObjectImp>& other, int32_t) override {
        int32_t theirs = static_cast<TestObject*>(other.Get())->content;
        return content < theirs ? -1 : (content > theirs ? 1 : 0);
    }
    void Assign(const XiHandle<XiValueImp>& source) override {
        content = static_cast<TestObject*>(source->GetObject().Get())->content;
        ++assignments;
    }
    void ReleaseScriptReference() override {}
    // The clone starts with content 0 and fresh counters; content moves between objects through
    // Assign.
    XiHandle<XiValueObjectImp> Clone() override { return XiMake<TestObject>(owner_); }
    void AddScriptReference(bool add) override {
        scriptRefs_ += add ? 1 : -1;
        // Counts additions and removals alike: one of each leaves scriptRefs_ where it was but
        // adds 2 here.
        ++referenceCalls;
    }
    void WriteMembers(XiResNodeBuilder&) override {}
    bool AddMember(const XiHandle<XiVariableImp>&) override { return false; }

    int32_t content = 0;
    int32_t assignments = 0;
    int32_t referenceCalls = 0;

private:
    // A plain pointer that keeps nothing alive, so the definition must outlive its instances.
    TestClassDef* owner_;
};

// Defined after TestObject because making one needs the complete class.
inline void TestClassDef::CreateInstance(XiHandle<XiValueObjectImp>& out) {
    ++instancesMade;
    out = XiMake<TestObject>(this);
}

inline XiValueType ObjectType(TestClassDef* classDef) {
    XiValueType type = XiMake<XiValueTypeImp>(kXiTypeObject);
    type->SetClassDef(XiHandle<XiValueObjectDefImp>(classDef));
    return type;
}

// The pointer is borrowed from the value, which must hold a TestObject and keep it for as long as
// the pointer is used.
inline TestObject* ObjectOf(const XiValue& v) {
    return static_cast<TestObject*>(v->GetObject().Get());
}

} // namespace script_test
