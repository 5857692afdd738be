// A writer that is stopped between two commits: the next open brings the
// set back to what the last commit left and says so; what was committed
// stays, nothing else does, and the engine's verification passes.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <thread>

#include "db/storage/kfs.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

namespace fs = std::filesystem;

const char* kLog = "Name( Log ) Version( \"1.0\" )\n"
                   "Table { Name( Entries )\n"
                   "  Field { Name( Id ) DataType( LongInt ) }\n"
                   "  Field { Name( Serial ) DataType( LongInt ) }\n"
                   "  Field { Name( Text ) DataType( VarString ) }\n"
                   "  Key { Part( Id ) Sequential( TRUE ) }\n"
                   "  Index { Name( BySerial ) Part( Serial ) }\n"
                   "  Index { Name( ByText ) Part( Text ) } }\n";

const char* const kSetFiles[] = {"log.idx", "log.dat", "log.inf", "log.def"};

using fileengtest::FileContents;
std::vector<std::string> SetBytes() {
    return fileengtest::FileSetBytes(kSetFiles);
}

// Rows of one transaction: a few to a few dozen, of varying lengths, so
// that commits touch new blocks, split nodes and rewrite fill levels.
int BatchSize(int batch) {
    return 1 + (batch * 7) % 29;
}

std::string TextOf(int serial) {
    return "Entry " + std::to_string(serial) + " " + std::string(static_cast<size_t>(serial * 13 % 120), 'q');
}

class Kfs2KillTest : public fileengtest::FileDbTest {
protected:
    bool Open(const XiHandle<XiDbKFS2DatabaseImp>& db) {
        return db->Open(XiString("log"), XiString(), XiString(), XiString());
    }
    void MakeLog() {
        auto db = Define(kLog);
        ASSERT_TRUE(db->Create(XiString("log"), XiString(), XiString(), XiString()));
        ASSERT_TRUE(db->Close(false));
    }
    // Inserts the serials [from, to) in one transaction; false on any failure.
    static bool InsertBatch(XiDbKFS2DatabaseImp& db, int from, int to, bool commit) {
        XiDbKFS2TableImp* entries = static_cast<XiDbKFS2TableImp*>(db.Tables().At(0));
        if (!db.BeginTransaction(false))
            return false;
        for (int serial = from; serial < to; ++serial) {
            const std::string number = std::to_string(serial);
            const std::string text = TextOf(serial);
            XiDbRow row = dbtest::RowOf(*entries, {nullptr, number.c_str(), text.c_str()});
            if (!entries->InsertRecord(*row, false))
                return false;
        }
        return !commit || db.EndTransaction(true);
    }
    // The serials the set holds (each with its own text), read in key
    // order; -1 in the list for a row whose text is not its serial's.
    std::vector<int> Serials(XiDbKFS2DatabaseImp& db) {
        XiDbKFS2TableImp* entries = static_cast<XiDbKFS2TableImp*>(db.Tables().At(0));
        auto group = XiMake<XiDbRowGroupImp>(*entries);
        XiDbRange range;
        entries->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        std::vector<int> out;
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            const XiDbRowImp& row = *group->GetFirstRow();
            const int serial = row.ColumnAt(1)->GetValue().AsLongInt();
            const bool matches = TextOf(serial) == row.ColumnAt(2)->GetValue().AsString().c_str();
            out.push_back(matches ? serial : -1);
        }
        return out;
    }
    bool Undone() const {
        for (int32_t i = 0; i < errors->GetErrorCount(); ++i)
            if (std::string(errors->GetErrorAt(i)->GetMessage().c_str()).find("were undone") !=
                std::string::npos)
                return true;
        return false;
    }
};

std::vector<int> Range(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(i);
    return out;
}

TEST_F(Kfs2KillTest, AWriterStoppedBeforeItsCommitIsUndoneByTheNextOpenWhichSaysSo) {
    MakeLog();
    const std::string snapshot = "committed";
    fs::create_directory(snapshot);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        auto db = Define(kLog);
        bool ok = Open(db) && InsertBatch(*db, 0, 60, true);
        for (const char* file : kSetFiles)
            fs::copy_file(file, fs::path(snapshot) / file);
        // Enough uncommitted rows that blocks, nodes and fill levels reach
        // the files before any commit: more changed nodes and blocks than
        // the caches hold (new ones are written only as they leave them).
        ok = ok && InsertBatch(*db, 60, 4000, false);
        _exit(ok ? 0 : 1); // stops without commit or close
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> committed;
    for (const char* file : kSetFiles)
        committed.push_back(FileContents((fs::path(snapshot) / file).string()));
    ASSERT_FALSE(SetBytes() == committed) << "the stopped writer wrote nothing: the case shows nothing";
    EXPECT_TRUE(fileengtest::FileExists("log.trl"));
    fs::remove("log.lck");
    {
        auto db = Define(kLog);
        ClearErrors();
        ASSERT_TRUE(Open(db));
        EXPECT_TRUE(Undone());
        EXPECT_EQ(Serials(*db), Range(60));
        EXPECT_TRUE(db->CheckFiles());
        // Before the close, which seals the set it found sound.
        EXPECT_TRUE(SetBytes() == committed) << "the set is not as its last commit left it";
        EXPECT_TRUE(db->Close(false));
    }
    EXPECT_FALSE(fileengtest::FileExists("log.trl"));
    {
        // Undone once: the next open has nothing to say and the set takes
        // new rows.
        auto db = Define(kLog);
        ClearErrors();
        ASSERT_TRUE(Open(db));
        EXPECT_FALSE(Undone());
        EXPECT_TRUE(InsertBatch(*db, 60, 80, true));
        EXPECT_EQ(Serials(*db), Range(80));
        EXPECT_TRUE(db->Close(false));
    }
}

TEST_F(Kfs2KillTest, AJournalLeftBesideRemovedFilesIsNeverAppliedToANewSet) {
    MakeLog();
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        auto db = Define(kLog);
        _exit(Open(db) && InsertBatch(*db, 0, 20, true) && InsertBatch(*db, 20, 700, false) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fileengtest::FileExists("log.trl"));
    for (const char* file : kSetFiles)
        fs::remove(file);
    fs::remove("log.lck");
    auto db = Define(kLog);
    ClearErrors();
    ASSERT_TRUE(db->Create(XiString("log"), XiString(), XiString(), XiString()));
    EXPECT_FALSE(Undone());
    EXPECT_TRUE(InsertBatch(*db, 0, 5, true));
    EXPECT_EQ(Serials(*db), Range(5));
    EXPECT_TRUE(db->CheckFiles());
    EXPECT_TRUE(db->Close(false));
}

TEST_F(Kfs2KillTest, AWriterKilledAtRandomMomentsLosesNoCommittedRowAndKeepsNoOther) {
    MakeLog();
    std::mt19937 random(46);
    int rows = 0; // rows the set holds at the start of a round
    int batch = 0;
    int undone = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            alarm(20);
            auto db = Define(kLog);
            if (!Open(db))
                _exit(2);
            // After each commit: how many rows it brought the set to.
            for (int next = rows, b = batch;; ++b) {
                const int to = next + BatchSize(b);
                if (!InsertBatch(*db, next, to, true))
                    _exit(3);
                next = to;
                if (write(report[1], &next, sizeof next) != sizeof next)
                    _exit(4);
            }
        }
        close(report[1]);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(20000, 90000)(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << WEXITSTATUS(status);
        int reported = rows;
        for (int n; read(report[0], &n, sizeof n) == sizeof n;)
            reported = n;
        close(report[0]);
        // Every committed batch is there; the batch after them may have
        // been committed without being reported.
        int committedBatches = batch;
        for (int n = rows; n < reported; n += BatchSize(committedBatches++)) {
        }
        fs::remove("log.lck");
        auto db = Define(kLog);
        ClearErrors();
        ASSERT_TRUE(Open(db));
        undone += Undone() ? 1 : 0;
        const std::vector<int> serials = Serials(*db);
        const int unreported = reported + BatchSize(committedBatches);
        ASSERT_TRUE(serials == Range(reported) || serials == Range(unreported))
            << serials.size() << " rows; committed " << reported;
        EXPECT_TRUE(db->CheckFiles()) << kfs_verify_finding();
        EXPECT_TRUE(db->Close(false));
        rows = static_cast<int>(serials.size());
        batch = rows == reported ? committedBatches : committedBatches + 1;
    }
    // The kills came between commits, not only after them.
    EXPECT_GT(undone, 0);
}

} // namespace

TEST_F(Kfs2KillTest, ACopiedOrMovedSetTakesTheJournalOfItsStoppedWriter) {
    MakeLog();
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20);
        auto db = Define(kLog);
        const bool ok = Open(db) && InsertBatch(*db, 0, 40, true) && InsertBatch(*db, 40, 4000, false);
        _exit(ok ? 0 : 1); // stops without commit or close
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fileengtest::FileExists("log.trl"));
    fs::remove("log.lck");
    // A journal of no set under the new names: it must not be taken for the moved set's.
    std::ofstream("moved.trl") << "a journal of a set long gone";
    auto files = Define(kLog);
    ASSERT_TRUE(files->CopyDatabase(XiString("log"), XiString("copy")));
    ASSERT_TRUE(files->MoveDatabase(XiString("log"), XiString("moved")));
    EXPECT_FALSE(fileengtest::FileExists("log.trl")) << "nothing stays behind under the old name";
    for (const char* name : {"copy", "moved"}) {
        SCOPED_TRACE(name);
        auto db = Define(kLog);
        ClearErrors();
        ASSERT_TRUE(db->Open(XiString(name), XiString(), XiString(), XiString()));
        EXPECT_TRUE(Undone());
        EXPECT_EQ(Serials(*db), Range(40));
        EXPECT_TRUE(db->CheckFiles());
        EXPECT_TRUE(db->Close(false));
    }
}

TEST_F(Kfs2KillTest, AJournalThatCannotMoveKeepsTheSetWhereItWas) {
    MakeLog();
    std::ofstream("log.trl") << "journal";
    ASSERT_TRUE(fs::create_directory("moved.trl")); // neither removed nor replaced
    auto files = Define(kLog);
    EXPECT_FALSE(files->MoveDatabase(XiString("log"), XiString("moved")));
    for (const char* file : kSetFiles)
        EXPECT_TRUE(fileengtest::FileExists(file)) << file;
    EXPECT_EQ(FileContents("log.trl"), "journal");
    EXPECT_FALSE(fileengtest::FileExists("moved.def"));
}
