// A zip that deletes its sources, run with the write recorder preloaded;
// every disk a power cut during it could leave is rebuilt and checked.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/os/zip_kit.h"
#include "tests/db/fileeng/powerloss/power_cut.h"
#include "tests/db/fileeng/powerloss/write_log.h"

namespace {

namespace fs = std::filesystem;

// Only the child's environment gets this variable, from Record below; its presence is what turns a
// run of this executable into the workload.
constexpr const char* kWorkloadFolder = "QN_ZIP_POWER_CUT_FOLDER";

// One set of bytes serves three uses that must agree: the files SetUp writes, the state the disk
// model starts from, and the contents each rebuilt image is compared with.
const powerloss::FolderImage& Sources() {
    static const powerloss::FolderImage sources = {{"a.txt", std::string(20000, 'a')},
                                                   {"b.txt", std::string(9000, 'b')}};
    return sources;
}

// In the child that the test starts: zips the folder's sources into x.zip,
// deleting them, and ends with the request's success.
[[maybe_unused]] const bool kWorkload = [] {
    // This runs during static initialization, before main. In the process that runs the tests the
    // variable is unset and the lambda just returns false.
    const char* folder = std::getenv(kWorkloadFolder);
    if (!folder)
        return false;
    const std::string at(folder);
    plat::ZipCommandRecord record(plat::kZipRecordSize);
    record.SetWord(4, plat::kZipFunction);
    record.SetText(8, at + "/x.zip");
    record.SetText(12, "\"" + at + "/a.txt\" \"" + at + "/b.txt\"");
    record.SetWord(40, 5);
    record.SetWord(68, 1);
    record.SetWord(76, 1);
    // _Exit ends the child here, so main and the tests never start in it and no static destructors
    // run. Record takes exit code 0 as success.
    std::_Exit(plat::ZipRequest(record) == plat::kZipOk ? 0 : 1);
}();

class ZipPowerCutTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(::testing::TempDir()) / ("qn_zip_power_cut_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        // The sources get a subfolder of their own, so that the log, which lies directly in root_,
        // stays outside the recorded folder.
        fs::create_directories(Folder());
        for (const auto& [name, bytes] : Sources())
            std::ofstream(Folder() / name, std::ios::binary) << bytes;
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path Folder() const { return root_ / "data"; }

    // Runs the workload with the recorder on the folder; true when it ended well.
    bool Record(const fs::path& log) {
        std::vector<std::string> env =
            powerloss::RecordingEnvironment(QN_WRITE_RECORDER, Folder().string(), log.string());
        env.push_back(std::string(kWorkloadFolder) + "=" + Folder().string());
        std::vector<const char*> envp;
        // The pointers are taken after the last push_back to env, since a growing vector moves its
        // strings; env must also live until execve has run.
        for (const std::string& entry : env)
            envp.push_back(entry.c_str());
        envp.push_back(nullptr);
        const char* args[] = {"actions_util_tests", nullptr};
        std::fflush(nullptr);
        // The arguments are built before the fork, which leaves the child nothing but execve on
        // this same executable, or exit code 127 if that fails.
        const pid_t child = ::fork();
        if (child == 0) {
            ::execve("/proc/self/exe", const_cast<char**>(args), const_cast<char**>(envp.data()));
            ::_exit(127);
        }
        int status = 0;
        // A failed fork gives -1 and stops at the first test. WIFEXITED comes before WEXITSTATUS,
        // whose value means nothing for a child killed by a signal.
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    fs::path root_;
};

TEST_F(ZipPowerCutTest, NoPowerCutLeavesTheSourcesGoneWithoutTheWholeArchive) {
    const fs::path log = root_ / "writes.log";
    ASSERT_TRUE(Record(log));
    ASSERT_FALSE(fs::exists(Folder() / "a.txt"));
    std::ifstream in(Folder() / "x.zip", std::ios::binary);
    const std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(archive.empty());
    const std::vector<powerloss::LogRecord> records = powerloss::ReadWriteLog(log.string());
    ASSERT_FALSE(records.empty()) << "the recorder saw the workload";

    powerloss::DiskModel disk(Sources());
    std::mt19937 random(20270103);
    // The step is the number of records applied, so both ends count: with 3 records, steps 0 to 3
    // run, from the untouched sources to the finished log.
    for (size_t step = 0; step <= records.size(); ++step) {
        if (step > 0)
            disk.Apply(records[step - 1]);
        for (powerloss::ImageKind kind : {powerloss::ImageKind::kDropped, powerloss::ImageKind::kTorn,
                                          powerloss::ImageKind::kReordered}) {
            // A reordered image depends on the random draw, so it is built 8 times; with one
            // dropped and one torn image that makes 10 images a step.
            for (int draw = 0; draw < (kind == powerloss::ImageKind::kReordered ? 8 : 1); ++draw) {
                const powerloss::FolderImage image = disk.Build(kind, random);
                bool sourceGone = false;
                for (const auto& [name, bytes] : Sources()) {
                    const auto found = image.find(name);
                    // A source may be whole or gone, but never present with other bytes.
                    EXPECT_TRUE(found == image.end() || found->second == bytes) << name << " at " << step;
                    sourceGone = sourceGone || found == image.end();
                }
                // While both sources remain, the archive may be missing or partial.
                if (!sourceGone)
                    continue;
                const auto zip = image.find("x.zip");
                ASSERT_TRUE(zip != image.end() && zip->second == archive)
                    << "a source gone without the whole archive: a cut after step " << step << " of "
                    << records.size() << ", " << powerloss::NameOf(kind);
            }
        }
    }
}

} // namespace
