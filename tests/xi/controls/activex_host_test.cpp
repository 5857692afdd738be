/*
 * Checks the ActiveX host control where no component system exists: creation yields no native
 * window, one line is logged, and later calls on the control must still work. Listening records
 * what its two callbacks receive, and the second test feeds HandleNativeEvent by hand through a
 * bare window record. Log lines gather in one list shared by the tests, which SetUp clears before
 * KeepLine becomes the log sink.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/xin_services.h"
#include "tests/xi/controls/controls_fixture.h"
#include "xi/controls/activex_host.h"
#include "xin/event.h"
#include "xin/window_record.h"

namespace xi_test {
namespace {

// The sink is a plain function with no object to write to, so the lines live in a static that
// outlasts each test.
std::vector<std::string>& LogLines() {
    static std::vector<std::string> lines;
    return lines;
}
void KeepLine(const XiString& line) {
    LogLines().push_back(line.c_str());
}

// A host that logs what its hosted control told it.
class Listening : public XiActiveXImp {
public:
    Listening() : XiActiveXImp(0, XiRect{}, XiString("Shell.Explorer")) {}
    void OnActiveXNotify(XiActiveXNotification& r) override {
        heard.push_back(std::string("notify ") + r.text);
    }
    void OnActiveXEvent(XiActiveXEvent& r) override {
        heard.push_back(std::string("event ") + r.name.c_str() + " " + std::to_string(r.count));
    }
    std::vector<std::string> heard;
};

class ActiveXTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        LogLines().clear();
        // The earlier sink is kept and put back in TearDown; otherwise KeepLine would go on
        // collecting lines from whatever runs next.
        previous = XinSetDebugLogSink(KeepLine);
    }
    void TearDown() override {
        XinSetDebugLogSink(previous);
        ControlsTest::TearDown();
    }
    XinDebugLogSink previous = nullptr;
};

TEST_F(ActiveXTest, HostsNothingSaysSoAndMeasuresFiftyWithoutLimit) {
    auto host = XiMake<Listening>();
    // This rectangle is 40 high and 80 wide, yet 50 by 50 is expected below: the measure does not
    // come from the pixel rectangle. The two zeros at the end are the maximum, where 0 means no
    // limit.
    host->SetPixelRect(XiRect{5, 5, 45, 85});
    host->MeasureLayout(window);
    const XiLayoutSizes& s = host->GetLayoutSizes();
    EXPECT_EQ((std::vector<int32_t>{s.preferred_width, s.preferred_height, s.minimum_width, s.minimum_height,
                                    s.maximum_width, s.maximum_height}),
              (std::vector<int32_t>{50, 50, 50, 50, 0, 0}));
    // Before creation the program id can be changed without an error. After CreateWith the same
    // call reports kXiErrProgramIdCreated and the old id stays, even though no native window came
    // into being.
    host->SetProgramId(XiString("My.Control"));
    EXPECT_TRUE(Errors().empty());
    CreateWith({host});
    EXPECT_EQ(host->GetNativeWindow(), nullptr) << "no component system: no hosting window";
    ASSERT_EQ(LogLines().size(), 1u) << "the refusal is logged";
    EXPECT_NE(LogLines()[0].find("My.Control"), std::string::npos);
    host->SetProgramId(XiString("Other.Control"));
    EXPECT_EQ(Errors(), std::vector<int32_t>{kXiErrProgramIdCreated});
    EXPECT_STREQ(host->GetProgramId().c_str(), "My.Control");
    // Without a window every native call is skipped.
    host->SetRect(XiRect{10, 10, 60, 60}, true);
    host->SetShown(false);
    host->SetShown(true);
    XiFocusEvent away{};
    EXPECT_TRUE(host->OnLoseFocus(away));
    EXPECT_TRUE(host->OnGetFocus(XiHandle<XiControlImp>(host)));
}

TEST_F(ActiveXTest, TheHandlerPassesEventsAndNotificationsOn) {
    auto host = XiMake<Listening>();
    XinWindow* record = XinWindowRecordNew(nullptr, XinKindDocument);
    // The handler gets just the record, so the host's address in its app data is the link between
    // the two. It is a raw pointer that holds no reference; the host handle must stay alive while
    // events are sent.
    XinWindowAppDataWrite(record, reinterpret_cast<uintptr_t>(host.Get()));
    XinEvent event = XinEventMake(XinEventActiveX);
    event.v.activex.name = "Clicked";
    event.v.activex.count = 0;
    event.v.activex.args = nullptr;
    XiActiveXImp::HandleNativeEvent(record, &event);
    XinEvent property = XinEventMake(XinEventPropertyChanged);
    property.v.property.name = "Caption";
    XiActiveXImp::HandleNativeEvent(record, &property);
    XinEvent other = XinEventMake(XinEventMouseDown);
    XiActiveXImp::HandleNativeEvent(record, &other);
    XinEvent focus = XinEventMake(XinEventFocus);
    focus.v.focus.active = 1;
    XiActiveXImp::HandleNativeEvent(record, &focus); // refused: the control is not created
    EXPECT_EQ(host->heard, (std::vector<std::string>{"event Clicked 0", "notify Caption"}));
    // With the link cleared, the same event that was logged before must add nothing, so the count
    // stays at 2.
    XinWindowAppDataWrite(record, 0);
    XiActiveXImp::HandleNativeEvent(record, &event);
    EXPECT_EQ(host->heard.size(), 2u) << "a window without a control is ignored";
    XinWindowRecordDelete(record);
}

} // namespace
} // namespace xi_test
