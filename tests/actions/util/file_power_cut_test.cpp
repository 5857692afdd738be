// The file statements' writes run with the write recorder preloaded: a zip
// that deletes its sources, an unzip and plain copies. Every disk a power
// cut during one of them could leave is rebuilt and checked.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/os/folder_files.h"
#include "platform/os/zip_kit.h"
#include "tests/db/fileeng/powerloss/power_cut.h"
#include "tests/db/fileeng/powerloss/write_log.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkloadFolder = "QN_FILE_POWER_CUT_FOLDER";
constexpr const char* kWorkloadKind = "QN_FILE_POWER_CUT_KIND";

const powerloss::FolderImage& Sources() {
    static const powerloss::FolderImage sources = {{"a.txt", std::string(20000, 'a')},
                                                   {"b.txt", std::string(9000, 'b')}};
    return sources;
}

// Every disk a power cut could leave after each step of the recorded writes
// (later writes dropped, the last torn, or reordered: eight draws), handed
// to check; the disk then holds every write.
void EachCut(
    powerloss::DiskModel& disk, const std::vector<powerloss::LogRecord>& records, std::mt19937& random,
    const std::function<void(size_t step, powerloss::ImageKind kind, const powerloss::FolderImage&)>& check) {
    for (size_t step = 0; step <= records.size(); ++step) {
        if (step > 0)
            disk.Apply(records[step - 1]);
        for (powerloss::ImageKind kind : {powerloss::ImageKind::kDropped, powerloss::ImageKind::kTorn,
                                          powerloss::ImageKind::kReordered}) {
            for (int draw = 0; draw < (kind == powerloss::ImageKind::kReordered ? 8 : 1); ++draw)
                check(step, kind, disk.Build(kind, random));
        }
    }
}

// Zips the folder's sources into x.zip, deleting them when deleting.
int32_t ZipSources(const std::string& at, bool deleting) {
    plat::ZipCommandRecord record(plat::kZipRecordSize);
    record.SetWord(4, plat::kZipFunction);
    record.SetText(8, at + "/x.zip");
    record.SetText(12, "\"" + at + "/a.txt\" \"" + at + "/b.txt\"");
    record.SetWord(40, 5);
    record.SetWord(68, deleting ? 1 : 0);
    record.SetWord(76, 1);
    return plat::ZipRequest(record);
}

// In the child that a test starts: the workload its kind names, ending
// with the request's success.
[[maybe_unused]] const bool kWorkload = [] {
    const char* folder = std::getenv(kWorkloadFolder);
    const char* kind = std::getenv(kWorkloadKind);
    if (!folder || !kind)
        return false;
    const std::string at(folder);
    bool done = false;
    if (std::strcmp(kind, "zip") == 0) {
        done = ZipSources(at, true) == plat::kZipOk;
    } else if (std::strcmp(kind, "unzip") == 0) {
        plat::ZipCommandRecord record(plat::kUnzipRecordSize);
        record.SetWord(4, plat::kUnzipFunction);
        record.SetText(8, at + "/x.zip");
        record.SetText(16, "*.*");
        record.SetText(24, at);
        record.SetWord(36, 1);
        done = plat::UnzipRequest(record) == plat::kZipOk;
    } else if (std::strcmp(kind, "copy") == 0) {
        done = plat::CopyFile((at + "/a.txt").c_str(), (at + "/new.txt").c_str(), true) &&
               plat::CopyFile((at + "/b.txt").c_str(), (at + "/old.txt").c_str(), false);
    }
    std::_Exit(done ? 0 : 1);
}();

class FilePowerCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(::testing::TempDir()) / ("qn_file_power_cut_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(Folder());
        for (const auto& [name, bytes] : Sources())
            Write(name, bytes);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path Folder() const { return root_ / "data"; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Folder() / name, std::ios::binary) << bytes;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The folder's files as they are now.
    powerloss::FolderImage Image() const {
        powerloss::FolderImage image;
        for (const fs::directory_entry& entry : fs::directory_iterator(Folder()))
            image[entry.path().filename().string()] = Read(entry.path());
        return image;
    }

    // Runs the workload of the kind with the recorder on the folder; true
    // when it ended well.
    bool Record(const char* kind, const fs::path& log) {
        std::vector<std::string> env =
            powerloss::RecordingEnvironment(QN_WRITE_RECORDER, Folder().string(), log.string());
        env.push_back(std::string(kWorkloadFolder) + "=" + Folder().string());
        env.push_back(std::string(kWorkloadKind) + "=" + kind);
        std::vector<const char*> envp;
        for (const std::string& entry : env)
            envp.push_back(entry.c_str());
        envp.push_back(nullptr);
        const char* args[] = {"actions_util_tests", nullptr};
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::execve("/proc/self/exe", const_cast<char**>(args), const_cast<char**>(envp.data()));
            ::_exit(127);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    fs::path root_;
};

TEST_F(FilePowerCutTest, NoPowerCutLeavesTheSourcesGoneWithoutTheWholeArchive) {
    const fs::path log = root_ / "writes.log";
    ASSERT_TRUE(Record("zip", log));
    ASSERT_FALSE(fs::exists(Folder() / "a.txt"));
    const std::string archive = Read(Folder() / "x.zip");
    ASSERT_FALSE(archive.empty());
    const std::vector<powerloss::LogRecord> records = powerloss::ReadWriteLog(log.string());
    ASSERT_FALSE(records.empty()) << "the recorder saw the workload";

    powerloss::DiskModel disk(Sources());
    std::mt19937 random(20270103);
    EachCut(disk, records, random,
            [&](size_t step, powerloss::ImageKind kind, const powerloss::FolderImage& image) {
                bool sourceGone = false;
                for (const auto& [name, bytes] : Sources()) {
                    const auto found = image.find(name);
                    EXPECT_TRUE(found == image.end() || found->second == bytes) << name << " at " << step;
                    sourceGone = sourceGone || found == image.end();
                }
                if (!sourceGone)
                    return;
                const auto zip = image.find("x.zip");
                EXPECT_TRUE(zip != image.end() && zip->second == archive)
                    << "a source gone without the whole archive: a cut after step " << step << " of "
                    << records.size() << ", " << powerloss::NameOf(kind);
            });
}

// The files that an unzip or a copy makes or replaces: once the statement
// answers done, each is on the disk under its name, the folder synced once
// however many files went into it; before, a cut leaves each file written
// beside and moved (every unpacked file, a copy's new or replaced file) as
// it was (or absent) or whole, never cut short.
TEST_F(FilePowerCutTest, UnpackedAndCopiedFilesAreWholeOnTheDiskOnceDone) {
    struct Case {
        const char* kind;
        powerloss::FolderImage before;  // besides the sources
        powerloss::FolderImage after;   // what the workload makes of the names
        std::vector<std::string> moved; // names whose files are written beside and moved
    } cases[] = {
        {"unzip",
         {{"a.txt", "an older a"}},
         {{"a.txt", Sources().at("a.txt")}, {"b.txt", Sources().at("b.txt")}},
         {"a.txt", "b.txt"}},
        {"copy",
         {{"old.txt", "the file replaced"}},
         {{"new.txt", Sources().at("a.txt")}, {"old.txt", Sources().at("b.txt")}},
         {"new.txt", "old.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        for (const auto& [name, bytes] : Sources())
            Write(name, bytes);
        if (std::strcmp(c.kind, "unzip") == 0) {
            ASSERT_EQ(ZipSources(Folder().string(), false), plat::kZipOk);
            fs::remove(Folder() / "b.txt");
        }
        for (const auto& [name, bytes] : c.before)
            Write(name, bytes);
        const powerloss::FolderImage start = Image();
        const fs::path log = root_ / (std::string(c.kind) + ".log");
        ASSERT_TRUE(Record(c.kind, log));
        for (const auto& [name, bytes] : c.after)
            ASSERT_EQ(Read(Folder() / name), bytes) << name;
        const std::vector<powerloss::LogRecord> records = powerloss::ReadWriteLog(log.string());
        ASSERT_FALSE(records.empty()) << "the recorder saw the workload";

        int folderSyncs = 0;
        for (const powerloss::LogRecord& record : records)
            folderSyncs += record.IsSync() && record.Succeeded() && record.name.empty();
        EXPECT_EQ(folderSyncs, std::strcmp(c.kind, "unzip") == 0 ? 1 : 2) << "one for each statement";

        powerloss::DiskModel disk(start);
        std::mt19937 random(20270103);
        EachCut(disk, records, random,
                [&](size_t step, powerloss::ImageKind kind, const powerloss::FolderImage& image) {
                    for (const std::string& name : c.moved) {
                        const std::string& bytes = c.after.at(name);
                        const auto found = image.find(name);
                        const auto was = start.find(name);
                        const bool asBefore = found == image.end()
                                                  ? was == start.end()
                                                  : was != start.end() && found->second == was->second;
                        EXPECT_TRUE(asBefore || (found != image.end() && found->second == bytes))
                            << name << " cut short after step " << step << " of " << records.size() << ", "
                            << powerloss::NameOf(kind);
                    }
                });
        const powerloss::FolderImage durable = disk.Build(powerloss::ImageKind::kDropped, random);
        for (const auto& [name, bytes] : c.after) {
            const auto found = durable.find(name);
            EXPECT_TRUE(found != durable.end() && found->second == bytes)
                << name << " is not on the disk when the statement is done";
        }
    }
}

} // namespace
