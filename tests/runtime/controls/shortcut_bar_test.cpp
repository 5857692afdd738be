// The runtime shortcut bar: reports of missing texts and of entries whose
// icons do not fit, entry texts that follow their expressions, and picking
// an entry.
#include "runtime/controls/shortcut_bar.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/window/input.h"
#include "tests/runtime/controls/shown_controls_fixture.h"
#include "xi/classes/event_records.h"
#include "xin/controls/shortcut_bar.h"
#include "xin/image_cache.h"

namespace {

using namespace shown;

// Adds to the shown-controls fixture what a shortcut bar needs: a text for one more message id,
// two bitmap files of different size in a temporary directory, and the image cache.
class ShortcutBarTest : public ShownControlsTest {
protected:
    void SetUp() override {
        ShownControlsTest::SetUp();
        XiStringTableAppend(new Ids);
        // The process id in the name keeps test processes running at the same time out of each
        // other's files.
        dir = std::filesystem::temp_directory_path() / ("shortcut_bar_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        WriteBitmap("big.bmp", 32);
        WriteBitmap("small.bmp", 16);
        XinImageCacheInit();
    }
    void TearDown() override {
        // The windows close first, while the files and the fixture they were opened with still
        // exist; the image cache is freed last, after the base class has torn down, so it outlives
        // the controls.
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        std::filesystem::remove_all(dir);
        ShownControlsTest::TearDown();
        XinImageCacheFree();
    }
    class Ids : public XiStringSet {
    public:
        // ShownControlIds has no text for 3241, so it is supplied here; other ids get an empty
        // string.
        XiString Answer(XiStringId id) override { return XiString(id == 3241 ? "3241" : ""); }
    };
    // A square 24-bit bitmap file of the side, grey.
    void WriteBitmap(const char* name, int32_t side) {
        // Bitmap rows are padded to a multiple of 4 bytes: side 32 gives 96 bytes, side 16 gives
        // 48, and a side of 5 would give 15 rounded up to 16.
        const int32_t row = (side * 3 + 3) / 4 * 4;
        // 54 bytes of headers come before the pixels, so side 32 makes 54 + 96 * 32 = 3126 bytes.
        // The grey fill covers the headers too, which is why their zero fields are written out
        // below as well.
        std::vector<uint8_t> bytes(54 + row * side, 0x80);
        // Copied bytewise because offsets such as 2 are not aligned for a 32-bit store; the bytes
        // land in host order, which is the file's order on a little-endian machine.
        const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
        const auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
        bytes[0] = 'B';
        bytes[1] = 'M';
        put32(2, static_cast<uint32_t>(bytes.size()));
        put32(6, 0);
        put32(10, 54);
        put32(14, 40);
        put32(18, static_cast<uint32_t>(side));
        put32(22, static_cast<uint32_t>(side));
        put16(26, 1);
        put16(28, 24);
        put32(30, 0);
        put32(34, static_cast<uint32_t>(row * side));
        put32(38, 2835);
        put32(42, 2835);
        put32(46, 0);
        put32(50, 0);
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Prop Icon(const char* name) const { return Composite(1772, {Str(1697, (dir / name).c_str())}); }
    Prop Entry(int32_t id, std::vector<Prop> properties, const char* icon = "big.bmp") const {
        properties.insert(properties.begin(), Int(1050, id));
        properties.push_back(Icon(icon));
        return Composite(3864, std::move(properties));
    }
    std::filesystem::path dir;
};

TEST_F(ShortcutBarTest, MissingTextsAndMisfitIconsAreReportedAndTheBarIsBuilt) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3865, 10,
                      {Composite(3112, {Entry(11, {}), Entry(12, {Str(1004, "Fits")}),
                                        Entry(13, {Str(1004, "Smaller")}, "small.bmp")})})},
             {});
    auto* bar = Find<XiCvShortcutBarImp>(window, 10);
    ASSERT_NE(bar, nullptr);
    // Entry 11 has no text, entry 13 has 16-pixel icons beside the 32-pixel ones, and the section
    // and the bar have no text either. The order matters to the comparison: entries report first,
    // then their section, then the bar. Entry 12 adds nothing.
    EXPECT_EQ(MessagesOf(*readErrors),
              (std::vector<std::string>{"101 626 Text Entry", "101 3241", "101 626 Text Section",
                                        "101 626 Text ShortcutBar"}));
    ASSERT_EQ(bar->GetSectionCount(), 1);
    ASSERT_EQ(bar->GetSection(0)->GetEntryCount(), 2) << "the entry with the smaller icons is left out";
    EXPECT_EQ(bar->GetSection(0)->GetEntry(1)->GetId(), 12);
}

TEST_F(ShortcutBarTest, EntryTextsFollowTheirExpressionsAndPickingRunsTheActions) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3865, 10,
                      {Str(1065, "Bar"), Composite(3112, {Str(1004, "Section"),
                                                          Entry(11, {Expr(1065, "Label"), Composite(3294)}),
                                                          Entry(12, {Str(1004, "Fixed")})})})},
             {{"Label", XiValue("first")}});
    auto* bar = Find<XiCvShortcutBarImp>(window, 10);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(MessagesOf(*readErrors).empty());
    XiShortcutBarEntryImp* entry = bar->GetSection(0)->GetEntry(0);
    EXPECT_STREQ(entry->GetText().c_str(), "first");
    Change(window, "Label", XiValue("second"));
    EXPECT_STREQ(entry->GetText().c_str(), "second") << "a variable's text follows it";
    // The counter is static and keeps its value from earlier tests, so it starts again at 0 here;
    // entry 11 takes it to 1 and neither of the later calls may move it.
    GroupProbe::runs = 0;
    EXPECT_TRUE(bar->ExecuteEntry(11));
    EXPECT_EQ(GroupProbe::runs, 1);
    EXPECT_TRUE(bar->ExecuteEntry(12)) << "an entry without actions is still taken";
    EXPECT_FALSE(bar->ExecuteEntry(99)) << "another control may take the command";
    EXPECT_EQ(GroupProbe::runs, 1);
}

// A colour as the native section keeps it: red and blue swapped.
uint32_t NativeOrder(uint32_t color) {
    // For example 0x102030 becomes 0x302010 and 255 becomes 0xFF0000; green stays in place and
    // bits above the low 24 are dropped.
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

TEST_F(ShortcutBarTest, ColoursAndTextsFollowVariablesAndConstantsAreEvaluatedOnce) {
    XiHandle<XiCvWindowImp> window = Open(
        {Control(3865, 10,
                 {Str(1065, "Bar"),
                  Composite(3112, {Str(1004, "Shaded"), Expr(1525, "Shade"),
                                   Entry(11, {Str(1065, "Constant")}), Entry(12, {Expr(1065, "Label")})}),
                  Composite(3112, {Str(1004, "Fixed"), Int(1525, 255)})})},
        {{"Label", XiValue("first")}, {"Shade", XiValue(XiMake<XiValueImp>(int32_t(0x102030)))}});
    auto* bar = Find<XiCvShortcutBarImp>(window, 10);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetSectionCount(), 2);
    XiShortcutBarSectionImp* shaded = bar->GetSection(0);
    XiShortcutBarSectionImp* fixed = bar->GetSection(1);
    ASSERT_TRUE(shaded->GetNative() && fixed->GetNative()) << "the bar is shown";
    XiShortcutBarEntryImp* constant = shaded->GetEntry(0);
    XiShortcutBarEntryImp* variable = shaded->GetEntry(1);
    EXPECT_EQ(shaded->GetNative()->text_color, NativeOrder(0x102030));
    EXPECT_EQ(fixed->GetNative()->text_color, NativeOrder(255));
    EXPECT_STREQ(constant->GetText().c_str(), "Constant");
    EXPECT_STREQ(variable->GetText().c_str(), "first");

    Change(window, "Shade", XiValue(XiMake<XiValueImp>(int32_t(0x405060))));
    EXPECT_EQ(shaded->GetNative()->text_color, NativeOrder(0x405060)) << "the colour follows its variable";

    // Set by program, then bound and built again: only what names a
    // variable is evaluated again.
    constant->SetText(XiString("mine"));
    variable->SetText(XiString("mine"));
    fixed->SetColor(0x000100);
    // Label was not changed since opening, so evaluating again brings its entry back to "first",
    // while the constant entry keeps "mine". The fixed section keeps 0x000100, a green value that
    // NativeOrder leaves as it is, and Shade still gives 0x405060.
    SendHookEvent(*bar, [&](XiCvHookImp& hook) {
        hook.BindNames(XiResVariableContext(window->GetContext().Get()));
        hook.Refresh();
    });
    EXPECT_STREQ(constant->GetText().c_str(), "mine");
    EXPECT_STREQ(variable->GetText().c_str(), "first");
    EXPECT_EQ(fixed->GetNative()->text_color, NativeOrder(0x000100));
    EXPECT_EQ(shaded->GetNative()->text_color, NativeOrder(0x405060));
}

TEST_F(ShortcutBarTest, ANotificationOfItsOwnPaneGivesTheBarTheFocus) {
    XiHandle<XiCvWindowImp> window =
        Open({Control(3865, 10,
                      {Str(1065, "Bar"), Composite(3112, {Str(1004, "One"), Entry(11, {Str(1004, "E")})}),
                       Composite(3112, {Str(1004, "Two")})}),
              Control(3865, 20, {Str(1065, "Other"), Composite(3112, {Str(1004, "Three")})})},
             {});
    auto* bar = Find<XiCvShortcutBarImp>(window, 10);
    auto* other = Find<XiCvShortcutBarImp>(window, 20);
    ASSERT_TRUE(bar && other);
    ASSERT_TRUE(bar->GetSection(1)->GetNative() && other->GetSection(0)->GetNative());
    const auto listOf = [](XiShortcutBarSectionImp* section) {
        return static_cast<uint32_t>(section->GetNative()->list_bar->GetListId());
    };
    // The focus starts on the other bar, so finding it on this one later shows that its own
    // notification moved it.
    other->SetFocus();
    plat::PumpUntilIdle();
    // The record carries the list id of a section in the other bar; the bar tells its own panes by
    // that id, so it answers false.
    XiNotify37Record foreign{XiPoint{5, 5}, listOf(other->GetSection(0)), 0};
    EXPECT_FALSE(bar->OnSectionNotify(foreign)) << "another bar's pane";
    plat::PumpUntilIdle();
    XiHandle<XiControlImp> focus;
    window->GetCvInterface().GetFocusControl(focus);
    EXPECT_EQ(focus.Get(), other) << "a foreign notification leaves the focus";
    // The id is that of the second section, so a match against the first one alone would fail
    // here.
    XiNotify37Record own{XiPoint{5, 5}, listOf(bar->GetSection(1)), 0};
    EXPECT_TRUE(bar->OnSectionNotify(own)) << "the second section's pane";
    plat::PumpUntilIdle();
    window->GetCvInterface().GetFocusControl(focus);
    EXPECT_EQ(focus.Get(), bar);

    // A right click in the open pane reaches the bar through the window.
    other->SetFocus();
    plat::PumpUntilIdle();
    bar->SetRect(XiRect{0, 0, 300, 200}, true); // room for the open pane
    plat::PumpUntilIdle();
    auto* list = bar->GetSection(0)->GetNative()->list_bar;
    plat::RECT area{};
    list->GetClientRect(&area);
    // The client rectangle starts at 0,0, so half of right and bottom is the middle of the pane;
    // the click goes to the list's window, not to the bar's.
    ASSERT_TRUE(plat::test::InjectClick(list->GetSafeHwnd(), area.right / 2, area.bottom / 2,
                                        plat::MK_RBUTTON, false));
    plat::PumpUntilIdle();
    window->GetCvInterface().GetFocusControl(focus);
    EXPECT_EQ(focus.Get(), bar);
}

} // namespace
