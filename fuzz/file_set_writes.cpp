// The file-set writes target: a data-loss oracle over the newer file
// database. The four files of a set come from the input; the database opens
// them, reads every row, inserts one and commits. Whatever the bytes, the
// open is refused and leaves the files' trees as they were, or a write that
// answered true reads back with every row seen before after a reopen, or the
// damage was reported and the write refused. Anything else aborts.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "db/core/database_registry.h"
#include "db/core/db_context.h"
#include "db/core/range.h"
#include "db/core/row.h"
#include "db/core/row_group.h"
#include "db/fileeng/kfs2_database.h"
#include "db/fileeng/kfs2_table.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_support.h"
#include "script/model/variable_context.h"
#include "script/reader/string_stream.h"
#include "script/reader/text_parser.h"

namespace {

const char* const kFiles[] = {"shop.idx", "shop.dat", "shop.inf", "shop.def"};

const char* const kShop = "Name( Shop ) Version( \"1.0\" )\n"
                          "Table { Name( Customers )\n"
                          "  Field { Name( Id ) DataType( LongInt ) }\n"
                          "  Field { Name( Name ) DataType( VarString ) }\n"
                          "  Field { Name( Score ) DataType( Double ) }\n"
                          "  Key { Part( Id ) Sequential( TRUE ) }\n"
                          "  Index { Name( ByName ) Part( Name ) } }\n"
                          "Table { Name( Notes )\n"
                          "  Field { Name( Id ) DataType( LongInt ) }\n"
                          "  Field { Name( Text ) DataType( VarString ) }\n"
                          "  Key { Part( Id ) } }\n";

// One database of the definition, reporting into errors.
class Shop {
public:
    explicit Shop(const XiHandle<XiErrorGroupImp>& errors)
        : errors_(errors), context_(XiMake<XiDbContextImp>()), definitions_(XiMake<XiResVariableContextImp>()) {
        definitions_->SetParent(context_);
        auto stream = XiMake<XiResStringStreamImp>(XiString(kShop), XiError(errors_));
        auto parser = XiMake<XiResParseImp>(stream, XiError(errors_), 0);
        XiResource reader = XiMake<XiResourceImp>(XiResStream(parser), XiResProperty(FuzzDatabaseSchema()), definitions_,
                                                  XiError(errors_), nullptr, 0, 1, 1);
        CreateDatabase(db_, kXiDbTypeFile, *reader, context_, kXiDbLoadProject, XiString());
        if (db_.IsEmpty())
            std::abort(); // the definition is fixed: it always makes a database
        db_->SetErrorReceiver(XiError(errors_));
        for (int32_t i = 0; i < db_->Tables().GetCount(); ++i)
            db_->Tables().At(i)->SetErrorReceiver(XiError(errors_));
    }
    ~Shop() {
        if (db_->IsOpen())
            (void)db_->Close(false);
    }
    Shop(const Shop&) = delete;
    Shop& operator=(const Shop&) = delete;

    bool Open() { return db_->Open(XiString("shop"), XiString(), XiString(), XiString()); }
    bool Create() { return db_->Create(XiString("shop"), XiString(), XiString(), XiString()); }
    bool Close() { return db_->Close(false); }
    XiDbTableImp& Customers() { return *db_->Tables().At(0); }

    // The rows the customers' range delivers.
    int Count() {
        auto group = XiMake<XiDbRowGroupImp>(Customers());
        XiDbRange range;
        Customers().CreateRange(range, XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
        int rows = 0;
        for (bool more = range.IsSet() && range->MoveFirst(*group); more; more = range->MoveNext(*group))
            ++rows;
        return rows;
    }
    // Inserts a customer and commits; true only when every step answered
    // true.
    bool Insert(const char* name) {
        if (!db_->BeginTransaction(false))
            return false;
        XiDbRow row(new XiDbRowImp(Customers()));
        (void)row->ColumnAt(1)->GetValue()->AssignFrom(XiValue(name));
        (void)row->ColumnAt(2)->GetValue()->AssignFrom(XiValue(2.5));
        const bool inserted = Customers().InsertRecord(*row, false);
        return db_->EndTransaction(true) && inserted;
    }

private:
    XiHandle<XiErrorGroupImp> errors_;
    XiHandle<XiDbContextImp> context_;
    XiResVariableContext definitions_;
    XiDbDatabase db_;
};

uint32_t Get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void RemoveSet() {
    for (const char* file : kFiles)
        ::unlink(file);
    for (const char* file : {"shop.lck", "shop.trl", "shop.err"})
        ::unlink(file);
}

// Writes the sections of the input (a u32 length and the bytes each, in
// the order of kFiles); a section the input lacks leaves its file missing.
void WriteSet(const uint8_t* data, size_t size) {
    RemoveSet();
    size_t at = 0;
    for (const char* file : kFiles) {
        if (size - at < 4)
            continue;
        size_t length = Get32(data + at);
        at += 4;
        if (length > size - at)
            length = size - at;
        WriteFuzzFile(file, data + at, length);
        at += length;
    }
}

// What a refused open must leave unchanged: the two trees (an open may
// convert an old data file before it finds a reason to refuse).
std::string Trees() {
    return ReadFuzzFile(kFiles[0]) + '\0' + ReadFuzzFile(kFiles[3]);
}

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

void Run() {
    RegisterKFS2Database(kXiDbTypeFile);
    const std::string trees = Trees();
    auto errors = XiMake<XiErrorGroupImp>(0);
    int before = 0;
    bool damage = false;
    bool written = false;
    {
        Shop shop(errors);
        if (!shop.Open()) {
            ShowFuzzErrors(errors);
            if (Trees() != trees)
                Finding("a refused open changed the files");
            return;
        }
        before = shop.Count();
        damage = errors->GetCode() != 0;
        written = shop.Insert("written after the open");
        written = shop.Close() && written;
    }
    ShowFuzzErrors(errors);
    if (damage && written)
        Finding("a write answered true after the damage was reported");
    if (!written)
        return;
    auto again = XiMake<XiErrorGroupImp>(0);
    Shop shop(again);
    if (!shop.Open())
        Finding("a committed write left a set that no longer opens");
    const int after = shop.Count();
    const bool lost = after != before + 1 || again->GetCode() != 0;
    if (lost || std::getenv("QN_FUZZ_VERBOSE"))
        std::fprintf(stderr, "fuzz: %d rows before the write, %d after the reopen\n", before, after);
    if (lost) {
        ShowFuzzErrors(again);
        Finding("a reopen lost rows that read before, or the row written");
    }
}

} // namespace

int FuzzFileSetWrites(const uint8_t* data, size_t size) {
    InFuzzDirectory directory;
    WriteSet(data, size);
    Run();
    RemoveSet();
    return 0;
}

bool MakeFileSetWritesSeed(const char* folder, const char* name, int rows) {
    std::string seed;
    {
        InFuzzDirectory directory;
        RemoveSet();
        RegisterKFS2Database(kXiDbTypeFile);
        auto errors = XiMake<XiErrorGroupImp>(0);
        {
            Shop shop(errors);
            if (!shop.Create())
                return false;
            for (int i = 0; i < rows; ++i) {
                const std::string text = "customer " + std::to_string(i) + std::string(static_cast<size_t>(i % 40), 'x');
                if (!shop.Insert(text.c_str()))
                    return false;
            }
            if (!shop.Close())
                return false;
        }
        for (const char* file : kFiles) {
            const std::string bytes = ReadFuzzFile(file);
            for (int i = 0; i < 4; ++i)
                seed.push_back(static_cast<char>(bytes.size() >> (8 * i)));
            seed += bytes;
        }
        RemoveSet();
    }
    FILE* out = std::fopen((std::string(folder) + "/" + name).c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(seed.data(), 1, seed.size(), out) == seed.size();
    return std::fclose(out) == 0 && ok;
}
