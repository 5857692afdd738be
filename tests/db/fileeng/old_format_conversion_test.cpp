// Conversion of a database of the previous engine generation, over a stand-in
// for the old engine's library: the nine functions answer from a file set of
// the current engine, as the old library answers from its own files.

#include <filesystem>
#include <map>

#include "db/fileeng/kfs2_conversion.h"
#include "db/fileeng/old_engine.h"
#include "db/storage/kfs.h"
#include "project/project.h"
#include "tests/db/fileeng/fileeng_test_support.h"
#include "tests/platform/os/step_kill.h"

namespace {

// --- the stand-in library ----------------------------------------------------------------

struct FakeEngine {
    std::string base; // the set it opened
    int loads = 0;
    int releases = 0;
    bool refuseOpen = false;
};

FakeEngine& Fake() {
    static FakeEngine fake;
    return fake;
}

// Each call selects the old set and leaves the engine's current set to be
// selected again by whoever comes next, as a separate library would.
template <class F> int OnOldSet(F call) {
    (void)kfs_open(0, Fake().base.c_str());
    const int result = call();
    XiDbKFS2DatabaseImp::ForgetCurrent();
    return result;
}

bool LoadFake(OldEngineApi& api) {
    ++Fake().loads;
    api.open = [](int create, const char* base) {
        if (Fake().refuseOpen)
            return 0;
        Fake().base = base;
        return OnOldSet([&] { return kfs_open(create, base); });
    };
    api.indexFirst = [](int16_t type, uint8_t code, KfsArray* value, uint8_t* buffer) {
        return OnOldSet([&] { return kfs_index_first(type, code, value, buffer); });
    };
    api.indexNext = [](KfsArray* value, uint8_t* buffer) {
        return OnOldSet([&] { return kfs_index_next(value, buffer); });
    };
    api.current = [](int16_t* type, uint8_t* code, KfsArray* value, uint8_t* buffer, uint32_t* address) {
        return OnOldSet([&] { return kfs_cursor_current(type, code, value, buffer, address); });
    };
    api.read = [](int16_t type, uint32_t address, KfsArray** values) {
        return OnOldSet([&] { return kfs_read(type, address, values); });
    };
    api.scanField = [](int16_t type, int mode, int field, const KfsArray* value, const uint8_t* raw,
                       KfsArray* out) {
        return OnOldSet([&] { return kfs_scan_field(type, mode, field, value, raw, out); });
    };
    api.close = [] { return OnOldSet([] { return kfs_close(); }); };
    api.newArray = kfs_array_new;
    api.freeArray = kfs_array_free;
    return true;
}

void ReleaseFake(OldEngineApi&) {
    ++Fake().releases;
}

// Records the progress it is shown; cancels after the given position.
class Progress : public XiDbKFS2ProgressImp {
public:
    explicit Progress(int32_t cancelAfter) : cancelAfter_(cancelAfter) {}
    void SetPosition(int32_t position) override {
        log += "p" + std::to_string(position) + " ";
        position_ = position;
    }
    void Show(bool visible) override { log += visible ? "shown " : "hidden "; }
    void SetRange(int32_t range) override { log += "r" + std::to_string(range) + " "; }
    bool IsCancelled() const override { return cancelAfter_ >= 0 && position_ >= cancelAfter_; }
    std::string log;

private:
    int32_t cancelAfter_;
    int32_t position_ = 0;
};

std::string Definition(const char* name, const char* version, const char* labelIndex, bool notes) {
    std::string text = std::string("Name( ") + name + " ) Version( \"" + version + "\" )\n" +
                       "Table { Name( Items )\n"
                       "  Field { Name( Id ) DataType( LongInt ) }\n"
                       "  Field { Name( Label ) DataType( VarString ) Length( 40 ) }\n"
                       "  Key { Part( Id ) }\n" +
                       labelIndex +
                       " }\n"
                       "Table { Name( Tags ) Field { Name( Tag ) DataType( VarString ) Length( 9 ) }\n"
                       "  Key { Part( Tag ) } }\n";
    if (notes)
        text += "Table { Name( Notes ) Field { Name( No ) DataType( LongInt ) } Key { Part( No ) } }\n";
    return text;
}

const std::string kOld = Definition("Shop", "1", "", false);

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ConversionTest : public fileengtest::FileDbTest {
protected:
    void SetUp() override {
        FileDbTest::SetUp();
        Fake() = FakeEngine();
        SetOldEngineLoader(LoadFake, ReleaseFake);
    }
    void TearDown() override {
        SetOldEngineLoader(nullptr, nullptr);
        FileDbTest::TearDown();
    }
    // The database to convert: a file set at "shop" with records in both tables.
    void MakeOldDatabase(const std::string& definition) {
        auto db = DefineOld(definition);
        ASSERT_TRUE(db->Create(XiString("shop"), XiString(), XiString(), XiString()));
        XiDbTableImp* items = Table(XiDbDatabase(db.Get()), "Items");
        XiDbTableImp* tags = Table(XiDbDatabase(db.Get()), "Tags");
        const char* rows[][2] = {{"1", "pen"}, {"2", "ink"}, {"3", "pen"}};
        for (auto& row : rows)
            ASSERT_TRUE(Insert(*items, *Row(*items, {row[0], row[1]})));
        ASSERT_TRUE(Insert(*tags, *Row(*tags, {"blue"})));
        ASSERT_TRUE(db->Close(true));
        ClearErrors();
    }
    std::string SetBytes(const std::string& base) {
        std::string all;
        for (const char* extension : {".def", ".inf", ".dat", ".idx"})
            all += FileBytes(base + extension) + "|";
        return all;
    }
    bool AnySetFile(const std::string& base) {
        for (const char* extension : {".def", ".inf", ".dat", ".idx", ".lck"})
            if (fileengtest::FileExists(base + extension))
                return true;
        return false;
    }
    std::vector<std::string> Labels(XiDbDatabaseImp& db, const char* tableName) {
        XiDbTableImp* table = Table(XiDbDatabase(&db), tableName);
        XiDbRange range;
        table->CreateRange(range, XiDbRangeArguments());
        XiDbRowGroup group = XiMake<XiDbRowGroupImp>(*table);
        std::vector<std::string> out;
        for (bool more = range->MoveFirst(*group); more; more = range->MoveNext(*group))
            out.push_back(Text(*group->GetFirstRow(), table->GetFieldCount() - 1));
        return out;
    }
};

TEST_F(ConversionTest, RecordsMoveIntoANewSetUnderTheOldPathAndTheOldFilesStayBeside) {
    for (int32_t kind : {kXiDbTypeFileOld, kXiDbTypeFile}) {
        SCOPED_TRACE(kind);
        (void)kfs_remove_files("shopOld");
        (void)kfs_remove_files("shop");
        MakeOldDatabase(kOld);
        auto db = DefineKind(Definition("Shop", "1", "", true), kind);
        auto progress = XiMake<Progress>(-1);
        ASSERT_TRUE(db->ConvertOldFormat(XiString("shop"), progress, XiString(), XiString(), XiHandleBase(),
                                         XiString(), XiHandle<XiExprContextImp>()))
            << ::testing::PrintToString(Codes());
        EXPECT_EQ(progress->log, "p0 shown r3 p1 p2 p3 ");
        EXPECT_TRUE(fileengtest::FileExists("shopOld.dat")) << "the whole path and Old";
        EXPECT_FALSE(AnySetFile("0000"));
        ASSERT_TRUE(db->Open(XiString("shop"), XiString(), XiString(), XiString()))
            << ::testing::PrintToString(Codes());
        EXPECT_EQ(Labels(*db, "Items"), (std::vector<std::string>{"pen", "ink", "pen"}));
        EXPECT_EQ(Labels(*db, "Tags"), std::vector<std::string>{"blue"});
        EXPECT_TRUE(Labels(*db, "Notes").empty()) << "unknown to the old set: created empty";
        EXPECT_TRUE(db->Close(true));
    }
    EXPECT_EQ(Fake().loads, 2);
    EXPECT_EQ(Fake().releases, 2);
}

TEST_F(ConversionTest, AFailureLeavesTheOldFilesAsTheyWereAndNothingElse) {
    struct Case {
        const char* name;
        std::string stored;     // the definition the old set was made with
        std::string converting; // the definition of the converting database
        bool library;           // the old engine's library loads
        bool opens;             // it opens the old copy
        int32_t cancelAfter;    // -1: never
        std::vector<std::string> codes;
    } cases[] = {
        {"no library", kOld, kOld, false, true, -1, {"209/705"}},
        {"copy cannot be opened", kOld, kOld, true, false, -1, {"210/2097"}},
        {"another database", Definition("Other", "1", "", false), kOld, true, true, -1, {"210/2136"}},
        {"another version", Definition("Shop", "0", "", false), kOld, true, true, -1, {"212/2101"}},
        {"refused record",
         kOld,
         Definition("Shop", "1", "Index { Name( ByLabel ) Part( Label ) Unique( TRUE ) }", false),
         true,
         true,
         -1,
         {"204/2053"}},
        {"cancelled", kOld, kOld, true, true, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeOldDatabase(c.stored);
        const std::string before = SetBytes("shop");
        Fake().refuseOpen = !c.opens;
        SetOldEngineLoader(c.library ? LoadFake : nullptr, c.library ? ReleaseFake : nullptr);
        auto db = DefineOld(c.converting);
        ClearErrors();
        // Tables keep their own receivers: what reaches the database's is
        // what the conversion hands on.
        for (int32_t i = 0; i < db->Tables().GetCount(); ++i)
            db->Tables().At(i)->SetErrorReceiver(XiError(new XiErrorImp()));
        auto progress = XiMake<Progress>(c.cancelAfter);
        EXPECT_FALSE(db->ConvertOldFormat(XiString("shop"), progress, XiString(), XiString(), XiHandleBase(),
                                          XiString(), XiHandle<XiExprContextImp>()));
        std::vector<std::string> codes = Codes();
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(SetBytes("shop"), before);
        EXPECT_FALSE(AnySetFile("shopOld"));
        EXPECT_FALSE(AnySetFile("0000"));
        EXPECT_FALSE(db->IsOpen());
        EXPECT_EQ(Fake().loads, Fake().releases);
        ASSERT_EQ(kfs_remove_files("shop"), 1);
        SetOldEngineLoader(LoadFake, ReleaseFake);
    }
}

// A project without files that serves one conversion list (keyword 2195)
// and database schemas (keyword 2192) from texts.
class TextProject : public XiResProjectImp {
public:
    TextProject(const XiError& errors, XiResVariableContext scope)
        : XiResProjectImp(XiString("app.qnp"), errors, XiString(), XiString(), XiString(), XiString()),
          scope_(scope) {}
    void GetResource(XiResource& out, const XiString& name, int32_t typeId, const XiString& typeName,
                     uint8_t flag) override {
        auto found = texts.find(std::to_string(typeId) + ":" + name.c_str());
        if (found == texts.end()) {
            XiResProjectImp::GetResource(out, name, typeId, typeName, flag);
            return;
        }
        XiError errors(XiMake<XiErrorImp>());
        auto stream = XiMake<XiResStringStreamImp>(XiString(found->second.c_str()), errors);
        auto parser = XiMake<XiResParseImp>(stream, errors, 0);
        out = XiMake<XiResourceImp>(
            XiResStream(parser),
            XiResProperty(typeId == 2195 ? ListSchema() : fileengtest::FileDatabaseSchema()), scope_, errors,
            nullptr, 0, 1, 1);
    }
    static XiHandle<XiResCompositePropertyImp> ListSchema() {
        auto conversion = dbtest::Group("Conversion", 2174);
        conversion->AddProperty(dbtest::Simple("Schema", 2172, kXiKindName), 0);
        auto root = dbtest::Group("Conversions", 2195);
        root->AddProperty(XiResProperty(conversion), 0);
        return root;
    }
    std::map<std::string, std::string> texts; // "keyword:name" -> text

private:
    XiResVariableContext scope_;
};

TEST_F(ConversionTest, AnotherStoredVersionLoadsIntoTheDatabaseOfThatVersion) {
    const std::string stored = Definition("Shop", "0", "", false);
    MakeOldDatabase(stored);
    auto project = XiMake<TextProject>(XiError(errors), definitions);
    project->texts["2195:ShopConversions"] = "Conversion{Schema(ShopV0)}";
    project->texts["2192:ShopV0"] = stored;
    struct Case {
        const char* name;
        const char* conversion;
        bool converted;
        std::vector<std::string> codes;
    } cases[] = {
        {"no conversion named", "", false, {"212/2101"}},
        {"a conversion of no such version", "Missing", false, {"212/2101"}},
        {"the stored version's schema", "ShopConversions", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = DefineOld(Definition("Shop", "1", "", true));
        ClearErrors();
        EXPECT_EQ(db->ConvertOldFormat(XiString("shop"), XiHandleBase(), XiString(), XiString(), project,
                                       XiString(c.conversion), XiHandle<XiExprContextImp>(definitions.Get())),
                  c.converted);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(AnySetFile("shopOld"), c.converted);
    }
    // The converted set is one of the stored version: its own definition opens it.
    auto v0 = DefineOld(stored);
    ASSERT_TRUE(v0->Open(XiString("shop"), XiString(), XiString(), XiString()))
        << ::testing::PrintToString(Codes());
    EXPECT_EQ(Labels(*v0, "Items"), (std::vector<std::string>{"pen", "ink", "pen"}));
    EXPECT_TRUE(v0->Close(true));
}

TEST_F(ConversionTest, AKillAtAnyStepLeavesTheOldSetOrTheConvertedOne) {
    // An index of its own makes the converted set's bytes differ from the old set's.
    const std::string converting = Definition("Shop", "1", "Index { Name( ByLabel ) Part( Label ) }", true);
    const auto fresh = [this] {
        for (const auto& entry : std::filesystem::directory_iterator("."))
            std::filesystem::remove_all(entry.path());
        MakeOldDatabase(kOld);
    };
    XiHandle<XiDbKFS2DatabaseImp> db;
    const auto prepare = [&] {
        db = DefineKind(converting, kXiDbTypeFile);
        return true;
    };
    const auto convert = [&] {
        return db->ConvertOldFormat(XiString("shop"), XiHandleBase(), XiString(), XiString(), XiHandleBase(),
                                    XiString(), XiHandle<XiExprContextImp>());
    };
    fresh();
    const std::string original = SetBytes("shop");
    const int steps = fileengtest::RunKilledAt(prepare, convert, -1);
    ASSERT_GT(steps, 0);
    ASSERT_NE(SetBytes("shop"), original) << "the converted set must be told from the old one";
    std::map<std::string, int> outcomes;
    for (int n = 0; n < steps; ++n) {
        fresh();
        ASSERT_EQ(fileengtest::RunKilledAt(prepare, convert, n), n);
        // What the kill left half done is finished or undone before the
        // files are compared.
        auto reader = DefineKind(converting, kXiDbTypeFile);
        (void)reader->ReadInfoAt(XiString("shop"));
        std::string found = "unopenable";
        if (SetBytes("shop") == original) {
            found = "old";
        } else if (reader->Open(XiString("shop"), XiString(), XiString(), XiString())) {
            const bool converted =
                Labels(*reader, "Items") == std::vector<std::string>{"pen", "ink", "pen"} &&
                Labels(*reader, "Tags") == std::vector<std::string>{"blue"} && reader->CheckFiles();
            found = converted ? "converted" : "other rows";
            EXPECT_TRUE(reader->Close(true));
        }
        ++outcomes[found];
    }
    EXPECT_EQ(outcomes["old"] + outcomes["converted"], steps) << ::testing::PrintToString(outcomes);
    EXPECT_GT(outcomes["converted"], 0) << "no kill came after the commit point";
}

} // namespace
