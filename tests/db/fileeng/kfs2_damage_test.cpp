// Damaged file sets: what an open refuses, what it leaves untouched, and
// what a damaged set still lets a caller believe.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "db/fileeng/kfs2_messages.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

namespace fs = std::filesystem;

const char* kShop = "Name( Shop ) Version( \"1.0\" )\n"
                    "Table { Name( Customers )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Name ) DataType( VarString ) Length( 40 ) }\n"
                    "  Field { Name( Score ) DataType( Double ) }\n"
                    "  Field { Name( Born ) DataType( Date ) }\n"
                    "  Key { Part( Id ) Sequential( TRUE ) }\n"
                    "  Index { Name( ByName ) Part( Name ) } }\n"
                    "Table { Name( Notes )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Text ) DataType( VarString ) }\n"
                    "  Field { Name( Flag ) DataType( Boolean ) }\n"
                    "  Key { Part( Id ) } }\n";

const char* const kSetFiles[] = {"shop.idx", "shop.dat", "shop.inf", "shop.def"};

std::vector<std::string> SetBytes() { return fileengtest::FileSetBytes(kSetFiles); }

void CopyFixture(const char* name) {
    for (const char* file : kSetFiles) {
        const fs::path target(file);
        fs::copy_file(fs::path(QN_TEST_DATA_DIR) / name / file, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    }
}

class Kfs2DamageTest : public fileengtest::FileDbTest {
protected:
    bool Open(const XiHandle<XiDbKFS2DatabaseImp>& db) {
        return db->Open(XiString("shop"), XiString(), XiString(), XiString());
    }
};

bool Mentions(const std::vector<dbtest::Reported>& errors, const std::string& file) {
    for (const dbtest::Reported& e : errors)
        if (e.args.find(file) != std::string::npos)
            return true;
    return false;
}

TEST_F(Kfs2DamageTest, ADamagedSetWhoseVerificationPassesIsRefusedAndKeepsItsBytes) {
    // Two changed bytes hide the catalogue entry of a table: an open that
    // went on would let a commit answer true for a row no later open finds.
    CopyFixture("damaged-kfs2");
    const auto before = SetBytes();
    {
        auto db = Define(kShop);
        EXPECT_FALSE(Open(db));
    }
    // The database is released; its report stays with the caller.
    ASSERT_EQ(Codes(), std::vector<std::string>{"210/2027"});
    EXPECT_TRUE(Mentions(Errors(), "shop.")) << Errors().front().args;
    EXPECT_EQ(SetBytes(), before);
    EXPECT_FALSE(fileengtest::FileExists("shop.lck"));
}

// Makes the small database every damage case starts from.
void MakeShop(fileengtest::FileDbTest& test, const XiHandle<XiDbKFS2DatabaseImp>& db, int rows) {
    ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
    XiDbKFS2TableImp* customers = static_cast<XiDbKFS2TableImp*>(db->Tables().At(0));
    (void)db->BeginTransaction(false);
    for (int i = 0; i < rows; ++i) {
        const std::string name =
            "Customer number " + std::to_string(i) + std::string(static_cast<size_t>(i % 50), 'x');
        const std::string score = std::to_string(i) + ".5";
        XiDbRow row = dbtest::RowOf(*customers, {nullptr, name.c_str(), score.c_str(), nullptr});
        ASSERT_TRUE(customers->InsertRecord(*row, false));
    }
    ASSERT_TRUE(db->EndTransaction(true));
    ASSERT_TRUE(db->Close(false));
    (void)test;
}

// How a child's look at a damaged set ended.
enum Outcome { kRefused = 10, kReadFailed = 11, kAllRead = 12, kWrongValue = 13 };

// In the child: opens the set and reads every customer through a range.
int LookAtShop(fileengtest::FileDbTest& test, XiHandle<XiDbKFS2DatabaseImp> db, const XiError& errors,
               int rows) {
    if (!db->Open(XiString("shop"), XiString(), XiString(), XiString()))
        return kRefused;
    XiDbKFS2TableImp* customers = static_cast<XiDbKFS2TableImp*>(db->Tables().At(0));
    auto group = XiMake<XiDbRowGroupImp>(*customers);
    XiDbRange range;
    customers->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
    int seen = 0;
    for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
        const XiDbRowImp& row = *group->GetFirstRow();
        const int id = row.ColumnAt(0)->GetValue().AsLongInt();
        const std::string name = "Customer number " + std::to_string(id - 1);
        if (id < 1 || id > rows ||
            std::string(row.ColumnAt(1)->GetValue().AsString().c_str()).rfind(name, 0) != 0)
            return kWrongValue;
        ++seen;
    }
    const bool reported = errors->GetCode() != 0;
    (void)db->Close(false);
    (void)test;
    return seen == rows && !reported ? kAllRead : kReadFailed;
}

struct Damage {
    const char* name;
    const char* file;
    // Applied to the file's bytes.
    void (*apply)(std::string& bytes);
};

void FlipAt(std::string& bytes, size_t at, uint8_t mask) {
    if (at < bytes.size())
        bytes[at] = static_cast<char>(bytes[at] ^ mask);
}

TEST_F(Kfs2DamageTest, EveryDamagedCopyIsRefusedOrFailsItsReadsAndStaysAsItWas) {
    constexpr int kRows = 120; // a few data blocks, records of several lengths
    {
        auto db = Define(kShop);
        MakeShop(*this, db, kRows);
    }
    const std::vector<std::string> made = SetBytes();
    const Damage damages[] = {
        // Truncated at several lengths.
        {"idx cut to half", "shop.idx", [](std::string& b) { b.resize(b.size() / 2); }},
        {"idx cut to one block", "shop.idx", [](std::string& b) { b.resize(4096); }},
        {"dat cut to a third", "shop.dat", [](std::string& b) { b.resize(b.size() / 3); }},
        {"dat cut inside a block", "shop.dat", [](std::string& b) { b.resize(b.size() - 100); }},
        {"inf cut in its table", "shop.inf", [](std::string& b) { b.resize(b.size() - 2); }},
        {"inf cut in its header", "shop.inf", [](std::string& b) { b.resize(10); }},
        {"def cut to half", "shop.def", [](std::string& b) { b.resize(b.size() / 2); }},
        // Bits flipped in headers.
        {"idx root address", "shop.idx", [](std::string& b) { FlipAt(b, 9, 0x40); }},
        {"idx block count", "shop.idx", [](std::string& b) { FlipAt(b, 7, 0x10); }},
        {"inf block count", "shop.inf", [](std::string& b) { FlipAt(b, 5, 0x01); }},
        {"inf block size", "shop.inf", [](std::string& b) { FlipAt(b, 9, 0x40); }},
        {"def height", "shop.def", [](std::string& b) { FlipAt(b, 4, 0x08); }},
        // Bits flipped in data blocks: a slot count, a length word.
        {"dat slot count of block 1", "shop.dat", [](std::string& b) { FlipAt(b, 4096 + 1, 0x20); }},
        {"dat first chunk length", "shop.dat",
         [](std::string& b) {
             const size_t slot = static_cast<uint8_t>(b[4096 + 2]) | static_cast<uint8_t>(b[4096 + 3]) << 8;
             FlipAt(b, 4096 + slot + 1, 0x40);
         }},
        {"inf fill level", "shop.inf", [](std::string& b) { FlipAt(b, 16 + 3, 0x40); }},
        // An odd slot offset in block 0 is what an old data file shows: in
        // a set of current blocks it is damage, never a reason to convert.
        {"dat slot offset of block 0 made odd", "shop.dat", [](std::string& b) { FlipAt(b, 2, 0x01); }},
        // Block headers zeroed.
        {"idx root node header", "shop.idx",
         [](std::string& b) {
             const size_t root = static_cast<uint8_t>(b[8]) | static_cast<uint8_t>(b[9]) << 8 |
                                 static_cast<size_t>(static_cast<uint8_t>(b[10])) << 16;
             for (size_t i = 0; i < 10 && root + i < b.size(); ++i)
                 b[root + i] = 0;
         }},
        {"dat block 1 directory", "shop.dat",
         [](std::string& b) {
             for (size_t i = 0; i < 12; ++i)
                 b[4096 + i] = 0;
         }},
        {"def root node header", "shop.def",
         [](std::string& b) {
             for (size_t i = 4096; i < 4106; ++i)
                 b[i] = 0;
         }},
        // A chain pointed at itself: the first record of block 1 continues
        // at its own address.
        {"dat chunk continues at itself", "shop.dat",
         [](std::string& b) {
             const size_t slot = static_cast<uint8_t>(b[4096 + 2]) | static_cast<uint8_t>(b[4096 + 3]) << 8;
             const uint32_t self = 4096 + 1;
             const size_t at = 4096 + slot;
             const int16_t length =
                 static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
             const int16_t continued = static_cast<int16_t>(-(length + 4));
             b[at] = static_cast<char>(continued & 0xFF);
             b[at + 1] = static_cast<char>((continued >> 8) & 0xFF);
             for (int i = 0; i < 4; ++i)
                 b[at + 2 + static_cast<size_t>(i)] = static_cast<char>((self >> (8 * i)) & 0xFF);
         }},
    };
    {
        // The sound set reads whole: the look at a damaged one tells apart.
        auto db = Define(kShop);
        ClearErrors();
        EXPECT_EQ(LookAtShop(*this, db, errors, kRows), kAllRead);
    }
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        for (size_t f = 0; f < 4; ++f) {
            std::ofstream out(kSetFiles[f], std::ios::binary | std::ios::trunc);
            std::string bytes = made[f];
            if (std::string(kSetFiles[f]) == d.file)
                d.apply(bytes);
            out << bytes;
        }
        const std::vector<std::string> damaged = SetBytes();
        ASSERT_NE(damaged, made);
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(20); // a hang ends as a failure, never as a stuck run
            ClearErrors();
            auto db = Define(kShop);
            _exit(LookAtShop(*this, db, errors, kRows));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
        const int outcome = WEXITSTATUS(status);
        EXPECT_TRUE(outcome == kRefused || outcome == kReadFailed) << "outcome " << outcome;
        EXPECT_TRUE(SetBytes() == damaged) << "the damaged files were changed";
        EXPECT_FALSE(fileengtest::FileExists("shop.lck"));
    }
}

// A set of which one file is missing is damaged, never absent: neither
// kind opens it, completes it with an empty file or makes a new set over
// it, and reading its info record leaves it as it is too.
TEST_F(Kfs2DamageTest, ASetWithAFileMissingIsNeitherCompletedNorMadeAnew) {
    for (const int32_t kind : {kXiDbTypeFile, kXiDbTypeFileOld}) {
        for (const char* missing : kSetFiles) {
            SCOPED_TRACE(std::string(missing) + (kind == kXiDbTypeFile ? ", newer kind" : ", older kind"));
            {
                auto db = DefineKind(kShop, kind);
                MakeShop(*this, db, 3);
            }
            fs::remove(missing);
            const auto before = fileengtest::FolderBytes();
            auto db = DefineKind(kShop, kind);
            const std::function<bool()> tries[] = {
                [&] { return Open(db); },
                [&] { return db->Create(XiString("shop"), XiString(), XiString(), XiString()); },
                [&] { return db->ReadInfoAt(XiString("shop")); },
            };
            for (const std::function<bool()>& attempt : tries) {
                ClearErrors();
                EXPECT_FALSE(attempt());
                ASSERT_EQ(Codes(), std::vector<std::string>{"210/" + std::to_string(kKfs2MsgSetFileMissing)});
                EXPECT_EQ(Errors()[0].args, missing);
                EXPECT_EQ(fileengtest::FolderBytes(), before);
            }
            for (const char* file : kSetFiles)
                fs::remove(file);
            fs::remove("shop.trl");
        }
    }
}

} // namespace
