#include <gtest/gtest.h>

#include <string>

#include "platform/ui/controls.h"
#include "platform/window/window.h"
#include "xin/tips_mdi.h"
#include "xin_fixture.h"

namespace {

using xin_test::XinTest;

class XinTipsMdiTest : public XinTest {};

TEST_F(XinTipsMdiTest, ToolTextsCutAndToolWindows) {
    plat::CToolTipCtrl* control = nullptr;
    XinWindowTooltipGet(DocRecord(), &control);
    ASSERT_NE(control, nullptr);
    const int before = control->GetToolCount();
    std::string text81(81, 'x');
    text81[80] = 'Z';
    EXPECT_NE(XinWindowTooltipAdd(DocRecord(), 7, XiRect{0, 0, 10, 10}, text81.c_str()), 0);
    EXPECT_EQ(text81.size(), 81u); // the caller's text is left whole
    EXPECT_EQ(control->GetToolCount(), before + 1);
    XinWindowTooltipRemove(DocRecord(), 7);
    EXPECT_EQ(control->GetToolCount(), before);

    // The main frame's tools belong to its MDI client.
    plat::CToolTipCtrl* frame_control = nullptr;
    EXPECT_EQ(XinWindowTooltipGet(frame_record, &frame_control), XinMdiClientGet());

    // Kinds without tips add nothing.
    XinWindow* bar = XinWindowRecordNew(doc, XinKindScrollBar);
    EXPECT_EQ(XinWindowTooltipAdd(bar, 8, XiRect{0, 0, 10, 10}, "tip"), 0);
    XinWindowRecordDelete(bar);
}

TEST_F(XinTipsMdiTest, RadioGroupSkipsNullsAndOtherKinds) {
    auto button = [&](plat::DWORD style, int32_t kind) {
        auto* b = new plat::CButton;
        b->Create("b", plat::WS_CHILD | plat::WS_VISIBLE | style, plat::RECT{0, 0, 50, 20}, doc, 100);
        XinWindow* r = XinWindowRecordNew(b, kind);
        XinWindowSignatureSet(r, kXinWindowSignature);
        XinWindowStore(r);
        return r;
    };
    XinWindow* a = button(plat::BS_RADIOBUTTON, XinKindRadio);
    XinWindow* b = button(plat::BS_RADIOBUTTON, XinKindRadio);
    XinWindow* box = button(plat::BS_CHECKBOX, XinKindCheckBox);
    XinButtonCheckSet(box, 1);
    XinButtonCheckSet(a, 1);
    XinWindow* group[] = {a, nullptr, b, box};
    XinRadioGroupCheck(b, group, 4);
    auto checked = [](XinWindow* w) { return w->native->SendMessage(plat::BM_GETCHECK, 0, 0); };
    EXPECT_EQ(checked(a), 0);
    EXPECT_EQ(checked(b), 1);
    EXPECT_EQ(checked(box), 1);
    for (XinWindow* w : {a, b, box}) {
        plat::CWnd* native = w->native;
        XinWindowRecordDelete(w);
        native->DestroyWindow();
        delete native;
    }
}

TEST_F(XinTipsMdiTest, MinimizeAllStepsPastFixedWindows) {
    CChildFrame* second = NewDocument();
    plat::SendMessage(frame->m_hWndMDIClient, plat::WM_MDIACTIVATE, reinterpret_cast<plat::WPARAM>(DocHwnd()),
                      0);
    plat::PumpUntilIdle();
    DocRecord()->minimizable = 1;
    XinWindowFromNative(second)->minimizable = 0;
    plat::CWnd* first_active = frame->MDIGetActive();
    XinMdiMinimizeAll();
    plat::PumpUntilIdle();
    EXPECT_TRUE(plat::IsIconic(DocHwnd()));
    EXPECT_FALSE(plat::IsIconic(second->GetSafeHwnd()));
    EXPECT_EQ(frame->MDIGetActive(), first_active);
    XinMdiRestoreAll();
    plat::PumpUntilIdle();
    EXPECT_FALSE(plat::IsIconic(DocHwnd()));
    XinMainFrameSet(nullptr);
    XinMdiCascade(); // nothing without a main frame
    XinMainFrameSet(frame);
}

} // namespace
