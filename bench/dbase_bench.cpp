// The dBase engine against shapelib's DBF functions on the same table: a
// LongInt key, a VarString(20) and a Double (shapelib: an integer field of
// width 11, a text field of width 20, a double field of width 18).
//
//   append    100,000 records, keys ascending (our engine: the table's
//             inserts in one transaction level, with the primary index
//             kept; every record and the header written through)
//   read      every record by its position in key order (shapelib: by
//             record number), all three fields
//
// Each phase runs once, in order. After the run, our time over shapelib's
// is printed for each phase.
#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/phase_timing.h"
#include "tests/db/fileeng/dbase/dbase_test_support.h"

namespace {

constexpr int32_t kRecords = 100000;

std::string LabelOf(int32_t key) {
    char text[32];
    std::snprintf(text, sizeof text, "label-%08d", key * 7 % kRecords);
    return text;
}

// Every phase handles all the records.
template <typename Body> void TimeOnce(benchmark::State& state, const std::string& name, Body body) {
    bench::TimeOnce(state, name, body);
    state.SetItemsProcessed(kRecords);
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

DBase& Ours() {
    static DBase* fixture = [] {
        auto* made = new DBase;
        made->Start();
        return made;
    }();
    return *fixture;
}

void OursAppend(benchmark::State& state) {
    DBase& f = Ours();
    if (!f.db->Create(XiString("shop"), XiString(), XiString(), XiString()))
        return state.SkipWithError("create failed");
    TimeOnce(state, "ours/append", [&](benchmark::State& s) {
        (void)f.db->BeginTransaction(false);
        for (int32_t i = 1; i <= kRecords; ++i) {
            const std::string id = std::to_string(i), label = LabelOf(i), price = std::to_string(i * 0.25);
            XiDbRow row = DBase::Row(*f.items, {id.c_str(), label.c_str(), price.c_str()});
            if (!f.items->InsertRecord(*row, true))
                return s.SkipWithError("insert failed");
        }
        (void)f.db->EndTransaction(true);
    });
}

void OursRead(benchmark::State& state) {
    DBase& f = Ours();
    TimeOnce(state, "ours/read", [&](benchmark::State& s) {
        f.db->MakeCurrent();
        XiDbDBaseFile* file = XiDbDBaseFile::Current();
        const XiString primary("Primary");
        XiDbRowImp row(*f.items);
        int64_t sum = 0;
        for (int32_t i = 0; i < kRecords; ++i) {
            if (file->ReadRecordAt(primary, i, row) < 0)
                return s.SkipWithError("read failed");
            sum += XiValue(row.ColumnAt(0)->GetValue()).AsLongInt();
        }
        if (sum != static_cast<int64_t>(kRecords) * (kRecords + 1) / 2)
            s.SkipWithError("wrong records");
    });
    if (!f.db->Close(false))
        state.SkipWithError("close failed");
}

DBFHandle& Shp() {
    static DBFHandle handle = nullptr;
    return handle;
}

void ShpAppend(benchmark::State& state) {
    DBFHandle h = DBFCreate("shp.dbf");
    if (!h || DBFAddField(h, "Id", FTInteger, 11, 0) < 0 || DBFAddField(h, "Label", FTString, 20, 0) < 0 ||
        DBFAddField(h, "Price", FTDouble, 18, 6) < 0)
        return state.SkipWithError("create failed");
    Shp() = h;
    TimeOnce(state, "shapelib/append", [&](benchmark::State& s) {
        for (int32_t i = 1; i <= kRecords; ++i) {
            const int record = DBFGetRecordCount(h);
            const std::string label = LabelOf(i);
            if (!DBFWriteIntegerAttribute(h, record, 0, i) ||
                !DBFWriteStringAttribute(h, record, 1, label.c_str()) ||
                !DBFWriteDoubleAttribute(h, record, 2, i * 0.25))
                return s.SkipWithError("write failed");
        }
    });
}

void ShpRead(benchmark::State& state) {
    DBFHandle h = Shp();
    TimeOnce(state, "shapelib/read", [&](benchmark::State& s) {
        int64_t sum = 0;
        double prices = 0;
        for (int32_t i = 0; i < kRecords; ++i) {
            sum += DBFReadIntegerAttribute(h, i, 0);
            benchmark::DoNotOptimize(DBFReadStringAttribute(h, i, 1));
            prices += DBFReadDoubleAttribute(h, i, 2);
        }
        benchmark::DoNotOptimize(prices);
        if (sum != static_cast<int64_t>(kRecords) * (kRecords + 1) / 2)
            s.SkipWithError("wrong records");
    });
    DBFClose(h);
}

void Once(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(OursAppend)->Apply(Once);
BENCHMARK(OursRead)->Apply(Once);
BENCHMARK(ShpAppend)->Apply(Once);
BENCHMARK(ShpRead)->Apply(Once);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::PrintRatios("our time / shapelib's time", "ours", "shapelib", {"append", "read"});
    Ours().Stop();
    return 0;
}
