// The open and close protocol of databases over an engine whose storage is
// a map of paths in memory.

#include <gtest/gtest.h>

#include <strings.h>

#include <map>
#include <string>

#include "core/xin_services.h"
#include "db/core/database.h"
#include "db_test_support.h"

namespace {

// Paths compare without regard to case, as the platform finds files.
struct NoCase {
    // Keys that differ only in case are equivalent, so count, erase and operator[] reach the same
    // entry for "SHOP.DB" and "shop.db". The stored key keeps the spelling it was first inserted
    // with.
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};
using Files = std::map<std::string, int, NoCase>;

// Storage held in memory: path -> content. Each operation can be made to
// fail; the directory current during the last move is noted.
struct Store {
    Files files;
    bool failCopy = false, failMove = false, failDelete = false;
    int32_t closes = 0;
    std::string moveDirectory;
};

class MemoryEngine : public XiDbDatabaseImp {
    XI_TYPE_KIND(MemoryEngine, XiDbDatabaseImp)

public:
    MemoryEngine(const char* name, Store& store) : XiDbDatabaseImp(XiString(name)), store_(store) {}
    // The close has to start here: once this destructor has finished, a virtual call from the base
    // class reaches the base CloseStorage, and the count in the store would miss it.
    ~MemoryEngine() override { CloseOnDestroy(); }

    XiString MakeTempTableName(const XiString& prefix, bool) override {
        // Tries prefix0000, prefix0001 and so on and returns the first name the store does not
        // hold, so "Shop" gives "Shop0000", or "Shop0001" when that one is taken. With all 10000
        // names taken the bare prefix comes back.
        for (int32_t n = 0; n < 10000; ++n) {
            XiString name;
            name.Format("%s%.4d", prefix.c_str(), static_cast<int>(n));
            if (!store_.files.count(name.c_str()))
                return name;
        }
        return prefix;
    }
    bool OpenStorage(const XiString& path, const XiString&, const XiString&, const XiString&,
                     bool create) override {
        // Creating puts an entry with content 0 under the path, replacing what was there. A plain
        // open adds nothing and fails when the path is unknown.
        if (create)
            store_.files[path.c_str()] = 0;
        return store_.files.count(path.c_str()) != 0;
    }
    bool CloseStorage() override {
        ++store_.closes;
        return XiDbDatabaseImp::CloseStorage();
    }
    bool CopyDatabase(const XiString& from, const XiString& to) override {
        // The source must be checked before the assignment below, because operator[] on a missing
        // path would insert it with content 0 and the copy would appear to succeed.
        if (store_.failCopy || !store_.files.count(from.c_str()))
            return false;
        store_.files[to.c_str()] = store_.files[from.c_str()];
        return true;
    }
    bool DeleteDatabase(const XiString& path) override {
        return !store_.failDelete && store_.files.erase(path.c_str()) > 0;
    }
    bool MoveDatabase(const XiString& from, const XiString& to) override {
        // The directory is noted before the failure checks, so a move that is made to fail records
        // it too.
        XiString here;
        (void)XinDirectoryGetCurrent(here);
        store_.moveDirectory = here.c_str();
        if (store_.failMove || !store_.files.count(from.c_str()))
            return false;
        store_.files[to.c_str()] = store_.files[from.c_str()];
        store_.files.erase(from.c_str());
        return true;
    }

private:
    Store& store_;
};

class DatabaseOpenTest : public dbtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        engine = XiDbDatabase(new MemoryEngine("Shop", store));
        engine->SetErrorReceiver(errors);
    }
    bool OpenAt(const char* path) {
        return engine->Open(XiString(path), XiString("arg"), XiString(), XiString());
    }

    // Declared before the engine, because members are destroyed in reverse order: the engine keeps
    // a reference to the store and may still count a close in it while being destroyed.
    Store store;
    XiDbDatabase engine;
};

TEST_F(DatabaseOpenTest, WorkingCopyNamesTakeTheWholeShortNameOrThreeLettersOfALongOne) {
    // The cases sit on both sides of the limit: names of three and four letters are used whole,
    // while "Items" with five is already cut to "Ite".
    struct Case {
        const char* name;
        const char* copy;
    } cases[] = {{"Shop", "Shop0000"}, {"Abc", "Abc0000"}, {"Orders", "Ord0000"}, {"Items", "Ite0000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store local;
        local.files["main.db"] = 1;
        local.files[std::string(c.copy)] = 9; // taken: the next number is used
        XiDbDatabase db(new MemoryEngine(c.name, local));
        db->SetOpenMode(true);
        ASSERT_TRUE(db->Open(XiString("main.db"), XiString(), XiString(), XiString()));
        // Drops the last digit of the taken name and puts 1 in its place: "Ord0000" becomes
        // "Ord000" and then "Ord0001".
        std::string expected = std::string(c.copy, std::strlen(c.copy) - 1) + "1";
        EXPECT_EQ(db->OpenState().GetWorkingPath(), expected.c_str());
        // Content 1 comes from main.db, while the taken name holds 9, so this shows that the
        // original was copied under the new name.
        EXPECT_EQ(local.files[expected], 1);
    }
}

TEST_F(DatabaseOpenTest, CreateRefusesOpenNamelessAndExistingStorage) {
    store.files["old.db"] = 1;
    // Reports pile up over the calls of this test, so the later checks look at the newest one; -1
    // stands for no report at all.
    auto lastId = [&] { return Errors().empty() ? -1 : Errors().back().id; };
    EXPECT_FALSE(engine->Create(XiString("old.db"), XiString(), XiString(), XiString()));
    EXPECT_FALSE(engine->IsOpen());
    EXPECT_EQ(store.closes, 1); // the storage found was closed again
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].code, 206);
    EXPECT_EQ(Errors()[0].id, 2024);
    EXPECT_EQ(Errors()[0].args, "old.db");
    EXPECT_FALSE(engine->Create(XiString(), XiString(), XiString(), XiString()));
    EXPECT_EQ(lastId(), 2023);
    ASSERT_TRUE(engine->Create(XiString("new.db"), XiString("arg"), XiString(), XiString()));
    EXPECT_TRUE(engine->IsOpen());
    EXPECT_EQ(store.files.count("new.db"), 1u);
    EXPECT_EQ(engine->GetOpenArgument(), "arg");
    EXPECT_FALSE(engine->Create(XiString("other.db"), XiString(), XiString(), XiString()));
    EXPECT_EQ(lastId(), 2017);
    EXPECT_TRUE(engine->IsOpen());

    // The storage new.db exists by now, so the refusal comes from the empty engine name. This
    // engine was not given the fixture's receiver, hence the look into its own.
    XiDbDatabase nameless(new MemoryEngine("", store));
    EXPECT_FALSE(nameless->Open(XiString("new.db"), XiString(), XiString(), XiString()));
    EXPECT_EQ(nameless->GetErrorReceiver()->GetCode(), 206);
}

TEST_F(DatabaseOpenTest, OpenAndCloseKeepTheBookkeeping) {
    store.files["shop.db"] = 1;
    ASSERT_TRUE(OpenAt("shop.db"));
    EXPECT_EQ(engine->GetFileName(), "shop.db");
    EXPECT_EQ(engine->OpenState().GetWorkingPath(), "shop.db");
    // Planted so that the second open has something to clear; otherwise the error count of 0 below
    // would prove nothing.
    engine->ReportError(5, XiString("stale"));
    EXPECT_TRUE(OpenAt("elsewhere.db")); // already open: only the receiver is cleared
    EXPECT_EQ(engine->GetFileName(), "shop.db");
    EXPECT_EQ(errors->GetErrorCount(), 0);
    EXPECT_TRUE(engine->Close(true));
    EXPECT_FALSE(engine->IsOpen());
    EXPECT_TRUE(engine->OpenState().GetCloseMode());
    EXPECT_EQ(engine->GetFileName(), "Database");
    EXPECT_TRUE(engine->GetOpenArgument().IsEmpty());
    EXPECT_TRUE(engine->Close(false)); // closed: nothing to do
    EXPECT_FALSE(OpenAt("missing.db"));
    EXPECT_FALSE(engine->IsOpen());
}

TEST_F(DatabaseOpenTest, ACopyModeCloseDiscardsAnUnchangedCopyAndWritesBackAChangedOne) {
    store.files["shop.db"] = 1;
    engine->SetOpenMode(true);
    ASSERT_TRUE(OpenAt("shop.db"));
    EXPECT_EQ(engine->OpenState().GetWorkingPath(), "Shop0000");
    EXPECT_TRUE(engine->Close(false));
    EXPECT_EQ(store.files, (Files{{"shop.db", 1}}));

    ASSERT_TRUE(OpenAt("shop.db"));
    store.files["Shop0000"] = 7; // a record changed in the copy
    // The test writes straight into the map, which the engine cannot notice. Without this flag the
    // close would discard the copy, as it did in the first half.
    engine->SetChanged(true);
    EXPECT_TRUE(engine->Close(false));
    EXPECT_EQ(store.files, (Files{{"shop.db", 7}}));
    EXPECT_FALSE(engine->IsChanged());
    EXPECT_TRUE(Ids().empty());
}

TEST_F(DatabaseOpenTest, AChangedCopyThatCannotReplaceTheOriginalIsKeptAndNamed) {
    store.files["shop.db"] = 1;
    engine->SetOpenMode(true);
    ASSERT_TRUE(OpenAt("shop.db"));
    store.files["Shop0000"] = 7;
    engine->SetChanged(true);
    // Set after the open, so the working copy is still made and just the write-back at the close
    // fails.
    store.failMove = true;
    EXPECT_FALSE(engine->Close(false));
    EXPECT_FALSE(engine->IsOpen());
    EXPECT_EQ(store.files.count("shop.db"), 0u); // the original went first
    EXPECT_EQ(store.files["Shop0000"], 7);       // the changes are still there
    std::vector<dbtest::Reported> reported = Errors();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].code, 211);
    EXPECT_EQ(reported[0].id, 2174);
    EXPECT_EQ(reported[0].args, "Shop0000|shop.db");

    // The same through SaveAs: the copy stays and is named after the
    // old storage was opened again.
    errors->Clear();
    store.failMove = false;
    // Brings back the original and drops the Shop0000 left by the failed close; with that entry
    // still present the next working copy would be named Shop0001.
    store.files = {{"shop.db", 1}};
    ASSERT_TRUE(OpenAt("shop.db"));
    store.files["Shop0000"] = 7;
    store.failMove = true;
    EXPECT_FALSE(engine->SaveAs(XiString("copy.db")));
    EXPECT_EQ(store.files["Shop0000"], 7);
    EXPECT_TRUE(engine->IsOpen());
    EXPECT_EQ(engine->GetFileName(), "shop.db");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].args, "Shop0000|copy.db");
}

TEST_F(DatabaseOpenTest, AWorkingCopyThatCannotBeMadeIsReportedAndAFailedOpenRemovesIt) {
    store.files["shop.db"] = 1;
    engine->SetOpenMode(true);
    store.failCopy = true;
    EXPECT_FALSE(OpenAt("shop.db"));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].code, 211);
    EXPECT_EQ(Errors()[0].args, "shop.db|Shop0000");
    EXPECT_FALSE(engine->IsOpen());
}

TEST_F(DatabaseOpenTest, SaveAsTheSamePathReopensWithoutCopying) {
    store.files["shop.db"] = 1;
    ASSERT_TRUE(OpenAt("shop.db"));
    EXPECT_TRUE(engine->SaveAs(XiString("SHOP.DB")));
    // Map equality compares keys with their case, unlike lookup. An entry that had been erased and
    // inserted again as "SHOP.DB" would therefore fail here even with content 1.
    EXPECT_EQ(store.files, (Files{{"shop.db", 1}}));
    EXPECT_TRUE(engine->IsOpen());
    EXPECT_TRUE(engine->SaveAs(XiString("other.db")));
    EXPECT_EQ(engine->GetFileName(), "other.db");
    EXPECT_EQ(store.files["other.db"], 1);
    EXPECT_TRUE(engine->Reopen());
    EXPECT_EQ(engine->GetFileName(), "other.db");
    EXPECT_TRUE(engine->IsOpen());
}

// Save names the database's own file: the file name must survive the close
// that SaveAs makes, directly opened or through a working copy.
TEST_F(DatabaseOpenTest, SaveKeepsTheDatabaseOnItsOwnFile) {
    for (const bool copyMode : {false, true}) {
        SCOPED_TRACE(copyMode ? "working copy" : "opened directly");
        store.files = {{"shop.db", 1}};
        engine->SetOpenMode(copyMode);
        ASSERT_TRUE(OpenAt("shop.db"));
        EXPECT_TRUE(engine->Save());
        EXPECT_EQ(engine->GetFileName(), "shop.db");
        EXPECT_TRUE(engine->IsOpen());
        EXPECT_EQ(store.files.count("shop.db"), 1u);
        EXPECT_EQ(store.files.count("Database"), 0u) << "saved under the name of a closed database";
        // The next round needs a closed engine: opening one that is still open returns true
        // without opening anything, and the second mode would go untested.
        ASSERT_TRUE(engine->Close(true));
    }
}

TEST_F(DatabaseOpenTest, CloseWorksInTheDirectoryOfTheOpenAndRestoresTheCurrentOne) {
    // mkdtemp writes the final name over the X characters, so these must be writable arrays and
    // not pointers to literals.
    char first[] = "/tmp/dbdirAXXXXXX";
    char second[] = "/tmp/dbdirBXXXXXX";
    ASSERT_NE(mkdtemp(first), nullptr);
    ASSERT_NE(mkdtemp(second), nullptr);
    XiString start;
    ASSERT_TRUE(XinDirectoryGetCurrent(start));
    ASSERT_TRUE(XinDirectorySetCurrent(first));
    store.files["shop.db"] = 1;
    engine->SetOpenMode(true);
    ASSERT_TRUE(OpenAt("shop.db"));
    // A changed copy is written back by a move, and the move is what notes the directory; an
    // unchanged one would be dropped without leaving a trace in moveDirectory.
    engine->SetChanged(true);
    ASSERT_TRUE(XinDirectorySetCurrent(second));
    EXPECT_TRUE(engine->Close(false));
    XiString after;
    ASSERT_TRUE(XinDirectoryGetCurrent(after));
    // Leaves the temporary directory before the comparisons and the removal below, so that later
    // tests do not start in a directory that is gone.
    EXPECT_TRUE(XinDirectorySetCurrent(start));
    EXPECT_EQ(store.moveDirectory, first);
    EXPECT_EQ(std::string(after.c_str()), second);
    rmdir(first);
    rmdir(second);
}

} // namespace
