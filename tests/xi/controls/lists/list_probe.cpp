// Opens a main frame and in it the window "XI-List-Probe" with a self-drawn
// list of 1,000 rows and a vertical scroll bar. Prints "bar <x> <y>", a
// screen point on the bar's track below its thumb, once shown, and
// "first <n> (action <a> at <thumb>)" with the list's first record after
// every scroll event of the bar. Ends after 15 seconds or when the first
// record passes 100.
#include <cstdio>
#include <string>

#include "platform/window/message_queue.h"
#include "platform/window/test_answerer.h"
#include "platform/window/window.h"
#include "tests/xi/list/probe_deadline.h"
#include "tests/xin/probe_frame.h"
#include "xi/base/font.h"
#include "xi/classes/event_records.h"
#include "xi/classes/interface.h"
#include "xi/classes/interface_events.h"
#include "xi/classes/window.h"
#include "xi/controls/lists/list_v2.h"
#include "xi/controls/lists/list_v2_rows.h"
#include "xi/controls/lists/list_v2_viewport.h"
#include "xi/lib/def_builders.h"
#include "xi/lib/interface.h"
#include "xin/app.h"
#include "xin/window_record.h"

namespace {

constexpr int32_t kRecords = 1000;

class NumberRow : public XiRowV2Imp {
public:
    explicit NumberRow(int32_t number) : number(number) {}
    int32_t number;
};

int32_t NumberOf(const XiRowV2Imp& row) {
    return static_cast<const NumberRow&>(row).number;
}

class NumberSource : public XiRecordSourceImp {
public:
    void GetRow(XiHandle<XiRowV2Imp>& out, int32_t relation, XiHandle<XiRowV2Imp> reference,
                int32_t position) override {
        const int32_t ref = reference.IsSet() ? NumberOf(*reference) : -1;
        const int32_t n = relation == kFirst    ? 0
                          : relation == kLast   ? kRecords - 1
                          : relation == kAfter  ? ref + 1
                          : relation == kBefore ? ref - 1
                                                : position;
        out.Reset();
        if (n >= 0 && n < kRecords)
            out = XiMake<NumberRow>(n);
    }
    int32_t Compare(const XiRowV2Imp& a, const XiRowV2Imp& b) override {
        const int32_t x = NumberOf(a), y = NumberOf(b);
        return x == y ? kSame : x < y ? kComesFirst : kComesAfter;
    }
    int32_t GetCount() override { return kRecords; }
    int32_t GetPosition(const XiRowV2Imp& row) override { return NumberOf(row); }
};

// The list, reporting its first record after each scroll of its bar.
class ProbeList : public XiListV2Imp {
public:
    ProbeList() : XiListV2Imp(5, XiRect{}) {}
    bool OnTabChange(XiNotifyEvent& record) override {
        const bool answer = XiListV2Imp::OnTabChange(record);
        XiHandle<XiRowV2Imp> first;
        GetRowViewport()->GetFirstRow(first, *this);
        const int32_t n = first.IsSet() ? NumberOf(*first) : -1;
        std::printf("first %d (action %d at %d)\n", n, record.action, static_cast<int>(record.thumb));
        std::fflush(stdout);
        if (n > 100)
            plat::PostQuitMessage(0);
        return answer;
    }
};

// Errors are printed for the script, not shown in a dialog nobody answers.
uint16_t PrintError(int32_t code, int32_t severity, int32_t argument) {
    std::printf("error %d %d %d\n", code, severity, argument);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main() {
    XinAppBase app("XI-List-Probe");
    XinErrorHandlerSet(PrintError);
    if (!ProbeFrameStart("XI-List-Main"))
        return 1;
    XiFontHandle font;
    XiFontGet(font, 3, 10, false, false, false);
    XiFontSetDefault(font);
    auto itf = XiMake<XiInterfaceImp>(xi_create_itf_def(1, XiInterfaceEventHandler, nullptr, nullptr, 0));
    if (auto* words = static_cast<XiItfDef*>(itf->GetDefinition()->type_def)) {
        words->type_hint = 1;
        words->visible = 1;
        words->enabled = 1;
        words->win_flag1 = 1;
    }
    itf->SetDefinitionRect(XiRect{20, 20, 320, 420});
    auto list = XiMake<ProbeList>();
    list->SetPixelRect(XiRect{10, 10, 250, 330});
    list->verticalScrollBar = true;
    for (int32_t i = 0; i < 3; ++i) {
        auto column = XiMake<XiCellSourceImp>(i + 1);
        column->width = 90;
        list->AddColumn(column);
    }
    list->SetRecordSource(XiMake<NumberSource>());
    itf->AddChild(list);
    // The drop-down bitmap is not installed beside the probe: its warning is answered.
    plat::SetTestAnswerer([](const plat::TestQuestion&) { return std::string(); });
    auto window = XiMake<XiWindowImp>(itf);
    const bool created = window->CreateFrame();
    plat::SetTestAnswerer({});
    if (!created || !list->GetVerticalScrollBar())
        return 1;
    XiFlushDeferredEvents();
    plat::PumpUntilIdle();
    XinWindow* bar = list->GetVerticalScrollBar();
    plat::POINT origin{0, 0};
    plat::ClientToScreen(bar->native->GetSafeHwnd(), &origin);
    plat::RECT client{};
    plat::GetClientRect(bar->native->GetSafeHwnd(), &client);
    std::printf("bar %d %d\n", static_cast<int>(origin.x + client.right / 2),
                static_cast<int>(origin.y + client.bottom - 30));
    std::fflush(stdout);
    xiprobe::StartDeadline();
    const int code = app.Run();
    list.Reset();
    window.Reset();
    itf.Reset();
    font = XiFontHandle();
    XiFontReleaseDefault();
    XiFontReleaseEmpty();
    return code;
}
