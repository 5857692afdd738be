/*
 * Tests the growable arrays of raw pointers, counted handles and strings, their iterators, and a
 * pair of handles with a name. Pointer tests store small integers cast to pointers, and compare
 * slot addresses to tell when storage was reallocated. Handle tests store objects that count their
 * living instances, so a lost or surplus reference shows up in the reference count or in the
 * fixture's check after each test. The Values helpers turn an array into a plain vector, so one
 * comparison covers both order and count.
 */
#include "core/array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A counted object that knows how many of its kind are alive.
class Tracked : public XiImp {
    XI_TYPE_OWN(Tracked)

public:
    explicit Tracked(int value) : value(value) { ++alive; }
    ~Tracked() override { --alive; }

    int value;
    // Shared by the whole process, so a test that left an object alive would also upset the counts
    // of the tests after it.
    static inline int alive = 0;
};

XiHandle<Tracked> Make(int value) { return XiMake<Tracked>(value); }

// The integer is the pointer's own value and is never dereferenced, so pointer arrays can be
// tested without allocating elements.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t V(const void* p) { return reinterpret_cast<intptr_t>(p); }

std::vector<intptr_t> Values(const XiPtrArray& a) {
    std::vector<intptr_t> out;
    for (int32_t i = 0; i < a.GetCount(); ++i)
        out.push_back(V(a.At(i)));
    return out;
}

// Walks with the const iterator where the pointer overload uses indexes, so handle tests exercise
// First and Next as well.
std::vector<int> Values(const XiHandleArray& a) {
    std::vector<int> out;
    XiHandleArrayConstIterator it(a);
    for (bool ok = it.First(); ok; ok = it.Next())
        out.push_back(it.CurrentAs<Tracked>()->value);
    return out;
}

// Comparators answer 0 for a match, like strcmp. Here the key is the value itself cast to a
// pointer.
int SameValue(const void* element, const void* key) { return V(element) == V(key) ? 0 : 1; }

// Unlike SameValue, the key here is the address of an int, and the element arrives as a pointer to
// the handle in its slot.
int SameTrackedValue(const XiHandleBase* element, const void* key) {
    return static_cast<Tracked*>(element->Get())->value == *static_cast<const int*>(key) ? 0 : 1;
}

TEST(PtrArrayTest, GrowsByWholeStepsOnlyWhenFull) {
    XiPtrArray a(10);
    a.Append(P(1));
    // The address of slot 0 serves as a witness: it stays the same while elements move within the
    // storage and changes when new storage is taken.
    void** first = a.SlotAt(0);
    for (int i = 2; i <= 10; ++i)
        a.Append(P(i));
    EXPECT_EQ(a.SlotAt(0), first) << "ten elements fit in the first step";

    EXPECT_EQ(V(a.RemoveAt(9)), 10);
    // The count goes 10, 9, 10, so this insertion shifts nine elements up within the existing ten
    // slots.
    a.InsertAt(P(10), 0);
    EXPECT_EQ(a.SlotAt(0), first) << "room freed by a removal is reused";

    a.Append(P(11));
    EXPECT_NE(a.SlotAt(0), first) << "the 11th insertion reallocates";
    EXPECT_EQ(Values(a), (std::vector<intptr_t>{10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11}));
    void** second = a.SlotAt(0);
    for (int i = 12; i <= 20; ++i)
        a.Append(P(i));
    EXPECT_EQ(a.SlotAt(0), second) << "the second step holds 20";
    EXPECT_EQ(a.GetCount(), 20);
}

TEST(PtrArrayTest, InsertAtIndexOutsideTheElementsAppends) {
    struct Case {
        int32_t index;
        std::vector<intptr_t> expected;
    };
    // Index 3 equals the count, 5 lies past it and the negatives lie before the start; these all
    // append.
    const Case cases[] = {
        {0, {9, 1, 2, 3}}, {1, {1, 9, 2, 3}},  {3, {1, 2, 3, 9}},
        {5, {1, 2, 3, 9}}, {-1, {1, 2, 3, 9}}, {-7, {1, 2, 3, 9}},
    };
    for (const Case& c : cases) {
        // With three elements, steps 1 and 3 leave the storage exactly full, while step 10 leaves
        // seven spare slots.
        for (int32_t step : {1, 3, 10}) {  // insertion into full storage and into spare room
            XiPtrArray a(step);
            a.Append(P(1));
            a.Append(P(2));
            a.Append(P(3));
            a.InsertAt(P(9), c.index);
            EXPECT_EQ(Values(a), c.expected) << "index " << c.index << " step " << step;
        }
    }
}

TEST(PtrArrayTest, FindsTheFirstMatch) {
    XiPtrArray a(4);
    EXPECT_EQ(a.FindIndex(P(5), SameValue), -1);
    EXPECT_EQ(a.FindItem(P(5), SameValue), nullptr);

    // The value 5 stands at indexes 1 and 3, so a search from the back would answer 3.
    for (intptr_t v : {4, 5, 6, 5})
        a.Append(P(v));
    EXPECT_EQ(a.FindIndex(P(5), SameValue), 1);
    EXPECT_EQ(V(a.FindItem(P(6), SameValue)), 6);
    EXPECT_EQ(a.FindIndex(P(7), SameValue), -1);
    EXPECT_EQ(a.FindItem(P(7), SameValue), nullptr);
}

TEST(PtrArrayTest, SetCapacityRaisesTheStep) {
    XiPtrArray empty(4);
    // Nothing is stored yet, so the raised step sets the size of the first allocation.
    empty.SetCapacity(100);
    EXPECT_EQ(empty.GetStep(), 100);
    empty.Append(P(1));
    void** storage = empty.SlotAt(0);
    for (int i = 2; i <= 100; ++i)
        empty.Append(P(i));
    EXPECT_EQ(empty.SlotAt(0), storage) << "100 elements fit without reallocation";

    XiPtrArray a(2);
    for (intptr_t v : {1, 2, 3})
        a.Append(P(v));
    a.SetCapacity(1);  // below the step: ignored
    a.SetCapacity(2);  // below the count: ignored
    EXPECT_EQ(a.GetStep(), 2);
    // 8 exceeds both the step of 2 and the count of 3, so it takes effect and the three elements
    // must survive it.
    a.SetCapacity(8);
    EXPECT_EQ(a.GetStep(), 8);
    EXPECT_EQ(Values(a), (std::vector<intptr_t>{1, 2, 3}));
    // Read again after SetCapacity, as the earlier address belongs to another array. Values 4 to 8
    // then fill the eight slots and the ninth forces a reallocation.
    storage = a.SlotAt(0);
    for (intptr_t v = 4; v <= 8; ++v)
        a.Append(P(v));
    EXPECT_EQ(a.SlotAt(0), storage);
    a.Append(P(9));
    EXPECT_NE(a.SlotAt(0), storage);
    EXPECT_EQ(a.GetCount(), 9);

    a.RemoveAll();
    EXPECT_EQ(a.GetCount(), 0);
    a.Append(P(1));
    EXPECT_EQ(Values(a), (std::vector<intptr_t>{1}));
}

class HandleArrayTest : public ::testing::Test {
protected:
    // Runs after the test body's local arrays and handles are gone. A positive count means a
    // leaked reference, a negative one a double destruction.
    void TearDown() override { EXPECT_EQ(Tracked::alive, 0) << "an element outlived its array"; }
};

TEST_F(HandleArrayTest, RemoveAtReleasesTheRemovedElement) {
    // These handles keep one reference each, so a count of 2 means the array holds the object too,
    // and 1 means it has let go.
    auto a0 = Make(0), a1 = Make(1), a2 = Make(2);
    {
        XiHandleArray a(10);
        a.Append(a0);
        a.Append(a1);
        a.Append(a2);
        EXPECT_EQ(a2->GetRefCount(), 2);

        a.RemoveAt(0);
        EXPECT_EQ(a0->GetRefCount(), 1);
        // The last element moved down; the slot it left must not keep a reference.
        EXPECT_EQ(a2->GetRefCount(), 2);
        // Reads the slot just past the count, which exists because two elements occupy storage for
        // ten.
        EXPECT_TRUE(a.At(a.GetCount()).IsEmpty());
        EXPECT_EQ(Values(a), (std::vector<int>{1, 2}));

        // After the first removal a2 sits at index 1, so this removes a2 and leaves a1 for the
        // array's destructor.
        a.RemoveAt(1);
        EXPECT_EQ(a2->GetRefCount(), 1);
        EXPECT_EQ(Values(a), (std::vector<int>{1}));
    }
    EXPECT_EQ(a1->GetRefCount(), 1) << "the array's destruction releases its elements";
}

TEST_F(HandleArrayTest, RemovingTheLastReferenceDestroysTheElement) {
    XiHandleArray a(2);
    // The temporary handles die at once, leaving the array as sole owner. Growth must therefore
    // carry the references over without dropping one.
    for (int v = 0; v < 5; ++v)
        a.Append(Make(v));  // crosses two reallocations
    EXPECT_EQ(Tracked::alive, 5);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2, 3, 4}));
    a.RemoveAt(2);
    EXPECT_EQ(Tracked::alive, 4);
    a.RemoveAll();
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(a.GetCount(), 0);
}

TEST_F(HandleArrayTest, InsertsAnElementTakenFromItsOwnSlots) {
    for (int32_t step : {3, 10}) {  // through the reallocation and through the shift
        XiHandleArray a(step);
        a.Append(Make(0));
        a.Append(Make(1));
        a.Append(Make(2));
        // Shifting 0, 1, 2 up by one puts element 1 into slot 2, the slot the argument was taken
        // from. The insertion must still store element 2 at the front.
        a.InsertAt(a.At(2), 0);
        EXPECT_EQ(Values(a), (std::vector<int>{2, 0, 1, 2})) << "step " << step;
        EXPECT_TRUE(a.At(0).SameObject(a.At(3)));
        EXPECT_EQ(a.At(0).Get()->GetRefCount(), 2);
    }
}

TEST_F(HandleArrayTest, FindRefGivesTheMatchOrASharedEmptyHandle) {
    XiHandleArray a(4);
    const int five = 5, six = 6;
    EXPECT_TRUE(a.FindRef(&five, SameTrackedValue).IsEmpty());
    EXPECT_EQ(a.FindIndex(&five, SameTrackedValue), -1);

    for (int v : {4, 5, 5})
        a.Append(Make(v));
    EXPECT_EQ(a.FindIndex(&five, SameTrackedValue), 1);
    EXPECT_TRUE(a.FindRef(&five, SameTrackedValue).SameObject(a.At(1)));
    const XiHandleBase& none = a.FindRef(&six, SameTrackedValue);
    EXPECT_TRUE(none.IsEmpty());
    // The second array is a temporary, yet its miss yields the same address, so the empty handle
    // belongs to neither array.
    EXPECT_EQ(&none, &XiHandleArray(1).FindRef(&six, SameTrackedValue)) << "one process-wide empty handle";
}

TEST_F(HandleArrayTest, IteratorInsertsBeforeAndAfterItsElement) {
    XiHandleArray a(10);
    for (int v : {0, 1, 2, 3})
        a.Append(Make(v));

    XiHandleArrayIterator it(a);
    it.First();
    it.Next();
    it.Next();
    ASSERT_EQ(it.CurrentAs<Tracked>()->value, 2);

    EXPECT_TRUE(it.InsertBefore(Make(20)));
    // The new element takes index 2 and pushes the current one to 3. The iterator follows its
    // element, not its index.
    EXPECT_EQ(it.GetIndex(), 3);
    EXPECT_EQ(it.CurrentAs<Tracked>()->value, 2);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 20, 2, 3}));

    EXPECT_TRUE(it.InsertAfter(Make(30)));
    // The insertion lands at index 4, behind the current element, so the index stays.
    EXPECT_EQ(it.GetIndex(), 3);
    EXPECT_EQ(it.CurrentAs<Tracked>()->value, 2);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 20, 2, 30, 3}));

    while (it.Next()) {
    }
    EXPECT_EQ(it.GetIndex(), 6);
    EXPECT_TRUE(it.InsertAfter(Make(40)));  // past the last element: appends
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 20, 2, 30, 3, 40}));
}

TEST_F(HandleArrayTest, RemovalDuringAWalkVisitsEachElementOnce) {
    XiHandleArray a(3);
    for (int v = 0; v < 10; ++v)
        a.Append(Make(v));

    std::vector<int> visited;
    XiHandleArrayIterator it(a);
    // The loop has no increment because RemoveCurrent brings the following element under the
    // iterator. Removing 1 at index 1 slides 2 into that index; a Next there would skip it.
    for (it.First(); it.IsValid();) {
        int v = it.CurrentAs<Tracked>()->value;
        visited.push_back(v);
        if (v % 3 != 0)
            it.RemoveCurrent();
        else
            it.Next();
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Values(a), (std::vector<int>{0, 3, 6, 9}));
    EXPECT_EQ(Tracked::alive, 4);

    visited.clear();
    // Each removal happens at index 0, and the walk ends when the count reaches 0 and the iterator
    // turns invalid.
    for (it.First(); it.IsValid();) {
        visited.push_back(it.CurrentAs<Tracked>()->value);
        it.RemoveCurrent();
    }
    EXPECT_EQ(visited, (std::vector<int>{0, 3, 6, 9}));
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(ArrayIteratorTest, MovesParkJustOutsideTheElements) {
    XiPtrArray empty(4);
    XiPtrArrayIterator none(empty);
    EXPECT_FALSE(none.First());
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.Last());
    EXPECT_FALSE(none.IsValid());

    XiPtrArray a(4);
    for (intptr_t v : {1, 2, 3})
        a.Append(P(v));
    XiPtrArrayConstIterator it(a);
    std::vector<intptr_t> backwards;
    for (bool ok = it.Last(); ok; ok = it.Prev())
        backwards.push_back(V(it.Current()));
    EXPECT_EQ(backwards, (std::vector<intptr_t>{3, 2, 1}));
    EXPECT_EQ(it.GetIndex(), -1);
    EXPECT_FALSE(it.Prev());
    // A repeated Prev does not drift further out, so a single Next returns to the first element.
    // The far end behaves alike, parking at the count, 3.
    EXPECT_EQ(it.GetIndex(), -1);
    EXPECT_TRUE(it.Next());
    EXPECT_EQ(V(it.Current()), 1);

    EXPECT_TRUE(it.Last());
    EXPECT_FALSE(it.Next());
    EXPECT_EQ(it.GetIndex(), 3);
    EXPECT_FALSE(it.Next());
    EXPECT_EQ(it.GetIndex(), 3);
    EXPECT_FALSE(it.IsValid());
}

TEST(ArrayIteratorTest, PtrRemoveCurrentReturnsTheElementAndStays) {
    XiPtrArray a(2);
    for (intptr_t v : {1, 2, 3, 4, 5})
        a.Append(P(v));
    XiPtrArrayIterator it(a);
    std::vector<intptr_t> removed;
    for (it.First(); it.IsValid();) {
        if (V(it.Current()) % 2 == 0)
            removed.push_back(V(it.RemoveCurrent()));
        else
            it.Next();
    }
    EXPECT_EQ(removed, (std::vector<intptr_t>{2, 4}));
    EXPECT_EQ(Values(a), (std::vector<intptr_t>{1, 3, 5}));

    // The walk left the iterator past the end, so it must be repositioned before its slot is
    // written through CurrentRef.
    it.First();
    *it.CurrentRef() = P(7);
    EXPECT_EQ(V(a.At(0)), 7);
}

TEST(StringArrayTest, FindIsCaseSensitiveAndLookupCopies) {
    XiStringArray a(2);
    EXPECT_EQ(a.Find("x"), -1);
    for (const char* t : {"Alpha", "beta", "alpha", "beta"})
        a.Append(t);
    EXPECT_EQ(a.Find("alpha"), 2);
    EXPECT_EQ(a.Find("Alpha"), 0);
    EXPECT_EQ(a.Find("BETA"), -1);
    EXPECT_EQ(a.Find("beta"), 1);

    XiString found = a.Lookup("beta");
    EXPECT_TRUE(found == "beta");
    // The result shares its text body with the array's element, so the lookup copies the string
    // object but not the characters.
    EXPECT_TRUE(found.SharesBodyWith(a.At(1)));
    EXPECT_TRUE(a.Lookup("gamma").IsEmpty());
}

TEST(StringArrayTest, RemovalShiftsAndLeavesNoCopyBehind) {
    XiStringArray a(10);
    XiString shared("shared");
    a.Append("a");
    a.Append(shared);
    a.InsertAt("b", 1);
    std::vector<std::string> texts;
    XiStringArrayConstIterator it(a);
    for (bool ok = it.First(); ok; ok = it.Next())
        texts.emplace_back(it.Current().c_str());
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "shared"}));

    // Moves "b" to 0 and "shared" to 1, which leaves slot 2 spare.
    a.RemoveAt(0);
    EXPECT_TRUE(a.At(1) == "shared");
    EXPECT_TRUE(a.At(2).IsEmpty()) << "the spare slot holds an empty string";
    XiStringArrayIterator walk(a);
    walk.Last();
    walk.RemoveCurrent();
    EXPECT_EQ(a.GetCount(), 1);
    // The local string still holds the body, so a leftover copy in slot 1 would be seen to share
    // it.
    EXPECT_FALSE(shared.SharesBodyWith(a.At(1))) << "the spare slot let go of the removed string";
    EXPECT_TRUE(a.At(0) == "b");
}

TEST(NamedHandlePairTest, OneHandleConstructorSetsTheSecond) {
    auto object = Make(1);
    {
        XiNamedHandlePair pair(object);
        EXPECT_TRUE(pair.name.IsEmpty());
        EXPECT_TRUE(pair.first.IsEmpty());
        EXPECT_TRUE(pair.second.SameObject(object));
        // One reference is the local handle's and one is the pair's second; the pair's destruction
        // gives the latter back.
        EXPECT_EQ(object->GetRefCount(), 2);
    }
    EXPECT_EQ(object->GetRefCount(), 1);
}

}  // namespace
