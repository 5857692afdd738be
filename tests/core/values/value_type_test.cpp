/*
 * Checks the value type on its own: how length, decimals, display width and storage size follow
 * from a type code, and how later setter calls change them. Most tests build a type through the
 * fixture helpers, apply one or two setters and read the derived numbers back. The order of setter
 * calls matters, since setting decimals recomputes the length of a numeric type. The last tests
 * cover ownership: a type refers to its class definition without counting it, and types are
 * allocated from a shared pool.
 */
#include "core/values/value_type.h"

#include <gtest/gtest.h>

#include <cmath>

#include "value_fixtures.h"

using namespace script_test;

TEST(ValueTypeTest, NumericLengthFollowsDecimals) {
    XiValueType plain = TypeOf(kXiTypeNumeric);
    EXPECT_EQ(plain->GetLength(), 10);
    EXPECT_EQ(plain->GetDecimals(), 0);

    // The lengths fit 10 digits, plus the decimals, plus one more place once there are any: 2
    // decimals give 10 + 1 + 2 = 13, 4 give 15, and 0 falls back to 10 without the extra place.
    XiValueType scaled = XiMake<XiValueTypeImp>(XiString("Amount"), kXiTypeNumeric, 2);
    EXPECT_EQ(scaled->GetLength(), 13);
    EXPECT_EQ(scaled->GetName(), "Amount");
    scaled->SetDecimals(4);
    EXPECT_EQ(scaled->GetLength(), 15);
    scaled->SetDecimals(0);
    EXPECT_EQ(scaled->GetLength(), 10);
    scaled->SetDecimals(3);
    EXPECT_EQ(scaled->GetLength(), 14);

    // A set length is kept when the code is set again; other codes ignore decimals.
    scaled->SetTypeCode(kXiTypeNumeric);
    EXPECT_EQ(scaled->GetLength(), 14);
    XiValueType text = StringType(8);
    text->SetDecimals(3);
    EXPECT_EQ(text->GetLength(), 8);
}

// The scale factors are the powers pow gives, exact ones and others.
TEST(ValueTypeTest, PowersOfTenAreThoseOfPow) {
    // The comparison is exact, not within a tolerance, so a table or a repeated multiplication
    // that is off in the last bit fails here. The range covers negative exponents too.
    for (int32_t exponent = -30; exponent <= 40; ++exponent)
        EXPECT_EQ(XiPowerOfTen(exponent), std::pow(10.0, exponent)) << exponent;
}

TEST(ValueTypeTest, DecimalsOfTypesFromACode) {
    EXPECT_EQ(TypeOf(kXiTypeFloat)->GetDecimals(), 6);
    EXPECT_EQ(TypeOf(kXiTypeDouble)->GetDecimals(), 6);
    EXPECT_EQ(TypeOf(kXiTypeLongInt)->GetDecimals(), 0);
    XiValueType s = StringType(12);
    EXPECT_EQ(s->GetTypeCode(), kXiTypeString);
    EXPECT_EQ(s->GetLength(), 12);
    EXPECT_EQ(s->GetDecimals(), 0);
    EXPECT_TRUE(s->GetInitiallyNull());
    EXPECT_FALSE(s->GetGeneralFormat());
}

TEST(ValueTypeTest, DisplayWidthDefaults) {
    // Each row sets a length on a fresh type and states the width expected when none was set. For
    // the variable string, lengths 2 and 250 are used as they are, while 0, 1 and 300 give 80.
    struct Case {
        int32_t code;
        int32_t length;
        int32_t width;
    } cases[] = {
        {kXiTypeVarString, 1, 80},    {kXiTypeVarString, 2, 2},
        {kXiTypeVarString, 250, 250}, {kXiTypeVarString, 300, 80},
        {kXiTypeVarString, 0, 80},    {kXiTypeString, 7, 7},
        {kXiTypeShortInt, 0, 6},      {kXiTypeLongInt, 0, 11},
        {kXiTypeFloat, 0, 10},        {kXiTypeDouble, 0, 18},
        {kXiTypeBoolean, 0, 5},       {kXiTypeDateTime, 0, 23},
        {kXiTypeDate, 0, 10},         {kXiTypeTime, 0, 12},
        {kXiTypeNumeric, 13, 13},     {kXiTypeArray, 4, 0},
        {kXiTypeObject, 0, 0},        {kXiTypeBinary, 0, 1024},
        {kXiTypeUnknown, 0, 0},       {99, 5, 0},
    };
    for (const Case& c : cases) {
        XiValueType type = TypeOf(c.code);
        type->SetLength(c.length);
        EXPECT_EQ(type->GetDisplayWidth(), c.width) << "code " << c.code << " length " << c.length;
    }
    XiValueType array = TypeOf(kXiTypeArray);
    array->SetDisplayWidth(33);
    EXPECT_EQ(array->GetDisplayWidth(), 33);
    // A negative width is not handed back; the array reads 0 again, which is also its default in
    // the table.
    array->SetDisplayWidth(-1);
    EXPECT_EQ(array->GetDisplayWidth(), 0);
}

TEST(ValueTypeTest, ArrayCodeClearsInitiallyNull) {
    XiValueType type = TypeOf(kXiTypeLongInt);
    type->SetInitiallyNull(true);
    // The flag was set to true just before, so the change of code itself must reset it.
    type->SetTypeCode(kXiTypeArray);
    EXPECT_FALSE(type->GetInitiallyNull());
    EXPECT_FALSE(TypeOf(kXiTypeArray)->GetInitiallyNull());
    EXPECT_TRUE(TypeOf(kXiTypeObject)->GetInitiallyNull());
}

TEST(ValueTypeTest, PlainTypeHasNoFormatOfItsOwn) {
    XiValueType type = TypeOf(kXiTypeDate);
    XiString text("kept");
    // False means no format, and the caller's text must stay untouched. FormatValue differs: it
    // overwrites its output, so the earlier "x" has to be gone.
    EXPECT_FALSE(type->GetFormat(text));
    EXPECT_EQ(text, "kept");
    XiString formatted("x");
    type->FormatValue(formatted, XiValue(Date(2024, 3, 5)));
    EXPECT_TRUE(formatted.IsEmpty());
}

TEST(ValueTypeTest, DataSizes) {
    // A fixed string takes one more than its length, 10 + 1 = 11, and the array below multiplies
    // that element size: (3 + 1) * 5 = 20. Nested arrays multiply through, 4 * 3 * 2 = 24.
    EXPECT_EQ(StringType(10)->DataSize(), 11);
    EXPECT_EQ(TypeOf(kXiTypeVarString)->DataSize(), 0);
    EXPECT_EQ(TypeOf(kXiTypeShortInt)->DataSize(), 2);
    EXPECT_EQ(TypeOf(kXiTypeLongInt)->DataSize(), 4);
    EXPECT_EQ(TypeOf(kXiTypeFloat)->DataSize(), 4);
    EXPECT_EQ(TypeOf(kXiTypeDouble)->DataSize(), 8);
    EXPECT_EQ(TypeOf(kXiTypeBoolean)->DataSize(), 1);
    EXPECT_EQ(TypeOf(kXiTypeDate)->DataSize(), 40);
    EXPECT_EQ(TypeOf(kXiTypeNumeric)->DataSize(), 8);
    EXPECT_EQ(TypeOf(kXiTypeBinary)->DataSize(), 0);
    EXPECT_EQ(TypeOf(kXiTypeUnknown)->DataSize(), 0);
    EXPECT_EQ(TypeOf(42)->DataSize(), 0);
    EXPECT_EQ(ArrayType(StringType(3), 5)->DataSize(), 20);
    EXPECT_EQ(ArrayType(ArrayType(TypeOf(kXiTypeLongInt), 3), 2)->DataSize(), 24);
    EXPECT_EQ(TypeOf(kXiTypeArray)->DataSize(), 0);

    XiHandle<TestClassDef> customer = XiMake<TestClassDef>("Customer");
    // The size of an object type comes from its class definition; without one it is 0.
    EXPECT_EQ(ObjectType(customer.Get())->DataSize(), 12);
    EXPECT_EQ(TypeOf(kXiTypeObject)->DataSize(), 0);
}

TEST(ValueTypeTest, ClassDefinitionIsNotCounted) {
    XiHandle<TestClassDef> customer = XiMake<TestClassDef>("Customer");
    XiValueType type = ObjectType(customer.Get());
    // Still 1 after the type was made, so the type does not keep the definition alive and whoever
    // uses the type must hold the definition.
    EXPECT_EQ(customer->GetRefCount(), 1);
    {
        // The returned handle does count: it raises the count to 2 until the inner block ends.
        XiHandle<XiValueObjectDefImp> held = type->GetClassDef();
        EXPECT_TRUE(held.SameObject(customer));
        EXPECT_EQ(customer->GetRefCount(), 2);
    }
    EXPECT_EQ(customer->GetRefCount(), 1);
}

TEST(ValueTypeTest, TypesComeFromTheirPool) {
    XiValueType type = TypeOf(kXiTypeLongInt);
    // The slot is read only after a type has been made, and it is asserted because the next lines
    // dereference it.
    ASSERT_NE(XiValueTypeImp::PoolSlot(), nullptr);
    EXPECT_EQ(XiValueTypeImp::PoolSlot()->GetBlocksPerChunk(), 200);
    EXPECT_GE(XiValueTypeImp::PoolSlot()->ChunkIndexOf(type.Get()), 0);
}
