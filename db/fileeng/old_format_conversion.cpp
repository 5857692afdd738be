// Conversion of a database of the previous engine generation into a file
// set of the current engine: the old files are copied aside (path + "Old"),
// the copy is read through the old engine's library, and every table's
// records go into a new file set, which then takes the old files' place.

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/defs/resource_reader.h"
#include "core/message_ids.h"
#include "db/core/conversion_def.h"
#include "db/core/db_messages.h"
#include "db/fileeng/kfs2_conversion.h"
#include "db/fileeng/kfs2_database.h"
#include "db/fileeng/kfs2_files.h"
#include "db/fileeng/kfs2_messages.h"
#include "db/fileeng/kfs2_replace.h"
#include "db/fileeng/kfs2_table.h"
#include "db/fileeng/old_engine.h"
#include "platform/os/library.h"
#include "project/project.h"

namespace {

constexpr const char* kOldLibrary = "kfs412";
constexpr const char* kOldLibraryFile = "kfs412.dll";
constexpr int16_t kCatalogueType = 1;
constexpr int32_t kConversionKeyword = 2195;

bool LoadLibraryEngine(OldEngineApi& api) {
    void* module = plat::LoadLibraryA(kOldLibrary);
    if (!module)
        return false;
    auto take = [module](int ordinal) {
        char name[32];
        std::snprintf(name, sizeof name, "%s_%d", kOldLibrary, ordinal);
        return plat::GetProcAddress(module, name);
    };
    api.module = module;
    api.open = reinterpret_cast<decltype(api.open)>(take(11));
    api.indexFirst = reinterpret_cast<decltype(api.indexFirst)>(take(12));
    api.indexNext = reinterpret_cast<decltype(api.indexNext)>(take(13));
    api.current = reinterpret_cast<decltype(api.current)>(take(14));
    api.read = reinterpret_cast<decltype(api.read)>(take(15));
    api.scanField = reinterpret_cast<decltype(api.scanField)>(take(16));
    api.close = reinterpret_cast<decltype(api.close)>(take(17));
    api.newArray = reinterpret_cast<decltype(api.newArray)>(take(18));
    api.freeArray = reinterpret_cast<decltype(api.freeArray)>(take(19));
    return api.open && api.indexFirst && api.indexNext && api.current && api.read && api.scanField &&
           api.close && api.newArray && api.freeArray;
}

struct LoaderSlot {
    OldEngineLoader loader = nullptr;
    OldEngineRelease release = nullptr;
};

LoaderSlot& Slot() {
    static LoaderSlot slot;
    return slot;
}

// The library for the length of one conversion, released on every way out.
class LoadedEngine {
public:
    LoadedEngine() : loaded_(LoadOldEngine(api_)) {}
    ~LoadedEngine() {
        if (loaded_)
            ReleaseOldEngine(api_);
    }
    LoadedEngine(const LoadedEngine&) = delete;
    LoadedEngine& operator=(const LoadedEngine&) = delete;
    bool IsLoaded() const noexcept { return loaded_; }
    const OldEngineApi& Api() const noexcept { return api_; }

private:
    OldEngineApi api_;
    bool loaded_;
};

// n arrays of the old engine's allocation, freed with the scope.
class OldValueList {
public:
    OldValueList(const OldEngineApi& api, int32_t count, uint16_t elementSize)
        : api_(api), arrays_(static_cast<size_t>(count > 0 ? count : 1), nullptr), count_(count) {
        for (int32_t i = 0; i < count_; ++i) {
            arrays_[i] = api_.newArray(elementSize, 0);
            valid_ = valid_ && arrays_[i];
        }
    }
    ~OldValueList() {
        for (int32_t i = 0; i < count_; ++i)
            if (arrays_[i])
                api_.freeArray(arrays_[i]);
    }
    OldValueList(const OldValueList&) = delete;
    OldValueList& operator=(const OldValueList&) = delete;
    bool IsValid() const noexcept { return valid_; }
    KfsArray** Get() noexcept { return arrays_.data(); }
    XiString Text(int32_t i) const {
        const KfsArray* array = arrays_[i];
        if (array->count == 0)
            return XiString();
        const char* bytes = reinterpret_cast<const char*>(array->data);
        return XiString(bytes, static_cast<int32_t>(strnlen(bytes, static_cast<size_t>(array->count))));
    }

private:
    const OldEngineApi& api_;
    std::vector<KfsArray*> arrays_;
    int32_t count_;
    bool valid_ = true;
};

// The type number of the name in the old copy's catalogue; 0 when absent.
int16_t OldTypeNumber(const OldEngineApi& api, const XiString& name) {
    OldValueList found(api, 1, 4);
    if (!found.IsValid() ||
        api.scanField(kCatalogueType, kKfsScanEqual, 0, nullptr,
                      reinterpret_cast<const uint8_t*>(name.c_str()), found.Get()[0]) == 0 ||
        found.Get()[0]->count == 0)
        return 0;
    uint32_t address;
    std::memcpy(&address, kfs_array_at(found.Get()[0], 0), 4);
    OldValueList record(api, 2, 1);
    if (!record.IsValid() || api.read(kCatalogueType, address, record.Get()) == 0 ||
        record.Get()[1]->count < 2)
        return 0;
    const uint8_t* bytes = record.Get()[1]->data;
    return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

bool ReadOldInfo(const OldEngineApi& api, XiString& name, XiString& version) {
    const int16_t infoType = OldTypeNumber(api, XiString(kKfs2InfoTypeName));
    if (infoType == 0 || api.indexFirst(infoType, 0, nullptr, nullptr) == 0)
        return false;
    int16_t type;
    uint8_t code;
    uint32_t address;
    OldValueList record(api, 2, 1);
    if (!record.IsValid() || api.current(&type, &code, nullptr, nullptr, &address) == 0 ||
        api.read(infoType, address, record.Get()) == 0)
        return false;
    name = record.Text(0);
    version = record.Text(1);
    return true;
}

} // namespace

void SetOldEngineLoader(OldEngineLoader loader, OldEngineRelease release) {
    Slot().loader = loader;
    Slot().release = release;
}

bool LoadOldEngine(OldEngineApi& api) {
    api = OldEngineApi();
    return Slot().loader ? Slot().loader(api) : LoadLibraryEngine(api);
}

void ReleaseOldEngine(OldEngineApi& api) {
    // A library of the platform stays loaded for the life of the process.
    if (Slot().release)
        Slot().release(api);
    api = OldEngineApi();
}

// --- the conversion --------------------------------------------------------------------

namespace {

// The database of the stored version, from the conversion definitions; empty
// when none gives one.
XiDbDatabase ConversionTarget(const XiDbDatabaseImp& database, const XiString& storedVersion,
                              const XiHandleBase& definitions, const XiString& conversionName,
                              const XiHandle<XiExprContextImp>& argument) {
    if (conversionName.IsEmpty() || definitions.IsEmpty() ||
        !definitions.Get()->IsKindOf(XiResProjectImp::StaticTypeId()))
        return XiDbDatabase();
    auto& project = *static_cast<XiResProjectImp*>(definitions.Get());
    XiResource reader;
    project.GetResource(reader, conversionName, kConversionKeyword, XiString("DatabaseConversion"), 0);
    if (reader.IsEmpty())
        return XiDbDatabase();
    XiDbConversionDefListImp list(*reader);
    XiHandle<XiDbConversionDefImp> found;
    XiDbDatabase target;
    list.FindApplicable(found, project, storedVersion, database.GetDatabaseType(), argument,
                        database.GetErrorReceiver(), target);
    return target;
}

} // namespace

bool XiDbKFS2DatabaseImp::ConvertOldFormat(const XiString& path, const XiHandleBase& progressHandle,
                                           const XiString& openArgument, const XiString& a3,
                                           const XiHandleBase& definitions, const XiString& conversionName,
                                           const XiHandle<XiExprContextImp>& conversionArgument) {
    LoadedEngine engine;
    if (!engine.IsLoaded())
        return Report(kKfsErrNoLibrary, kXiMsgLibraryNotLoaded, XiString(kOldLibraryFile));
    const OldEngineApi& api = engine.Api();
    const XiString base = StripFileSetExtension(path);
    const XiString oldCopy = base.PlusText("Old");
    if (!CopyDatabase(base, oldCopy))
        return false;
    if (api.open(0, oldCopy.c_str()) == 0) {
        Report(kKfs2ErrAccess, kXiMsgDatabaseNotFound, path);
        (void)DeleteDatabase(oldCopy);
        return false;
    }
    XiDbDatabaseImp* target = this;
    XiDbDatabase converted; // the stored version's database, when it is another
    XiString storedName, storedVersion;
    bool ok = ReadOldInfo(api, storedName, storedVersion);
    if (!ok)
        Report(kKfs2ErrAccess, kXiMsgDatabaseNotFound, path);
    if (ok && storedName.NotEquals(GetName()) && storedName.NotEquals(GetDefinedName()))
        ok = Report(kKfs2ErrAccess, kKfs2MsgOtherDatabase, path, storedName, GetFileBaseName());
    if (ok && storedVersion.NotEquals(GetVersion())) {
        converted = ConversionTarget(*this, storedVersion, definitions, conversionName, conversionArgument);
        target = converted.Get();
        if (!target)
            ok = Report(kKfs2ErrVersion, kXiMsgOtherVersion, path, storedVersion, GetVersion());
    }
    if (!ok) {
        (void)api.close();
        (void)DeleteDatabase(oldCopy);
        return false;
    }
    const bool copyMode = target->OpenState().GetRequestedCopyMode();
    target->SetOpenMode(false);
    const XiString newSet = target->MakeTempTableName(XiString(), true);
    if (!target->Create(newSet, openArgument, a3, XiString())) {
        (void)api.close();
        (void)DeleteDatabase(oldCopy);
        target->SetOpenMode(copyMode);
        return false;
    }
    ok = LoadTables(api, *target, progressHandle);
    // Closing clears the receiver: what loading reported is kept aside.
    XiError loading(new XiErrorGroupImp(0));
    (void)GetErrorReceiver()->ForwardTo(loading);
    ok = api.close() != 0 && ok;
    ok = target->Close(true) && ok;
    if (loading->GetCode() != 0)
        (void)loading->ForwardTo(GetErrorReceiver());
    target->SetOpenMode(copyMode);
    // The converted set takes the old one's place as one step: a stop at
    // any point leaves the old set or the converted one at the path.
    if (ok && ReplaceDatabase(newSet, base, XiDbReplaceSource::kMove))
        return true;
    // Past the commit point the converted set is the database: its files
    // and the copy of the old ones stay for the next open to finish.
    if (Kfs2ReplacementLeft(base))
        return false;
    (void)DeleteDatabase(oldCopy);
    (void)DeleteDatabase(newSet);
    return false;
}

bool XiDbKFS2DatabaseImp::LoadTables(const OldEngineApi& api, XiDbDatabaseImp& target,
                                     const XiHandleBase& progressHandle) {
    XiDbKFS2ProgressImp* progress = nullptr;
    if (progressHandle.IsSet() && progressHandle.Get()->IsKindOf(XiDbKFS2ProgressImp::StaticTypeId()))
        progress = static_cast<XiDbKFS2ProgressImp*>(progressHandle.Get());
    if (progress) {
        progress->SetPosition(0);
        progress->Show(true);
        progress->SetRange(target.Tables().GetCount());
    }
    for (int32_t i = 0; i < target.Tables().GetCount(); ++i) {
        XiDbTableImp* table = target.Tables().At(i);
        if (IsOwnTable(*table) && !LoadTable(api, target, *static_cast<XiDbKFS2TableImp*>(table)))
            return false;
        if (progress) {
            progress->SetPosition(i + 1);
            if (progress->IsCancelled())
                return false;
        }
    }
    return true;
}

bool XiDbKFS2DatabaseImp::LoadTable(const OldEngineApi& api, XiDbDatabaseImp& target,
                                    XiDbKFS2TableImp& table) {
    const int16_t oldType = OldTypeNumber(api, table.GetName());
    if (oldType == 0)
        return true; // unknown to the old set: the table stays empty
    if (!table.OpenStorage() || !table.GetFieldBuffers()) {
        if (table.GetErrorReceiver()->GetCode() != 0)
            table.GetErrorReceiver()->ForwardTo(GetErrorReceiver());
        return false;
    }
    OldValueList values(api, table.GetFieldBufferCount(), 1);
    if (!values.IsValid())
        return false;
    // The records go straight into the type, past the table's own count.
    table.ForgetRecordCount();
    for (int more = api.indexFirst(oldType, kKfsCompoundBase, nullptr, nullptr); more != 0;
         more = api.indexNext(nullptr, nullptr)) {
        int16_t type;
        uint8_t code;
        uint32_t address;
        if (api.current(&type, &code, nullptr, nullptr, &address) == 0 ||
            api.read(oldType, address, values.Get()) == 0)
            return Report(kKfs2ErrRecord, kKfs2MsgInsertFailed);
        target.MakeCurrent();
        uint32_t stored;
        if (kfs_insert(table.GetTypeNumber(), values.Get(), &stored) != 1) {
            XiString text;
            LookupString(text, kKfs2MsgInsertFailed);
            table.ReportError(kKfs2ErrRecord, text);
            table.GetErrorReceiver()->ForwardTo(GetErrorReceiver());
            return false;
        }
    }
    return true;
}
