// Opening, closing, locking and transactions of the newer file database.

#include "db/core/client.h"
#include "db/fileeng/kfs2_messages.h"
#include "db/storage/kfs.h"
#include "platform/os/file_share.h"
#include "tests/db/fileeng/fileeng_test_support.h"

#include <sys/wait.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using fileengtest::FileExists;

// The Customers key is Sequential, so rows go in with a null Id and the table numbers them from 1.
// The Notes key is not, so its rows bring their own Id, such as 7 in the rollback test. Changing
// either key breaks the tests that look rows up by number.
const char* kShop = "Name( Shop ) Version( \"1.0\" )\n"
                    "Table { Name( Customers )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Name ) DataType( VarString ) Length( 40 ) }\n"
                    "  Key { Part( Id ) Sequential( TRUE ) } }\n"
                    "Table { Name( Notes )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Text ) DataType( VarString ) }\n"
                    "  Key { Part( Id ) } }\n";

class Kfs2DatabaseTest : public fileengtest::FileDbTest {};

TEST_F(Kfs2DatabaseTest, ANewSetHoldsCatalogueAndOneInfoRecordAndTheLockLivesWhileOpen) {
    auto db = Define(kShop);
    ASSERT_EQ(db->Tables().GetCount(), 2);
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()))
        << testing::PrintToString(Codes());
    for (const char* file : {"shop.idx", "shop.dat", "shop.inf", "shop.def", "shop.lck"})
        EXPECT_TRUE(FileExists(file)) << file;
    EXPECT_EQ(db->GetLockPath(), "shop.lck"); // no folder recorded by Create
    // The kfs_get_type and LookupTypeNumber calls below take no database argument, so this
    // database has to be the engine's current one before they can answer for it.
    db->MakeCurrent();
    KfsTypeHeader header;
    KfsFieldDesc fields[256];
    ASSERT_EQ(kfs_get_type(1, &header, fields), 1);
    // Each table of the definition has two fields, so a count of 2 shows that type 1 came from the
    // catalogue with its fields intact.
    EXPECT_EQ(header.fieldCount, 2);
    // Type number 0 stands for a name that was not found, so it is ruled out before the number is
    // used to read the record. The record must give back the name and version that the definition
    // carried.
    const int16_t info = LookupTypeNumber(kKfs2InfoTypeName, nullptr);
    ASSERT_NE(info, 0);
    XiString name, version;
    ASSERT_TRUE(ReadInfoRecord(info, name, version));
    EXPECT_EQ(name, "Shop");
    EXPECT_EQ(version, "1.0");
    EXPECT_TRUE(db->Close(false));
    EXPECT_FALSE(FileExists("shop.lck"));

    // Reopened by Open the lock lies in the recorded folder.
    ASSERT_TRUE(db->Open(XiString("shop.dat"), XiString(), XiString(), XiString()));
    // The lock name is built on the name as passed to Open, extension included: shop.dat gives
    // shop.dat.lck. Create with plain shop gave shop.lck and no folder before it.
    EXPECT_EQ(std::string(db->GetLockPath().c_str()), folder_ + "/shop.dat.lck");
    EXPECT_TRUE(db->Close(false));
    EXPECT_TRUE(Codes().empty()) << testing::PrintToString(Codes());
}

TEST_F(Kfs2DatabaseTest, ASecondOpenerIsRefusedAndFailedOpensLeaveNoLock) {
    auto first = Define(kShop);
    ASSERT_TRUE(first->Create(XiString("shop"), XiString(), XiString(), XiString()));
    // Both databases live in this process, so the refusal is the one for a set already held here,
    // 111/2149. A holder in another process is reported under a different number, 9014, as a later
    // test shows.
    auto second = Define(kShop);
    EXPECT_FALSE(second->Open(XiString("shop"), XiString(), XiString(), XiString()));
    EXPECT_EQ(Codes(), std::vector<std::string>{"111/2149"});
    EXPECT_TRUE(FileExists("shop.lck")); // the holder's lock stays
    // Another process is refused too (the lock is a whole-file lock).
    FILE* other = plat::OpenShared("shop.lck", "rb", plat::kShareDenyWrite);
    EXPECT_EQ(other, nullptr);
    // Reached with a stream only when the expectation above has failed; closing it keeps the stray
    // handle from holding the lock file during the rest of the test.
    if (other)
        std::fclose(other);
    EXPECT_TRUE(first->Close(false));

    // Codes() gathers reports until they are cleared. Without this the 111/2149 from the second
    // opener would still stand in front of the 210/2027 that is compared as a whole list below.
    ClearErrors();
    auto missing = Define(kShop);
    EXPECT_FALSE(missing->Open(XiString("nothing"), XiString(), XiString(), XiString()));
    EXPECT_EQ(Codes(), std::vector<std::string>{"210/2027"});
    EXPECT_FALSE(FileExists("nothing.lck"));
}

// The lock files in the folder, in any letter case.
std::vector<std::string> LockFiles() {
    std::vector<std::string> out;
    for (const auto& [name, bytes] : fileengtest::FolderBytes()) {
        std::string folded = name;
        // Only a folded copy is compared, and the name goes out as it is spelt on disk: SHOP.LCK
        // folds to shop.lck, matches, and is returned as SHOP.LCK. The cast to unsigned char is
        // needed because tolower is undefined for negative values other than EOF.
        for (char& c : folded)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The size test keeps the subtraction below from wrapping round on names shorter than four
        // characters, and also leaves out a file called just .lck.
        if (folded.size() > 4 && folded.compare(folded.size() - 4, 4, ".lck") == 0)
            out.push_back(name);
    }
    return out;
}

TEST_F(Kfs2DatabaseTest, OpenersNamingOneSetInOtherLetterCasesLockOneFile) {
    auto maker = Define(kShop);
    ASSERT_TRUE(maker->Create(XiString("shop"), XiString(), XiString(), XiString()));
    ASSERT_TRUE(maker->Close(false));
    // Each case opens the set under one spelling and tries it again under another while the first
    // is still open. On a file system that tells letter case apart, lock names taken straight from
    // the caller would give two lock files, and both openers would succeed.
    const struct {
        const char* name;
        const char* first;
        const char* second;
    } cases[] = {
        {"as spelt, then in capitals", "shop", "SHOP"},
        {"in capitals, then as spelt", "SHOP", "shop"},
        {"by a file of the set, in two other cases", "Shop.dat", "sHOP.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearErrors();
        auto first = Define(kShop);
        ASSERT_TRUE(first->Open(XiString(c.first), XiString(), XiString(), XiString()))
            << testing::PrintToString(Codes());
        auto second = Define(kShop);
        EXPECT_FALSE(second->Open(XiString(c.second), XiString(), XiString(), XiString()));
        EXPECT_EQ(Codes(), std::vector<std::string>{"111/2149"});
        // The count is taken while the first opener still holds the set, so exactly one file must
        // exist whichever spelling it bears. After the close the list must be empty, which also
        // catches a lock removed under the wrong spelling.
        EXPECT_EQ(LockFiles().size(), 1u) << testing::PrintToString(LockFiles());
        EXPECT_TRUE(first->Close(false));
        EXPECT_TRUE(LockFiles().empty()) << testing::PrintToString(LockFiles());
    }
}

TEST_F(Kfs2DatabaseTest, ALockFileLeftByAStoppedOpenerIsTakenEmptiedAndRemoved) {
    auto maker = Define(kShop);
    ASSERT_TRUE(maker->Create(XiString("shop"), XiString(), XiString(), XiString()));
    ASSERT_TRUE(maker->Close(false));
    // The temporary stream is closed at the end of this statement, so the file stays with its four
    // bytes but nobody holds it. What refuses an opener is therefore a live hold on the lock file,
    // not the file's mere presence.
    std::ofstream("shop.lck", std::ios::binary) << "left";
    auto db = Define(kShop);
    ASSERT_TRUE(db->Open(XiString("shop"), XiString(), XiString(), XiString()))
        << testing::PrintToString(Codes());
    // An empty file shows that the open took over the existing lock file and cut its old content,
    // rather than leaving the four bytes in place.
    EXPECT_EQ(fileengtest::FileContents("shop.lck"), "");
    EXPECT_TRUE(db->Close(false));
    EXPECT_FALSE(FileExists("shop.lck"));
}

// The lock of shop taken by a child process until the test lets it go, as
// another copy of the program holds an open database.
class OtherHolder {
public:
    // Starts the child and returns once it has reported. The child sends one byte through ready_,
    // 1 if it got the lock and 0 if not, then blocks on done_ until the destructor writes to it.
    // When the constructor returns with Holds() true, the lock is already taken, so no test needs
    // to wait or poll.
    OtherHolder() {
        if (pipe(ready_) != 0 || pipe(done_) != 0)
            return;
        // Output still in the stdio buffers would be copied into the child by the fork, so it is
        // written out first.
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // The child also has a copy of the write end of done_, so it would see no end of file
            // if the parent died. The alarm ends it after 20 seconds in that case.
            alarm(20);
            FILE* lock = plat::OpenShared("shop.lck", "w", plat::kShareDenyReadWrite);
            const char held = lock ? 1 : 0;
            (void)!write(ready_[1], &held, 1);
            char end = 0;
            (void)!read(done_[0], &end, 1);
            // The stream is deliberately left open up to here, because the lock lasts as long as
            // the child has it. _exit leaves without running the test program's destructors and
            // exit handlers a second time in the child.
            _exit(0);
        }
        char held = 0;
        // The test of pid_ comes first so that a failed pipe or fork, which leaves pid_ at -1,
        // gives false at once instead of blocking in read on a pipe nobody writes to.
        holds_ = pid_ > 0 && read(ready_[0], &held, 1) == 1 && held == 1;
    }
    // The order matters: the byte lets the child go, waitpid then collects it, and the pipes are
    // closed last. Waiting before writing would block until the child's alarm went off. After the
    // wait the child is gone and its hold on the lock with it.
    ~OtherHolder() {
        const char end = 1;
        if (pid_ > 0) {
            (void)!write(done_[1], &end, 1);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {ready_[0], ready_[1], done_[0], done_[1]})
            if (fd >= 0)
                close(fd);
    }
    bool Holds() const { return holds_; }
    pid_t Pid() const { return pid_; }

private:
    // The value -1 marks an end that was not opened. If the second pipe fails, done_ keeps its -1
    // values and the destructor closes just the two ends of ready_.
    int ready_[2] = {-1, -1}, done_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool holds_ = false;
};

TEST_F(Kfs2DatabaseTest, ADatabaseAnotherProgramHoldsIsRefusedNamingThatProgram) {
    {
        auto made = Define(kShop);
        ASSERT_TRUE(made->Create(XiString("shop"), XiString(), XiString(), XiString()));
        ASSERT_TRUE(made->Close(false));
    }
    // The holder is a fork of this process and runs no other program, so the name the kernel gives
    // for this process is also the holder's name.
    std::ifstream comm("/proc/self/comm");
    std::string program;
    std::getline(comm, program);
    OtherHolder other;
    ASSERT_TRUE(other.Holds());
    // Taken after the holder has its lock, so shop.lck is part of the picture. A refused open that
    // removed the lock file, emptied other files or left a working copy behind would show up as a
    // difference.
    const std::map<std::string, std::string> before = fileengtest::FolderBytes();
    for (const bool copyMode : {false, true}) {
        SCOPED_TRACE(copyMode ? "on a working copy" : "in place");
        ClearErrors();
        auto second = Define(kShop);
        second->SetOpenMode(copyMode);
        EXPECT_FALSE(second->Open(XiString("shop"), XiString(), XiString(), XiString()));
        const std::vector<dbtest::Reported> reported = Errors();
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.front().code, 111);
        EXPECT_EQ(reported.front().id, 9014);
        // The arguments are joined by bars: database name, program name, process number. For a
        // holder with process number 4321 the text would be Shop, the program's name and 4321,
        // with a bar between each.
        EXPECT_EQ(reported.front().args, "Shop|" + program + "|" + std::to_string(other.Pid()));
        EXPECT_FALSE(second->IsOpen());
        // Nothing made beside the set, the holder's lock file in place.
        EXPECT_EQ(fileengtest::FolderBytes(), before);
    }
}

// Writes the 32-bit little-endian word at the start of the file.
void PutFirstWord(const char* path, uint32_t word) {
    // Opening for both reading and writing keeps the existing content, so the four bytes replace
    // the start of the file and the rest stays. Opening for output alone would empty it.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // The shifts fix the byte order whatever the machine's own is: 12 becomes the bytes 12, 0, 0,
    // 0.
    const char bytes[4] = {static_cast<char>(word), static_cast<char>(word >> 8),
                           static_cast<char>(word >> 16), static_cast<char>(word >> 24)};
    file.write(bytes, 4);
}

TEST_F(Kfs2DatabaseTest, AnIndexFileOfAnotherTreeVersionIsRefusedWithoutALock) {
    auto db = Define(kShop);
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    ASSERT_TRUE(db->Close(false));
    PutFirstWord("shop.idx", 12);
    auto later = Define(kShop);
    EXPECT_FALSE(later->Open(XiString("shop"), XiString(), XiString(), XiString()));
    EXPECT_EQ(Codes(), std::vector<std::string>{"213/2121"});
    EXPECT_FALSE(FileExists("shop.lck"));
    // Nothing of the failed open stays behind: with the right version the set opens.
    ClearErrors();
    // The same database object is used again, not a fresh one, so anything the failed open had
    // kept in it or in the engine would make this second open fail.
    PutFirstWord("shop.idx", 11);
    EXPECT_TRUE(later->Open(XiString("shop"), XiString(), XiString(), XiString()));
    EXPECT_TRUE(later->Close(false));
    EXPECT_TRUE(Codes().empty()) << testing::PrintToString(Codes());
}

TEST_F(Kfs2DatabaseTest, BasePathLengthAndStoredNameAndVersionAreChecked) {
    // A base path of 245 characters is the longest accepted here; the 246 characters tried below
    // are refused with 211/2178 before any lock file appears.
    const std::string fits(245, 'a');
    auto db = Define(kShop);
    EXPECT_TRUE(db->Create(XiString(fits.c_str()), XiString(), XiString(), XiString()));
    EXPECT_TRUE(db->Close(false));
    auto longer = Define(kShop);
    EXPECT_FALSE(longer->Create(XiString((fits + "a").c_str()), XiString(), XiString(), XiString()));
    EXPECT_EQ(Codes(), std::vector<std::string>{"211/2178"});
    EXPECT_FALSE(FileExists(fits + "a.lck"));

    // Each definition differs from the stored Shop 1.0 in one respect, so each code can be put
    // down to one check: another name gives 210/2136, another version 212/2101. An empty expected
    // text means that the open must succeed.
    struct Case {
        const char* name;
        const char* definition;
        std::string expected;
    } cases[] = {
        {"same", kShop, ""},
        {"other name", "Name( Stock ) Version( \"1.0\" )", "210/2136"},
        {"other version", "Name( Shop ) Version( \"2.0\" )", "212/2101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearErrors();
        auto probe = Define(c.definition);
        const bool opened = probe->Open(XiString(fits.c_str()), XiString(), XiString(), XiString());
        EXPECT_EQ(opened, c.expected.empty());
        EXPECT_EQ(Codes(),
                  c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected});
        if (opened) {
            EXPECT_TRUE(probe->Close(false));
        }
        EXPECT_FALSE(FileExists(fits + ".lck"));
    }
}

TEST_F(Kfs2DatabaseTest, ReadInfoOfASetAnOpenDatabaseHoldsLeavesItOpen) {
    auto db = Define(kShop);
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    // The version x does not match the stored 1.0, yet ReadInfo succeeds and hands back the stored
    // one: here the version is reported, not compared. The name is compared, as the refusal of
    // Stock below shows.
    auto probe = Define("Name( Shop ) Version( \"x\" )");
    ASSERT_TRUE(probe->ReadInfo(XiValue("shop.def"), XiHandleBase(), XiHandleBase()));
    EXPECT_EQ(probe->GetStoredVersion(), "1.0");
    auto stranger = Define("Name( Stock )");
    EXPECT_FALSE(stranger->ReadInfoAt(XiString("shop")));
    EXPECT_EQ(Codes(), std::vector<std::string>{"210/2136"});

    // The database still works on its own set.
    XiDbKFS2TableImp* customers = Table(XiDbDatabase(db.Get()), "Customers");
    // The insert and count after the two info reads would fail if either read had closed the set
    // or left the engine working on something else than this database's files.
    XiDbRow row = Row(*customers, {nullptr, "Ann"});
    ASSERT_TRUE(Insert(*customers, *row));
    EXPECT_EQ(customers->GetRecordCount(), 1);
    EXPECT_TRUE(db->Close(false));
    // Not open any more: read and closed again.
    EXPECT_TRUE(probe->ReadInfoAt(XiString("shop")));
}

// Counts what a table's clients are told.
class Counter : public XiDbClientImp {
public:
    void OnInsert(XiDbTableImp&, const XiDbRowImp&) override { ++inserts; }
    void OnRefresh(XiDbTableImp&, bool) override { ++refreshes; }
    // Row news and whole-table news are counted apart, so a test can tell one refresh for a table
    // from a string of single inserts.
    int inserts = 0;
    int refreshes = 0;
};

TEST_F(Kfs2DatabaseTest, RollbackUndoesEveryChangeAndAnnouncesEachTableOnce) {
    auto db = Define(kShop);
    XiDbKFS2TableImp* customers = Table(XiDbDatabase(db.Get()), "Customers");
    XiDbKFS2TableImp* notes = Table(XiDbDatabase(db.Get()), "Notes");
    // A level on a closed database is refused.
    EXPECT_TRUE(db->BeginTransaction(false)); // deferred
    XiDbRow early = Row(*customers, {nullptr, "Early"});
    // Beginning on the closed database succeeds because the level is deferred; the refusal
    // surfaces at the first change, as 210/2122. The level must still be ended before the database
    // is created and used.
    EXPECT_FALSE(customers->InsertRecord(*early, false));
    EXPECT_EQ(Codes().front(), "210/2122");
    (void)db->EndTransaction(false);
    ClearErrors();

    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    XiDbRow ann = Row(*customers, {nullptr, "Ann"}), bob = Row(*customers, {nullptr, "Bob"});
    ASSERT_TRUE(Insert(*customers, *ann));
    ASSERT_TRUE(Insert(*customers, *bob));
    EXPECT_EQ(Text(*bob, 0), "2");
    XiHandle<Counter> forCustomers(new Counter), forNotes(new Counter);
    customers->AddClient(forCustomers, XiDbRow(), XiExpr(), 0xFF);
    notes->AddClient(forNotes, XiDbRow(), XiExpr(), 0xFF);

    ASSERT_TRUE(db->BeginTransaction(false));
    XiDbRow carl = Row(*customers, {nullptr, "Carl"});
    ASSERT_TRUE(customers->InsertRecord(*carl, false));
    // The row carries the key 2 along with the new name, so the update changes Bob's name and
    // leaves his number alone.
    XiDbRow renamed = Row(*customers, {"2", "Robert"});
    ASSERT_TRUE(customers->UpdateRecord(*bob, *renamed));
    ASSERT_TRUE(customers->DeleteRecord(*ann, XiHandleBase()));
    XiDbRow note = Row(*notes, {"7", "call back"});
    ASSERT_TRUE(notes->InsertRecord(*note, false));
    ASSERT_TRUE(db->AbortTransaction());
    // Customers had three changes and Notes one, but the abort tells each table's client once,
    // which makes 2 in all. Carl's insert and the note are not announced as inserts, since neither
    // outlives the transaction.
    EXPECT_EQ(forCustomers->refreshes + forNotes->refreshes, 2);
    EXPECT_EQ(forCustomers->inserts + forNotes->inserts, 0);

    // Ann is back under her own number 1, Bob's name too, Carl and the note gone.
    XiDbIndex primary;
    customers->GetIndex(primary, 0);
    XiDbRow found(new XiDbRowImp(*customers));
    // The search row has just its key column filled; the match is made through the primary index
    // and the record is delivered into found. Finding key 1 shows that the deleted row came back
    // under its old number, not a new one.
    ASSERT_TRUE(customers->FindRecord(primary, *Row(*customers, {"1", nullptr}), *found, XiHandleBase()));
    EXPECT_EQ(Text(*found, 1), "Ann");
    ASSERT_TRUE(customers->FindRecord(primary, *Row(*customers, {"2", nullptr}), *found, XiHandleBase()));
    EXPECT_EQ(Text(*found, 1), "Bob");
    EXPECT_EQ(customers->GetRecordCount(), 2);
    EXPECT_EQ(notes->GetRecordCount(), 0);
    customers->RemoveClient(forCustomers.Get());
    notes->RemoveClient(forNotes.Get());
    EXPECT_TRUE(db->Close(false));
    EXPECT_TRUE(Codes().empty()) << testing::PrintToString(Codes());
}

// A table-level (bulk) transaction tells the clients of each table once,
// yet its abort must still take every change back.
TEST_F(Kfs2DatabaseTest, ABulkTransactionIsUndoneByItsAbortAndAnnouncedOncePerTable) {
    auto db = Define(kShop);
    XiDbKFS2TableImp* customers = Table(XiDbDatabase(db.Get()), "Customers");
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    XiDbRow ann = Row(*customers, {nullptr, "Ann"}), bob = Row(*customers, {nullptr, "Bob"});
    ASSERT_TRUE(Insert(*customers, *ann));
    ASSERT_TRUE(Insert(*customers, *bob));
    XiHandle<Counter> told(new Counter);
    customers->AddClient(told, XiDbRow(), XiExpr(), 0xFF);

    // Passing true asks for the bulk kind. An insert, an update and a delete follow, so all three
    // sorts of change have to be undone although the client hears of a single refresh.
    ASSERT_TRUE(db->BeginTransaction(true));
    XiDbRow carl = Row(*customers, {nullptr, "Carl"});
    ASSERT_TRUE(customers->InsertRecord(*carl, false));
    ASSERT_TRUE(customers->UpdateRecord(*bob, *Row(*customers, {"2", "Robert"})));
    ASSERT_TRUE(customers->DeleteRecord(*ann, XiHandleBase()));
    ASSERT_TRUE(db->AbortTransaction());
    EXPECT_EQ(told->refreshes, 1);
    EXPECT_EQ(told->inserts, 0);
    XiDbIndex primary;
    customers->GetIndex(primary, 0);
    XiDbRow found(new XiDbRowImp(*customers));
    ASSERT_TRUE(customers->FindRecord(primary, *Row(*customers, {"1", nullptr}), *found, XiHandleBase()));
    EXPECT_EQ(Text(*found, 1), "Ann");
    ASSERT_TRUE(customers->FindRecord(primary, *Row(*customers, {"2", nullptr}), *found, XiHandleBase()));
    EXPECT_EQ(Text(*found, 1), "Bob");
    EXPECT_EQ(customers->GetRecordCount(), 2);

    // Committed, the same kind of transaction keeps its rows and is still
    // told as one change of the whole table.
    told->refreshes = 0;
    ASSERT_TRUE(db->BeginTransaction(true));
    ASSERT_TRUE(customers->InsertRecord(*Row(*customers, {nullptr, "Dan"}), false));
    ASSERT_TRUE(customers->InsertRecord(*Row(*customers, {nullptr, "Eve"}), false));
    ASSERT_TRUE(db->EndTransaction(true));
    EXPECT_EQ(told->refreshes, 1);
    EXPECT_EQ(told->inserts, 0);
    // Two rows were left by the abort and two were committed, which makes 4.
    EXPECT_EQ(customers->GetRecordCount(), 4);
    customers->RemoveClient(told.Get());
    EXPECT_TRUE(db->Close(false));
    EXPECT_TRUE(Codes().empty()) << testing::PrintToString(Codes());
}

TEST_F(Kfs2DatabaseTest, CloseDeletesTheLockEvenWhenATableFailsToClose) {
    auto db = Define(kShop);
    // The extra table is a stub that fails to close. Its failure is reported first as 211/2214,
    // then the database's own as 211/2208; Close answers false, yet the database counts as closed
    // and its lock is gone.
    ASSERT_TRUE(db->AddTable(XiDbTable(new dbtest::TestTable("Stubborn", db.Get()))));
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    EXPECT_FALSE(db->Close(false));
    EXPECT_EQ(Codes(), (std::vector<std::string>{"211/2214", "211/2208"}));
    EXPECT_FALSE(FileExists("shop.lck"));
    EXPECT_FALSE(db->IsOpen());
}

TEST_F(Kfs2DatabaseTest, SeveralOpenDatabasesShareTheEngine) {
    auto one = Define(kShop);
    auto two = Define(kShop);
    ASSERT_TRUE(one->Create(XiString("one"), XiString(), XiString(), XiString()));
    ASSERT_TRUE(two->Create(XiString("two"), XiString(), XiString(), XiString()));
    XiDbKFS2TableImp* a = Table(XiDbDatabase(one.Get()), "Customers");
    XiDbKFS2TableImp* b = Table(XiDbDatabase(two.Get()), "Customers");
    for (const char* name : {"x", "y", "z"}) {
        XiDbRow row = Row(*a, {nullptr, name});
        ASSERT_TRUE(Insert(*a, *row));
    }
    XiDbRow row = Row(*b, {nullptr, "w"});
    ASSERT_TRUE(Insert(*b, *row));
    EXPECT_EQ(a->GetRecordCount(), 3);
    EXPECT_EQ(b->GetRecordCount(), 1);
    // The check and the compression run on one database while the other stays open, so they must
    // find the right files among those of several sets.
    EXPECT_TRUE(one->CheckFiles());
    EXPECT_TRUE(one->Compress());
    EXPECT_TRUE(one->Close(false));
    // Counted again after the first database has closed: its close must not shut the shared engine
    // down or disturb the files of the one still open.
    EXPECT_EQ(b->GetRecordCount(), 1);
    EXPECT_TRUE(two->Close(false));
}

void WriteJunk(const char* path) {
    std::ofstream(path, std::ios::binary) << "left behind";
}

TEST_F(Kfs2DatabaseTest, AnOpenFindsTheSetsFilesAndWhatAStoppedReorganisationLeftHoweverTheyLie) {
    const struct {
        const char* name;
        // Run after the set has been made, filled with three rows and closed, so each arrangement
        // works on complete files that nobody holds.
        std::function<void()> arrange;
        bool opens;
        std::vector<const char*> gone; // not there after the open
    } cases[] = {
        {"a file of the set a link to it in another folder",
         [] {
             std::filesystem::create_directory("elsewhere");
             std::filesystem::rename("shop.inf", "elsewhere/shop.inf");
             // The target of a relative link is resolved from the folder the link lies in, so this
             // leads to the moved file and the set is still whole.
             std::filesystem::create_symlink("elsewhere/shop.inf", "shop.inf");
         },
         true,
         {}},
        {"a file of the set a link to nothing",
         [] {
             std::filesystem::remove("shop.inf");
             std::filesystem::create_symlink("nowhere/shop.inf", "shop.inf");
         },
         false,
         {}},
        {"a file of the set in another letter case",
         [] { std::filesystem::rename("shop.dat", "SHOP.DAT"); },
         true,
         {}},
        {"the files a stopped reorganisation was building",
         [] {
             WriteJunk("shop.tmp");
             WriteJunk("shop.tmi");
         },
         true,
         {"shop.tmp", "shop.tmi"}},
        {"the old files a finished reorganisation kept",
         [] {
             WriteJunk("shop.dbk");
             WriteJunk("shop.ibk");
         },
         true,
         {"shop.dbk", "shop.ibk"}},
        {"what a stopped reorganisation left, among files of other names",
         [] {
             // These names share an extension with the set's files or leftovers but have another
             // base name, some of them beginning or ending with shop. They must not keep the open
             // from finding its own files.
             for (const char* other : {"a.tmp", "shopping.tmi", "xshop.dbk", "SHOP2.def", "s.ibk"})
                 WriteJunk(other);
             WriteJunk("shop.tmp");
             WriteJunk("shop.tmi");
         },
         true,
         {"shop.tmp", "shop.tmi"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearErrors();
        {
            auto maker = Define(kShop);
            ASSERT_TRUE(maker->Create(XiString("shop"), XiString(), XiString(), XiString()));
            XiDbKFS2TableImp* customers = Table(XiDbDatabase(maker.Get()), "Customers");
            for (const char* name : {"Ann", "Bob", "Cy"}) {
                XiDbRow row = Row(*customers, {nullptr, name});
                ASSERT_TRUE(Insert(*customers, *row));
            }
            ASSERT_TRUE(maker->Close(false));
        }
        c.arrange();
        // The picture is needed just for a refused open, which must leave the folder unchanged. An
        // open that succeeds may clear leftovers away, so there the rows are counted instead.
        const auto before = c.opens ? std::map<std::string, std::string>() : fileengtest::FolderBytes();
        auto db = Define(kShop);
        EXPECT_EQ(db->Open(XiString("shop"), XiString(), XiString(), XiString()), c.opens)
            << testing::PrintToString(Codes());
        if (c.opens) {
            EXPECT_EQ(Table(XiDbDatabase(db.Get()), "Customers")->GetRecordCount(), 3);
            EXPECT_TRUE(db->Close(false));
        } else {
            // The set is not completed through the link: it stays as it was.
            EXPECT_EQ(Codes(), std::vector<std::string>{"210/" + std::to_string(kKfs2MsgSetFileMissing)});
            EXPECT_EQ(fileengtest::FolderBytes(), before);
        }
        for (const char* file : c.gone)
            EXPECT_FALSE(FileExists(file)) << file;
        EXPECT_FALSE(FileExists("shop.lck"));
        // The next case starts in an empty folder.
        std::vector<std::filesystem::path> left;
        // The paths are collected before anything is removed, because whether a running directory
        // iterator notices removed entries is unspecified. remove_all deletes a link itself, not
        // its target, and takes the folder elsewhere along with its content.
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("."))
            left.push_back(entry.path());
        for (const std::filesystem::path& path : left)
            std::filesystem::remove_all(path);
    }
}

} // namespace
