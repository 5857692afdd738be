// Power cuts during a workload on the newer file database: the workload runs
// in a child process with the write recorder preloaded, and from its log the
// test rebuilds, at many points, the disks a power cut there could have
// left (later writes dropped, the last one torn, later pages reordered; see
// power_cut.h for what is assumed of the file system). Each disk is opened as
// the program would open it (a journal left behind is undone by the open)
// and must verify, hold every transaction that was durable by then and no
// row that was never committed: its rows are the table after one commit
// between the last durable one and the last one begun. Durable is what the
// engine answered as done: in direct mode every commit that had returned
// before the cut, in copy mode every session whose save or close had
// returned (a commit on a working copy promises nothing until then).
//
// The child is this program run as
//   db_power_loss_tests --ledger-workload direct|copy <folder> <seed> <transactions>
// on a folder that holds the ledger set: it marks "begin N" and "commit N"
// around each transaction, "open", and in copy mode "saved N"/"closed N"
// after each save and close returned (N: the last commit they hold).
// QN_POWER_LOSS_SEED chooses another seed for both the workload and the
// disks; a failure prints the one it ran with.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

#include "tests/db/fileeng/powerloss/ledger_plan.h"
#include "tests/db/fileeng/powerloss/power_cut.h"
#include "tests/db/fileeng/powerloss/write_log.h"

extern char** environ;

namespace powerloss {
namespace {

namespace fs = std::filesystem;

constexpr int kInitialRows = 150;
constexpr int kSyncCuts = 250;  // cut points right after a sync
constexpr int kRandomCuts = 60; // cut points at any step

// --- the workload (the child) ---

using MarkFunction = void (*)(const char*);

class Marker {
public:
    Marker() : mark_(reinterpret_cast<MarkFunction>(dlsym(RTLD_DEFAULT, "qn_record_mark"))) {}
    void operator()(const std::string& text) const {
        if (mark_)
            mark_(text.c_str());
    }

private:
    MarkFunction mark_;
};

int Fail(const std::string& what, Engine& engine) {
    std::fprintf(stderr, "ledger workload: %s\n%s", what.c_str(), engine.TakeMessages().c_str());
    return 1;
}

// The next transactions of the plan, n at the most, each marked when begun
// and when its commit returned; false (reported) on a refusal.
bool RunTransactions(Engine& engine, XiDbKFS2DatabaseImp& db, const LedgerPlan& plan, int n, int& next,
                     const Marker& mark) {
    for (; n > 0 && next < static_cast<int>(plan.transactions.size()); --n, ++next) {
        mark("begin " + std::to_string(next));
        std::string why;
        if (!ApplyTransaction(db, plan.transactions[static_cast<size_t>(next)], why))
            return Fail("transaction " + std::to_string(next) + ": " + why, engine) == 0;
        mark("commit " + std::to_string(next));
    }
    return true;
}

// Sessions of 20 to 60 transactions in direct mode (each commit written
// through), closed and opened again in between.
int RunDirect(Engine& engine, const LedgerPlan& plan, std::mt19937& random, const Marker& mark) {
    const int count = static_cast<int>(plan.transactions.size()) - 1;
    for (int next = 1; next <= count;) {
        auto db = engine.DefineLedger();
        if (!db->Open(XiString(kLedgerBase), XiString(), XiString(), XiString()))
            return Fail("open refused", engine);
        mark("open");
        if (!RunTransactions(engine, *db, plan, std::uniform_int_distribution<int>(20, 60)(random), next,
                             mark))
            return 1;
        if (!db->Close(false))
            return Fail("close refused", engine);
        mark("closed " + std::to_string(next - 1));
    }
    return 0;
}

// Sessions on a working copy: a few transactions, a save now and then with
// a few more after it, and the close that writes the copy back.
int RunCopy(Engine& engine, const LedgerPlan& plan, std::mt19937& random, const Marker& mark) {
    const int count = static_cast<int>(plan.transactions.size()) - 1;
    std::bernoulli_distribution coin(0.5);
    for (int next = 1; next <= count;) {
        auto db = engine.DefineLedger();
        db->SetOpenMode(true);
        if (!db->Open(XiString(kLedgerBase), XiString(), XiString(), XiString()))
            return Fail("open refused", engine);
        mark("open");
        for (int part = coin(random) ? 2 : 1; part > 0 && next <= count; --part) {
            if (!RunTransactions(engine, *db, plan, std::uniform_int_distribution<int>(1, 6)(random), next,
                                 mark))
                return 1;
            if (part == 2) {
                if (!db->Save())
                    return Fail("save refused", engine);
                mark("saved " + std::to_string(next - 1));
            }
        }
        if (!db->Close(false))
            return Fail("close refused", engine);
        mark("closed " + std::to_string(next - 1));
    }
    return 0;
}

int RunWorkload(int argc, char** argv) {
    if (argc != 6 || chdir(argv[3]) != 0) {
        std::fprintf(stderr, "usage: %s --ledger-workload direct|copy <folder> <seed> <transactions>\n",
                     argv[0]);
        return 2;
    }
    const uint32_t seed = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10));
    const LedgerPlan plan = MakeLedgerPlan(seed, std::atoi(argv[5]), kInitialRows);
    std::mt19937 random(seed * 7919u + 1);
    Engine engine;
    const Marker mark;
    const int rc = std::string(argv[2]) == "copy" ? RunCopy(engine, plan, random, mark)
                                                  : RunDirect(engine, plan, random, mark);
    XiDbKFS2DatabaseImp::ReleaseStatics();
    return rc;
}

// --- the test (the parent) ---

// What the workload had reached at a cut: the last transaction durable and
// the last one begun. Transaction 0, the rows the set held before the
// workload started, is durable from the start: no disk may lose the set.
struct Reached {
    int durable = 0;
    int begun = 0;
};

struct Mode {
    const char* name;       // the workload's argument
    bool copy;              // the set opened on a working copy
    int transactions;       // of the workload
    const char* durability; // the marks after which their commit counts as durable
};

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class PowerLossTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string seed = Environment("QN_POWER_LOSS_SEED");
        seed_ = seed.empty() ? 20270101u : static_cast<uint32_t>(std::strtoul(seed.c_str(), nullptr, 10));
        std::string pattern = (fs::path(testing::TempDir()) / "qnpowerXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        start_ = fs::current_path();
        fs::create_directory(Folder());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::current_path(start_, ignored);
        fs::remove_all(root_, ignored);
    }
    fs::path Folder() const { return root_ / "db"; }

    // The ledger set with its first rows, made and closed in direct mode.
    void MakeLedger(Engine& engine, const LedgerPlan& plan) {
        fs::current_path(Folder());
        auto db = engine.DefineLedger();
        ASSERT_TRUE(db->Create(XiString(kLedgerBase), XiString(), XiString(), XiString()))
            << engine.TakeMessages();
        std::string why;
        ASSERT_TRUE(ApplyTransaction(*db, plan.transactions[0], why)) << why << engine.TakeMessages();
        ASSERT_TRUE(db->Close(false)) << engine.TakeMessages();
        fs::current_path(start_);
    }

    // Runs the workload with the recorder on the folder; true when it ended well.
    bool Record(const Mode& mode, const fs::path& log) {
        const std::vector<std::string> env =
            RecordingEnvironment(QN_WRITE_RECORDER, Folder().string(), log.string());
        const std::string seed = std::to_string(seed_), count = std::to_string(mode.transactions);
        const std::string folder = Folder().string();
        std::vector<const char*> args{"db_power_loss_tests", "--ledger-workload", mode.name, folder.c_str(),
                                      seed.c_str(),          count.c_str(),       nullptr};
        std::vector<const char*> envp;
        for (const std::string& entry : env)
            envp.push_back(entry.c_str());
        envp.push_back(nullptr);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            execve("/proc/self/exe", const_cast<char**>(args.data()), const_cast<char**>(envp.data()));
            _exit(127);
        }
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    static FolderImage ReadFolder(const fs::path& folder) {
        FolderImage files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }

    // Opens the disk as the program would and checks it; "" when sound,
    // else what is wrong.
    std::string Check(Engine& engine, const FolderImage& image, const Mode& mode, const LedgerPlan& plan,
                      const Reached& reached) {
        const fs::path folder = root_ / "image";
        fs::remove_all(folder);
        fs::create_directory(folder);
        for (const auto& [name, bytes] : image)
            std::ofstream(folder / name, std::ios::binary) << bytes;
        fs::current_path(folder);
        std::string why;
        {
            auto db = engine.DefineLedger();
            db->SetOpenMode(mode.copy);
            engine.TakeMessages();
            if (!db->Open(XiString(kLedgerBase), XiString(), XiString(), XiString())) {
                why = "refused: " + engine.TakeMessages();
            } else if (!db->CheckFiles()) {
                why = "does not verify: " + engine.TakeMessages();
                (void)db->Close(false);
            } else {
                const Rows rows = ReadRows(*db);
                const uint64_t print = Fingerprint(rows);
                int match = -1;
                for (int j = reached.durable; j <= reached.begun && match < 0; ++j)
                    if (plan.after[static_cast<size_t>(j)] == print)
                        match = j;
                if (match < 0) {
                    why = std::to_string(rows.size()) + " rows, the table after no commit from " +
                          std::to_string(reached.durable) + " to " + std::to_string(reached.begun);
                    for (size_t j = 0; j < plan.after.size(); ++j)
                        if (plan.after[j] == print)
                            why += " (it is the table after commit " + std::to_string(j) + ")";
                }
                if (!db->Close(false) && why.empty())
                    why = "close refused: " + engine.TakeMessages();
            }
        }
        fs::current_path(start_);
        fs::remove_all(folder);
        return why;
    }

    void RunMode(const Mode& mode);

    uint32_t seed_ = 0;
    fs::path root_, start_;
};

// The first word of a mark and its number.
bool ParseMark(const std::string& text, std::string& word, int& number) {
    std::istringstream in(text);
    return static_cast<bool>(in >> word >> number);
}

void PowerLossTest::RunMode(const Mode& mode) {
    SCOPED_TRACE(std::string("seed ") + std::to_string(seed_) + " (QN_POWER_LOSS_SEED)");
    Engine engine;
    const LedgerPlan plan = MakeLedgerPlan(seed_, mode.transactions, kInitialRows);
    ASSERT_NO_FATAL_FAILURE(MakeLedger(engine, plan));
    const FolderImage start = ReadFolder(Folder());
    const fs::path log = root_ / "writes.log";
    ASSERT_TRUE(Record(mode, log)) << "the workload did not end well";
    const std::vector<LogRecord> records = ReadWriteLog(log.string());
    ASSERT_FALSE(records.empty());
    const uint64_t last = records.back().step;

    // Cut points: after every mark (each commit, save and close returned,
    // each transaction begun), after syncs, and at random steps. There are
    // several syncs to a commit; a sample of them keeps the run short.
    std::mt19937 random(seed_);
    std::set<uint64_t> cuts{0, last};
    std::vector<uint64_t> syncSteps;
    for (const LogRecord& record : records) {
        if (record.kind == Recorded::kMark)
            cuts.insert(record.step);
        if (record.IsSync())
            syncSteps.push_back(record.step);
    }
    std::shuffle(syncSteps.begin(), syncSteps.end(), random);
    cuts.insert(syncSteps.begin(), syncSteps.begin() + std::min<ptrdiff_t>(kSyncCuts, std::ssize(syncSteps)));
    for (int i = 0; i < kRandomCuts; ++i)
        cuts.insert(std::uniform_int_distribution<uint64_t>(1, last)(random));
    const int syncs = static_cast<int>(syncSteps.size());

    DiskModel model(start);
    std::vector<std::pair<uint64_t, int>> durableMarks, beginMarks; // (step, commit)
    Reached reached;
    size_t next = 0;
    int images = 0, failures = 0;
    std::map<std::string, int> failuresByKind;
    for (uint64_t cut : cuts) {
        for (; next < records.size() && records[next].step <= cut; ++next) {
            const LogRecord& record = records[next];
            model.Apply(record);
            std::string word;
            int number = 0;
            if (record.kind != Recorded::kMark || !ParseMark(record.name, word, number))
                continue;
            if (word == "begin")
                beginMarks.emplace_back(record.step, number);
            if ((std::string(" ") + mode.durability + " ").find(" " + word + " ") != std::string::npos)
                durableMarks.emplace_back(record.step, number);
        }
        // Begun before the cut: a begin mark at the cut's own step has no
        // write of its transaction before it.
        reached.begun = 0;
        for (const auto& [step, commit] : beginMarks)
            if (step < cut)
                reached.begun = std::max(reached.begun, commit);
        // A call that answered as done made its last write or sync at its
        // mark's step: from a cut there on, what it did is durable.
        reached.durable = 0;
        for (const auto& [step, commit] : durableMarks)
            if (step <= cut)
                reached.durable = std::max(reached.durable, commit);
        reached.begun = std::max(reached.begun, reached.durable);
        for (ImageKind kind : {ImageKind::kDropped, ImageKind::kTorn, ImageKind::kReordered}) {
            ++images;
            const std::string why = Check(engine, model.Build(kind, random), mode, plan, reached);
            if (why.empty())
                continue;
            ++failures;
            ++failuresByKind[NameOf(kind)];
            if (failures <= 10)
                ADD_FAILURE() << "cut after step " << cut << " of " << last << ", " << NameOf(kind)
                              << ", seed " << seed_ << ": " << why;
        }
    }
    std::printf("%zu cut points x 3 disks, %d syncs in %llu steps, %d of %d disks unsound\n", cuts.size(),
                syncs, static_cast<unsigned long long>(last), failures, images);
    std::string summary;
    for (const auto& [kind, n] : failuresByKind)
        summary += " " + kind + ": " + std::to_string(n) + ";";
    EXPECT_EQ(failures, 0) << failures << " of " << images << " disks unsound (" << cuts.size()
                           << " cut points, " << syncs << " syncs in " << last << " steps):" << summary;
    EXPECT_GE(cuts.size(), 300u);
    // The log is whole: every transaction was begun and made durable, the
    // last cut (after the last step) holding all of them.
    EXPECT_EQ(beginMarks.size(), static_cast<size_t>(mode.transactions));
    EXPECT_EQ(reached.durable, mode.transactions);
}

TEST_F(PowerLossTest, EveryDiskAPowerCutLeavesInDirectModeHoldsWhatWasDurableAndOnlyWholeCommits) {
    RunMode({"direct", false, 300, "commit"});
}

TEST_F(PowerLossTest, EveryDiskAPowerCutLeavesInCopyModeHoldsEverySessionClosedOrSavedBeforeIt) {
    RunMode({"copy", true, 150, "saved closed"});
}

} // namespace
} // namespace powerloss

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--ledger-workload")
        return powerloss::RunWorkload(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
