// Transactions of an ODBC database on a real SQLite data source: levels
// that reach the connection only with a write, commit and rollback at the
// outermost level, the change log after a rollback, and a commit that the
// data source refuses.

#include "tests/db/odbc/odbc_test_support.h"

namespace {

using namespace odbctest;

class OdbcTransactionTest : public OdbcTest {
protected:
    void SetUp() override {
        OdbcTest::SetUp();
        db = NewDatabase();
        ASSERT_TRUE(db->Open(XiString(dsn), XiString("qn"), XiString(), XiString())) << Error(*db);
        ASSERT_TRUE(db->ExecuteStatement(XiString("CREATE TABLE t (a INTEGER)")));
        for (const char* name : {"orders", "items"}) {
            XiHandle<ProbeTable> table(new ProbeTable(name, db.Get()));
            ASSERT_TRUE(db->AddTable(XiHandle<XiDbTableImp>(table.Get())));
            tables.push_back(table);
        }
    }
    void TearDown() override {
        if (db.IsSet())
            (void)db->Close(false);
        OdbcTest::TearDown();
    }

    // What a table's row change does: the open levels reach the
    // connection, the row is written and the change logged.
    void Write(int32_t value, ProbeTable& table) {
        ASSERT_TRUE(db->InTransaction(true)) << Error(*db);
        ASSERT_TRUE(
            db->ExecuteStatement(XiString(("INSERT INTO t VALUES (" + std::to_string(value) + ")").c_str())));
        db->LogChange(new XiDbChangeEntry(kXiDbChangeInsert, XiHandle<XiDbTableImp>(&table), XiDbRow(),
                                          XiDbRow(), XiHandleBase()));
    }
    SQLULEN Autocommit() { return ConnectAttribute(db->GetConnection().connection, SQL_ATTR_AUTOCOMMIT); }
    // The rows of t as another connection sees them.
    std::string Committed() {
        SQLHDBC other = SQL_NULL_HDBC;
        if (!db->OpenExtraConnection(other))
            return "<no connection>";
        std::string rows =
            QueryText(other, "SELECT coalesce(group_concat(a), '') FROM (SELECT a FROM t ORDER BY a)");
        FreeConnection(other);
        return rows;
    }

    const char* dsn = "lite";
    XiHandle<XiDbODBCDatabaseImp> db;
    std::vector<XiHandle<ProbeTable>> tables;
};

TEST_F(OdbcTransactionTest, LevelsWithoutAWriteNeverReachTheConnection) {
    ASSERT_TRUE(db->BeginTransaction(false));
    ASSERT_TRUE(db->BeginTransaction(false));
    EXPECT_EQ(db->ChangeLog().GetEngineLevelCount(), 0);
    EXPECT_EQ(Autocommit(), SQL_AUTOCOMMIT_ON);
    EXPECT_TRUE(db->EndTransaction(true));
    EXPECT_TRUE(db->EndTransaction(true));
    EXPECT_EQ(Autocommit(), SQL_AUTOCOMMIT_ON);
    EXPECT_FALSE(db->EndTransaction(true));
}

TEST_F(OdbcTransactionTest, OnlyTheOutermostCommitCommits) {
    ASSERT_TRUE(db->BeginTransaction(false));
    EXPECT_EQ(Autocommit(), SQL_AUTOCOMMIT_ON);
    Write(1, *tables[0]);
    EXPECT_EQ(db->ChangeLog().GetEngineLevelCount(), 1);
    EXPECT_EQ(Autocommit(), SQL_AUTOCOMMIT_OFF);
    ASSERT_TRUE(db->BeginTransaction(false)); // an engine level at once
    EXPECT_EQ(db->ChangeLog().GetEngineLevelCount(), 2);
    Write(2, *tables[1]);
    EXPECT_TRUE(db->EndTransaction(true));
    EXPECT_EQ(Autocommit(), SQL_AUTOCOMMIT_OFF);
    EXPECT_EQ(Committed(), "");
    EXPECT_TRUE(tables[0]->told.empty());
    EXPECT_TRUE(db->EndTransaction(true));
    EXPECT_EQ(Autocommit(), SQL_AUTOCOMMIT_ON);
    EXPECT_EQ(Committed(), "1,2");
    // The logged changes went to their tables.
    EXPECT_EQ(tables[0]->told, std::vector<uint32_t>{kXiDbChangeInsert});
    EXPECT_EQ(tables[1]->told, std::vector<uint32_t>{kXiDbChangeInsert});
}

TEST_F(OdbcTransactionTest, AnInnerRollbackRollsBackTheWholeTransaction) {
    ASSERT_TRUE(db->BeginTransaction(false));
    Write(1, *tables[0]);
    Write(2, *tables[0]);
    ASSERT_TRUE(db->BeginTransaction(false));
    Write(3, *tables[1]);
    EXPECT_TRUE(db->AbortTransaction());
    EXPECT_EQ(db->ChangeLog().GetEngineLevelCount(), 1);
    EXPECT_EQ(Committed(), "");
    // Each changed table is told once that it changed as a whole.
    EXPECT_EQ(tables[0]->told, std::vector<uint32_t>{kXiDbChangeTable});
    EXPECT_EQ(tables[1]->told, std::vector<uint32_t>{kXiDbChangeTable});
    EXPECT_EQ(Autocommit(), SQL_AUTOCOMMIT_OFF);
    EXPECT_TRUE(db->AbortTransaction());
    EXPECT_EQ(Autocommit(), SQL_AUTOCOMMIT_ON);
    // Autocommit again: a write outside a transaction stays.
    ASSERT_TRUE(db->ExecuteStatement(XiString("INSERT INTO t VALUES (9)")));
    EXPECT_EQ(Committed(), "9");
}

TEST_F(OdbcTransactionTest, NestedBulkBeginAfterAPlainOneIsRefused) {
    ASSERT_TRUE(db->BeginTransaction(false));
    Write(1, *tables[0]);
    EXPECT_FALSE(db->BeginTransaction(true));
    EXPECT_EQ(Error(*db), "210: A transaction is already open: transactions cannot be nested here.");
    EXPECT_EQ(db->ChangeLog().GetEngineLevelCount(), 2); // the level stays counted
    EXPECT_TRUE(db->AbortTransaction());
    EXPECT_TRUE(db->AbortTransaction());
    EXPECT_EQ(Autocommit(), SQL_AUTOCOMMIT_ON);

    // Bulk outside, plain inside is allowed.
    ASSERT_TRUE(db->BeginTransaction(true));
    Write(1, *tables[0]);
    EXPECT_TRUE(db->BeginTransaction(false));
    EXPECT_TRUE(db->BeginTransaction(true));
    EXPECT_TRUE(db->EndTransaction(true));
    EXPECT_TRUE(db->EndTransaction(true));
    EXPECT_TRUE(db->EndTransaction(true));
    EXPECT_EQ(Committed(), "1");
}

TEST_F(OdbcTransactionTest, ClosingRollsAnOpenTransactionBack) {
    ASSERT_TRUE(db->BeginTransaction(false));
    Write(5, *tables[0]);
    ASSERT_TRUE(db->BeginTransaction(false));
    ASSERT_TRUE(db->BeginTransaction(false));
    EXPECT_TRUE(db->Close(false));
    EXPECT_FALSE(db->InTransaction(false));
    ASSERT_TRUE(db->Open(XiString(dsn), XiString("qn"), XiString(), XiString())) << Error(*db);
    EXPECT_EQ(Committed(), "");
    EXPECT_EQ(Autocommit(), SQL_AUTOCOMMIT_ON);
}

TEST_F(OdbcTransactionTest, UpdateThatTouchesNoRowSucceeds) {
    EXPECT_TRUE(db->ExecuteStatement(XiString("UPDATE t SET a = 1 WHERE a = 12345")));
    EXPECT_EQ(db->GetErrorReceiver()->GetCode(), 0);
}

class OdbcRefusedCommitTest : public OdbcTransactionTest {
protected:
    void SetUp() override {
        dsn = "litefk";
        OdbcTransactionTest::SetUp();
        ASSERT_TRUE(db->ExecuteStatement(XiString("CREATE TABLE parent (id INTEGER PRIMARY KEY)")));
        ASSERT_TRUE(db->ExecuteStatement(XiString(
            "CREATE TABLE child (pid INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)")));
    }
};

TEST_F(OdbcRefusedCommitTest, ARefusedCommitRollsBackAndAutocommitReturns) {
    ASSERT_TRUE(db->BeginTransaction(false));
    Write(1, *tables[0]);
    // Checked only at the commit: a child without its parent.
    ASSERT_TRUE(db->ExecuteStatement(XiString("INSERT INTO child VALUES (42)")));
    EXPECT_FALSE(db->EndTransaction(true));
    EXPECT_EQ(db->GetErrorReceiver()->GetCode(), 206);
    EXPECT_NE(std::string(db->GetErrorReceiver()->GetMessage().c_str()).find("FOREIGN KEY"),
              std::string::npos)
        << Error(*db);
    EXPECT_EQ(db->ChangeLog().GetEngineLevelCount(), 0);
    EXPECT_FALSE(db->InTransaction(false));
    EXPECT_EQ(Autocommit(), SQL_AUTOCOMMIT_ON);
    EXPECT_EQ(Committed(), "");
    // The lists re-read the table instead of showing the lost row.
    EXPECT_EQ(tables[0]->told, std::vector<uint32_t>{kXiDbChangeTable});
    // Later writes are committed again.
    ASSERT_TRUE(db->ExecuteStatement(XiString("INSERT INTO t VALUES (7)")));
    EXPECT_EQ(Committed(), "7");
}

} // namespace
