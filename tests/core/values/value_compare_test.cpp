/*
 * Checks how two script values are ordered, where -1, 0 and 1 give the order and 2 means that they
 * cannot be compared. Compare works across types by bringing both sides to a common form, and its
 * mode decides where null values stand. CompareDeep wants both values to hold the very same type
 * object, and then goes on into array elements and object contents. Callers must test for 2
 * separately, since a plain "greater than 0" would take it for an order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/blob.h"
#include "core/values/value.h"
#include "value_fixtures.h"

using namespace script_test;

namespace {

// Gives a value of the fixed-length string type, a different kind from XiValue(text), so that the
// cases can mix both kinds of text.
XiValue Text(const char* text, int32_t length = 10) {
    XiValue v(StringType(length));
    v->AssignFrom(XiValue(text));
    return v;
}

// Each call makes a new blob object, so two results with equal bytes are still different blobs.
// The length comes from strlen, so the bytes cannot include a NUL.
XiValue Blob(const char* bytes) {
    XiValue v(TypeOf(kXiTypeBinary));
    v->SetBlob(XiMake<XiBlobImp>(static_cast<uint32_t>(std::strlen(bytes)), bytes));
    return v;
}

} // namespace

TEST(ValueCompareTest, ComparatorMatrix) {
    // With its time part null this is a pure date, which compares with numbers by its day number,
    // 730000.
    XiDateTime day = XiMake<XiDateTimeImp>(0);
    day->SetFromDayNumber(730000);
    day->SetTimeNull(true);
    // NumericValue takes digits and scale, so 125 with scale 1 and 1250 with scale 2 are both
    // 12.5. Text against a number is read as a number: "10" is above 9, " 12xyz" counts as 12 and
    // "abc" as 0. A time compares with a LongInt in milliseconds, 1500 for 1.5 seconds. A date
    // without a time lies below midnight of the same day. Pairs with no common form, such as date
    // and time, expect 2.
    struct Case {
        const char* what;
        XiValue mine;
        XiValue theirs;
        int32_t expected;
    } cases[] = {
        {"numeric scales", NumericValue(125, 1), NumericValue(1250, 2), 0},
        {"numeric scales, greater", NumericValue(125, 1), NumericValue(1249, 2), 1},
        {"numeric scales, less", NumericValue(1249, 2), NumericValue(125, 1), -1},
        {"numeric with double", NumericValue(125, 1), XiValue(12.5), 0},
        {"double with numeric", XiValue(12.6), NumericValue(125, 1), 1},
        {"text 10 with 9", Text("10"), XiValue(9), 1},
        {"text abc with 0", Text("abc"), XiValue(0), 0},
        {"int with text", XiValue(9), Text("10"), -1},
        {"short with text", XiValue(int16_t{12}), XiValue(" 12xyz"), 0},
        {"text with double", XiValue("2.5"), XiValue(2.25), 1},
        {"text with numeric", XiValue("12.34"), NumericValue(1234, 2), 0},
        {"float with text", FloatValue(1.5f), XiValue("1.5e0"), 0},
        {"text with text", XiValue("apple"), XiValue("banana"), -1},
        {"text case", XiValue("a"), XiValue("A"), -1},
        {"text equal across kinds", Text("same"), XiValue("same"), 0},
        {"int with bool", XiValue(1), XiValue(true), 0},
        {"bool with short", XiValue(false), XiValue(int16_t{-1}), 1},
        {"long with short", XiValue(-70000), XiValue(int16_t{-1}), -1},
        {"long with float", XiValue(3), FloatValue(2.5f), 1},
        {"date with long", XiValue(day), XiValue(730000), 0},
        {"long with date", XiValue(729999), XiValue(day), -1},
        {"double with date", XiValue(730000.5), XiValue(day), 1},
        {"numeric with date", NumericValue(7300000, 1), XiValue(day), 0},
        {"time with long", XiValue(Time(0, 0, 1, 500)), XiValue(1500), 0},
        {"long with time", XiValue(1499), XiValue(Time(0, 0, 1, 500)), -1},
        {"datetimes", XiValue(XiMake<XiDateTimeImp>(2024, 3, 5, 10, 0, 0, 0)),
         XiValue(XiMake<XiDateTimeImp>(2024, 3, 5, 9, 59, 0, 0)), 1},
        {"date with datetime", XiValue(Date(2024, 3, 5)),
         XiValue(XiMake<XiDateTimeImp>(2024, 3, 5, 0, 0, 0, 0)), -1},
        {"same blob", Blob("ab"), XiValue(), 0},
        {"equal bytes, other blob", Blob("ab"), Blob("ab"), 1},
        {"text with bool", XiValue("1"), XiValue(true), 2},
        {"float with date", FloatValue(1.0f), XiValue(Date(2024, 3, 5)), 2},
        {"date with time", XiValue(Date(2024, 3, 5)), XiValue(Time(1, 0, 0, 0)), 2},
        {"time with date", XiValue(Time(1, 0, 0, 0)), XiValue(Date(2024, 3, 5)), 2},
        {"short with date", XiValue(int16_t{1}), XiValue(Date(2024, 3, 5)), 2},
        {"date with numeric", XiValue(Date(2024, 3, 5)), NumericValue(1, 0), 2},
        {"bool with double", XiValue(true), XiValue(1.0), 2},
        {"array with array", XiValue(ArrayType(TypeOf(kXiTypeLongInt), 1)),
         XiValue(ArrayType(TypeOf(kXiTypeLongInt), 1)), 2},
        {"long with array", XiValue(1), XiValue(ArrayType(TypeOf(kXiTypeLongInt), 1)), 2},
        {"unknown", SetValueOf(kXiTypeUnknown), SetValueOf(kXiTypeUnknown), 2},
    };
    for (Case& c : cases) {
        // Where no second value is given, the first is compared with a copy of itself. For the
        // blob this expects 0, while a separately built blob with the same bytes expects 1.
        XiValue theirs = c.theirs.IsSet() ? c.theirs : XiValue(XiMake<XiValueImp>(*c.mine));
        EXPECT_EQ(c.mine->Compare(theirs, kXiNullIncomparable), c.expected) << c.what;
    }
}

TEST(ValueCompareTest, BlobsNeverOrderBelow) {
    XiValue a = Blob("ab");
    XiValue b = Blob("ab");
    // Two different blobs give 1 from either side, so the result says only that they differ and
    // must not be used for sorting.
    EXPECT_EQ(a->Compare(b, 0), 1);
    EXPECT_EQ(b->Compare(a, 0), 1);
}

TEST(ValueCompareTest, NullModes) {
    XiValue set(5);
    // A value made from a type alone starts out null.
    XiValue null(TypeOf(kXiTypeLongInt));
    XiValue otherNull(TypeOf(kXiTypeLongInt));
    struct Case {
        int32_t mode;
        int32_t nullWithSet;
        int32_t setWithNull;
        int32_t nullWithNull;
    } cases[] = {{0, 2, 2, 2}, {1, -1, 1, 0}, {2, 1, -1, 0}};
    // Mode 0 makes a null incomparable, even with another null. Mode 1 puts nulls below set values
    // and mode 2 above them, and in both two nulls are equal.
    for (const Case& c : cases) {
        EXPECT_EQ(null->Compare(set, c.mode), c.nullWithSet) << "mode " << c.mode;
        EXPECT_EQ(set->Compare(null, c.mode), c.setWithNull) << "mode " << c.mode;
        EXPECT_EQ(null->Compare(otherNull, c.mode), c.nullWithNull) << "mode " << c.mode;
    }
    // Any other mode compares the data as they stand: a null LongInt holds 0.
    EXPECT_EQ(null->Compare(set, 7), -1);
    EXPECT_EQ(null->Compare(XiValue(0), 7), 0);
    // A handle without a value is not a null value: mode 1 would order a null, but here the answer
    // is 2.
    EXPECT_EQ(set->Compare(XiValue(), 1), 2);
}

TEST(ValueCompareTest, DeepComparisonNeedsOneTypeObject) {
    XiValueType shared = TypeOf(kXiTypeLongInt);
    XiValue a(shared);
    XiValue b(shared);
    a->AssignFrom(XiValue(4));
    b->AssignFrom(XiValue(4));
    EXPECT_EQ(a->CompareDeep(b, 0), 0);
    b->AssignFrom(XiValue(5));
    EXPECT_EQ(a->CompareDeep(b, 0), -1);
    // Each value has a type object of its own here, so the result is 2 although both hold 4.
    EXPECT_EQ(XiValue(4)->CompareDeep(XiValue(4), 0), 2);

    XiValue nullOne(shared);
    // Nulls follow the same modes as in Compare: below a set value in mode 1, incomparable in mode
    // 0.
    EXPECT_EQ(nullOne->CompareDeep(a, 1), -1);
    EXPECT_EQ(nullOne->CompareDeep(a, 0), 2);
}

TEST(ValueCompareTest, DeepComparisonOfArrays) {
    XiValueType type = ArrayType(TypeOf(kXiTypeLongInt), 3);
    XiValue a(type);
    XiValue b(type);
    for (int32_t i = 0; i < 3; ++i) {
        a->GetElement(i)->AssignFrom(XiValue(i));
        b->GetElement(i)->AssignFrom(XiValue(i));
    }
    EXPECT_EQ(a->CompareDeep(b, 0), 0);
    // The first differing element decides, also when a later one differs the other way.
    b->GetElement(1)->AssignFrom(XiValue(9));
    // Index 1 decides with 1 below 9. Index 2 alone would give 1, as 2 is above -9.
    b->GetElement(2)->AssignFrom(XiValue(-9));
    EXPECT_EQ(a->CompareDeep(b, 0), -1);
    // A null element follows the mode.
    b->GetElement(1)->SetNull(true);
    // The null now stands in b, so mode 2 puts it above a's 1 and gives -1, while mode 1 turns the
    // result round.
    EXPECT_EQ(a->CompareDeep(b, 2), -1);
    EXPECT_EQ(a->CompareDeep(b, 1), 1);

    // Arrays of different lengths are incomparable; the shorter one is not sorted first.
    b->ResizeArray(4, false);
    EXPECT_EQ(a->CompareDeep(b, 0), 2);

    // Arrays of arrays compare their rows deeply.
    XiValueType gridType = ArrayType(ArrayType(TypeOf(kXiTypeLongInt), 2), 2);
    XiValue g1(gridType);
    XiValue g2(gridType);
    g2->GetElement(1)->GetElement(0)->AssignFrom(XiValue(1));
    g1->GetElement(1)->GetElement(0)->AssignFrom(XiValue(0));
    // The rows at index 0 were given no elements, so both are marked as set by hand.
    g2->GetElement(0)->SetNull(false);
    g1->GetElement(0)->SetNull(false);
    // Mode 7 compares nulls by the data they hold. The untouched elements of row 0 are therefore
    // equal as 0, and the comparison gets to row 1, where 0 against 1 gives -1.
    EXPECT_EQ(g1->CompareDeep(g2, 7), -1);
}

TEST(ValueCompareTest, DeepComparisonOfObjects) {
    XiHandle<TestClassDef> customer = XiMake<TestClassDef>("Customer");
    XiValueType type = ObjectType(customer.Get());
    XiValue a(type);
    XiValue b(type);
    // The order of two objects comes from their content, 3 against 4 further down.
    ObjectOf(a)->content = 3;
    ObjectOf(b)->content = 3;
    EXPECT_EQ(a->CompareDeep(b, 0), 0);
    ObjectOf(b)->content = 4;
    EXPECT_EQ(a->CompareDeep(b, 0), -1);
    // Plain Compare does not look into objects, so even two of the same class give 2.
    EXPECT_EQ(a->Compare(b, 0), 2);
}
