#include "core/array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A counted object that records its destruction.
class Released : public XiImp {
    XI_TYPE_OWN(Released)

public:
    explicit Released(int value) : value(value) {}
    ~Released() override { order.push_back(value); }

    int value;
    static inline std::vector<int> order;
};

std::vector<int> Values(const XiHandleArray& a) {
    std::vector<int> out;
    for (int32_t i = 0; i < a.GetCount(); ++i)
        out.push_back(a.AtAs<Released>(i)->value);
    return out;
}

std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

// Storages of every size class, the largest one kept in a pool (63 slots)
// and the smallest one past it (64), each grown twice: whatever size a
// storage has, the array holds its elements in order, keeps slots past the
// count empty, and releases every element once, the last first.
TEST(HandleArrayStorageTest, EverySizeHoldsItsElementsAndReleasesThemLastFirst) {
    struct Case {
        const char* name;
        int32_t step;
        int count;
    };
    const Case cases[] = {
        {"one slot a step", 1, 9},
        {"a short list", 10, 3},
        {"a short list grown twice", 10, 35},
        {"the largest pooled", 63, 63},
        {"the first from the heap", 64, 64},
        {"grown past the pools", 30, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Released::order.clear();
        {
            XiHandleArray array(c.step);
            for (int i = 0; i < c.count; ++i)
                array.Append(XiMake<Released>(i));
            EXPECT_EQ(Values(array), Range(0, c.count));
            EXPECT_TRUE(Released::order.empty()) << "growth released an element";
            if (c.count % c.step != 0) {
                EXPECT_TRUE(array.At(c.count).IsNull()) << "the slot past the count";
            }
            array.RemoveAll();
            EXPECT_EQ(array.GetCount(), 0);
            std::vector<int> lastFirst = Range(0, c.count);
            std::reverse(lastFirst.begin(), lastFirst.end());
            EXPECT_EQ(Released::order, lastFirst);
            // The array takes new storage after RemoveAll.
            array.Append(XiMake<Released>(-1));
            EXPECT_EQ(Values(array), std::vector<int>{-1});
        }
        EXPECT_EQ(Released::order.back(), -1) << "the destructor releases what is left";
    }
}

// A thread other than the pools' owner gets its storages from the heap; an
// array it filled may be dropped by the owner, and one the owner filled may
// be dropped by that thread, and each element is released exactly once.
TEST(HandleArrayStorageTest, ArraysMayChangeThreadsBetweenFillingAndDropping) {
    XiHandleArray warm(10);
    warm.Append(XiMake<Released>(0)); // the test's thread owns the pools from here on
    Released::order.clear();
    std::vector<std::unique_ptr<XiHandleArray>> made;
    std::thread filler([&] {
        for (int32_t step : {4, 10, 40}) {
            auto array = std::make_unique<XiHandleArray>(step);
            for (int i = 0; i < 50; ++i)
                array->Append(XiMake<Released>(step * 100 + i));
            made.push_back(std::move(array));
        }
    });
    filler.join();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(Values(*made[1]), Range(1000, 1050));
    made.clear();
    EXPECT_EQ(Released::order.size(), 150u);

    Released::order.clear();
    auto mine = std::make_unique<XiHandleArray>(10);
    for (int i = 0; i < 25; ++i)
        mine->Append(XiMake<Released>(i));
    std::thread dropper([&] { mine.reset(); });
    dropper.join();
    std::vector<int> lastFirst = Range(0, 25);
    std::reverse(lastFirst.begin(), lastFirst.end());
    EXPECT_EQ(Released::order, lastFirst);
    // The storage the other thread gave back reaches the pool at the owner's
    // next pooled allocation; the arrays go on working.
    XiHandleArray after(10);
    after.Append(XiMake<Released>(7));
    EXPECT_EQ(Values(after), std::vector<int>{7});
}

} // namespace
