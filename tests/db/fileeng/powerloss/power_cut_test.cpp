// The disk model of the power-loss test: what a cut keeps of unsynced
// bytes and names, checked on small logs written by hand, so that a model
// that kept too much cannot pass the engine's disks unseen.

#include <fcntl.h>
#include <gtest/gtest.h>

#include "tests/db/fileeng/powerloss/power_cut.h"

namespace powerloss {
namespace {

LogRecord Op(Recorded kind, int32_t fd, std::string name = {}, int64_t offset = 0, std::string data = {},
             std::string to = {}, uint32_t flags = 0) {
    return {kind,
            flags,
            0,
            kind == Recorded::kOpen ? fd : static_cast<int64_t>(data.size()),
            offset,
            fd,
            0,
            std::move(name),
            std::move(to),
            std::move(data)};
}

LogRecord Open(int32_t fd, const std::string& name, uint32_t flags = O_RDWR) {
    return Op(Recorded::kOpen, fd, name, 0, {}, {}, flags);
}
LogRecord Write(int32_t fd, int64_t offset, const std::string& data) {
    return Op(Recorded::kWrite, fd, {}, offset, data);
}
LogRecord Fsync(int32_t fd) {
    return Op(Recorded::kFsync, fd);
}
LogRecord Rename(const std::string& from, const std::string& to) {
    return Op(Recorded::kRename, -1, from, 0, {}, to);
}

TEST(DiskModelTest, ACutKeepsWhatWasSyncedAndOfTheRestOnlyWhatTheKindAllows) {
    const std::string x(2000, 'x'), y(1500, 'y');
    struct Case {
        const char* name;
        FolderImage start;
        std::vector<LogRecord> log;
        FolderImage dropped;
        std::vector<FolderImage> torn; // each a disk the torn kind may give
    } cases[] = {
        {"a write after the file's sync is lost, the one before stays",
         {{"a", "old!"}},
         {Open(3, "a"), Write(3, 0, "new!"), Fsync(3), Write(3, 0, "XXXX")},
         {{"a", "new!"}},
         {{{"a", "new!"}}}}, // four bytes in one sector: torn, none of them
        {"the last write is torn at a sector boundary",
         {{"a", x}},
         {Open(3, "a"), Write(3, 0, y)},
         {{"a", x}},
         {{{"a", y.substr(0, 512) + x.substr(512)}}, {{"a", y.substr(0, 1024) + x.substr(1024)}}}},
        {"an appending write torn keeps the length it reached",
         {{"a", "abc"}},
         {Open(3, "a"), Write(3, 3, y)},
         {{"a", "abc"}},
         {{{"a", "abc" + y.substr(0, 509)}}, {{"a", "abc" + y.substr(0, 1021)}}}},
        {"a created file synced without its folder is not there",
         {},
         {Open(3, "b", O_RDWR | O_CREAT), Write(3, 0, "data"), Fsync(3)},
         {},
         {{{"b", "data"}}}},
        {"a created file is there once its folder is synced",
         {},
         {Open(3, "b", O_RDWR | O_CREAT), Write(3, 0, "data"), Fsync(3), Open(4, ""), Fsync(4)},
         {{"b", "data"}},
         {{{"b", "data"}}}},
        {"a rename before the folder's sync may be undone; the bytes go with the file",
         {{"a", "one"}},
         {Open(3, "a"), Write(3, 0, "two"), Fsync(3), Rename("a", "b")},
         {{"a", "two"}},
         {{{"b", "two"}}}},
        {"a truncate before the file's sync may be undone",
         {{"a", "long text"}},
         {Open(3, "a", O_RDWR | O_TRUNC)},
         {{"a", "long text"}},
         {{{"a", ""}}}},
    };
    std::mt19937 random(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiskModel model(c.start);
        for (const LogRecord& record : c.log)
            model.Apply(record);
        EXPECT_EQ(model.Build(ImageKind::kDropped, random), c.dropped);
        std::set<FolderImage> torn;
        for (int i = 0; i < 20; ++i)
            torn.insert(model.Build(ImageKind::kTorn, random));
        EXPECT_EQ(torn, std::set<FolderImage>(c.torn.begin(), c.torn.end()));
    }
}

// Pages written since the last sync come each old or new, and the length
// either: over many draws every mix shows, and never a byte from nowhere.
TEST(DiskModelTest, AReorderedDiskMixesOldAndNewPagesOfUnsyncedWrites) {
    const std::string old(3 * 4096, 'o');
    DiskModel model({{"a", old}});
    model.Apply(Open(3, "a"));
    model.Apply(Write(3, 0, std::string(4096 * 3 + 100, 'n')));
    std::mt19937 random(7);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string bytes = model.Build(ImageKind::kReordered, random).at("a");
        ASSERT_TRUE(bytes.size() == old.size() || bytes.size() == old.size() + 100);
        std::string pages;
        for (size_t at = 0; at < bytes.size(); at += 4096) {
            const std::string page = bytes.substr(at, 4096);
            ASSERT_TRUE(page.find_first_not_of(page[0]) == std::string::npos) << "a page split at " << at;
            pages += page[0] == 'n' ? 'n' : page[0] == 'o' ? 'o' : '0';
        }
        seen.insert(pages);
    }
    // Three whole pages each old or new, and the fourth (the 100 bytes past
    // the old end) new, absent, or zeros where the length grew without it.
    EXPECT_GE(seen.size(), 12u);
    EXPECT_TRUE(seen.count("ooo") && seen.count("nnnn") && seen.count("nnn0"));
}

} // namespace
} // namespace powerloss
