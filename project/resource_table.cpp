/*
 * Keeps a project's resources and bitmaps as a table in memory and saves them, string resources
 * standing before all others. With a binary file set, contents go into chains of blocks and the
 * entry holds the first position; otherwise a resource is a text file reached from the project
 * directory and replaced through a temporary. Adding and removing entries marks the table
 * modified. Save then writes the bitmap table as a resource of its own, builds one node from the
 * project's fields and entries, and stores that node as the new root block or as the project file.
 */
#include <atomic>
#include <cstring>
#include <string>

#include <unistd.h>

#include "core/blob.h"
#include "core/date_time.h"
#include "core/defs/binary_record.h"
#include "core/defs/node_builder.h"
#include "core/defs/text_writer.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "platform/os/file_share.h"
#include "platform/os/temp_file_name.h"
#include "project/project.h"
#include "project/project_schema.h"

namespace {

constexpr int32_t kCodeFile = 108;

// Position meaning that there is no block. Stored in an entry's blockId it reads as -1, the value
// tested before a chain is freed.
constexpr uint32_t kNone = XiResBinaryDataImp::kNone;

// Current time in the same sort key form that GetResourceTimestamp makes from a file's
// modification time.
XiString Now() {
    XiDateTimeImp now(XiDateTimeImp::kModeNow);
    return now.GetSortKey();
}

// A name beside the file, unique within the process, for writing the new
// contents before they replace the old ones.
XiString TemporaryName(const XiString& fileName) {
    // One counter serves all calls, so two writes of the same file still get different names; the
    // process id keeps other processes apart.
    static std::atomic<uint32_t> counter{0};
    XiString name = fileName;
    XiString suffix;
    // In process 812 the first name for "a.qnr" is "a.qnr.~812.0~", and the next call ends in
    // ".~812.1~".
    suffix.Format(".~%d.%u~", static_cast<int>(::getpid()), counter++);
    name.Append(suffix);
    return name;
}

// The value is set only when the node could be begun, so it cannot land on the node before it.
bool AddText(XiResNodeBuilder& builder, int32_t id, const XiString& text) {
    return builder.BeginNode(id) && builder.SetValue(XiValue(text));
}

bool AddLong(XiResNodeBuilder& builder, int32_t id, int32_t number) {
    return builder.BeginNode(id) && builder.SetValue(XiValue(number));
}

} // namespace

// ---- indexed access ----

void XiResProjectImp::GetResourceAt(XiResource& out, int32_t index, XiString& name,
                                    uint8_t& isStringResource) {
    // The entry is used without a test, so the index must lie between 0 and the resource count
    // less one. A negative answer from FindResourceIndex must not be passed on.
    XiResResourceEntry* entry = GetResourceEntry(index);
    name = entry->name;
    isStringResource = entry->isStringResource;
    ReadResource(out, *entry, 0);
}

XiResProperty XiResProjectImp::GetResourceInfoAt(int32_t index, XiString& name, XiString& fileName,
                                                 XiString& description, XiString& resultType) const {
    const XiResResourceEntry* entry = GetResourceEntry(index);
    name = entry->name;
    fileName = entry->fileName;
    description = entry->description;
    resultType = entry->resultType;
    return entry->definition;
}

XiResProperty XiResProjectImp::GetResourceInfoAt(int32_t index, XiString& name, XiString& fileName,
                                                 XiString& generatedBy) const {
    const XiResResourceEntry* entry = GetResourceEntry(index);
    name = entry->name;
    fileName = entry->fileName;
    generatedBy = entry->generatedBy;
    return entry->definition;
}

void XiResProjectImp::GetResourceNameAt(int32_t index, XiString& name, uint8_t& isStringResource,
                                        XiString& timestamp) const {
    const XiResResourceEntry* entry = GetResourceEntry(index);
    name = entry->name;
    isStringResource = entry->isStringResource;
    timestamp = entry->timestamp;
}

// Negative when the name is not in the table. The index holds only until the table changes: a new
// string resource moves all the others up by one.
int32_t XiResProjectImp::FindResourceIndex(const XiString& name) const {
    return SearchTable(name);
}

// Asks up to three sources in turn: the base project for a string resource, the stored timestamp
// in a binary project, and the file's modification time in a text project. An empty text means
// that no time is known.
XiString XiResProjectImp::GetResourceTimestamp(const XiString& name) {
    XiResResourceEntry* entry = FindEntry(name);
    if (!entry)
        return XiString();
    const bool fromBase = entry->isStringResource && baseProject_.IsSet();
    if (fromBase) {
        XiString answer = baseProject_->GetResourceTimestamp(name);
        // An empty answer from the base project is not final; the entry's own sources are asked
        // next.
        if (!answer.IsEmpty())
            return answer;
    }
    if (binaryFile_.IsSet())
        return entry->timestamp;
    if (entry->fileName.IsEmpty())
        return XiString();
    long long seconds = 0;
    // The path may be relative to the project directory, so the file is looked up between Enter
    // and Leave. The result is kept in a variable so that no return skips the Leave.
    EnterProjectDirectory();
    const bool found =
        plat::GetModificationTime(JoinPath(entry->directory, entry->fileName).c_str(), seconds);
    LeaveProjectDirectory();
    if (!found)
        return XiString();
    // A modification time of zero counts as unknown and is never turned into a stamp.
    if (seconds == 0)
        return fromBase ? baseProject_->GetResourceTimestamp(name) : XiString();
    XiDateTimeImp stamp(static_cast<time_t>(seconds));
    return stamp.GetSortKey();
}

// ---- changing the table ----

int32_t XiResProjectImp::CountLeadingStringResources() const {
    // Relies on InsertEntry keeping string resources in front. The count is therefore also the
    // index of the first other resource, or the table's size if there is none.
    int32_t count = 0;
    while (count < resources_.GetCount() && GetResourceEntry(count)->isStringResource)
        ++count;
    return count;
}

// Takes ownership of the entry, which RemoveResource later deletes. Callers check for duplicate
// names first, as nothing here does.
void XiResProjectImp::InsertEntry(XiResResourceEntry* entry) {
    if (entry->isStringResource) {
        // With S1, S2, R1 in the table, a new string resource goes to index 2 and R1 moves from 2
        // to 3.
        resources_.InsertAt(entry, CountLeadingStringResources());
        // The positions behind the new entry have shifted, so the name index is dropped. Appending
        // shifts nothing, and there the index is merely told of the addition.
        resourceIndex_.Invalidate();
    } else {
        resources_.Append(entry);
        resourceIndex_.Appended(resources_);
    }
    modified_ = 1;
}

// All checks come before the entry is made, so a refused call leaves the table unchanged and has
// reported why.
bool XiResProjectImp::AddResource(const XiString& name, const XiString& fileName,
                                  const XiString& rootDefinitionName, uint8_t isStringResource,
                                  const XiString& generatedBy, const XiString& directory) {
    if (!writable_) {
        ReportMessage(kXiErrCannotWrite, kXiMsgProjectCannotChange, spareText_);
        return false;
    }
    if (SearchTable(name) >= 0) {
        ReportMessage(kXiErrNoResource, kXiMsgDuplicateResource, name);
        return false;
    }
    XiResProperty definition;
    rootSchema_->FindPropertyByName(definition, rootDefinitionName, nullptr);
    // An unknown definition name is an error in a text project only. A binary project goes on with
    // an empty composite as the definition.
    if (definition.IsEmpty()) {
        if (binaryFile_.IsEmpty()) {
            ReportMessage(kXiErrNoResource, kXiMsgUnknownPropertyDefinition, rootDefinitionName);
            return false;
        }
        definition = XiResProperty(new XiResCompositePropertyImp());
    }
    const XiString normalName = NormalizePath(fileName);
    auto* entry = new XiResResourceEntry(name, normalName, definition, isStringResource, generatedBy);
    entry->directory = NormalizePath(directory);
    // "forms" becomes "forms/", while an empty directory stays empty, as a lone slash would mean
    // the file system's root.
    if (!entry->directory.IsEmpty() && entry->directory[entry->directory.GetLength() - 1] != '/')
        entry->directory.AppendChar('/');
    // BuildProjectNode prefers this name to one joined from directory and file name.
    entry->givenFileName = normalName;
    InsertEntry(entry);
    return true;
}

// Makes the definition on the spot from the keyword id instead of looking it up in the root
// schema. It has no name, so IsSchemaType rejects it and a text project file records no type for
// the resource.
bool XiResProjectImp::AddResourceOfNewType(const XiString& name, const XiString& fileName, int32_t keywordId,
                                           uint8_t isStringResource, const XiString& description,
                                           const XiString& resultType) {
    if (!writable_) {
        ReportMessage(kXiErrCannotWrite, kXiMsgProjectCannotChange, spareText_);
        return false;
    }
    if (SearchTable(name) >= 0) {
        ReportMessage(kXiErrNoResource, kXiMsgDuplicateResource, name);
        return false;
    }
    XiResProperty definition(new XiResCompositePropertyImp(XiString(), keywordId));
    auto* entry = new XiResResourceEntry(name, fileName, definition, isStringResource, XiString());
    entry->description = description;
    entry->resultType = resultType;
    InsertEntry(entry);
    return true;
}

// On success the caller owns the new chain and has to record its first position, then free the one
// it replaces. Success with kNone is possible, so the result and not the position tells whether
// the write worked.
bool XiResProjectImp::WriteNodeAsBlock(const XiResNode& node, uint32_t& first) {
    first = kNone;
    if (binaryFile_.IsEmpty() || !binaryFile_->IsOpen() || binaryFile_->IsDamaged() ||
        !binaryFile_->IsHeaderAccepted())
        return false;
    XiResBinaryBlock block;
    binaryFile_->NewBlock(block);
    bool ok;
    {
        // The inner scope releases this handle on the output before Finish is called on the block
        // beneath it.
        XiHandle<XiResOutputBinaryImp> output(new XiResOutputBinaryImp(block, errors_));
        ok = node->WriteTo(output, kXiNoRootHeader, kXiWriteInOrder);
    }
    // Finish stands first so that it runs even after a failed write; Flush runs only if both
    // succeeded.
    ok = block->Finish() && ok && binaryFile_->Flush();
    // A node without records has no block: it is written as none (-1).
    first = block->GetFirstPosition();
    // A failed write gives back the blocks it had already taken, so the caller has nothing to
    // free.
    if (!ok && first != kNone) {
        binaryFile_->FreeChain(first);
        first = kNone;
    }
    return ok;
}

// Writes to a temporary and replaces the target only after a complete write and close, so a
// failure on the way leaves the old contents in place.
bool XiResProjectImp::WriteNodeAsText(const XiString& fileName, const XiResNode& node, uint8_t byPosition) {
    const std::string target = plat::ResolvePath(fileName.c_str());
    std::string name = TemporaryName(XiString(target.c_str())).c_str();
    // Made anew, never through a link or over a file left there.
    const int made = plat::CreateBeside(name, target);
    const XiString temporary(name.c_str());
    // The file is only created here and closed at once, because the text writer opens it again by
    // name. When creation failed there is no descriptor to close.
    bool ok = made >= 0 && ::close(made) == 0;
    if (!ok && !errors_.IsEmpty()) {
        // What the writer reports of a file it cannot open.
        XiString message;
        LookupString(message, kXiMsgCannotWriteFile, temporary);
        errors_->Report(kXiErrCannotWrite, message);
    } else if (ok) {
        XiHandle<XiResOutputTextImp> output(new XiResOutputTextImp(temporary, errors_, 0));
        ok = output->IsOpen() && node->WriteTo(output, kXiNoRootHeader, byPosition);
        // Close is called whatever the write gave, and its own failure counts too.
        ok = output->Close() && ok;
    }
    if (ok && !plat::ReplaceFile(temporary.c_str(), fileName.c_str())) {
        XiString message;
        LookupMessage(message, kXiMsgCannotWriteFile, fileName);
        errors_->Report(kXiErrCannotWrite, message);
        // Sends a failed replacement into the clean-up below. The test of made there keeps a file
        // that this call did not create from being deleted.
        ok = false;
    }
    // The write failed already and has been reported; a temporary that
    // cannot be removed changes nothing of that.
    if (!ok && made >= 0)
        (void)plat::DeleteFile(temporary.c_str());
    return ok;
}

// The entry must exist already. The timestamp is stored only in a binary project; in a text
// project GetResourceTimestamp takes the time from the file.
bool XiResProjectImp::WriteResource(const XiString& name, const XiResNode& node, const XiString& timestamp,
                                    uint8_t byPosition) {
    XiResResourceEntry* entry = FindEntry(name);
    if (!entry) {
        ReportMessage(kXiErrNoResource, kXiMsgCannotFindResource, name);
        return false;
    }
    if (binaryFile_.IsSet()) {
        uint32_t first = kNone;
        // The new chain is written before the old one is freed, so a failed write leaves the entry
        // on its old block. If blockId is 40 and the new chain starts at 96, chain 40 is freed and
        // blockId becomes 96.
        const bool ok = WriteNodeAsBlock(node, first);
        if (ok) {
            if (entry->blockId != -1)
                binaryFile_->FreeChain(static_cast<uint32_t>(entry->blockId));
            entry->blockId = static_cast<int32_t>(first);
            // The table now points at the new block: unless the next save
            // writes it, the file keeps pointing at the freed one.
            modified_ = 1;
        }
        entry->timestamp = timestamp;
        return ok;
    }
    if (entry->definition.IsEmpty())
        return false;
    EnterProjectDirectory();
    const bool ok =
        lastEnterSucceeded_ && WriteNodeAsText(JoinPath(entry->directory, entry->fileName), node, byPosition);
    LeaveProjectDirectory();
    return ok;
}

// In a text project, mode 1 also deletes the resource's file and any other mode leaves it. In a
// binary project the block chain is freed whatever the mode.
bool XiResProjectImp::RemoveResource(const XiString& name, int32_t mode) {
    if (!writable_) {
        ReportMessage(kXiErrCannotWrite, kXiMsgProjectCannotChange, spareText_);
        return false;
    }
    XiResResourceEntry* entry = FindEntry(name);
    if (!entry) {
        ReportMessage(kXiErrNoResource, kXiMsgCannotFindResource, name);
        return false;
    }
    if (binaryFile_.IsEmpty()) {
        if (!entry->fileName.IsEmpty() && mode == 1) {
            EnterProjectDirectory();
            // A file that cannot be deleted is reported, but the entry is still removed and the
            // call succeeds.
            if (!plat::DeleteFile(JoinPath(entry->directory, entry->fileName).c_str()))
                ReportMessage(kCodeFile, kXiMsgCannotDeleteFile, entry->fileName);
            LeaveProjectDirectory();
        }
    } else if (entry->blockId != -1) {
        binaryFile_->FreeChain(static_cast<uint32_t>(entry->blockId));
    }
    const int32_t index = SearchTable(name);
    // RemoveAt only hands the pointer back; the table owns its entries, so the entry is deleted
    // here. Its name and block must not be used after this line.
    delete static_cast<XiResResourceEntry*>(resources_.RemoveAt(index));
    resourceIndex_.Invalidate();
    modified_ = 1;
    return true;
}

bool XiResProjectImp::RenameResource(const XiString& name, const XiString& newName) {
    XiResResourceEntry* entry = FindEntry(name);
    if (!entry)
        return false;
    entry->name = newName;
    // The entry keeps its position, but the index still knows it by the old name.
    resourceIndex_.Invalidate();
    return true;
}

// ---- bitmaps ----

bool XiResProjectImp::GetBitmapNameAt(XiString& name, int32_t index) const {
    // A bad index gives an empty name and false, so callers can count up until the call fails.
    if (index < 0 || index >= bitmaps_.GetCount()) {
        name.Empty();
        return false;
    }
    name = GetBitmapEntry(index)->name;
    return true;
}

// Compares names exactly, case included, and takes the first match. An unknown bitmap leaves the
// output empty.
void XiResProjectImp::GetBitmapTimestamp(XiString& out, const XiString& name) const {
    out.Empty();
    for (int32_t i = 0; i < bitmaps_.GetCount(); ++i) {
        if (std::strcmp(GetBitmapEntry(i)->name.c_str(), name.c_str()) == 0) {
            out = GetBitmapEntry(i)->timestamp;
            return;
        }
    }
}

void XiResProjectImp::GetBitmapData(XiHandle<XiBlobImp>& out, const XiString& name) {
    out.Reset();
    int32_t size = 0;
    uint8_t* bytes = ReadBitmapBlock(name, size);
    if (!bytes)
        return;
    out = XiHandle<XiBlobImp>(new XiBlobImp(static_cast<uint32_t>(size), bytes));
    // The array from ReadBitmapBlock belongs to this method and is freed once the blob has been
    // built. With no array, the output stays an empty handle.
    delete[] bytes;
}

// ---- context definitions ----

bool XiResProjectImp::SetActionsDefinition(const XiString& name) {
    // The definition has to be in the root schema by now; an unknown name returns false and leaves
    // the context's present schema in force.
    XiResProperty definition;
    rootSchema_->FindPropertyByName(definition, name, nullptr);
    if (definition.IsEmpty())
        return false;
    variableContext_->SetActionsSchema(definition);
    return true;
}

bool XiResProjectImp::SetVariableTypeDefinition(const XiString& name) {
    XiResProperty definition;
    rootSchema_->FindPropertyByName(definition, name, nullptr);
    if (definition.IsEmpty())
        return false;
    variableContext_->SetDataTypeSchema(definition);
    return true;
}

// ---- saving ----

bool XiResProjectImp::SaveBitmapTable() {
    // Builds one composite record for each bitmap and stores them all as an ordinary resource of
    // this project, under a fixed name.
    XiResNodeBuilder builder{XiHandle<XiResCompositePropertyImp>(new XiResCompositePropertyImp())};
    for (int32_t i = 0; i < bitmaps_.GetCount(); ++i) {
        const XiResBitmapEntry* record = GetBitmapEntry(i);
        builder.AddProperty(kXiBitmapRecord, kXiKindComposite);
        builder.AddProperty(kXiPkName, kXiKindString);
        // Texts and 32-bit numbers set on properties of their own kinds
        // always convert.
        (void)builder.SetValue(XiValue(record->name));
        builder.AddProperty(kXiPkOffset, kXiKindLong);
        (void)builder.SetValue(XiValue(record->blockPosition));
        builder.AddProperty(kXiBitmapSize, kXiKindLong);
        (void)builder.SetValue(XiValue(record->size));
        builder.AddProperty(kXiPkTimestamp, kXiKindString);
        (void)builder.SetValue(XiValue(record->timestamp));
        builder.EndComposite(kXiBitmapRecord);
    }
    const XiString tableName(kXiBitmapTableName);
    // The first save adds the table resource; later ones find it and only replace its contents.
    if (SearchTable(tableName) < 0 &&
        !AddResourceOfNewType(tableName, XiString(), kXiBitmapTableType, 0, XiString(), XiString()))
        return false;
    if (!WriteResource(tableName, builder.Root(), Now(), 0))
        return false;
    // Cleared only after the write, so a failed save writes the table again next time.
    bitmapsModified_ = 0;
    return true;
}

// True only if the root schema finds the definition's name, so a text project file does not name a
// type that AddResource would reject as unknown.
bool XiResProjectImp::IsSchemaType(const XiResProperty& definition) const {
    if (definition.IsEmpty() || definition->GetName().IsEmpty())
        return false;
    XiResProperty named;
    rootSchema_->FindPropertyByName(named, definition->GetName(), nullptr);
    return named.IsSet();
}

void XiResProjectImp::BuildProjectNode(XiResNode& out) {
    XiResNodeBuilder builder(XiProjectSchema());
    const bool binary = binaryFile_.IsSet();
    if (!includePath_.IsEmpty())
        AddText(builder, kXiPkIncludePath, includePath_);
    if (!description_.IsEmpty())
        AddText(builder, kXiPkDescription, description_);

    // Ends the first loop and starts the second. With five entries of which two are string
    // resources, indexes 0 and 1 are written before the script definition and 2 to 4 after it.
    const int32_t strings = CountLeadingStringResources();
    for (int32_t i = 0; i < strings; ++i) {
        const XiResResourceEntry* entry = GetResourceEntry(i);
        builder.BeginNode(kXiPkStringResource);
        AddText(builder, kXiPkName, entry->name);
        // A text project records where the file is and its type by name; a binary one records the
        // definition's id, the first block and the timestamp.
        if (!binary) {
            AddText(builder, kXiPkFileName, entry->fileName);
            if (entry->definition.IsSet())
                AddText(builder, kXiPkResourceType, entry->definition->GetName());
        } else {
            if (entry->definition.IsSet())
                AddLong(builder, kXiPkProperyId, entry->definition->GetId());
            AddLong(builder, kXiPkOffset, entry->blockId);
            AddText(builder, kXiPkTimestamp, entry->timestamp);
        }
        builder.EndComposite(kXiPkStringResource);
    }

    // Written even when empty, unlike the optional fields around it.
    AddText(builder, kXiPkScriptDefinition, scriptDefinition_);
    if (!version_.IsEmpty())
        AddText(builder, kXiPkVersion, version_);
    if (!resourceKey_.IsEmpty())
        AddText(builder, kXiPkResourceKey, resourceKey_);
    if (!applicationName_.IsEmpty())
        AddText(builder, kXiPkApplicationName, applicationName_);

    for (int32_t i = strings; i < resources_.GetCount(); ++i) {
        const XiResResourceEntry* entry = GetResourceEntry(i);
        builder.BeginNode(kXiPkResource);
        AddText(builder, kXiPkName, entry->name);
        if (!binary) {
            AddText(builder, kXiPkFileName,
                    entry->givenFileName.IsEmpty() ? JoinPath(entry->directory, entry->fileName)
                                                   : entry->givenFileName);
            if (IsSchemaType(entry->definition))
                AddText(builder, kXiPkResourceType, entry->definition->GetName());
        } else {
            if (entry->definition.IsSet())
                AddLong(builder, kXiPkProperyId, entry->definition->GetId());
            AddLong(builder, kXiPkOffset, entry->blockId);
            AddText(builder, kXiPkTimestamp, entry->timestamp);
        }
        // Both forms keep what the table holds of the resource.
        if (!entry->generatedBy.IsEmpty())
            AddText(builder, kXiPkGeneratedBy, entry->generatedBy);
        if (!entry->description.IsEmpty())
            AddText(builder, kXiPkDescription, entry->description);
        if (!entry->resultType.IsEmpty())
            AddText(builder, kXiPkResultType, entry->resultType);
        builder.EndComposite(kXiPkResource);
    }
    out = builder.Root();
}

// An unmodified project succeeds without touching the disk.
bool XiResProjectImp::Save() {
    if (!modified_)
        return true;
    // Has to come before BuildProjectNode: saving the bitmaps can add an entry and gives it a new
    // block, and the node must contain both.
    if (bitmapsModified_ && !SaveBitmapTable())
        return false;
    XiResNode node;
    BuildProjectNode(node);

    if (binaryFile_.IsEmpty()) {
        EnterProjectDirectory();
        // A project directory that is gone must not send the file elsewhere.
        const bool ok = lastEnterSucceeded_ && WriteNodeAsText(fileName_, node, 0);
        LeaveProjectDirectory();
        if (!ok)
            return false;
        // Once written, the project's list of source files is just this one file.
        sourceFiles_.RemoveAll();
        sourceFiles_.Append(JoinPath(projectDirectory_, fileName_));
    } else {
        uint32_t first = kNone;
        if (!WriteNodeAsBlock(node, first))
            return false;
        // The new root is in place before the old one is given up, so the
        // file never names a freed root.
        const uint32_t old = binaryFile_->ReadRootPosition();
        if (!binaryFile_->SetRootPosition(first) || !binaryFile_->Flush()) {
            binaryFile_->FreeChain(first);
            return false;
        }
        // A file that had no root yet has no old chain to free.
        if (old != kNone)
            binaryFile_->FreeChain(old);
        binaryFile_->Flush();
    }
    // Reached only on success, so after a failure the project still counts as modified and Save
    // can be tried again.
    modified_ = 0;
    return true;
}
