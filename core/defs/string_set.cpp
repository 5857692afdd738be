/*
 * Fills a set of string definitions from a resource reader and answers an id with text read afresh
 * from the source. Loading keeps an id and a source position per entry in a skip list ordered by
 * id; a lookup finds the entry and has its position read the property into a node. Two flags,
 * raised through a scope guard, tell a lookup that the set is busy.
 */
#include "core/defs/string_set.h"

#include "core/defs/node.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"

namespace {

// Compares instead of subtracting, because the difference of two ids can overflow: INT32_MIN
// against 1 gives -1 here. Insert and Find must be given the same order, or entries could not be
// found again.
int CompareEntries(const void* item, const void* key) {
    const int32_t a = static_cast<const XiStringEntry*>(item)->id;
    const int32_t b = static_cast<const XiStringEntry*>(key)->id;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Clears a flag on every way out of a scope.
class FlagGuard {
public:
    explicit FlagGuard(uint8_t& flag) : flag_(flag) { flag_ = 1; }
    ~FlagGuard() { flag_ = 0; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    uint8_t& flag_;
};

} // namespace

XiStringDefinitionSet::XiStringDefinitionSet() : XiSkipList(16) {}

XiStringDefinitionSet::~XiStringDefinitionSet() {
    // The list holds untyped pointers, so each entry is deleted here under its real type before
    // the list is reset.
    XiSkipListIterator it(*this);
    while (it.IsValid())
        delete static_cast<XiStringEntry*>(it.DetachCurrent());
    Reset();
}

XiString XiStringDefinitionSet::Answer(XiStringId id) {
    if (loading_ || inLookup_)
        return XiString();
    FlagGuard guard(inLookup_);
    // Only the id of this key matters, since the comparison reads nothing else.
    XiStringEntry key;
    key.id = id;
    auto* entry = static_cast<XiStringEntry*>(Find(&key, CompareEntries));
    if (!entry || entry->source.IsEmpty())
        return XiString();
    XiResNode node;
    entry->source->ReadAgain(node);
    if (node.IsEmpty() || node->GetValue().IsEmpty())
        return XiString();
    return node->GetValue().AsString();
}

void XiStringDefinitionSet::Load(XiResourceImp& reader) {
    FlagGuard guard(loading_);
    while (reader.Next()) {
        if (reader.GetKeywordId() == kXiKwStringDefinition)
            ReadDefinition(reader);
        else
            reader.ReportUnknownProperty();
    }
}

void XiStringDefinitionSet::ReadDefinition(XiResourceImp& reader) {
    auto* entry = new XiStringEntry;
    bool haveId = false;
    bool haveText = false;
    if (reader.ExpectComposite()) {
        while (reader.Next()) {
            switch (reader.GetKeywordId()) {
            case kXiKwId:
                // A second id in the same definition overwrites the first.
                entry->id = reader.GetInteger();
                haveId = true;
                break;
            case kXiKwStringText:
                reader.GetSourceOffset(entry->source);
                haveText = true;
                break;
            default:
                reader.ReportError(XiString("Invalid property in string definition."));
                break;
            }
        }
    }
    // Separate flags are needed because an id of -1 in the source would look like the unread
    // default. The list does not have the entry yet, so it is deleted here.
    if (!haveId || !haveText) {
        reader.ReportError(XiString("Incomplete string property."));
        delete entry;
        return;
    }
    // Insert refuses an id that is already in the set, so the first definition stays and the later
    // one is dropped.
    if (!Insert(entry, CompareEntries)) {
        XiString message;
        message.Format("Duplicate string ID: %d", static_cast<int>(entry->id));
        reader.ReportError(message);
        delete entry;
    }
}

void LoadStringTable(XiResourceImp& reader) {
    auto* set = new XiStringDefinitionSet;
    // The set is in the table while it loads, where it answers nothing.
    XiStringTableAppend(set);
    set->Load(reader);
}
