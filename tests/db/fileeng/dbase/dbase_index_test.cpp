// The index trees: order with repeated keys, searches, the index file and
// its rebuilding when it does not fit the table file.

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "tests/db/fileeng/dbase/dbase_test_support.h"
#include "tests/platform/os/step_kill.h"

namespace {

using namespace dbasetest;

// Three indexes over one table: Primary by Id, ByTown by town and then age, and Oldest by age from
// the largest down. Neither towns nor ages are unique, so the two named indexes have to deal with
// equal keys.
const char* const kPeople = "Name( People )\n"
                            "Table { Name( P )\n"
                            "  Field { Name( Id ) DataType( LongInt ) }\n"
                            "  Field { Name( Town ) DataType( VarString ) Length( 12 ) }\n"
                            "  Field { Name( Age ) DataType( LongInt ) }\n"
                            "  Key { Part( Id ) }\n"
                            "  Index { Name( ByTown ) Part( Town ) Part( Age ) }\n"
                            "  Index { Name( Oldest ) DescendingPart( Age ) } }\n";

// The first record starts at 32 + 3 * 32 + 1 = 129.
constexpr size_t kData = 32 * 3 + 33;
// A flag byte, Id, Town and Age: 35 bytes. Together with kData this turns the offset in an index
// node into a record number.
constexpr size_t kRecord = 1 + 11 + 12 + 11;

struct Entry {
    std::string name;
    std::vector<XiDbDBaseStoredNode> nodes;
};

// The index file read by its layout; false when its bytes do not add up.
bool ParseIndexFile(const Bytes& b, size_t nodesPerEntry, std::vector<Entry>& out) {
    // Behind the two-byte count each entry has a two-byte name length, the name and its nodes. The
    // number of nodes is not stored with the entry, so the caller passes the number of records in
    // the table. Entries are added to out without clearing it first.
    size_t at = 2;
    if (b.size() < 2)
        return false;
    const uint32_t count = Le(b, 0, 2);
    for (uint32_t e = 0; e < count; ++e) {
        if (at + 2 > b.size())
            return false;
        const uint32_t length = Le(b, at, 2);
        Entry entry{std::string(b.begin() + static_cast<long>(at + 2),
                                b.begin() + static_cast<long>(at + 2 + length)),
                    {}};
        at += 2 + length;
        // A node takes ten bytes: its height in two, its position in four and the offset of its
        // record in four.
        for (size_t i = 0; i < nodesPerEntry; ++i, at += 10) {
            if (at + 10 > b.size())
                return false;
            entry.nodes.push_back({static_cast<int16_t>(Le(b, at, 2)), static_cast<int32_t>(Le(b, at + 2, 4)),
                                   static_cast<int32_t>(Le(b, at + 6, 4))});
        }
        out.push_back(entry);
    }
    // Bytes left over are an error too, so a file with more nodes than the caller expects does not
    // pass.
    return at == b.size();
}

// The record numbers of a stored entry in position order, checking that
// the nodes are a pre-order walk: each node's lower subtree holds the
// positions below it, its higher subtree those above, heights as stated.
bool InPositionOrder(const std::vector<XiDbDBaseStoredNode>& nodes, std::vector<int32_t>& records) {
    records.assign(nodes.size(), -1);
    size_t next = 0;
    // Takes the subtree for the positions low to high off the front of the remaining nodes and
    // returns its height, or -1 if it is empty. A node outside the range is left for a walk
    // further up. With positions 3, 1, 0, 2, 5, 4, 6 the root is 3; the lower walk takes 1, 0, 2
    // and the higher one 5, 4, 6.
    std::function<int(int32_t, int32_t)> walk = [&](int32_t low, int32_t high) -> int {
        if (next >= nodes.size() || nodes[next].position < low || nodes[next].position > high)
            return -1;
        const XiDbDBaseStoredNode node = nodes[next++];
        // Offset 129 is record 0 and offset 164 is record 1.
        records[static_cast<size_t>(node.position)] = static_cast<int32_t>((node.offset - kData) / kRecord);
        const int lower = walk(low, node.position - 1);
        const int higher = walk(node.position + 1, high);
        // Two empty subtrees give 1 + max(-1, -1) = 0, the height of a leaf.
        const int height = 1 + std::max(lower, higher);
        return height == node.height ? height : -100;
    };
    // Positions run from 0 to one below the number of nodes. With no nodes at all the walk returns
    // -1, which the last line accepts.
    const int height = walk(0, static_cast<int32_t>(nodes.size()) - 1);
    return next == nodes.size() && height >= -1;
}

time_t ModifiedAt(const char* path) {
    struct stat info {};
    stat(path, &info);
    return info.st_mtime;
}

class DBaseIndexTest : public DBaseTest {
protected:
    void SetUp() override {
        DBaseTest::SetUp();
        db = Define(kPeople);
        people = Table(db);
    }
    // ASSERT_TRUE returns without a value, so this has to be a void function. Rows are appended in
    // the order given, which makes the first row of a new table record 0.
    void Fill(std::vector<std::vector<const char*>> rows) {
        for (auto& row : rows)
            ASSERT_TRUE(Insert(*people, row));
    }
    static XiExpr ByTown(const XiDbRowGroup& group) { return Col(group, 1) >= Str(""); }
    // The bound holds for the ages used in these tests, so the walk covers the whole table, but in
    // the order of Oldest.
    static XiExpr ByAge(const XiDbRowGroup& group) { return Col(group, 2) < Num(1000); }
    XiHandle<XiDbDBaseDatabaseImp> db;
    XiDbDBaseTableImp* people = nullptr;
};

// Equal keys follow the order of their records in the file: of the two people with Bern and 40, 1
// comes before 3, and the five aged 40 come as 1, 2, 3, 5, 6. Both walks come before the close, so
// the index file has an entry for each of the three indexes.
TEST_F(DBaseIndexTest, RepeatedKeysKeepEveryRecordInRecordOrder) {
    ASSERT_TRUE(Create(db, "people"));
    Fill({{"1", "Bern", "40"},
          {"2", "Aarau", "40"},
          {"3", "Bern", "40"},
          {"4", "Bern", "31"},
          {"5", "Aarau", "40"},
          {"6", "Chur", "40"}});
    const std::string byTown = "2,Aarau,40\n5,Aarau,40\n4,Bern,31\n1,Bern,40\n3,Bern,40\n6,Chur,40\n";
    const std::string byAge = "1,Bern,40\n2,Aarau,40\n3,Bern,40\n5,Aarau,40\n6,Chur,40\n4,Bern,31\n";
    EXPECT_EQ(Walk(*people, ByTown), byTown);
    EXPECT_EQ(Walk(*people, ByAge), byAge);
    ASSERT_TRUE(db->Close(false));
    std::vector<Entry> entries;
    ASSERT_TRUE(ParseIndexFile(ReadBytes("people.dbx"), 6, entries));
    ASSERT_EQ(entries.size(), 3u);
    std::vector<std::string> names;
    for (const Entry& e : entries) {
        names.push_back(e.name);
        std::vector<int32_t> records;
        EXPECT_TRUE(InPositionOrder(e.nodes, records)) << e.name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ByTown", "Oldest", "Primary"}));
    // Loaded again, the trees give the same order and take new records.
    ASSERT_TRUE(Open(db, "people"));
    // 7 equals 1 and 3 in ByTown and must come after both; 8 goes to the very front.
    Fill({{"7", "Bern", "40"}, {"8", "Aarau", "12"}});
    EXPECT_EQ(Walk(*people, ByTown),
              "8,Aarau,12\n2,Aarau,40\n5,Aarau,40\n4,Bern,31\n1,Bern,40\n3,Bern,40\n7,Bern,40\n6,Chur,40\n");
}

TEST_F(DBaseIndexTest, IndexFileIsWrittenOnlyWhenAnIndexChanged) {
    ASSERT_TRUE(Create(db, "people"));
    Fill({{"1", "Bern", "40"}, {"2", "Aarau", "30"}, {"3", "Chur", "20"}});
    ASSERT_TRUE(db->Close(false));
    const Bytes written = ReadBytes("people.dbx");
    std::vector<Entry> entries;
    ASSERT_TRUE(ParseIndexFile(written, 3, entries));
    ASSERT_EQ(entries.size(), 1u); // only the primary index was used
    EXPECT_EQ(entries[0].name, "Primary");
    std::vector<int32_t> records;
    ASSERT_TRUE(InPositionOrder(entries[0].nodes, records));
    EXPECT_EQ(records, (std::vector<int32_t>{0, 1, 2}));

    // A time far in the past, since a rewritten index file would get the present one. ModifiedAt
    // counts whole seconds, so comparing the times before and after could miss a quick rewrite.
    utimbuf old{1000, 1000};
    ASSERT_EQ(utime("people.dbx", &old), 0);
    ASSERT_TRUE(Open(db, "people"));
    EXPECT_EQ(Walk(*people), "1,Bern,40\n2,Aarau,30\n3,Chur,20\n");
    ASSERT_TRUE(db->Close(false));
    EXPECT_EQ(ModifiedAt("people.dbx"), 1000); // clean after loading

    ASSERT_TRUE(Open(db, "people"));
    Fill({{"0", "Zug", "50"}});
    ASSERT_TRUE(db->Close(false));
    // ParseIndexFile adds to the list, so what was read before has to go. Id 0 was appended as
    // record 3 but sorts first, hence the order 3, 0, 1, 2.
    entries.clear();
    ASSERT_TRUE(ParseIndexFile(ReadBytes("people.dbx"), 4, entries));
    ASSERT_TRUE(InPositionOrder(entries[0].nodes, records));
    EXPECT_EQ(records, (std::vector<int32_t>{3, 0, 1, 2}));
}

TEST_F(DBaseIndexTest, TheIndexFileIsMadeNewWithTheTablesPermissions) {
    ASSERT_TRUE(Create(db, "people"));
    Fill({{"1", "Bern", "40"}, {"2", "Aarau", "30"}, {"3", "Chur", "20"}});
    ASSERT_TRUE(db->Close(false));
    ASSERT_EQ(chmod("people.dbf", 0640), 0);
    // A link put under the index file's name leads to a file of someone's.
    WriteBytes("other", Bytes{'k', 'e', 'e', 'p'});
    ASSERT_EQ(std::remove("people.dbx"), 0);
    ASSERT_EQ(symlink("other", "people.dbx"), 0);
    ASSERT_TRUE(Open(db, "people"));
    // The insert changes the index, so Close has something to write. It must put a new file in
    // place of the link; writing through the link would destroy the contents of other.
    Fill({{"0", "Zug", "50"}});
    ASSERT_TRUE(db->Close(false));
    EXPECT_EQ(ReadBytes("other"), (Bytes{'k', 'e', 'e', 'p'}));
    struct stat info {};
    // lstat looks at the name itself, where stat would follow a link and describe the file behind
    // it.
    ASSERT_EQ(lstat("people.dbx", &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    std::vector<Entry> entries;
    EXPECT_TRUE(ParseIndexFile(ReadBytes("people.dbx"), 4, entries));
    // Nothing else is left beside the table.
    std::vector<std::string> names;
    // This relies on the test having a directory to itself. The listing comes in no fixed order,
    // hence the sort. A temporary file left from writing the index file would show up here.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"other", "people.dbf", "people.dbx"}));
}

TEST_F(DBaseIndexTest, AnIndexFileThatDoesNotFitIsRebuilt) {
    ASSERT_TRUE(Create(db, "people"));
    Fill({{"3", "Bern", "40"}, {"1", "Aarau", "30"}, {"2", "Chur", "20"}});
    EXPECT_EQ(Walk(*people, ByTown), "1,Aarau,30\n3,Bern,40\n2,Chur,20\n");
    ASSERT_TRUE(db->Close(false));
    const Bytes good = ReadBytes("people.dbx");
    const Bytes table = ReadBytes("people.dbf");
    // good[2] is the low byte of the first name's length. From this offset the first node has its
    // position at + 2 and its offset at + 6, and the second node starts at + 10. Setting the byte
    // at + 7 to 0x7F makes the offset at least 32512, in a table file of 234 bytes.
    const size_t firstNode = 2 + 2 + good[2]; // after the count and the first name
    struct Case {
        const char* name;
        std::function<void(Bytes& dbx, Bytes& dbf)> spoil;
        std::string walk;
    } cases[] = {
        {"cut short", [](Bytes& dbx, Bytes&) { dbx.resize(dbx.size() - 3); }, ""},
        {"a position twice", [&](Bytes& dbx, Bytes&) { dbx[firstNode + 2] = dbx[firstNode + 12]; }, ""},
        {"an offset between records", [&](Bytes& dbx, Bytes&) { dbx[firstNode + 6] += 1; }, ""},
        {"an offset past the records", [&](Bytes& dbx, Bytes&) { dbx[firstNode + 7] = 0x7F; }, ""},
        {"a record added by another program",
         [](Bytes&, Bytes& dbf) {
             const std::string r = " " + Pad("0", 11) + Pad("Aarau", 12) + Pad("10", 11);
             dbf.insert(dbf.end(), r.begin(), r.end());
             dbf[4] = 4;
         },
         "0,Aarau,10\n"},
        {"an index the table no longer has", [&](Bytes& dbx, Bytes&) { dbx[4] = 'Q'; }, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The cases spoil copies, so each starts from the good pair. In the case with a foreign
        // record the table file changes instead: it counts four records while the index entries
        // still have three nodes each.
        Bytes dbx = good, dbf = table;
        k.spoil(dbx, dbf);
        WriteBytes("people.dbx", dbx);
        WriteBytes("people.dbf", dbf);
        ASSERT_TRUE(Open(db, "people"));
        EXPECT_EQ(Walk(*people, ByTown), k.walk + "1,Aarau,30\n3,Bern,40\n2,Chur,20\n");
        EXPECT_EQ(Walk(*people), k.walk + "1,Aarau,30\n2,Chur,20\n3,Bern,40\n");
        ASSERT_TRUE(db->Close(false));
        std::vector<Entry> entries;
        const size_t records = k.walk.empty() ? 3 : 4;
        EXPECT_TRUE(ParseIndexFile(ReadBytes("people.dbx"), records, entries));
        // The walks here run by town and by key, so Oldest is not used and has no entry.
        EXPECT_EQ(entries.size(), 2u);
    }
}

TEST_F(DBaseIndexTest, AStopAfterAnUpdateNeverLeavesAnIndexFileOfTheOldKeys) {
    ASSERT_TRUE(Create(db, "people"));
    Fill({{"1", "Aarau", "5"}, {"2", "Bern", "3"}, {"3", "Chur", "9"}});
    (void)Walk(*people, ByTown); // the town index is used, and saved at the close
    ASSERT_TRUE(db->Close(false));
    const Bytes table = ReadBytes("people.dbf"), index = ReadBytes("people.dbx");
    const std::string before = "1,Aarau,5\n2,Bern,3\n3,Chur,9\n";
    const std::string after = "2,Bern,3\n3,Chur,9\n1,Davos,5\n";
    // Killed at each step that changes a file, and once after the update
    // without the close (-1, the first run, which counts the steps): the
    // next opening walks the towns in the order of the records as the
    // table file holds them.
    int steps = 0;
    // The first round kills nothing and sets steps, which is 0 until then, so the loop runs from
    // -1 through the step numbers 0 to steps - 1. Each round starts from the same two files.
    for (int killAt = -1; killAt < steps; ++killAt) {
        SCOPED_TRACE(killAt);
        WriteBytes("people.dbf", table);
        WriteBytes("people.dbx", index);
        const int calls =
            fileengtest::RunKilledAt([&] { return Open(db, "people"); },
                                     [&] {
                                         return Update(*people, {"1", "Aarau", "5"}, {"1", "Davos", "5"});
                                     },
                                     killAt);
        ASSERT_GE(calls, 0);
        if (killAt < 0)
            steps = calls;
        ASSERT_TRUE(Open(db, "people"));
        // Davos moves record 1 from the front to the end. An index file of the old keys beside the
        // updated record would list 1,Davos,5 first, which is neither of the two accepted results.
        const std::string walked = Walk(*people, ByTown);
        ASSERT_TRUE(db->Close(false));
        if (killAt < 0)
            EXPECT_EQ(walked, after);
        else
            EXPECT_TRUE(walked == before || walked == after) << walked;
    }
    EXPECT_GE(steps, 2); // the record and its header at least
}

// A stop at any step of an append (between the record and the header
// that counts it, above all) leaves a table that opens with the records
// before or after it, and takes the next append.
TEST_F(DBaseIndexTest, AStopAnywhereInAnAppendLeavesATableThatOpens) {
    ASSERT_TRUE(Create(db, "people"));
    Fill({{"1", "Aarau", "5"}, {"2", "Bern", "3"}});
    ASSERT_TRUE(db->Close(false));
    const Bytes table = ReadBytes("people.dbf");
    const std::string before = "1,Aarau,5\n2,Bern,3\n", after = before + "3,Chur,9\n";
    int steps = 0;
    for (int killAt = -1; killAt < steps; ++killAt) {
        SCOPED_TRACE(killAt);
        // With the index file removed next, the opening after the stop has the table file alone to
        // go by.
        WriteBytes("people.dbf", table);
        (void)std::remove("people.dbx");
        const int calls = fileengtest::RunKilledAt([&] { return Open(db, "people"); },
                                                   [&] { return Insert(*people, {"3", "Chur", "9"}); }, killAt);
        ASSERT_GE(calls, 0);
        if (killAt < 0)
            steps = calls;
        ASSERT_TRUE(Open(db, "people"));
        const std::string walked = Walk(*people);
        EXPECT_TRUE(walked == before || walked == after) << walked;
        // If the append was not counted, parts of its record may still stand behind the others.
        // The next append has to go over them and be delivered right after record 2.
        if (walked == before) {
            EXPECT_TRUE(Insert(*people, {"4", "Davos", "1"}));
            EXPECT_EQ(Walk(*people), before + "4,Davos,1\n");
        }
        ASSERT_TRUE(db->Close(false));
    }
    EXPECT_GE(steps, 2); // the record and its header at least
}

TEST_F(DBaseIndexTest, SearchesFindTheEdgesOfEqualKeys) {
    ASSERT_TRUE(Create(db, "people"));
    // ByTown positions: 0 Aarau 30, 1 Bern 20, 2 Bern 40, 3 Bern 40, 4 Chur 10
    Fill({{"1", "Bern", "40"},
          {"2", "Chur", "10"},
          {"3", "Bern", "20"},
          {"4", "Aarau", "30"},
          {"5", "Bern", "40"}});
    XiDbDBaseFile* file = db->GetFile();
    // side 0 asks for the lowest match and 1 for the highest; -1 means that there is none. Values
    // may cover just the first parts of the key: Bern alone spans positions 1 to 3, so an
    // exclusive start gives 4 and an exclusive end gives 0. Basel is not a key but falls before
    // Bern, so a start there gives 1.
    struct Case {
        const char* name;
        std::vector<XiValue> values;
        int32_t mode, side, position;
    } cases[] = {
        {"exact prefix, lowest", {XiValue("Bern")}, kDBaseExact, 0, 1},
        {"exact prefix, highest", {XiValue("Bern")}, kDBaseExact, 1, 3},
        {"exact full key, lowest", {XiValue("Bern"), XiValue(int32_t{40})}, kDBaseExact, 0, 2},
        {"exact full key, highest", {XiValue("Bern"), XiValue(int32_t{40})}, kDBaseExact, 1, 3},
        {"exact, none", {XiValue("Basel")}, kDBaseExact, 0, -1},
        {"start inclusive at a key", {XiValue("Bern")}, kDBaseStartInclusive, 0, 1},
        {"start exclusive at a key", {XiValue("Bern")}, kDBaseStartExclusive, 0, 4},
        {"start between keys", {XiValue("Basel")}, kDBaseStartInclusive, 0, 1},
        {"start past the end", {XiValue("Zug")}, kDBaseStartInclusive, 0, -1},
        {"end inclusive at a key", {XiValue("Bern")}, kDBaseEndInclusive, 1, 3},
        {"end exclusive at a key", {XiValue("Bern")}, kDBaseEndExclusive, 1, 0},
        {"end before the start", {XiValue("Aa")}, kDBaseEndInclusive, 1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(file->Search(XiString("ByTown"), k.values, k.mode, k.side), k.position);
    }
    EXPECT_EQ(file->Search(XiString("NoSuchIndex"), {XiValue("Bern")}, kDBaseExact, 0), -1);
}

TEST_F(DBaseIndexTest, TreesStayOrderedThroughManyInsertsAndUpdates) {
    ASSERT_TRUE(Create(db, "people"));
    // A fixed seed makes each run use the same rows, so a failure can be repeated.
    std::mt19937 random(7);
    const char* towns[] = {"Aarau", "Bern", "Chur", "Davos", "Emmen"};
    struct Person {
        int32_t id;
        std::string town;
        int32_t age;
    };
    std::vector<Person> model;
    auto insert = [&](int32_t id) {
        // Five towns and seven ages make 35 different keys for 450 people in the end, so ByTown is
        // full of repeated keys. The model keeps people in the order of their records.
        Person p{id, towns[random() % 5], static_cast<int32_t>(random() % 7)};
        model.push_back(p);
        const std::string ids = std::to_string(p.id), ages = std::to_string(p.age);
        ASSERT_TRUE(Insert(*people, {ids.c_str(), p.town.c_str(), ages.c_str()}));
    };
    auto update = [&](size_t record) {
        Person& p = model[record];
        const std::string ids = std::to_string(p.id), oldAge = std::to_string(p.age);
        // p refers to the model's own entry, which is overwritten next, so the old values are
        // copied first for the old row of the update.
        const std::string oldTown = p.town;
        p.town = towns[random() % 5];
        p.age = static_cast<int32_t>(random() % 7);
        const std::string newAge = std::to_string(p.age);
        ASSERT_TRUE(Update(*people, {ids.c_str(), oldTown.c_str(), oldAge.c_str()},
                           {ids.c_str(), p.town.c_str(), newAge.c_str()}));
    };
    auto expected = [&] {
        std::vector<size_t> order(model.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // The stable sort leaves people with equal town and age in record order, the same rule the
        // index follows for repeated keys.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return std::tie(model[a].town, model[a].age) < std::tie(model[b].town, model[b].age);
        });
        std::string text;
        for (size_t i : order)
            text +=
                std::to_string(model[i].id) + "," + model[i].town + "," + std::to_string(model[i].age) + "\n";
        return text;
    };
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The last digit of an id is the round, so ids of different rounds cannot be equal. The
        // updates then change town and age of random records but never the id.
        for (int32_t i = 0; i < 150; ++i)
            insert(static_cast<int32_t>(random() % 1000000) * 10 + round);
        for (int32_t i = 0; i < 60; ++i)
            update(random() % model.size());
        int32_t count = 0;
        EXPECT_EQ(Walk(*people, ByTown, &count), expected());
        EXPECT_EQ(count, static_cast<int32_t>(model.size()));
        // The next round works on trees loaded from the index file.
        ASSERT_TRUE(db->Close(false));
        ASSERT_TRUE(Open(db, "people"));
    }
}

TEST_F(DBaseIndexTest, KeysAppendedInOrderBuildBalancedTreesAndStillRefuseTheirOwnKey) {
    ASSERT_TRUE(Create(db, "people"));
    // Each record comes last in every index: the ids and towns ascend, the
    // ages fall under a descending part.
    const std::string seven = "1,Aarau,70\n2,Bern,60\n3,Chur,50\n4,Davos,40\n5,Emmen,30\n6,Genf,20\n7,Horgen,10\n";
    Fill({{"1", "Aarau", "70"},
          {"2", "Bern", "60"},
          {"3", "Chur", "50"},
          {"4", "Davos", "40"},
          {"5", "Emmen", "30"},
          {"6", "Genf", "20"},
          {"7", "Horgen", "10"}});
    EXPECT_EQ(Walk(*people, ByTown), seven);
    EXPECT_EQ(Walk(*people, ByAge), seven);
    ASSERT_TRUE(db->Close(false));
    // Seven records in order make the one perfectly balanced tree.
    std::vector<Entry> entries;
    ASSERT_TRUE(ParseIndexFile(ReadBytes("people.dbx"), 7, entries));
    ASSERT_EQ(entries.size(), 3u);
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        std::vector<int32_t> positions, heights, records;
        for (const XiDbDBaseStoredNode& node : e.nodes) {
            positions.push_back(node.position);
            heights.push_back(node.height);
        }
        // Position 3 is the root, with 1 and 5 below it and the leaves 0, 2, 4, 6 below those,
        // listed parent first, then the lower and the higher side. Plain insertion of rising keys
        // would give a chain of seven nodes instead, so the trees must have been rebalanced on the
        // way.
        EXPECT_EQ(positions, (std::vector<int32_t>{3, 1, 0, 2, 5, 4, 6}));
        EXPECT_EQ(heights, (std::vector<int32_t>{2, 1, 0, 0, 1, 0, 0}));
        ASSERT_TRUE(InPositionOrder(e.nodes, records));
        EXPECT_EQ(records, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    }
    // The highest key and one inside are refused. Then a record equal to
    // the last in ByTown and Oldest follows it by its offset; one below all
    // others and one above them go in at their places.
    ASSERT_TRUE(Open(db, "people"));
    EXPECT_FALSE(Insert(*people, {"7", "Zug", "5"}));
    EXPECT_FALSE(Insert(*people, {"3", "Zug", "5"}));
    // 8 has the town and age of 7, so it follows it in both named indexes. 0 has the lowest id and
    // town and the largest age, 9 the highest id and town and the smallest age, which puts them
    // first and last in each of the three orders.
    Fill({{"8", "Horgen", "10"}, {"0", "Aa", "80"}, {"9", "Zug", "0"}});
    const std::string ten = "0,Aa,80\n" + seven + "8,Horgen,10\n9,Zug,0\n";
    EXPECT_EQ(Walk(*people), ten);
    EXPECT_EQ(Walk(*people, ByTown), ten);
    EXPECT_EQ(Walk(*people, ByAge), ten);
}

TEST_F(DBaseIndexTest, DescendingPartsRunFromTheLargestValue) {
    ASSERT_TRUE(Create(db, "people"));
    Fill({{"1", "Bern", "40"}, {"2", "Chur", "10"}, {"3", "Bern", "20"}, {"4", "Aarau", "30"}});
    EXPECT_EQ(Walk(*people, ByAge), "1,Bern,40\n4,Aarau,30\n3,Bern,20\n2,Chur,10\n");
    // In a descending index the bounds change ends: a lower bound such as Age > 15 stops the walk,
    // here after 20, while the upper bound Age <= 30 in the next check decides where it starts,
    // skipping 40.
    EXPECT_EQ(Walk(*people, [](const XiDbRowGroup& g) { return Col(g, 2) > Num(15); }),
              "1,Bern,40\n4,Aarau,30\n3,Bern,20\n");
    EXPECT_EQ(Walk(*people, [](const XiDbRowGroup& g) { return Col(g, 2) <= Num(30); }),
              "4,Aarau,30\n3,Bern,20\n2,Chur,10\n");
    // Of two bounds on the descending part the tighter one holds.
    EXPECT_EQ(Walk(*people, [](const XiDbRowGroup& g) { return Col(g, 2) > Num(15) && Col(g, 2) > Num(25); }),
              "1,Bern,40\n4,Aarau,30\n");
}

} // namespace
