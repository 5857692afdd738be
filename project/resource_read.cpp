/*
 * Finds a project's resources by name, opens readers over them from script files or from blocks of
 * the binary project file, and manages the bitmaps kept in that file. The reading methods pass
 * through ReadEntry or ReadResourceAs to ReadResource, which picks the source and leaves the out
 * handle unset when there is nothing to open. LoadBitmapTable fills the bitmap list by reading one
 * reserved resource the same way; the other bitmap methods work on that list and on the file's
 * blocks.
 */
#include <cstring>

#include "core/blob.h"
#include "core/defs/binary_record.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "project/project.h"
#include "project/project_schema.h"
#include "script/reader/file_stream.h"
#include "script/reader/text_parser.h"

namespace {

// One hook shared by all projects of the process, null when unused. ReadResource calls it at its
// start, before it is known whether anything can be read.
void (*gResourceReadHook)() = nullptr;

// Installs the project's node-created hook for the life of the object.
class NodeHookScope {
public:
    // The current hook is fetched before it is replaced, so scopes can nest: a read made inside
    // another read puts the outer one's hook back when it ends.
    explicit NodeHookScope(XiResNodeCreatedHook hook) : previous_(XiResNodeImp::GetNodeCreatedHook()) {
        XiResNodeImp::SetNodeCreatedHook(hook);
    }
    ~NodeHookScope() { XiResNodeImp::SetNodeCreatedHook(previous_); }

    // A copy would restore the previous hook a second time, possibly while another scope is
    // active.
    NodeHookScope(const NodeHookScope&) = delete;
    NodeHookScope& operator=(const NodeHookScope&) = delete;

private:
    XiResNodeCreatedHook previous_;
};

} // namespace

void XiResProjectImp::SetResourceReadHook(void (*hook)()) noexcept {
    gResourceReadHook = hook;
}

// ---- lookup ----

int32_t XiResProjectImp::SearchTable(const XiString& name) const {
    return resourceIndex_.Find(resources_, name);
}

XiString XiResProjectImp::LookupName(const XiString& name) {
    // Cuts at the first dot only: "Lib.Form.A" becomes "Form.A", and "Lib." becomes an empty name.
    // FindEntry does not do this itself, so callers that accept prefixed names must come through
    // here first.
    const char* dot = std::strchr(name.c_str(), '.');
    if (!dot)
        return name;
    return XiString(dot + 1);
}

// The entry stays the property of the resource table: callers must not delete it, nor keep the
// pointer past DeleteResources.
XiResResourceEntry* XiResProjectImp::FindEntry(const XiString& name) const {
    const int32_t index = SearchTable(name);
    return index < 0 ? nullptr : GetResourceEntry(index);
}

void XiResProjectImp::ReadEntry(XiResource& out, const XiString& name, int32_t count, const int32_t* typeIds,
                                const XiString& typeName, uint8_t flag, bool anyType, bool keepDirectory) {
    out.Reset();
    const XiString looked = LookupName(name);
    XiResResourceEntry* entry = FindEntry(looked);
    if (!entry) {
        ReportMessage(kXiErrNoResource, kXiMsgCannotFindResource, looked);
        return;
    }
    // With anyType the list of ids is not looked at. Otherwise one equal id is enough, and an
    // empty list matches nothing and ends in the error about the type.
    bool matches = anyType;
    for (int32_t i = 0; !matches && i < count; ++i)
        matches = typeIds[i] == entry->GetTypeId();
    if (!matches) {
        XiString message;
        LookupMessage(message, kXiMsgResourceOfOtherType, looked, typeName);
        errors_->Report(kXiErrContent, message);
        return;
    }
    // ReadResource overwrites the entry's directory with the place where the script was found, so
    // the old value is copied beforehand for callers that want it kept.
    const XiString directory = entry->directory;
    ReadResource(out, *entry, flag);
    if (keepDirectory)
        entry->directory = directory;
}

void XiResProjectImp::FindResource(XiResource& out, const XiString& name, int32_t count,
                                   const XiString& typeName, const int32_t* typeIds, uint8_t flag) {
    ReadEntry(out, name, count, typeIds, typeName, flag, false, false);
}

void XiResProjectImp::GetResource(XiResource& out, const XiString& name, int32_t typeId,
                                  const XiString& typeName, uint8_t flag) {
    // Type id 0 stands for any type. The address of the parameter serves as a list of one id,
    // which works because ReadEntry uses it only during the call.
    ReadEntry(out, name, 1, &typeId, typeName, flag, typeId == 0, false);
}

void XiResProjectImp::PeekResource(XiResource& out, const XiString& name, int32_t typeId,
                                   const XiString& typeName, uint8_t flag) {
    // Differs from GetResource only in the last argument: the entry's directory is the same after
    // the call as before it.
    ReadEntry(out, name, 1, &typeId, typeName, flag, typeId == 0, true);
}

// Reads a resource against a definition other than its own. ReadResource takes the definition from
// the entry, so the given one is swapped in for the call and the entry's own is put back
// afterwards; meanwhile GetTypeId answers for the substitute.
void XiResProjectImp::ReadResourceAs(XiResource& out, const XiString& name, const XiResProperty& definition) {
    out.Reset();
    const XiString looked = LookupName(name);
    XiResResourceEntry* entry = FindEntry(looked);
    if (!entry) {
        ReportMessage(kXiErrNoResource, kXiMsgCannotFindResource, looked);
        return;
    }
    // The stack holds the names being read through this method. If A is read, leads to B, and B
    // leads back to A, the second request for A is reported with B, the last name on the stack,
    // instead of recursing without end.
    if (loadingStack_.Find(looked) >= 0) {
        XiString message;
        LookupMessage(message, kXiMsgResourceBeingRead, looked,
                      loadingStack_.At(loadingStack_.GetCount() - 1));
        errors_->Report(kXiErrContent, message);
        return;
    }
    loadingStack_.Append(looked);
    const XiResProperty own = entry->definition;
    entry->definition = definition;
    ReadResource(out, *entry, 0);
    entry->definition = own;
    // The name is removed only if it is still on top, so an entry belonging to another read is not
    // taken off by mistake.
    const int32_t last = loadingStack_.GetCount() - 1;
    if (last >= 0 && std::strcmp(loadingStack_.At(last).c_str(), looked.c_str()) == 0)
        loadingStack_.RemoveAt(last);
}

// ---- reading ----

void XiResProjectImp::ReadResource(XiResource& out, XiResResourceEntry& entry, uint8_t flag) {
    out.Reset();
    if (gResourceReadHook)
        gResourceReadHook();
    // For strings the base project comes first, and what it returns wins over this project's own
    // entry. After a miss errors_ is cleared, because the script branch below opens a reader only
    // while the error code is 0.
    if (entry.isStringResource && baseProject_.IsSet()) {
        baseProject_->GetResource(out, entry.name, 0, XiString(), 0);
        if (out.IsSet())
            return;
        errors_->Clear();
    }
    if (entry.isStringResource)
        flag = 1;

    if (binaryFile_.IsEmpty()) {
        if (entry.definition.IsEmpty())
            return;
        // From here on the branch has a single way out, through LeaveProjectDirectory. An early
        // return added in between would leave the project directory entered.
        EnterProjectDirectory();
        XiHandle<XiResCharStreamImp> file(
            new XiResFileStreamImp(JoinPath(entry.directory, entry.fileName), includePath_, errors_,
                                   XiHandle<XiResProjectImp>(this), entry.name));
        XiResStream parser(new XiResParseImp(file, errors_, flag));
        // Tested after the file and the parser are built, so a failure to open ends here with out
        // unset. An error code still pending from before has the same effect.
        if (errors_->GetCode() == 0) {
            XiString source;
            // The source's own name is split back into the entry, so the next read joins the
            // directory where the file was found with its bare name.
            parser->GetSourceName(source);
            SplitPath(source, entry.directory, entry.fileName);
            NodeHookScope hook(nodeCreatedHook_);
            out = XiResource(new XiResourceImp(parser, entry.definition, variableContext_, errors_, this,
                                               readerOption_, 2, 1));
        }
        LeaveProjectDirectory();
        return;
    }

    // An entry without a block, or a closed file, gives an unset result and no message.
    if (entry.blockId == -1 || !binaryFile_->IsOpen())
        return;
    NodeHookScope hook(nodeCreatedHook_);
    XiResBinaryBlock block;
    binaryFile_->OpenBlock(block, static_cast<uint32_t>(entry.blockId));
    XiHandle<XiResBinaryStreamImp> binary(
        new XiResBinaryStreamImp(block, errors_, flag, resolvePropertyIds_));
    binary->SetResourceName(entry.name);
    XiResStream stream(binary);
    // The strings have one fixed schema, which a binary table names by no
    // usable id: read with the entry's own stand-in, the block would give no
    // strings.
    XiResProperty definition = entry.definition;
    if (entry.isStringResource) {
        XiResProperty strings;
        XiStringsSchema()->FindPropertyByName(strings, XiString("Strings"), nullptr);
        if (strings.IsSet())
            definition = strings;
    }
    out = XiResource(
        new XiResourceImp(stream, definition, variableContext_, errors_, this, readerOption_, 2, 1));
    // Read without the schema, the definitions are unnamed stand-ins: the
    // script definition names them in messages.
    if (!resolvePropertyIds_)
        out->SetNamingSchema(rootSchema_);
}

// ---- bitmaps ----

void XiResProjectImp::LoadBitmapTable() {
    // A pending error stops the load at once. Otherwise the Clear below, meant for a missing
    // table, would wipe it out as well.
    if (errors_->GetCode() != 0)
        return;
    XiResource reader;
    GetResource(reader, XiString(kXiBitmapTableName), kXiBitmapTableType, XiString(), 0);
    // A project need not have a bitmap table, so the error left by the failed lookup is dropped
    // and the list stays as it was.
    if (reader.IsEmpty()) {
        errors_->Clear();
        return;
    }
    while (reader->Next()) {
        // The first item that is not a composite of keyword 41 ends the load; the bitmaps appended
        // up to then remain.
        if (reader->GetKeywordId() != kXiBitmapRecord || !reader->ExpectComposite())
            return;
        XiResBitmapEntry* record = nullptr;
        while (reader->Next()) {
            switch (reader->GetKeywordId()) {
            case kXiPkName:
                // The name opens a record: a block, size or timestamp that comes before it is
                // skipped. A second name in the same composite discards the first record and
                // starts again with block -1 and size 0.
                delete record;
                record = new XiResBitmapEntry(reader->GetString());
                break;
            case kXiPkOffset:
                if (record)
                    record->blockPosition = reader->GetLong();
                break;
            case kXiBitmapSize:
                if (record)
                    record->size = reader->GetLong();
                break;
            case kXiPkTimestamp:
                if (record)
                    record->timestamp = reader->GetString();
                break;
            default:
                // Anything else ends the table.
                delete record;
                return;
            }
        }
        // A record without a name has nothing to be found by; one without a
        // block or size cannot be read.
        if (record && record->blockPosition >= 0 && record->size >= 0)
            bitmaps_.Append(record);
        else
            delete record;
    }
}

// Returns a new[] array that the caller must release with delete[]. Names are compared with case,
// and the first match decides: if its block cannot be read the result is null, and no later record
// is tried. The size argument is written only on success.
uint8_t* XiResProjectImp::ReadBitmapBlock(const XiString& name, int32_t& size) {
    if (binaryFile_.IsEmpty() || !binaryFile_->IsOpen())
        return nullptr;
    for (int32_t i = 0; i < bitmaps_.GetCount(); ++i) {
        const XiResBitmapEntry* record = GetBitmapEntry(i);
        if (std::strcmp(record->name.c_str(), name.c_str()) != 0)
            continue;
        // The size is the file's claim: never more than the file holds.
        if (record->size < 0 || static_cast<uint32_t>(record->size) > binaryFile_->GetStoreSize())
            return nullptr;
        XiResBinaryBlock block;
        binaryFile_->OpenBlock(block, static_cast<uint32_t>(record->blockPosition));
        // At least one byte is allocated, so an empty bitmap gives a valid pointer with size 0 and
        // can be told apart from the null of a failure.
        uint8_t* bytes = new uint8_t[record->size > 0 ? record->size : 1];
        if (record->size > 0 && !block->Read(bytes, static_cast<uint32_t>(record->size))) {
            delete[] bytes;
            return nullptr;
        }
        size = record->size;
        return bytes;
    }
    return nullptr;
}

bool XiResProjectImp::AddBitmap(const XiString& name, const XiHandle<XiBlobImp>& blob,
                                const XiString& timestamp) {
    // A file that is closed, damaged or has an unaccepted header is refused before a block is
    // started in it.
    if (binaryFile_.IsEmpty() || !binaryFile_->IsOpen() || binaryFile_->IsDamaged() ||
        !binaryFile_->IsHeaderAccepted())
        return false;
    XiResBinaryBlock block;
    binaryFile_->NewBlock(block);
    // An unset blob is stored as an empty bitmap: the write is skipped, but the block is still
    // finished.
    const uint32_t size = blob.IsSet() ? blob->GetSize() : 0;
    if ((size > 0 && !block->Write(blob->GetData(), size)) || !block->Finish()) {
        // A failed write may already have taken space in the file, so its chain is given back;
        // kNone means there is none to free.
        if (block->GetFirstPosition() != XiResBinaryDataImp::kNone)
            binaryFile_->FreeChain(block->GetFirstPosition());
        return false;
    }
    // Made only after the block is finished, so the list never refers to half-written data.
    // Replacing a bitmap takes RemoveBitmap first, since lookups stop at the first equal name.
    auto* record = new XiResBitmapEntry(name);
    record->blockPosition = static_cast<int32_t>(block->GetFirstPosition());
    record->size = static_cast<int32_t>(size);
    record->timestamp = timestamp;
    bitmaps_.Append(record);
    modified_ = 1;
    bitmapsModified_ = 1;
    return true;
}

bool XiResProjectImp::RemoveBitmap(const XiString& name) {
    if (binaryFile_.IsEmpty())
        return false;
    for (int32_t i = 0; i < bitmaps_.GetCount(); ++i) {
        const XiResBitmapEntry* record = GetBitmapEntry(i);
        if (std::strcmp(record->name.c_str(), name.c_str()) != 0)
            continue;
        // The array holds untyped pointers; the cast is needed for delete to run the record's
        // destructor, which releases its strings.
        delete static_cast<XiResBitmapEntry*>(bitmaps_.RemoveAt(i));
        modified_ = 1;
        bitmapsModified_ = 1;
        return true;
    }
    return false;
}

// ---- by name and index ----

bool XiResProjectImp::SetResourceGeneratedBy(const XiString& name, const XiString& text) {
    // Setting the text it already has returns false and leaves modified_ alone, so an unchanged
    // project is not marked. The name index needs no notice, as the resource's name stays the
    // same.
    XiResResourceEntry* entry = FindEntry(name);
    if (!entry || std::strcmp(entry->generatedBy.c_str(), text.c_str()) == 0)
        return false;
    entry->generatedBy = text;
    modified_ = 1;
    return true;
}

void XiResProjectImp::DeleteResources() {
    // The table holds plain pointers, so the entries are deleted before the array is emptied. The
    // index must be told: a table refilled to the same count would pass its count check with old
    // positions.
    for (int32_t i = 0; i < resources_.GetCount(); ++i)
        delete GetResourceEntry(i);
    resources_.RemoveAll();
    resourceIndex_.Invalidate();
}

// An unknown name gives an empty value and reports nothing, here and in the next two methods. The
// name is used as given, without cutting a prefix.
XiResProperty XiResProjectImp::GetResourceDefinition(const XiString& name) const {
    const XiResResourceEntry* entry = FindEntry(name);
    return entry ? entry->definition : XiResProperty();
}

XiString XiResProjectImp::GetResourceFileName(const XiString& name) const {
    const XiResResourceEntry* entry = FindEntry(name);
    return entry ? entry->fileName : XiString();
}

XiString XiResProjectImp::GetResourceDirectory(const XiString& name) const {
    const XiResResourceEntry* entry = FindEntry(name);
    return entry ? entry->directory : XiString();
}

// Compares with case, unlike FindEntry, and therefore walks the table instead of using the index:
// with "Main" stored, "main" is not found here although FindEntry finds it.
bool XiResProjectImp::HasResource(const XiString& name) const {
    for (int32_t i = 0; i < resources_.GetCount(); ++i) {
        if (std::strcmp(GetResourceEntry(i)->name.c_str(), name.c_str()) == 0)
            return true;
    }
    return false;
}

XiString XiResProjectImp::GetResourceDescriptionAt(int32_t index) const {
    // The index must be that of an existing entry; there is no empty fallback as in the lookups by
    // name.
    return GetResourceEntry(index)->description;
}

XiString XiResProjectImp::GetResourceResultTypeAt(int32_t index) const {
    return GetResourceEntry(index)->resultType;
}
