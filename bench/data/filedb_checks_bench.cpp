// What the checks of the file database's reads cost: a table of 200,000
// records (a Sequential LongInt key, an indexed VarString(40), a Double) is
// opened, read whole in key order through a range and closed, with the
// checks of file sizes, fill levels and nodes on (1) and off (0). The set is
// made once and stays in the page cache, so both arguments read the same
// bytes from memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "db/storage/kfs.h"
#include "tests/db/fileeng/fileeng_test_support.h"

namespace {

constexpr int32_t kRecords = 200000;

class Items : public fileengtest::FileDbTest {
public:
    void TestBody() override {}
    // Removes the temporary folder.
    void Stop() {
        db = XiHandle<XiDbKFS2DatabaseImp>();
        TearDown();
    }
    bool Start() {
        SetUp();
        db = Define("Name( Shop ) Version( \"1\" )\n"
                    "Table { Name( Items )\n"
                    "  Field { Name( Id ) DataType( LongInt ) }\n"
                    "  Field { Name( Label ) DataType( VarString ) Length( 40 ) }\n"
                    "  Field { Name( Price ) DataType( Double ) }\n"
                    "  Key { Part( Id ) Sequential( TRUE ) }\n"
                    "  Index { Name( ByLabel ) Part( Label ) } }\n");
        items = Table(XiDbDatabase(db.Get()), "Items");
        if (!db->Create(XiString("shop"), XiString(), XiString(), XiString()))
            return false;
        kfs_set_write_through(0);
        (void)db->BeginTransaction(false);
        for (int32_t i = 1; i <= kRecords; ++i) {
            char label[48];
            std::snprintf(label, sizeof label, "%08d:label-of-record-%08d", i, i * 7 % kRecords);
            const std::string price = std::to_string(i * 0.25);
            XiDbRow row = Row(*items, {nullptr, label, price.c_str()});
            if (!items->InsertRecord(*row, false))
                return false;
        }
        return db->EndTransaction(true) && db->Close(false);
    }
    // Opens, reads every record through a range and closes; the records read.
    int32_t OpenAndScan() {
        if (!db->Open(XiString("shop"), XiString(), XiString(), XiString()))
            return -1;
        auto group = XiMake<XiDbRowGroupImp>(*items);
        XiDbRange range;
        items->CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        int32_t seen = 0;
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group))
            ++seen;
        range = XiDbRange();
        return db->Close(false) ? seen : -1;
    }

    XiHandle<XiDbKFS2DatabaseImp> db;
    XiDbKFS2TableImp* items = nullptr;
};

Items* gItems = nullptr; // made by the first run, removed at the end

Items* Made() {
    if (!gItems) {
        gItems = new Items;
        if (!gItems->Start()) {
            std::fprintf(stderr, "the table could not be made\n");
            std::exit(1);
        }
    }
    return gItems;
}

void OpenAndScan(benchmark::State& state) {
    Items* items = Made();
    kfs_set_read_checks(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (items->OpenAndScan() != kRecords)
            return state.SkipWithError("the scan did not read every record");
    }
    kfs_set_read_checks(1);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

} // namespace

BENCHMARK(OpenAndScan)->ArgName("checks")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gItems) {
        gItems->Stop();
        delete gItems;
    }
    return 0;
}
