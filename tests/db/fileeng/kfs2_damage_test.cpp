// Damaged file sets: what an open refuses, what it leaves untouched, and
// what a damaged set still lets a caller believe.

#include <filesystem>
#include <fstream>
#include <iterator>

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

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The four files' bytes, to compare before and after.
std::vector<std::string> SetBytes() {
    std::vector<std::string> out;
    for (const char* file : kSetFiles)
        out.push_back(Contents(file));
    return out;
}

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

TEST_F(Kfs2DamageTest, Probe) {
    CopyFixture("damaged-kfs2");
    const auto before = SetBytes();
    auto db = Define(kShop);
    bool opened = Open(db);
    std::printf("opened %d %s\n", opened, testing::PrintToString(Codes()).c_str());
    if (opened) {
        XiDbKFS2TableImp* customers = Table(XiDbDatabase(db.Get()), "Customers");
        XiDbKFS2TableImp* notes = Table(XiDbDatabase(db.Get()), "Notes");
        std::printf("count %d %s\n", customers->GetRecordCount(), testing::PrintToString(Codes()).c_str());
        XiDbRow row = Row(*customers, {nullptr, "Zed", "1.5", nullptr});
        bool ins = Insert(*customers, *row);
        XiDbRow note = Row(*notes, {"9", "n", nullptr});
        bool ins2 = Insert(*notes, *note);
        std::printf("ins %d %d %s\n", ins, ins2, testing::PrintToString(Codes()).c_str());
        std::printf("close %d\n", db->Close(false));
    }
    std::printf("same %d\n", before == SetBytes());
}

} // namespace
