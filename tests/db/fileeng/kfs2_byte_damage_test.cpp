// One changed byte in a file set made through the API: the open is refused
// and no file changes, or every committed row reads back and, once damage
// is met, every later write is refused. Never an open that hides rows and
// takes writes.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <map>

#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

const char* kShop = "Name( Shop ) Version( \"1.0\" )\n"
                    "Table { Name( Customers )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Name ) DataType( VarString ) Length( 40 ) }\n"
                    "  Field { Name( Score ) DataType( Double ) }\n"
                    "  Key { Part( Id ) Sequential( TRUE ) }\n"
                    "  Index { Name( ByName ) Part( Name ) } }\n"
                    "Table { Name( Notes )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Text ) DataType( VarString ) }\n"
                    "  Key { Part( Id ) } }\n";

const char* const kSetFiles[] = {"shop.idx", "shop.dat", "shop.inf", "shop.def"};
constexpr int kRows = 120;

std::vector<std::string> SetBytes() { return fileengtest::FileSetBytes(kSetFiles); }

void WriteSet(const std::vector<std::string>& bytes) {
    for (size_t f = 0; f < 4; ++f)
        std::ofstream(kSetFiles[f], std::ios::binary | std::ios::trunc) << bytes[f];
}

std::string NameOf(int id) {
    return "Customer number " + std::to_string(id) + std::string(static_cast<size_t>(id % 50), 'x');
}

// How a look at a damaged set ended.
enum Outcome {
    kRefused = 10,      // the open was refused with 210/2027 naming a file of the set
    kAllRead = 11,      // every row read, the write after it read back after a reopen
    kDamageMet = 12,    // damage was reported and the write after it refused
    kValueChanged = 13, // as kAllRead, but a changed byte inside a stored text shows in it
    kHidden = 20,       // rows were missing and nothing said so
    kWriteTaken = 21,   // damage was reported, yet a write answered true
    kWriteLost = 22,    // every row read and a write answered true, but the reopen lost rows
    kNoReopen = 23,     // every row read and a write answered true, but the reopen was refused
    kOtherRefusal = 24, // the open was refused with another report
    kFilesChanged = 25, // the open was refused, yet the files changed
};

class Kfs2ByteDamageTest : public fileengtest::FileDbTest {
protected:
    bool Open(const XiHandle<XiDbKFS2DatabaseImp>& db) {
        return db->Open(XiString("shop"), XiString(), XiString(), XiString());
    }

    void MakeShop() {
        auto db = Define(kShop);
        ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
        XiDbKFS2TableImp* customers = Table(db, "Customers");
        XiDbKFS2TableImp* notes = Table(db, "Notes");
        (void)db->BeginTransaction(false);
        for (int i = 1; i <= kRows; ++i) {
            const std::string name = NameOf(i);
            const std::string score = std::to_string(i) + ".5";
            XiDbRow row = Row(*customers, {nullptr, name.c_str(), score.c_str()});
            ASSERT_TRUE(customers->InsertRecord(*row, false));
        }
        XiDbRow note = Row(*notes, {"1", "a note"});
        ASSERT_TRUE(notes->InsertRecord(*note, true));
        ASSERT_TRUE(db->EndTransaction(true));
        ASSERT_TRUE(db->Close(false));
    }

    // The customers' ids that read with their right values; false when a
    // row read with a value that is not its own.
    bool ReadCustomers(XiDbKFS2TableImp& customers, std::multiset<int>& ids) {
        auto group = XiMake<XiDbRowGroupImp>(customers);
        XiDbRange range;
        customers.CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        bool right = true;
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group)) {
            const XiDbRowImp& row = *group->GetFirstRow();
            const int id = row.ColumnAt(0)->GetValue().AsLongInt();
            right = right && Text(row, 1) == NameOf(id);
            ids.insert(id);
        }
        return right;
    }

    // In a child: opens the set, reads every customer, inserts one more and
    // commits, closes and looks again.
    Outcome Examine() {
        ClearErrors();
        auto db = Define(kShop);
        if (!Open(db)) {
            const std::vector<dbtest::Reported> reported = Errors();
            // A tree file whose version word changed has its own report.
            const bool named = reported.size() == 1 && reported[0].args.find("shop") != std::string::npos;
            if (named && (Codes()[0] == "210/2027" || Codes()[0] == "213/2121"))
                return kRefused;
            for (const std::string& code : Codes())
                std::fprintf(stderr, "refused with %s\n", code.c_str());
            for (const dbtest::Reported& r : reported)
                std::fprintf(stderr, "  args %s\n", r.args.c_str());
            return kOtherRefusal;
        }
        XiDbKFS2TableImp* customers = Table(db, "Customers");
        std::multiset<int> ids;
        const bool right = ReadCustomers(*customers, ids);
        const bool whole = ids.size() == kRows;
        const bool reported = errors->GetCode() != 0;
        (void)db->BeginTransaction(false);
        const std::string name = NameOf(kRows + 1);
        XiDbRow row = Row(*customers, {nullptr, name.c_str(), "1.5"});
        bool written = customers->InsertRecord(*row, false);
        written = db->EndTransaction(true) && written;
        written = db->Close(false) && written;
        if (reported)
            return written ? kWriteTaken : kDamageMet;
        if (!whole)
            return kHidden;
        if (!right)
            return kValueChanged;
        if (!written)
            return kDamageMet;
        ClearErrors();
        auto again = Define(kShop);
        if (!Open(again))
            return kNoReopen;
        ids.clear();
        (void)ReadCustomers(*Table(again, "Customers"), ids);
        (void)again->Close(false);
        if (ids.size() != kRows + 1)
            return kWriteLost;
        return right ? kAllRead : kValueChanged;
    }

    // Runs Examine over the bytes in a child: the outcome. The refused and
    // the damaged looks must leave the files as they were.
    int Look(const std::vector<std::string>& damaged) {
        WriteSet(damaged);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0)
            return -1;
        if (child == 0) {
            alarm(20); // a hang ends as a failure, never as a stuck run
            const Outcome outcome = Examine();
            _exit(outcome == kRefused && SetBytes() != damaged ? kFilesChanged : outcome);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
        const int outcome = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (outcome == kDamageMet) {
            EXPECT_TRUE(SetBytes() == damaged) << "a write reached the damaged files";
        }
        EXPECT_FALSE(fileengtest::FileExists("shop.lck"));
        std::remove("shop.err");
        return outcome;
    }
};

// Where a byte of the set made by MakeShop stands: the first place of the
// bytes in the file, plus an offset.
struct Place {
    const char* file;
    std::string bytes;
    size_t plus;
};

size_t Find(const std::vector<std::string>& set, const Place& place) {
    for (size_t f = 0; f < 4; ++f)
        if (std::string(kSetFiles[f]) == place.file) {
            const size_t at = set[f].find(place.bytes);
            return at == std::string::npos ? at : at + place.plus;
        }
    return std::string::npos;
}

TEST_F(Kfs2ByteDamageTest, ChangedBytesOfTheCatalogueTypesAndIndexAreRefusedOrMet) {
    MakeShop();
    const std::vector<std::string> made = SetBytes();
    {
        ClearErrors();
        std::vector<std::string> same = made;
        EXPECT_EQ(Look(same), kAllRead) << "the sound set";
        WriteSet(made);
    }
    using namespace std::string_literals;
    struct Case {
        const char* name;
        Place place;
        uint8_t mask;
        bool mustRefuse; // else the damage may also be met by a read, or harm nothing
    } cases[] = {
        // The catalogue's own definition, through which every table finds
        // its record type: its name field's index and type. A lookup through
        // it would bind a table to another type (the info type), showing
        // none of its rows and writing its insert where the info record is.
        {"def: the catalogue's name index", {"shop.def", "\x04\xc0\x01\x02"s, 1}, 0x40, true},
        {"def: the catalogue's name type", {"shop.def", "\x04\xc0\x01\x02"s, 0}, 0x04, true},
        // The info type's definition: its version field made bytes.
        {"def: the info type's version type", {"shop.def", "\x04\xc0\x04\xc0"s, 2}, 0x01, true},
        // A table's second key made to name a field the type does not have:
        // the definition no longer parses.
        {"def: a key part of no field", {"shop.def", "\x81\x01\x00\x00\x01\x00"s, 4}, 0x08, true},
        // A table's text field given a fixed size: its records no longer
        // read as written.
        {"def: a field's size", {"shop.def", "\x02\x04\x04\x00\x03\x08"s, 3}, 0x21, false},
        // The catalogue's key of a table: the lookup misses, and a table
        // stored anew would put its records out of reach.
        {"idx: the catalogue's key of a table", {"shop.idx", "Customers\0"s, 3}, 0x01, true},
        // Its record's name: the lookup still goes by the key.
        {"dat: the catalogue's name of a table", {"shop.dat", "Customers\0"s, 3}, 0x01, false},
        // The info type's number in its catalogue record made 0: the info
        // type, which has no compound key, holds its record unnamed, and the
        // open must not define it again (its entry's name is taken).
        {"dat: the catalogue's number of the info type", {"shop.dat", "CorvelDbInfo\0"s, 14}, 0x02, true},
        // An index entry's type: a scan of the key stops there.
        {"idx: an entry's record type", {"shop.idx", "\x03\x00\xf0"s, 0}, 0x04, true},
        // The fill level of the data file's first block.
        {"inf: a block's fill level", {"shop.inf", made[2].substr(16, 2), 1}, 0x02, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t at = Find(made, c.place);
        ASSERT_NE(at, std::string::npos);
        std::vector<std::string> damaged = made;
        for (size_t f = 0; f < 4; ++f)
            if (std::string(kSetFiles[f]) == c.place.file)
                damaged[f][at] = static_cast<char>(damaged[f][at] ^ c.mask);
        const int outcome = Look(damaged);
        if (c.mustRefuse)
            EXPECT_EQ(outcome, kRefused);
        else
            EXPECT_TRUE(outcome == kRefused || outcome == kDamageMet || outcome == kAllRead)
                << "outcome " << outcome;
    }
}

TEST_F(Kfs2ByteDamageTest, EveryChangedByteIsRefusedOrReadsWholeOrIsMet) {
    MakeShop();
    const std::vector<std::string> made = SetBytes();
    // Every byte of the small fill table, a spread of the others; each
    // changed in two of its bits.
    constexpr size_t kStride = 509;
    for (size_t f = 0; f < 4; ++f) {
        for (size_t at = 0; at < made[f].size(); at += (f == 2 ? 1 : kStride)) {
            SCOPED_TRACE(std::string(kSetFiles[f]) + " byte " + std::to_string(at));
            std::vector<std::string> damaged = made;
            damaged[f][at] = static_cast<char>(damaged[f][at] ^ 0x21);
            const int outcome = Look(damaged);
            // A changed byte inside a stored text changes only that text:
            // nothing in the format can tell it from the text written.
            const bool text = f == 1 && outcome == kValueChanged;
            EXPECT_TRUE(outcome == kRefused || outcome == kAllRead || outcome == kDamageMet || text)
                << "outcome " << outcome;
        }
    }
}

} // namespace
