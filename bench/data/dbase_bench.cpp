// The dBase engine against shapelib's DBF functions on the same table: a
// LongInt key, a VarString(20) and a Double (shapelib: an integer field of
// width 11, a text field of width 20, a double field of width 18).
//
//   append    100,000 records, keys ascending, into a new table
//   read      every record, all three fields
//
// The two sides take turns over the rounds and each phase keeps its best
// round. Why the two sides do the same work, and where they do not:
//   durability  both write every record to the file as it is appended and
//               neither calls fsync; the engine also rewrites the header
//               after every insertion and keeps the table's primary index,
//               which shapelib has no counterpart for: the append does
//               more work on the engine's side
//   reading     the engine reads by position in key order (through the
//               index), shapelib by record number; the keys ascend, so both
//               read the records in the same order
//   values      rows are built from values on both sides
//   results     every phase answers a checksum of the keys, texts and
//               numbers it wrote or read, and both sides must give the same
//               one in every round
#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/paired_benchmark.h"
#include "tests/db/fileeng/dbase/dbase_test_support.h"

namespace {

using bench::kCheckStart;
using bench::MixValue;
using bench::Round;

constexpr int32_t kRecords = 100000;

void LabelOf(int32_t key, char* out, size_t size) {
    std::snprintf(out, size, "label-%08d", key * 7 % kRecords);
}

uint64_t MixRecord(uint64_t sum, int64_t id, const char* label, double price) {
    sum = MixValue(sum, id);
    sum = bench::Mix(sum, label, std::strlen(label));
    return MixValue(sum, price);
}

// The test fixture gives the temporary folder, the message texts and the
// database built from definition text.
class DBase : public dbasetest::DBaseTest {
public:
    using DBaseTest::Row;
    void TestBody() override {}
    void Start() {
        SetUp();
        db = Define("Name( Shop )\n"
                    "Table { Name( Items )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Label ) DataType( VarString ) Length( 20 ) }\n"
                    "  Field { Name( Price ) DataType( Double ) }\n"
                    "  Key { Part( Id ) } }\n");
        items = Table(db);
    }
    void Stop() {
        items = nullptr;
        db = XiHandle<XiDbDBaseDatabaseImp>();
        TearDown();
    }
    XiHandle<XiDbDBaseDatabaseImp> db;
    XiDbDBaseTableImp* items = nullptr;
};

std::vector<Round> OurRound(DBase& f, int round) {
    const XiString path(("shop" + std::to_string(round)).c_str());
    if (!f.db->Create(path, XiString(), XiString(), XiString()))
        return std::vector<Round>(2, Round{0, 0, false});
    std::vector<Round> phases;
    char label[32];
    phases.push_back(bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        XiDbRow row(new XiDbRowImp(*f.items));
        (void)f.db->BeginTransaction(false);
        for (int32_t i = 1; i <= kRecords; ++i) {
            LabelOf(i, label, sizeof label);
            const double price = i * 0.25;
            (void)row->ColumnAt(0)->GetValue()->SetFromData(kXiTypeLongInt, &i);
            (void)row->ColumnAt(1)->GetValue()->SetFromData(kXiTypeVarString, label);
            (void)row->ColumnAt(2)->GetValue()->SetFromData(kXiTypeDouble, &price);
            if (f.items->InsertRecord(*row, true))
                sum = MixRecord(sum, i, label, price);
        }
        (void)f.db->EndTransaction(true);
        return sum;
    }));
    phases.push_back(bench::TimeRound([&] {
        f.db->MakeCurrent();
        XiDbDBaseFile* file = XiDbDBaseFile::Current();
        const XiString primary("Primary");
        XiDbRowImp row(*f.items);
        uint64_t sum = kCheckStart;
        for (int32_t i = 0; i < kRecords; ++i) {
            if (file->ReadRecordAt(primary, i, row) < 0)
                return MixValue(sum, -1);
            sum = MixRecord(sum, row.ColumnAt(0)->GetValue().AsLongInt(),
                            row.ColumnAt(1)->GetValue()->GetText(), row.ColumnAt(2)->GetValue().AsDouble());
        }
        return sum;
    }));
    if (!f.db->Close(false))
        phases.back().ok = false;
    return phases;
}

std::vector<Round> ShapelibRound(int round) {
    const std::string path = "shp" + std::to_string(round) + ".dbf";
    DBFHandle h = DBFCreate(path.c_str());
    if (!h || DBFAddField(h, "Id", FTInteger, 11, 0) < 0 || DBFAddField(h, "Label", FTString, 20, 0) < 0 ||
        DBFAddField(h, "Price", FTDouble, 18, 6) < 0) {
        if (h)
            DBFClose(h);
        return std::vector<Round>(2, Round{0, 0, false});
    }
    std::vector<Round> phases;
    char label[32];
    phases.push_back(bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        for (int32_t i = 1; i <= kRecords; ++i) {
            const int record = DBFGetRecordCount(h);
            LabelOf(i, label, sizeof label);
            const double price = i * 0.25;
            if (DBFWriteIntegerAttribute(h, record, 0, i) && DBFWriteStringAttribute(h, record, 1, label) &&
                DBFWriteDoubleAttribute(h, record, 2, price))
                sum = MixRecord(sum, i, label, price);
        }
        return sum;
    }));
    phases.push_back(bench::TimeRound([&] {
        uint64_t sum = kCheckStart;
        for (int32_t i = 0; i < kRecords; ++i) {
            const int64_t id = DBFReadIntegerAttribute(h, i, 0);
            // The text is valid until the next read of the record's fields.
            uint64_t withLabel = MixValue(sum, id);
            const char* text = DBFReadStringAttribute(h, i, 1);
            withLabel = bench::Mix(withLabel, text, std::strlen(text));
            sum = MixValue(withLabel, DBFReadDoubleAttribute(h, i, 2));
        }
        return sum;
    }));
    DBFClose(h);
    return phases;
}

void DBaseAgainstShapelib(benchmark::State& state) {
    DBase f;
    f.Start();
    int ourRound = 0, shpRound = 0;
    const std::vector<bench::Paired> paired = bench::RunPairedPhases(
        [&] { return OurRound(f, ++ourRound); }, [&] { return ShapelibRound(++shpRound); });
    f.Stop();
    bench::Report(state, "shapelib", {{"dBase append (keeps an index)", "-"}, {"dBase read", "-"}}, paired);
}

BENCHMARK(DBaseAgainstShapelib)->Apply(bench::Once);

} // namespace

BENCHMARK_MAIN();
