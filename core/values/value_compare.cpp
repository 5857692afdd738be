/*
 * Compares two typed values held as raw data and reports -1, 0, 1 or kXiNotComparable. A static
 * matrix maps the pair of type codes, this side as row and the other side as column, to the
 * function holding the rule for that pair. Compare and CompareDeep first let the null mode decide,
 * then pass the other side's code, decimals and data pointer to CompareData; CompareTo goes there
 * directly from a type and a pointer. CompareData removes the scaling of Numeric data before
 * calling a comparator, so the rules themselves know nothing of decimals. CompareDeep adds objects
 * and arrays, walking the latter element by element.
 */
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/blob.h"
#include "core/date_time.h"
#include "platform/os/collation.h"
#include "core/values/value.h"
#include "core/values/value_text.h"
#include "core/values/variable.h"

namespace {

// One cell of the comparison matrix: this side's data, the other side's data
// -> -1, 0 or 1 (2 where a floating-point side is not a number).
using Comparator = int32_t (*)(const void* mine, const void* theirs);

// Copying the bytes means p needs no particular alignment; T must be trivially copyable.
template <class T> T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The native type of a code's data; a Numeric side is handed over unscaled.
template <int32_t Code> struct Native;
// The primary template is only declared, so using a code without a specialisation here, such as a
// text code, stops the build.
template <> struct Native<kXiTypeShortInt> { using type = int16_t; };
template <> struct Native<kXiTypeLongInt> { using type = int32_t; };
template <> struct Native<kXiTypeFloat> { using type = float; };
template <> struct Native<kXiTypeDouble> { using type = double; };
template <> struct Native<kXiTypeNumeric> { using type = double; };
template <> struct Native<kXiTypeBoolean> { using type = uint8_t; };

int32_t OrderIntegers(int64_t a, int64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t OrderDoubles(double a, double b) {
    // Without this test a NaN would come out as equal, since both comparisons below are false for
    // it.
    if (std::isnan(a) || std::isnan(b))
        return kXiNotComparable;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// A number of a code as the comparison sees it.
template <int32_t Code> auto NumberAt(const void* p) {
    using T = typename Native<Code>::type;
    // Integers widen to 64 bits, so int16_t, int32_t and uint8_t meet without sign or range
    // trouble; floating types become double.
    if constexpr (std::is_integral_v<T>)
        return static_cast<int64_t>(Load<T>(p));
    else
        return static_cast<double>(Load<T>(p));
}

// Two integers compare exactly; one floating side takes both to double. A Float is widened, not
// rounded back: a Float holding 0.1 is slightly above the Double 0.1, so the pair gives 1.
template <class A, class B> int32_t OrderNumbers(A a, B b) {
    if constexpr (std::is_integral_v<A> && std::is_integral_v<B>)
        return OrderIntegers(a, b);
    else
        return OrderDoubles(static_cast<double>(a), static_cast<double>(b));
}

// Serves the mirrored cell: it calls C with the sides swapped and negates the answer.
// kXiNotComparable passes unchanged, because its negation would be no valid result.
template <Comparator C> int32_t Reversed(const void* mine, const void* theirs) {
    int32_t r = C(theirs, mine);
    return r == kXiNotComparable ? r : -r;
}

const XiDateTime& DateAt(const void* p) {
    return *static_cast<const XiDateTime*>(p);
}

// ---- the rules -------------------------------------------------------------

int32_t TextWithText(const void* mine, const void* theirs) {
    // Only the sign of the collation result is kept, so that a larger magnitude cannot be mistaken
    // for kXiNotComparable.
    int r = plat::lstrcmpA(static_cast<const char*>(mine), static_cast<const char*>(theirs));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The text read as a decimal integer (atol rules, no digits give 0).
template <int32_t Code> int32_t TextWithInteger(const void* mine, const void* theirs) {
    int64_t t = 0;
    // Reading stops at the first character that is not part of the number, so "12abc" equals a
    // LongInt 12.
    XiReadDecimalInteger(static_cast<const char*>(mine), &t);
    return OrderIntegers(t, NumberAt<Code>(theirs));
}

// The text read as a floating-point number (atof rules).
template <int32_t Code> int32_t TextWithFloating(const void* mine, const void* theirs) {
    double t = 0.0;
    XiReadDouble(static_cast<const char*>(mine), &t);
    return OrderDoubles(t, static_cast<double>(NumberAt<Code>(theirs)));
}

template <int32_t A, int32_t B> int32_t NumberWithNumber(const void* mine, const void* theirs) {
    return OrderNumbers(NumberAt<A>(mine), NumberAt<B>(theirs));
}

template <int32_t Code> int32_t NumberWithDayNumber(const void* mine, const void* theirs) {
    // An empty date handle must be caught before the dereference below.
    if (DateAt(theirs).IsNull())
        return kXiNotComparable;
    // The number keeps its fraction: 10.5 against day number 10 gives 1, and the reversed cell
    // gives -1.
    return OrderNumbers(NumberAt<Code>(mine), static_cast<int64_t>(DateAt(theirs)->GetDayNumber()));
}

template <int32_t Code> int32_t NumberWithMilliseconds(const void* mine, const void* theirs) {
    if (DateAt(theirs).IsNull())
        return kXiNotComparable;
    return OrderNumbers(NumberAt<Code>(mine), static_cast<int64_t>(DateAt(theirs)->GetMillisecondOfDay()));
}

int32_t DateWithDate(const void* mine, const void* theirs) {
    if (DateAt(mine).IsNull() || DateAt(theirs).IsNull())
        return kXiNotComparable;
    // Reduced to its sign, as the result contract allows no other magnitudes.
    int32_t r = DateAt(mine)->Compare(*DateAt(theirs));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Blobs are equal only when they are one object; contents are not compared.
int32_t BlobWithBlob(const void* mine, const void* theirs) {
    const auto& a = *static_cast<const XiHandle<XiBlobImp>*>(mine);
    const auto& b = *static_cast<const XiHandle<XiBlobImp>*>(theirs);
    // Two different blobs give 1 whichever side comes first, so the result tells equality, not an
    // order.
    return a.SameObject(b) ? 0 : 1;
}

// ---- the matrix ------------------------------------------------------------

struct ComparatorMatrix {
    // Cells the constructor does not set stay null, which marks the pair as not comparable.
    Comparator cell[kXiMatrixTypeCount][kXiMatrixTypeCount] = {};

    template <int32_t A, int32_t B> void Numbers() { cell[A][B] = NumberWithNumber<A, B>; }

    // Both orders are filled because the lookup never swaps sides. The caller must pass two
    // functions that mirror each other.
    template <int32_t Code> void TextAgainst(Comparator textFirst, Comparator numberFirst) {
        cell[kXiTypeString][Code] = textFirst;
        cell[kXiTypeVarString][Code] = textFirst;
        cell[Code][kXiTypeString] = numberFirst;
        cell[Code][kXiTypeVarString] = numberFirst;
    }

    // The date sides reuse the number rules through Reversed, so each rule is written once.
    template <int32_t Code> void DatesAgainst() {
        cell[Code][kXiTypeDate] = NumberWithDayNumber<Code>;
        cell[Code][kXiTypeTime] = NumberWithMilliseconds<Code>;
        cell[kXiTypeDate][Code] = Reversed<NumberWithDayNumber<Code>>;
        cell[kXiTypeTime][Code] = Reversed<NumberWithMilliseconds<Code>>;
    }

    ComparatorMatrix() {
        for (int32_t a : {kXiTypeString, kXiTypeVarString})
            for (int32_t b : {kXiTypeString, kXiTypeVarString})
                cell[a][b] = TextWithText;

        TextAgainst<kXiTypeShortInt>(TextWithInteger<kXiTypeShortInt>,
                                     Reversed<TextWithInteger<kXiTypeShortInt>>);
        TextAgainst<kXiTypeLongInt>(TextWithInteger<kXiTypeLongInt>,
                                    Reversed<TextWithInteger<kXiTypeLongInt>>);
        TextAgainst<kXiTypeFloat>(TextWithFloating<kXiTypeFloat>, Reversed<TextWithFloating<kXiTypeFloat>>);
        TextAgainst<kXiTypeDouble>(TextWithFloating<kXiTypeDouble>,
                                   Reversed<TextWithFloating<kXiTypeDouble>>);
        TextAgainst<kXiTypeNumeric>(TextWithFloating<kXiTypeNumeric>,
                                    Reversed<TextWithFloating<kXiTypeNumeric>>);

        // Integers and Booleans among themselves; Boolean takes no part with
        // the floating-point codes.
        Numbers<kXiTypeShortInt, kXiTypeShortInt>();
        Numbers<kXiTypeShortInt, kXiTypeLongInt>();
        Numbers<kXiTypeShortInt, kXiTypeBoolean>();
        Numbers<kXiTypeLongInt, kXiTypeShortInt>();
        Numbers<kXiTypeLongInt, kXiTypeLongInt>();
        Numbers<kXiTypeLongInt, kXiTypeBoolean>();
        Numbers<kXiTypeBoolean, kXiTypeShortInt>();
        Numbers<kXiTypeBoolean, kXiTypeLongInt>();
        Numbers<kXiTypeBoolean, kXiTypeBoolean>();

        // At least one floating-point side: both as double.
        FloatingWithNumbers<kXiTypeShortInt>();
        FloatingWithNumbers<kXiTypeLongInt>();
        // From here some cells are written twice, such as Float with Double by this call and the
        // next; both writes store the same function.
        FloatingWithNumbers<kXiTypeFloat>();
        FloatingWithNumbers<kXiTypeDouble>();
        FloatingWithNumbers<kXiTypeNumeric>();

        DatesAgainst<kXiTypeLongInt>();
        DatesAgainst<kXiTypeDouble>();
        // Numeric against a date; the date rows have no Numeric column.
        cell[kXiTypeNumeric][kXiTypeDate] = NumberWithDayNumber<kXiTypeNumeric>;
        cell[kXiTypeNumeric][kXiTypeTime] = NumberWithMilliseconds<kXiTypeNumeric>;

        // Date with Time gets no cell in either order, so that pair is not comparable.
        cell[kXiTypeDateTime][kXiTypeDateTime] = DateWithDate;
        cell[kXiTypeDateTime][kXiTypeDate] = DateWithDate;
        cell[kXiTypeDateTime][kXiTypeTime] = DateWithDate;
        cell[kXiTypeDate][kXiTypeDateTime] = DateWithDate;
        cell[kXiTypeDate][kXiTypeDate] = DateWithDate;
        cell[kXiTypeTime][kXiTypeDateTime] = DateWithDate;
        cell[kXiTypeTime][kXiTypeTime] = DateWithDate;

        cell[kXiTypeBinary][kXiTypeBinary] = BlobWithBlob;
    }

    // The pairs of a number code with each floating-point code, both ways.
    template <int32_t Code> void FloatingWithNumbers() {
        Numbers<Code, kXiTypeFloat>();
        Numbers<Code, kXiTypeDouble>();
        Numbers<Code, kXiTypeNumeric>();
        Numbers<kXiTypeFloat, Code>();
        Numbers<kXiTypeDouble, Code>();
        Numbers<kXiTypeNumeric, Code>();
    }
};

Comparator FindComparator(int32_t mine, int32_t theirs) {
    // Built once, on the first call, and only read afterwards.
    static const ComparatorMatrix matrix;
    // The codes index the array directly, so the range must be tested first. Callers see nullptr
    // both here and for an empty cell.
    if (mine < 0 || mine >= kXiMatrixTypeCount || theirs < 0 || theirs >= kXiMatrixTypeCount)
        return nullptr;
    return matrix.cell[mine][theirs];
}

// The null rules of a mode; true when they decided the result.
bool NullOrder(bool mineNull, bool theirsNull, int32_t nullMode, int32_t* result) {
    if (!mineNull && !theirsNull)
        return false;
    switch (nullMode) {
    // Under this mode even two nulls do not count as equal.
    case kXiNullIncomparable:
        *result = kXiNotComparable;
        return true;
    // Two nulls are equal; with only this side null the result is -1 here and 1 under
    // kXiNullsLast.
    case kXiNullsFirst:
        *result = (mineNull && theirsNull) ? 0 : (mineNull ? -1 : 1);
        return true;
    case kXiNullsLast:
        *result = (mineNull && theirsNull) ? 0 : (mineNull ? 1 : -1);
        return true;
    // Any other mode decides nothing, and the callers go on to compare the data even where a side
    // is null.
    default:
        return false;
    }
}

} // namespace

// The data must have the form the type's code implies, for example a zero-terminated text, a date
// handle or a scaled double for Numeric. No null mode applies on this path.
int32_t XiValueImp::CompareTo(const XiHandle<XiValueTypeImp>& otherType, const void* otherData) {
    if (otherType.IsNull())
        return kXiNotComparable;
    return CompareData(otherType->GetTypeCode(), otherType->GetDecimals(), otherData);
}

int32_t XiValueImp::CompareData(int32_t theirs, int32_t theirDecimals, const void* otherData) {
    if (!otherData)
        return kXiNotComparable;
    int32_t mine = GetTypeCode();
    int32_t myDecimals = type_->GetDecimals();

    if (mine == kXiTypeNumeric && theirs == kXiTypeNumeric) {
        // Both scaled: bring the side with fewer decimals up to the other.
        double a = data_.number;
        double b = Load<double>(otherData);
        // Example: 15 with one decimal against 150 with two. The first is multiplied by 10, both
        // are 150 and the result is 0. Multiplying keeps whole stored numbers exact up to 2^53,
        // which dividing both down would not.
        if (myDecimals > theirDecimals)
            b *= XiPowerOfTen(myDecimals - theirDecimals);
        else if (theirDecimals > myDecimals)
            a *= XiPowerOfTen(theirDecimals - myDecimals);
        return OrderDoubles(a, b);
    }

    Comparator compare = FindComparator(mine, theirs);
    if (!compare)
        return kXiNotComparable;
    const void* myData = DataPointer();
    // Declared at this level because the data pointers may be redirected to them and must stay
    // valid until the comparator returns.
    double myUnscaled = 0.0;
    double theirUnscaled = 0.0;
    if (mine == kXiTypeNumeric) {
        myUnscaled = GetUnscaledNumber();
        myData = &myUnscaled;
    }
    if (theirs == kXiTypeNumeric) {
        // A stored 1234 with two decimals is compared as 12.34. The caller's data are left
        // unchanged; only the local pointer moves.
        theirUnscaled = Load<double>(otherData) / XiPowerOfTen(theirDecimals);
        otherData = &theirUnscaled;
    }
    // The comparators dereference both pointers without testing them.
    if (!myData)
        return kXiNotComparable;
    return compare(myData, otherData);
}

int32_t XiValueImp::Compare(const XiHandle<XiValueImp>& other, int32_t nullMode) {
    // A missing value object is not a null value: the null mode is not consulted for it.
    if (other.IsNull())
        return kXiNotComparable;
    int32_t result = 0;
    if (NullOrder(IsNull(), other->IsNull(), nullMode, &result))
        return result;
    // The other value's own code: its data are in that form, whatever its type says now.
    return CompareData(other->GetTypeCode(), other->GetType()->GetDecimals(), other->DataPointer());
}

int32_t XiValueImp::CompareDeep(const XiHandle<XiValueImp>& other, int32_t nullMode) {
    // Both values must share the same type object; an equal type code is not enough.
    if (other.IsNull() || !type_.SameObject(other->GetType()))
        return kXiNotComparable;
    int32_t result = 0;
    if (NullOrder(IsNull(), other->IsNull(), nullMode, &result))
        return result;
    switch (GetTypeCode()) {
    case kXiTypeObject: {
        XiHandle<XiValueObjectImp> mine = GetObject();
        XiHandle<XiValueObjectImp> theirs = other->GetObject();
        // Two absent objects are equal, but one absent object is not ordered by the null mode.
        if (mine.IsNull() || theirs.IsNull())
            return (mine.IsNull() && theirs.IsNull()) ? 0 : kXiNotComparable;
        return mine->CompareDeep(theirs, nullMode);
    }
    case kXiTypeArray: {
        if (elementCount_ != other->GetElementCount())
            return kXiNotComparable;
        for (int32_t i = 0; i < elementCount_; ++i) {
            XiHandle<XiValueImp> mine = data_.elements[i];
            XiHandle<XiValueImp> theirs = other->GetElement(i);
            if (mine.IsNull() || theirs.IsNull())
                return kXiNotComparable;
            // Elements that are arrays recurse and so need the same type object again; the others
            // go through Compare, which may mix types.
            int32_t r = mine->GetTypeCode() == kXiTypeArray ? mine->CompareDeep(theirs, nullMode)
                                                            : mine->Compare(theirs, nullMode);
            // The first non-zero result ends the walk, kXiNotComparable included. For {1, 5, 9}
            // against {1, 7, 2} the second pair gives -1 and the third is never read.
            if (r != 0)
                return r;
        }
        // Two empty arrays arrive here too and are equal.
        return 0;
    }
    default:
        return CompareData(other->GetTypeCode(), other->GetType()->GetDecimals(), other->DataPointer());
    }
}
