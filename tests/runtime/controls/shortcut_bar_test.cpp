// The runtime shortcut bar: reports of missing texts and of entries whose
// icons do not fit, entry texts that follow their expressions, and picking
// an entry.
#include "runtime/controls/shortcut_bar.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/runtime/controls/shown_controls_fixture.h"
#include "xin/image_cache.h"

namespace {

using namespace shown;

class ShortcutBarTest : public ShownControlsTest {
protected:
    void SetUp() override {
        ShownControlsTest::SetUp();
        XiStringTableAppend(new Ids);
        dir = std::filesystem::temp_directory_path() / ("shortcut_bar_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        WriteBitmap("big.bmp", 32);
        WriteBitmap("small.bmp", 16);
        XinImageCacheInit();
    }
    void TearDown() override {
        XiWindowImp::CloseAll(XiHandle<XiWindowImp>());
        std::filesystem::remove_all(dir);
        ShownControlsTest::TearDown();
        XinImageCacheFree();
    }
    class Ids : public XiStringSet {
    public:
        XiString Answer(XiStringId id) override { return XiString(id == 3241 ? "3241" : ""); }
    };
    // A square 24-bit bitmap file of the side, grey.
    void WriteBitmap(const char* name, int32_t side) {
        const int32_t row = (side * 3 + 3) / 4 * 4;
        std::vector<uint8_t> bytes(54 + row * side, 0x80);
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
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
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
    XiHandle<XiCvWindowImp> window = Open(
        {Control(3865, 10,
                 {Composite(3112, {Entry(11, {}), Entry(12, {Str(1004, "Fits")}),
                                   Entry(13, {Str(1004, "Smaller")}, "small.bmp")})})},
        {});
    auto* bar = Find<XiCvShortcutBarImp>(window, 10);
    ASSERT_NE(bar, nullptr);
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
                      {Str(1065, "Bar"),
                       Composite(3112, {Str(1004, "Section"), Entry(11, {Expr(1065, "Label"), Composite(3294)}),
                                        Entry(12, {Str(1004, "Fixed")})})})},
             {{"Label", XiValue("first")}});
    auto* bar = Find<XiCvShortcutBarImp>(window, 10);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(MessagesOf(*readErrors).empty());
    XiShortcutBarEntryImp* entry = bar->GetSection(0)->GetEntry(0);
    EXPECT_STREQ(entry->GetText().c_str(), "first");
    Change(window, "Label", XiValue("second"));
    EXPECT_STREQ(entry->GetText().c_str(), "second") << "a variable's text follows it";
    GroupProbe::runs = 0;
    EXPECT_TRUE(bar->ExecuteEntry(11));
    EXPECT_EQ(GroupProbe::runs, 1);
    EXPECT_TRUE(bar->ExecuteEntry(12)) << "an entry without actions is still taken";
    EXPECT_FALSE(bar->ExecuteEntry(99)) << "another control may take the command";
    EXPECT_EQ(GroupProbe::runs, 1);
}

} // namespace
