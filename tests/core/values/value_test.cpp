#include "core/values/value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/blob.h"
#include "value_fixtures.h"

using namespace script_test;

TEST(ValueTest, NativeConstructorsMakeSetValuesOfTheMatchingCode) {
    struct Case {
        XiValue value;
        int32_t code;
        int32_t length;
        const char* text;
    } cases[] = {
        {XiValue("abc"), kXiTypeVarString, 4, "abc"},
        {XiValue(XiString("")), kXiTypeVarString, 1, ""},
        {XiValue(static_cast<int16_t>(-5)), kXiTypeShortInt, 2, "-5"},
        {XiValue(int32_t{-70000}), kXiTypeLongInt, 4, "-70000"},
        {XiValue(uint32_t{4000000000u}), kXiTypeLongInt, 4, "-294967296"},
        {XiValue(uint16_t{65535}), kXiTypeLongInt, 4, "65535"},
        {XiValue(true), kXiTypeBoolean, 1, "TRUE"},
        {XiValue(2.5), kXiTypeDouble, 8, "2.500000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value->GetTypeCode(), c.code) << c.text;
        EXPECT_FALSE(c.value->IsNull()) << c.text;
        EXPECT_TRUE(c.value->IsInitialised()) << c.text;
        EXPECT_EQ(c.value->GetLength(), c.length) << c.text;
        EXPECT_STREQ(c.value.AsString().c_str(), c.text);
    }
    EXPECT_EQ(XiValue(2.5)->GetType()->GetDecimals(), 6);
    EXPECT_EQ(XiValue(uint16_t{65535}).AsLongInt(), 65535);
}

// Short texts live in the value itself, longer ones in a buffer of their own:
// texts on both sides of that limit go through construction, copies,
// assignment in both directions, re-typing and self-assignment unchanged.
TEST(ValueTest, TextsAroundTheInlineLimitKeepTheirBytesAndLengths) {
    const std::string texts[] = {"",
                                 "x",
                                 std::string(22, 'a'),
                                 std::string(23, 'b'),
                                 std::string(24, 'c'),
                                 std::string(25, 'd'),
                                 std::string(100, 'e'),
                                 // the lengths again, other bytes: a buffer of the size is reused
                                 std::string(25, 'f'),
                                 std::string(100, 'g')};
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            SCOPED_TRACE(std::to_string(a.size()) + " then " + std::to_string(b.size()));
            XiValue value(XiString(a.c_str()));
            EXPECT_EQ(value->GetLength(), static_cast<int32_t>(a.size()) + 1);
            EXPECT_EQ(std::string(value->GetText()), a);
            XiValue copy(XiMake<XiValueImp>(*value));
            EXPECT_NE(copy->GetText(), value->GetText());
            value.AssignValue(XiValue(XiString(b.c_str())));
            EXPECT_EQ(value->GetLength(), static_cast<int32_t>(b.size()) + 1);
            EXPECT_EQ(std::string(value->GetText()), b);
            EXPECT_EQ(std::string(copy->GetText()), a);
            value.AssignValue(value); // the source is the destination
            EXPECT_EQ(std::string(value->GetText()), b);
            XiString text;
            EXPECT_EQ(std::string(copy.AsString(text).c_str()), a);
            copy->SetType(TypeOf(kXiTypeLongInt));
            copy->SetType(TypeOf(kXiTypeVarString));
            EXPECT_STREQ(copy->GetText(), "");
            EXPECT_TRUE(copy->SetFromData(kXiTypeVarString, value->GetText()));
            EXPECT_EQ(std::string(copy->GetText()), b);
        }
    }
}

TEST(ValueTest, DateConstructorChoosesTheCodeByNullParts) {
    XiValue both(XiMake<XiDateTimeImp>(2024, 3, 5, 14, 7, 9, 250));
    XiValue date(Date(2024, 3, 5));
    XiValue time(Time(10, 30, 0, 0));
    EXPECT_EQ(both->GetTypeCode(), kXiTypeDateTime);
    EXPECT_EQ(date->GetTypeCode(), kXiTypeDate);
    EXPECT_EQ(time->GetTypeCode(), kXiTypeTime);

    // The value holds a copy: changing the original does not reach it.
    XiDateTime original = XiMake<XiDateTimeImp>(2024, 3, 5, 14, 7, 9, 250);
    XiValue copy(original);
    original->SetYear(1999);
    EXPECT_EQ(copy->GetDateTime()->GetYear(), 2024);
}

TEST(ValueTest, TypeConstructorGivesTheDefaultContent) {
    XiValue text(StringType(10));
    EXPECT_EQ(text->GetLength(), 11);
    EXPECT_STREQ(text->GetText(), "");
    EXPECT_TRUE(text->IsNull());

    XiValue var(TypeOf(kXiTypeVarString));
    EXPECT_EQ(var->GetLength(), 1);
    EXPECT_STREQ(var->GetText(), "");

    XiValue date(TypeOf(kXiTypeDate));
    ASSERT_TRUE(date->GetDateTime().IsSet());
    EXPECT_TRUE(date->GetDateTime()->IsTimeNull());
    EXPECT_EQ(date->GetDateTime()->GetYear(), 1900);
    XiValue time(TypeOf(kXiTypeTime));
    EXPECT_TRUE(time->GetDateTime()->IsDateNull());
    EXPECT_EQ(time->GetDateTime()->GetHour(), 0);

    XiValue blob(TypeOf(kXiTypeBinary));
    ASSERT_TRUE(blob->GetBlob().IsSet());
    EXPECT_EQ(blob->GetBlob()->GetSize(), 0u);

    XiValueType notNull = TypeOf(kXiTypeLongInt);
    notNull->SetInitiallyNull(false);
    XiValue number(notNull);
    EXPECT_FALSE(number->IsNull());
    EXPECT_EQ(number.AsLongInt(), 0);

    XiValue array(ArrayType(TypeOf(kXiTypeShortInt), 3));
    EXPECT_FALSE(array->IsNull());
    ASSERT_EQ(array->GetElementCount(), 3);
    EXPECT_EQ(array->GetElement(2)->GetTypeCode(), kXiTypeShortInt);
}

TEST(ValueTest, ObjectValuesStartWithAnInstance) {
    XiHandle<TestClassDef> customer = XiMake<TestClassDef>("Customer");
    XiValueType type = ObjectType(customer.Get());
    XiValue value(type);
    EXPECT_FALSE(value->IsNull());
    EXPECT_TRUE(value->GetObject().IsSet());
    EXPECT_EQ(customer->instancesMade, 1);

    XiValue nullObject(type, kXiNullValue);
    EXPECT_TRUE(nullObject->IsNull());
    EXPECT_FALSE(nullObject->IsInitialised());
    EXPECT_TRUE(nullObject->GetObject().IsNull());
    EXPECT_EQ(customer->instancesMade, 1);

    nullObject->SetObject(value->GetObject());
    EXPECT_FALSE(nullObject->IsNull());
    EXPECT_TRUE(nullObject->IsInitialised());
    nullObject->SetObject(XiHandle<XiValueObjectImp>());
    EXPECT_TRUE(nullObject->IsNull());
    EXPECT_FALSE(nullObject->IsInitialised());
}

TEST(ValueTest, NullConstructorMakesNullElements) {
    XiValueType inner = ArrayType(TypeOf(kXiTypeLongInt), 2);
    XiValue value(new XiValueImp(ArrayType(inner, 3), kXiNullValue));
    EXPECT_TRUE(value->IsNull());
    EXPECT_FALSE(value->IsInitialised());
    EXPECT_EQ(value->GetLength(), 0);
    ASSERT_EQ(value->GetElementCount(), 3);
    XiHandle<XiValueImp> row = value->GetElement(1);
    EXPECT_TRUE(row->IsNull());
    ASSERT_EQ(row->GetElementCount(), 2);
    EXPECT_TRUE(row->GetElement(0)->IsNull());
    EXPECT_FALSE(row->GetElement(0)->IsInitialised());

    XiValue text(new XiValueImp(StringType(4), kXiNullValue));
    EXPECT_EQ(text->GetLength(), 5);
    EXPECT_STREQ(text->GetText(), "");
}

TEST(ValueTest, CopiesDuplicateTheirData) {
    XiValue text("abc");
    XiValue textCopy(XiMake<XiValueImp>(*text));
    EXPECT_NE(textCopy->GetText(), text->GetText());
    EXPECT_STREQ(textCopy->GetText(), "abc");
    EXPECT_TRUE(textCopy->GetType().SameObject(text->GetType()));

    XiValue blob(TypeOf(kXiTypeBinary));
    blob->SetBlob(XiMake<XiBlobImp>(3u, "xyz"));
    XiValue blobCopy(XiMake<XiValueImp>(*blob));
    EXPECT_TRUE(blobCopy->GetBlob().SameObject(blob->GetBlob()));

    XiValue date(Date(2024, 3, 5));
    XiValue dateCopy(XiMake<XiValueImp>(*date));
    EXPECT_FALSE(dateCopy->GetDateTime().SameObject(date->GetDateTime()));
    EXPECT_EQ(dateCopy->GetDateTime()->GetDayNumber(), date->GetDateTime()->GetDayNumber());

    XiValue array(ArrayType(TypeOf(kXiTypeLongInt), 2));
    array->GetElement(0)->AssignFrom(XiValue(7));
    XiValue arrayCopy(XiMake<XiValueImp>(*array));
    ASSERT_EQ(arrayCopy->GetElementCount(), 2);
    EXPECT_FALSE(arrayCopy->GetElement(0).SameObject(array->GetElement(0)));
    EXPECT_EQ(XiValue(arrayCopy->GetElement(0)).AsLongInt(), 7);
    arrayCopy->GetElement(0)->AssignFrom(XiValue(8));
    EXPECT_EQ(XiValue(array->GetElement(0)).AsLongInt(), 7);

    XiHandle<TestClassDef> customer = XiMake<TestClassDef>("Customer");
    XiValue object(ObjectType(customer.Get()));
    ObjectOf(object)->content = 5;
    XiValue objectCopy(XiMake<XiValueImp>(*object));
    ASSERT_TRUE(objectCopy->GetObject().IsSet());
    EXPECT_FALSE(objectCopy->GetObject().SameObject(object->GetObject()));
    EXPECT_EQ(ObjectOf(objectCopy)->content, 0); // a clone has fresh members

    XiValue nullObject(new XiValueImp(ObjectType(customer.Get()), kXiNullValue));
    XiValue nullCopy(XiMake<XiValueImp>(*nullObject));
    EXPECT_TRUE(nullCopy->GetObject().IsNull());
    EXPECT_TRUE(nullCopy->IsInitialised());
}

TEST(ValueTest, ElementsOutsideTheArrayAreEmpty) {
    XiValue array(ArrayType(TypeOf(kXiTypeLongInt), 3));
    EXPECT_TRUE(array->GetElement(-1).IsNull());
    EXPECT_TRUE(array->GetElement(3).IsNull());
    EXPECT_TRUE(array->GetElement(2).IsSet());
    EXPECT_TRUE(XiValue(5)->GetElement(0).IsNull());
}

TEST(ValueTest, DeepAssignmentTakesTheSourceShape) {
    XiValue source(ArrayType(TypeOf(kXiTypeLongInt), 3));
    for (int32_t i = 0; i < 3; ++i)
        source->GetElement(i)->AssignFrom(XiValue(10 + i));
    XiValueType doubles = ArrayType(TypeOf(kXiTypeDouble), 5);
    XiValue target(doubles);
    target->Assign(source);
    ASSERT_EQ(target->GetElementCount(), 3);
    EXPECT_TRUE(target->GetType().SameObject(doubles));
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(target->GetElement(i)->GetTypeCode(), kXiTypeDouble);
        EXPECT_DOUBLE_EQ(XiValue(target->GetElement(i)).AsDouble(), 10.0 + i);
    }

    // An array without elements takes the source's type.
    XiValue empty(ArrayType(TypeOf(kXiTypeLongInt), 0));
    empty->Assign(source);
    EXPECT_TRUE(empty->GetType().SameObject(source->GetType()));
    ASSERT_EQ(empty->GetElementCount(), 3);
    EXPECT_EQ(XiValue(empty->GetElement(2)).AsLongInt(), 12);
    EXPECT_FALSE(empty->GetElement(2).SameObject(source->GetElement(2)));

    // A scalar keeps its type: an array converts into nothing and leaves it null.
    XiValue scalar(7);
    scalar->Assign(source);
    EXPECT_EQ(scalar->GetTypeCode(), kXiTypeLongInt);
    EXPECT_TRUE(scalar->IsNull());
}

TEST(ValueTest, DeepAssignmentOfObjects) {
    XiHandle<TestClassDef> customer = XiMake<TestClassDef>("Customer");
    XiValueType type = ObjectType(customer.Get());
    XiValue source(type);
    ObjectOf(source)->content = 42;

    // Not yet initialised: an instance is made first, then assigned.
    XiValue target(new XiValueImp(type, kXiNullValue));
    target->Assign(source);
    ASSERT_TRUE(target->GetObject().IsSet());
    EXPECT_FALSE(target->GetObject().SameObject(source->GetObject()));
    EXPECT_EQ(ObjectOf(target)->content, 42);
    EXPECT_FALSE(target->IsNull());

    // A source whose object is being assigned right now gives an empty object.
    ObjectOf(source)->SetGuard(ObjectOf(target));
    target->Assign(source);
    EXPECT_TRUE(target->GetObject().IsNull());
    EXPECT_TRUE(target->IsNull());
    ObjectOf(source)->SetGuard(nullptr);

    // An uninitialised source empties the target.
    XiValue other(type);
    other->Assign(XiValue(new XiValueImp(type, kXiNullValue)));
    EXPECT_TRUE(other->GetObject().IsNull());
}

TEST(ValueTest, ResizeArray) {
    XiValue array(ArrayType(TypeOf(kXiTypeLongInt), 2));
    array->GetElement(0)->AssignFrom(XiValue(3));
    XiHandle<XiValueImp> first = array->GetElement(0);
    array->ResizeArray(4, false);
    ASSERT_EQ(array->GetElementCount(), 4);
    EXPECT_TRUE(array->GetElement(0).SameObject(first));
    EXPECT_EQ(array->GetElement(3)->GetTypeCode(), kXiTypeLongInt);
    array->ResizeArray(1, false);
    ASSERT_EQ(array->GetElementCount(), 1);
    EXPECT_TRUE(array->GetElement(0).SameObject(first));
    array->ResizeArray(0, false);
    EXPECT_EQ(array->GetElementCount(), 0);

    // An empty array grows with the element type that its own type names.
    XiValue empty(ArrayType(TypeOf(kXiTypeDouble), 0));
    empty->ResizeArray(3, false);
    ASSERT_EQ(empty->GetElementCount(), 3);
    EXPECT_EQ(empty->GetElement(1)->GetTypeCode(), kXiTypeDouble);

    // Nested arrays: new rows take the width of the first row, and with the
    // flag they start null.
    XiValue grid(ArrayType(ArrayType(TypeOf(kXiTypeShortInt), 2), 1));
    grid->GetElement(0)->ResizeArray(5, false);
    grid->ResizeArray(3, true);
    ASSERT_EQ(grid->GetElementCount(), 3);
    EXPECT_EQ(grid->GetElement(2)->GetElementCount(), 5);
    EXPECT_TRUE(grid->GetElement(2)->IsNull());
    EXPECT_FALSE(grid->GetElement(2)->IsInitialised());

    // Object elements get constructed instances without the flag.
    XiHandle<TestClassDef> customer = XiMake<TestClassDef>("Customer");
    XiValue objects(ArrayType(ObjectType(customer.Get()), 0));
    objects->ResizeArray(2, false);
    EXPECT_TRUE(objects->GetElement(1)->GetObject().IsSet());
    objects->ResizeArray(3, true);
    EXPECT_TRUE(objects->GetElement(2)->GetObject().IsNull());

    // Other types are left alone.
    XiValue scalar(5);
    scalar->ResizeArray(3, false);
    EXPECT_EQ(scalar->GetElementCount(), 0);
    EXPECT_EQ(scalar.AsLongInt(), 5);
}

TEST(ValueTest, NativeReads) {
    XiValue numeric = NumericValue(1234.0, 2);
    EXPECT_DOUBLE_EQ(numeric.AsDouble(), 12.34);
    EXPECT_FLOAT_EQ(numeric.AsFloat(), 12.34f);
    EXPECT_EQ(numeric.AsLongInt(), 12);
    EXPECT_EQ(numeric.AsShortInt(), 12);
    EXPECT_FALSE(numeric.AsBoolean());
    EXPECT_EQ(NumericValue(-1299.0, 2).AsLongInt(), -12);
    EXPECT_EQ(NumericValue(4000000.0, 2).AsShortInt(), 0); // 40000 does not fit

    EXPECT_EQ(XiValue(true).AsLongInt(), 1);
    EXPECT_EQ(XiValue(true).AsInt(), 1);
    EXPECT_FALSE(XiValue(3.0).AsBoolean());
    EXPECT_TRUE(XiValue(3).AsBoolean());
    EXPECT_EQ(XiValue(-2.7).AsLongInt(), -2);
    EXPECT_EQ(XiValue(1e12).AsLongInt(), 0);
    EXPECT_EQ(XiValue("42").AsLongInt(), 42);
    EXPECT_DOUBLE_EQ(XiValue("2.25").AsDouble(), 2.25);

    XiValue nullNumber(TypeOf(kXiTypeLongInt));
    EXPECT_EQ(nullNumber.AsLongInt(), 0);
    EXPECT_TRUE(nullNumber.AsString().IsEmpty());
    XiValue emptyHandle;
    EXPECT_EQ(emptyHandle.AsLongInt(), 0);
    EXPECT_DOUBLE_EQ(emptyHandle.AsDouble(), 0.0);
    EXPECT_TRUE(emptyHandle.AsString().IsEmpty());
}

TEST(ValueTest, AsDateTime) {
    XiDateTime out;
    XiValue(Date(2024, 3, 5)).AsDateTime(out);
    ASSERT_TRUE(out.IsSet());
    EXPECT_EQ(out->GetDay(), 5);
    EXPECT_FALSE(out->IsTimeNull()); // a Date into DateTime is at midnight
    EXPECT_EQ(out->GetMillisecondOfDay(), 0);

    XiValue(42).AsDateTime(out);
    ASSERT_TRUE(out.IsSet());
    EXPECT_EQ(out->GetYear(), 1900);
    EXPECT_EQ(out->GetMonth(), 1);
    EXPECT_EQ(out->GetDay(), 1);

    XiValue("2024/03/05 14:07:09.250").AsDateTime(out);
    EXPECT_EQ(out->GetYear(), 2024);
    EXPECT_EQ(out->GetMillisecond(), 250);
}

TEST(ValueTest, AssignValueChangesTheSharedObject) {
    XiValue shared(TypeOf(kXiTypeLongInt));
    XiValue holder = shared;
    shared.AssignValue(XiValue("17"));
    EXPECT_EQ(holder.AsLongInt(), 17);
    EXPECT_EQ(holder->GetTypeCode(), kXiTypeLongInt);
    EXPECT_FALSE(holder->IsNull());

    XiValue empty;
    empty.AssignValue(XiValue(3));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(ValueTest, SetBlobAndTypeChanges) {
    XiValue blob(TypeOf(kXiTypeBinary));
    blob->SetBlob(XiMake<XiBlobImp>(4u, "abcd"));
    EXPECT_EQ(blob->GetLength(), 4);
    EXPECT_FALSE(blob->IsNull());
    blob->SetBlob(XiMake<XiBlobImp>());
    EXPECT_TRUE(blob->IsNull());

    XiValue value("hello");
    value->SetNull(false);
    value->SetType(TypeOf(kXiTypeLongInt));
    EXPECT_EQ(value->GetTypeCode(), kXiTypeLongInt);
    EXPECT_FALSE(value->IsNull());
    EXPECT_EQ(value.AsLongInt(), 0);

    // A type of another storage re-types instead of reading the data wrongly.
    XiValue number(77);
    number->ReplaceType(TypeOf(kXiTypeVarString));
    EXPECT_EQ(number->GetTypeCode(), kXiTypeVarString);
    EXPECT_STREQ(number->GetText(), "");

    // A type of the same storage keeps the data.
    XiValue amount = NumericValue(1234.0, 2);
    amount->ReplaceType(NumericType(1));
    EXPECT_DOUBLE_EQ(amount->GetStoredNumber(), 1234.0);
    EXPECT_DOUBLE_EQ(amount.AsDouble(), 123.4);

    // Re-typing an element's owner to the element's own type.
    XiValue array(ArrayType(ArrayType(TypeOf(kXiTypeLongInt), 2), 1));
    array->SetType(array->GetElement(0)->GetType());
    EXPECT_EQ(array->GetElementCount(), 2);
}

TEST(ValueTest, ValuesComeFromTheirPool) {
    XiValue value(5);
    ASSERT_NE(XiValueImp::PoolSlot(), nullptr);
    // 1000 a chunk, unless that would pass the pool's chunk limit.
    int32_t perChunk =
        std::min<int32_t>(1000, 32000 / static_cast<int32_t>(XiValueImp::PoolSlot()->GetBlockSize()));
    EXPECT_EQ(XiValueImp::PoolSlot()->GetBlocksPerChunk(), perChunk);
    EXPECT_GE(XiValueImp::PoolSlot()->ChunkIndexOf(value.Get()), 0);
}

// A LongInt value is read in place, other values by conversion: both must
// give what the conversion gives, nulls 0.
TEST(ValueTest, LongIntReadsMatchTheConversion) {
    const int32_t numbers[] = {INT32_MIN, -1, 0, 7, INT32_MAX};
    for (int32_t n : numbers) {
        XiValue value(n);
        int32_t peeked = 0, converted = 0;
        ASSERT_TRUE(value->PeekLongInt(peeked));
        ASSERT_TRUE(value->ConvertTo(kXiTypeLongInt, &converted, 0));
        EXPECT_EQ(peeked, converted);
        EXPECT_EQ(value.AsLongInt(), n);
    }
    XiValue null(TypeOf(kXiTypeLongInt));
    int32_t unused = 0;
    EXPECT_FALSE(null->PeekLongInt(unused));
    EXPECT_EQ(null.AsLongInt(), 0);
    EXPECT_FALSE(XiValue(int16_t{5})->PeekLongInt(unused));
}

// Storing a LongInt in place gives what the converting assignment gives; a
// value of another type is left to that assignment.
TEST(ValueTest, LongIntStoredInPlaceMatchesTheAssignment) {
    for (int32_t n : {INT32_MIN, 0, 12, INT32_MAX}) {
        XiValue inPlace(TypeOf(kXiTypeLongInt)), assigned(TypeOf(kXiTypeLongInt));
        ASSERT_TRUE(inPlace->StoreLongInt(n));
        assigned.AssignValue(XiValue(n));
        EXPECT_FALSE(inPlace->IsNull());
        EXPECT_EQ(inPlace->Compare(assigned, kXiNullsFirst), 0);
        EXPECT_EQ(inPlace->GetLength(), assigned->GetLength());
        EXPECT_EQ(inPlace.AsLongInt(), n);
    }
    XiValue shortValue(TypeOf(kXiTypeShortInt));
    EXPECT_FALSE(shortValue->StoreLongInt(3));
    EXPECT_TRUE(shortValue->IsNull());
}

// The in-place reads and stores (numbers, texts) that the compact forms
// use follow the value's type however it got it: made, copied, re-typed,
// given a type of the same storage, or of a code outside the known ones.
// (A copy of the type code kept in the value would have to follow each.)
TEST(ValueTest, InPlaceAccessFollowsEveryRetyping) {
    struct Case {
        const char* name;
        XiValue value;
        bool longInt; // PeekLongInt / StoreLongInt answer
        bool text;    // GetText gives a buffer
    };
    auto retyped = [](XiValue value, int32_t code) {
        value->SetType(TypeOf(code));
        value->SetNull(false);
        return value;
    };
    auto replaced = [](XiValue value, const XiValueType& type) {
        value->ReplaceType(type);
        value->SetNull(false);
        return value;
    };
    XiValue original(41);
    XiValue odd(XiMake<XiValueTypeImp>(99));
    odd->SetNull(false);
    Case cases[] = {
        {"made LongInt", XiValue(41), true, false},
        {"made VarString", XiValue("41"), false, true},
        {"copied LongInt", XiValue(new XiValueImp(*original)), true, false},
        {"text retyped to LongInt", retyped(XiValue("7"), kXiTypeLongInt), true, false},
        {"LongInt retyped to String", retyped(XiValue(7), kXiTypeString), false, true},
        {"LongInt given a VarString type", replaced(XiValue(7), TypeOf(kXiTypeVarString)), false, true},
        {"VarString given a String type", replaced(XiValue("ab"), TypeOf(kXiTypeString)), false, true},
        {"ShortInt given a LongInt type", replaced(XiValue(int16_t{7}), TypeOf(kXiTypeLongInt)), true, false},
        {"LongInt given a ShortInt type", replaced(XiValue(7), TypeOf(kXiTypeShortInt)), false, false},
        {"a code outside the known ones", odd, false, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t number = 0;
        EXPECT_EQ(c.value->PeekLongInt(number), c.longInt);
        EXPECT_EQ(c.value->GetText() != nullptr, c.text);
        EXPECT_EQ(c.value->StoreLongInt(5), c.longInt);
        if (c.longInt) {
            EXPECT_EQ(c.value.AsLongInt(), 5);
        }
    }
    EXPECT_EQ(odd->GetTypeCode(), 99);
}

// A type whose code changes while values hold it (a domain turned from text
// into numbers at run time, or back): each value keeps the form its data
// were made in, so texts are never read or freed as numbers nor numbers as
// texts; values made afterwards, and a value re-typed, take the new code.
TEST(ValueTest, ValuesKeepTheirFormWhenTheirTypesCodeChanges) {
    const std::string longText(40, 'x');
    struct Case {
        const char* name;
        int32_t from;
        int32_t to;
        XiValue source; // assigned before the change
        const char* text;
    } cases[] = {
        {"long text to LongInt", kXiTypeVarString, kXiTypeLongInt, XiValue(longText.c_str()), longText.c_str()},
        {"short text to LongInt", kXiTypeString, kXiTypeLongInt, XiValue("17"), "17"},
        {"LongInt to text", kXiTypeLongInt, kXiTypeVarString, XiValue(int32_t{17}), "17"},
        {"Double to text", kXiTypeDouble, kXiTypeString, XiValue(2.5), "2.50"},
        {"LongInt to Double", kXiTypeLongInt, kXiTypeDouble, XiValue(int32_t{12}), "12"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiValueType type = XiMake<XiValueTypeImp>(XiString(), c.from, 2);
        type->SetTypeCode(c.from);
        type->SetLength(50);
        type->SetDecimals(2);
        XiValue value(type);
        value.AssignValue(c.source);
        type->SetTypeCode(c.to);
        EXPECT_EQ(value->GetTypeCode(), c.from);
        EXPECT_STREQ(value.AsString().c_str(), c.text);
        XiValue copy(new XiValueImp(*value));
        EXPECT_EQ(copy->GetTypeCode(), c.from);
        EXPECT_EQ(copy->Compare(value, kXiNullsFirst), 0);
        EXPECT_EQ(value->CompareDeep(copy, kXiNullsFirst), 0);
        XiValue later(type);
        EXPECT_EQ(later->GetTypeCode(), c.to);
        later.AssignValue(value);
        value.AssignValue(later);
        EXPECT_EQ(value->GetTypeCode(), c.from);
        value->SetType(type);
        EXPECT_EQ(value->GetTypeCode(), c.to);
    }
}

// A type whose code changes while a value holds it (a domain re-typed at
// run time): the value's in-place reads and stores keep to the code its
// number was stored under, as GetTypeCode does; values made after the
// change take the new code.
TEST(ValueTest, InPlaceAccessKeepsToTheCodeTheValueWasMadeWith) {
    XiValueType type = XiMake<XiValueTypeImp>(kXiTypeLongInt);
    XiValue value(type);
    ASSERT_TRUE(value->StoreLongInt(12));
    type->SetTypeCode(kXiTypeDouble);
    int32_t number = 0;
    EXPECT_EQ(value->GetTypeCode(), kXiTypeLongInt);
    EXPECT_TRUE(value->PeekLongInt(number));
    EXPECT_EQ(number, 12);
    EXPECT_TRUE(value->StoreLongInt(3));
    EXPECT_EQ(value.AsLongInt(), 3);
    XiValue later(type);
    EXPECT_EQ(later->GetTypeCode(), kXiTypeDouble);
    EXPECT_FALSE(later->StoreLongInt(3));
}

// The Double reads and stores in place give what the conversion and the
// converting assignment give, to the bit; other values are left to them.
TEST(ValueTest, DoubleReadsAndStoresMatchTheConversion) {
    const double numbers[] = {0.0, -0.0, 1.5, -2147483649.0, 1e300, 0.1 + 0.2};
    for (double n : numbers) {
        SCOPED_TRACE(n);
        double peeked = 7, converted = 9;
        ASSERT_TRUE(XiValue(n)->PeekDouble(peeked));
        ASSERT_TRUE(XiValue(n)->ConvertTo(kXiTypeDouble, &converted, 0));
        EXPECT_EQ(std::memcmp(&peeked, &converted, sizeof peeked), 0);
        XiValue inPlace(TypeOf(kXiTypeDouble)), assigned(TypeOf(kXiTypeDouble));
        ASSERT_TRUE(inPlace->StoreDouble(n));
        assigned.AssignValue(XiValue(n));
        EXPECT_FALSE(inPlace->IsNull());
        EXPECT_EQ(inPlace->GetLength(), assigned->GetLength());
        const double a = inPlace.AsDouble(), b = assigned.AsDouble();
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    }
    for (int32_t n : {INT32_MIN, -1, 0, INT32_MAX}) {
        double peeked = 0;
        ASSERT_TRUE(XiValue(n)->PeekDouble(peeked));
        EXPECT_EQ(peeked, XiValue(n).AsDouble());
    }
    double unused = 0;
    EXPECT_FALSE(XiValue(TypeOf(kXiTypeDouble), kXiNullValue)->PeekDouble(unused));
    EXPECT_FALSE(XiValue(int16_t{5})->PeekDouble(unused));
    EXPECT_FALSE(XiValue(TypeOf(kXiTypeNumeric))->PeekDouble(unused));
    XiValue longInt(TypeOf(kXiTypeLongInt));
    EXPECT_FALSE(longInt->StoreDouble(2.5));
    EXPECT_EQ(longInt.AsLongInt(), 0);
}

// A text joined onto itself grows where it stands, past the inline buffer
// and through several larger ones, and reads as the text joined would:
// its bytes, the length of a stored text and the text's own length, kept
// so that it is not measured at each join. A short text stored after it,
// one written raw into its buffer and copies of it keep to their own bytes.
TEST(ValueTest, TextsJoinedOntoThemselvesGrowInPlace) {
    XiValue value(TypeOf(kXiTypeVarString));
    std::string expected;
    for (int turn = 0; turn < 300; ++turn) {
        SCOPED_TRACE(turn);
        const char* piece = turn % 50 == 49 ? value->GetText() : (turn % 2 ? "xy" : "z");
        const std::string added = piece;
        ASSERT_EQ(value->LengthOfText(value->GetText()), static_cast<int32_t>(expected.size()));
        ASSERT_TRUE(value->StoreJoinedText(value->GetText(), value->LengthOfText(value->GetText()), piece,
                                           static_cast<int32_t>(added.size())));
        expected += added;
        ASSERT_EQ(std::string(value->GetText()), expected);
        ASSERT_EQ(value->GetLength(), static_cast<int32_t>(expected.size()) + 1);
    }
    XiValue copy(XiMake<XiValueImp>(*value));
    EXPECT_EQ(std::string(copy->GetText()), expected);
    EXPECT_EQ(copy->LengthOfText(copy->GetText()), static_cast<int32_t>(expected.size()));
    // Written raw through its data pointer: the length is the written one.
    XiValue raw(XiMake<XiValueImp>(*value));
    std::strcpy(static_cast<char*>(raw->DataPointer()), "raw text");
    EXPECT_EQ(raw->LengthOfText(raw->GetText()), 8);
    ASSERT_TRUE(raw->StoreJoinedText(raw->GetText(), raw->LengthOfText(raw->GetText()), "!", 1));
    EXPECT_STREQ(raw->GetText(), "raw text!");
    // A piece holding a zero ends the text there, as the buffer reads.
    ASSERT_TRUE(raw->StoreJoinedText(raw->GetText(), raw->LengthOfText(raw->GetText()), "a\0b", 3));
    EXPECT_STREQ(raw->GetText(), "raw text!a");
    EXPECT_EQ(raw->LengthOfText(raw->GetText()), 10);
    for (const std::string& shorter : {std::string(expected.size() - 5, 'q'), std::string("ab")}) {
        value.AssignValue(XiValue(XiString(shorter.c_str())));
        EXPECT_EQ(std::string(value->GetText()), shorter);
        EXPECT_EQ(value->GetLength(), static_cast<int32_t>(shorter.size()) + 1);
        EXPECT_EQ(value->LengthOfText(value->GetText()), static_cast<int32_t>(shorter.size()));
    }
    EXPECT_EQ(std::string(copy->GetText()), expected);
    // Joined with a text of its own buffer that is not its start: aside.
    XiValue tail(XiString("abcdef"));
    ASSERT_TRUE(tail->StoreJoinedText(tail->GetText() + 4, 2, tail->GetText(), 6));
    EXPECT_STREQ(tail->GetText(), "efabcdef");
}

// A text of a known length stores as the same text joined with nothing:
// its bytes, the buffer's length and the noted length of the text, over a
// null value, a shorter, a longer and an equal one; a value of another
// type is left as it was.
TEST(ValueTest, AMeasuredTextStoresAsTheTextJoinedWithNothing) {
    const std::string longText(90, 'm'), midText(40, 'k');
    struct Case {
        const char* name;
        const char* before; // null: a null value
        std::string text;
    } cases[] = {
        {"into a null value", nullptr, "abc"},
        {"short over long", longText.c_str(), "ab"},
        {"long over short", "x", longText},
        {"empty", "held", ""},
        {"same length", midText.c_str(), std::string(40, 'j')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XiValue measured(TypeOf(kXiTypeVarString)), joined(TypeOf(kXiTypeVarString));
        for (XiValue* value : {&measured, &joined}) {
            if (c.before)
                ASSERT_TRUE(
                    (*value)->StoreJoinedText(c.before, static_cast<int32_t>(std::strlen(c.before)), "", 0));
            else
                (*value)->SetNull(true);
        }
        const auto length = static_cast<int32_t>(c.text.size());
        ASSERT_TRUE(measured->StoreMeasuredText(c.text.c_str(), length));
        ASSERT_TRUE(joined->StoreJoinedText(c.text.c_str(), length, "", 0));
        EXPECT_FALSE(measured->IsNull());
        EXPECT_EQ(std::string(measured->GetText()), c.text);
        EXPECT_EQ(measured->GetLength(), joined->GetLength());
        EXPECT_EQ(measured->LengthOfText(measured->GetText()), length);
    }
    XiValue number(TypeOf(kXiTypeLongInt));
    const int32_t seven = 7;
    (void)number->SetFromData(kXiTypeLongInt, &seven);
    EXPECT_FALSE(number->StoreMeasuredText("12", 2));
    EXPECT_EQ(number.AsLongInt(), 7);
}

// Every length of text up to past the short copy's reach, stored over a
// null value, a short text, a heap text of about the same length and one
// far longer: each store leaves what the joined store leaves, and no byte
// of the text beyond its end or before its start is lost or taken.
TEST(ValueTest, AMeasuredTextOfEveryShortLengthStoresWhole) {
    std::string source;
    for (int i = 0; i < 80; ++i)
        source += static_cast<char>('!' + i);
    const std::string far(300, 'w');
    const char* const befores[] = {nullptr, "ab", "0123456789012345678901234567890123456789", far.c_str()};
    for (const char* before : befores) {
        for (int32_t length = 0; length <= 72; ++length) {
            SCOPED_TRACE(std::string(before ? before : "(null)").substr(0, 12) + " / length " +
                         std::to_string(length));
            XiValue measured(TypeOf(kXiTypeVarString)), joined(TypeOf(kXiTypeVarString));
            for (XiValue* value : {&measured, &joined}) {
                if (before)
                    ASSERT_TRUE(
                        (*value)->StoreJoinedText(before, static_cast<int32_t>(std::strlen(before)), "", 0));
                else
                    (*value)->SetNull(true);
            }
            // The text starts one byte in and is followed by more bytes: a
            // copy that reads or writes outside it shows.
            const std::string text = source.substr(1, static_cast<size_t>(length));
            const char* measuredBuffer = measured->GetText();
            const char* joinedBuffer = joined->GetText();
            ASSERT_TRUE(measured->StoreMeasuredText(source.c_str() + 1, length));
            ASSERT_TRUE(joined->StoreJoinedText(text.c_str(), length, "", 0));
            // The buffer serves again exactly where the joined store keeps its own.
            EXPECT_EQ(measured->GetText() == measuredBuffer, joined->GetText() == joinedBuffer);
            EXPECT_FALSE(measured->IsNull());
            EXPECT_EQ(std::string(measured->GetText()), text);
            EXPECT_EQ(measured->GetLength(), joined->GetLength());
            EXPECT_EQ(measured->LengthOfText(measured->GetText()), length);
            EXPECT_EQ(measured.AsString().GetLength(), length);
        }
    }
}
