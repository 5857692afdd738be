/*
 * Creates scroll bars through XinWindowCreate and checks both halves of the result: the native
 * control with its style, parent and size, and the record with its links to the owner. Kind 7
 * gives a horizontal bar and kind 8 a vertical one. An owner keeps its controls in a list headed
 * by attached_next, and a bar made with own_scroll_bar set is also held in hscroll_bar or
 * vscroll_bar.
 */
#include <gtest/gtest.h>

#include "platform/ui/scroll_bar.h"
#include "platform/window/window.h"
#include "tests/xin/xin_fixture.h"
#include "xin/button.h"
#include "xin/record_setters.h"
#include "xin/scroll_bar_create.h"
#include "xin/window_create.h"

namespace {

using xin_test::XinTest;

// An address above 4 GiB, as the class layer stores its owning control.
constexpr uintptr_t kAppData = (uintptr_t{0x12345} << 32) | 77;

class XinScrollBarCreateTest : public XinTest {
protected:
    XinWindow* Make(XinWindow* parent, uint32_t kind, int16_t visible, int16_t own) {
        XinWindowDef def{};
        def.kind = kind;
        def.rect = &rect;
        def.id = 321;
        def.parent = parent;
        def.visible = visible;
        def.own_scroll_bar = own;
        // The value has bits set above the low 32, so passing it through a 32-bit field anywhere
        // on the way to the record would change it.
        def.app_data = kAppData;
        XinWindow* record = nullptr;
        EXPECT_EQ(XinWindowCreate(&record, &def), 1);
        return record;
    }
    XiRect rect{10, 20, 30, 120}; // top, left, bottom, right
};

TEST_F(XinScrollBarCreateTest, OrientationStyleAndRecordByKind) {
    struct Case {
        const char* name;
        uint32_t kind;
        int32_t native_class;
        uint32_t horizontal;
    } cases[] = {{"horizontal", 7, 7, 1}, {"vertical", 8, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XinWindow* r = Make(DocRecord(), c.kind, 1, 0);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->kind, XinKindScrollBar);
        EXPECT_EQ(r->native_class, c.native_class);
        EXPECT_EQ(r->signature, kXinWindowSignature);
        EXPECT_EQ(r->app_data, kAppData) << "the whole pointer-wide word";
        EXPECT_EQ(r->handler, nullptr);
        auto* bar = static_cast<CXinScrollBar*>(r->native);
        EXPECT_EQ(bar->horizontal, c.horizontal);
        EXPECT_EQ(bar->owner_record, DocRecord());
        EXPECT_EQ(XinWindowFromNative(bar), r);
        EXPECT_EQ(bar->GetParent(), doc);
        EXPECT_NE(bar->GetStyle() & 0x10000000u, 0u);
        plat::RECT wr{};
        plat::GetWindowRect(bar->GetSafeHwnd(), &wr);
        // The rectangle is given top first: 120 - 20 makes the width of 100, and 30 - 10 the
        // height of 20.
        EXPECT_EQ(wr.right - wr.left, 100);
        EXPECT_EQ(wr.bottom - wr.top, 20);
        // New records go in at the head: on the second pass the first bar is still attached, yet
        // the owner's attached_next is the new one.
        EXPECT_EQ(DocRecord()->attached_next, r);
        EXPECT_EQ(DocRecord()->vscroll_bar, nullptr);
        EXPECT_EQ(DocRecord()->hscroll_bar, nullptr);
    }
}

TEST_F(XinScrollBarCreateTest, InvisibleBarIsHidden) {
    XinWindow* r = Make(DocRecord(), 8, 0, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->native->GetStyle() & 0x10000000u, 0u);
    EXPECT_FALSE(r->native->IsWindowVisible());
}

TEST_F(XinScrollBarCreateTest, OwnBarsBecomeTheParentsBarsByOrientation) {
    XinWindow* v = Make(DocRecord(), 8, 1, 1);
    XinWindow* h = Make(DocRecord(), 7, 1, 1);
    EXPECT_EQ(DocRecord()->vscroll_bar, v);
    EXPECT_EQ(DocRecord()->hscroll_bar, h);
    EXPECT_EQ(DocRecord()->attached_count, 2);
}

TEST_F(XinScrollBarCreateTest, MainFrameParentLandsInTheClientAndNoParentFails) {
    XinWindow* r = Make(frame_record, 7, 1, 0);
    ASSERT_NE(r, nullptr);
    if (XinMdiClientGet()) {
        EXPECT_EQ(r->native->GetParent(), XinMdiClientGet());
    }
    XinWindowDef def{};
    def.kind = 8;
    def.rect = &rect;
    // A non-null start value, never dereferenced, so that the null check below proves the failed
    // call cleared the output.
    XinWindow* none = reinterpret_cast<XinWindow*>(1);
    EXPECT_EQ(XinWindowCreate(&none, &def), 0);
    EXPECT_EQ(none, nullptr);
}

} // namespace

namespace {

// A control destroyed on its own must leave its owner's attached list, so
// that destroying the owner later never reaches the freed record.
TEST_F(XinScrollBarCreateTest, DestroyedControlsLeaveTheOwnersList) {
    // With each new control at the head, the list runs button, h, v. The test then removes the
    // head and the tail, leaving h alone with a null attached_next.
    XinWindow* v = Make(DocRecord(), 8, 1, 1);
    XinWindow* h = Make(DocRecord(), 7, 1, 0);
    XinButtonOptions o;
    o.rect = XiRect{40, 10, 60, 90};
    o.handler = xin_test::LoggingHandler;
    XinWindow* button = nullptr;
    ASSERT_EQ(XinButtonCreate(&button, DocRecord(), 4, o), 1u);
    ASSERT_EQ(DocRecord()->attached_count, 3);
    plat::DestroyWindow(button->native->GetSafeHwnd());
    plat::PumpUntilIdle();
    EXPECT_EQ(DocRecord()->attached_count, 2);
    EXPECT_EQ(DocRecord()->attached_next, h);
    plat::DestroyWindow(v->native->GetSafeHwnd());
    // Checked before any pumping: the record must be unlinked, and the owner's vscroll_bar
    // cleared, by the time DestroyWindow returns.
    EXPECT_EQ(DocRecord()->attached_count, 1);
    EXPECT_EQ(DocRecord()->vscroll_bar, nullptr);
    EXPECT_EQ(DocRecord()->attached_next, h);
    EXPECT_EQ(h->attached_next, nullptr);
    plat::DestroyWindow(DocHwnd()); // destroys h through the list without a freed record
    plat::PumpUntilIdle();
}

} // namespace
