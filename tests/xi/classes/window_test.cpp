/*
 * Checks that XiWindowImp finds controls through its interface and marks the right part of its
 * native window for repainting. The lookup test works on plain objects, while the XiWindowPaint
 * tests wrap the fixture's document record and then read the update region back from the platform.
 * The last test follows an interface from having no native window to reporting the one its
 * XiWindowImp was built on.
 */
#include <gtest/gtest.h>

#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "tests/xi/classes/test_controls.h"
#include "tests/xin/xin_fixture.h"
#include "xi/classes/window.h"

namespace {

using xi_test::TestControl;
using xi_test::TestInterface;

TEST(XiWindowLookup, AsksTheInterfaceForTheId) {
    XiHandle<TestInterface> itf = XiMake<TestInterface>();
    XiHandle<TestControl> first = XiMake<TestControl>(101);
    XiHandle<TestControl> second = XiMake<TestControl>(102);
    itf->Add(first);
    itf->Add(second);
    XiHandle<XiWindowImp> window = XiMake<XiWindowImp>(XiHandle<XiInterfaceImp>(itf));

    EXPECT_EQ(window->LookupControl(102).Get(), second.Get());
    EXPECT_EQ(window->LookupControl(101).Get(), first.Get());
    EXPECT_TRUE(window->LookupControl(103).IsEmpty());

    // The cast selects construction from a native window record, here a null one, so there is no
    // interface to ask either.
    XiHandle<XiWindowImp> bare = XiMake<XiWindowImp>(static_cast<XinWindow*>(nullptr));
    EXPECT_TRUE(bare->LookupControl(101).IsEmpty());
    bare->InvalidateRect(nullptr); // no native window: nothing to mark
}

class XiWindowPaint : public xin_test::XinTest {
protected:
    // Passing FALSE asks for no background erase, and reading the region does not clear it, so a
    // later paint still finds it marked.
    plat::RECT UpdateRect() const {
        plat::RECT r;
        EXPECT_TRUE(plat::GetUpdateRect(DocHwnd(), &r, plat::FALSE)) << "nothing marked for repainting";
        return r;
    }
    bool NothingToPaint() const {
        plat::RECT r;
        return !plat::GetUpdateRect(DocHwnd(), &r, plat::FALSE);
    }
};

TEST_F(XiWindowPaint, WithoutRectangleTheWholeClientArea) {
    XiHandle<XiWindowImp> window = XiMake<XiWindowImp>(DocRecord());
    ASSERT_TRUE(NothingToPaint());

    window->InvalidateRect(nullptr);
    plat::RECT client;
    plat::GetClientRect(DocHwnd(), &client);
    ASSERT_GT(client.right, 0);
    const plat::RECT r = UpdateRect();
    EXPECT_EQ(r.left, client.left);
    EXPECT_EQ(r.top, client.top);
    EXPECT_EQ(r.right, client.right);
    EXPECT_EQ(r.bottom, client.bottom);
}

TEST_F(XiWindowPaint, TheRectangleGivenInItsOwnOrder) {
    XiHandle<XiWindowImp> window = XiMake<XiWindowImp>(DocRecord());
    ASSERT_TRUE(NothingToPaint());

    // Four different values expose any swapped pair when the order changes to left 20, top 5,
    // right 90, bottom 40.
    const XiRect rect{5, 20, 40, 90}; // top, left, bottom, right
    window->InvalidateRect(&rect);
    const plat::RECT r = UpdateRect();
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 5);
    EXPECT_EQ(r.right, 90);
    EXPECT_EQ(r.bottom, 40);

    plat::PumpUntilIdle();
    EXPECT_TRUE(NothingToPaint()) << "the paint took the marked rectangle";
}

TEST_F(XiWindowPaint, InterfaceIsCreatedInTheAttachedWindow) {
    XiHandle<TestInterface> itf = XiMake<TestInterface>();
    EXPECT_EQ(itf->GetDefinitionNativeWindow(), nullptr);
    XiHandle<XiWindowImp> window = XiMake<XiWindowImp>(DocRecord());
    itf->AttachWindowId(*window);
    EXPECT_EQ(itf->GetDefinitionNativeWindow(), DocRecord());
}

} // namespace
