/*
 * Checks the shared lists of open projects, write handles and read handles, in which objects are
 * found by number. Projects are passed as plain pointers, so the tests keep an owning handle while
 * they are listed; removing a project also drops the handles added for it. The expected counts are
 * absolute, so each test has to end with the lists empty.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/error.h"
#include "script/actions/live_objects.h"

namespace {

// Something that stands for a project.
XiHandle<XiImp> NewProject() {
    // The lists take any XiImp, so a plain error object will do.
    return XiHandle<XiImp>(new XiErrorImp);
}

TEST(LiveObjects, NumbersAreNeverZeroNorGivenOutTwice) {
    std::set<int32_t> seen;
    XiHandle<XiImp> first = NewProject();
    const int32_t firstNumber = AddOpenProject(first.Get());
    RemoveOpenProject(first.Get());
    first.Reset();
    // A new project may well get the freed address of the first one.
    XiHandle<XiImp> second = NewProject();
    const int32_t secondNumber = AddOpenProject(second.Get());
    const int32_t write = AddWriteHandle(second, XiString("r"), nullptr);
    const int32_t read = AddReadHandle(second, XiResNode());
    // One set for all three lists: a number must differ from those of the other lists too, not
    // just within its own.
    for (int32_t number : {firstNumber, secondNumber, write, read}) {
        EXPECT_NE(number, 0);
        EXPECT_TRUE(seen.insert(number).second) << number;
    }
    // The old number stays dead even if second sits at the address first had.
    EXPECT_EQ(FindOpenProject(firstNumber), nullptr);
    EXPECT_EQ(FindOpenProject(secondNumber), second.Get());
    EXPECT_EQ(OpenProjectNumber(second.Get()), secondNumber);

    // A number finds only an object of its own list.
    XiResUserHandle found;
    FindWriteHandle(found, read);
    EXPECT_TRUE(found.IsEmpty());
    FindReadHandle(found, read);
    ASSERT_TRUE(found.IsSet());
    EXPECT_EQ(found->GetNumber(), read);
    for (int32_t unknown : {0, -1, 123456789})
        EXPECT_EQ(FindOpenProject(unknown), nullptr);

    RemoveOpenProject(second.Get());
    EXPECT_EQ(WriteHandleCount(), 0);
    EXPECT_EQ(ReadHandleCount(), 0);
}

TEST(LiveObjects, ClosingAProjectForgetsItsReadsAndWritesOnly) {
    XiHandle<XiImp> closed = NewProject();
    XiHandle<XiImp> kept = NewProject();
    AddOpenProject(closed.Get());
    AddOpenProject(kept.Get());
    const int32_t w1 = AddWriteHandle(closed, XiString("a"), nullptr);
    const int32_t w2 = AddWriteHandle(closed, XiString("b"), nullptr);
    const int32_t r1 = AddReadHandle(closed, XiResNode());
    const int32_t keptWrite = AddWriteHandle(kept, XiString("c"), nullptr);
    const int32_t keptRead = AddReadHandle(kept, XiResNode());

    RemoveOpenProject(closed.Get());
    EXPECT_EQ(OpenProjectCount(), 1);
    XiResUserHandle found;
    for (int32_t gone : {w1, w2}) {
        FindWriteHandle(found, gone);
        EXPECT_TRUE(found.IsEmpty());
    }
    FindReadHandle(found, r1);
    EXPECT_TRUE(found.IsEmpty());
    FindWriteHandle(found, keptWrite);
    ASSERT_TRUE(found.IsSet());
    EXPECT_STREQ(found->GetResourceName().c_str(), "c");
    // found still holds the object after this, so the repeated call gets a valid handle.
    RemoveWriteHandle(found);
    RemoveWriteHandle(found); // not listed any more: nothing happens
    EXPECT_EQ(WriteHandleCount(), 0);
    FindReadHandle(found, keptRead);
    ASSERT_TRUE(found.IsSet());

    RemoveOpenProject(kept.Get());
    // kept still owns the project, so the second call passes a valid pointer to something no
    // longer listed.
    RemoveOpenProject(kept.Get());
    EXPECT_EQ(OpenProjectCount(), 0);
    EXPECT_EQ(ReadHandleCount(), 0);
}

TEST(LiveObjects, TheProjectListGrowsByTwentyAndIsFreedWhenEmpty) {
    std::vector<XiHandle<XiImp>> projects;
    for (int i = 0; i < 21; ++i) {
        projects.push_back(NewProject());
        AddOpenProject(projects.back().Get());
        // Projects 1 to 20 fit the first block; with the 21st, at i = 20, the capacity becomes 40.
        EXPECT_EQ(OpenProjectCapacity(), i < 20 ? 20 : 40) << i;
    }
    for (const auto& project : projects)
        RemoveOpenProject(project.Get());
    EXPECT_EQ(OpenProjectCount(), 0);
    EXPECT_EQ(OpenProjectCapacity(), 0);
}

} // namespace
