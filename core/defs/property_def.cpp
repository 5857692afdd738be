/*
 * Holds the schema's definitions: a base whose answers mean "nothing here", composites with
 * children and includes, and definitions valued by keywords. A composite is filled through
 * AddProperty and AddInclude; an include whose name is not defined yet waits in a list until
 * AddProperty brings that name, and ResolvePendingIncludes reports what is left. Renumber then
 * spreads the ordinals so that included properties fit between a composite's own. Lookups try the
 * composite's own children first and its includes after them. A generation counter shared by all
 * composites tells HasRequired when its stored answer is out of date.
 */
#include "core/defs/property_def.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/message_ids.h"
#include "core/message_text.h"

namespace {
// One counter serves all composites because a change in an included composite can alter the answer
// of those that include it, and an included one does not know its includers.
uint64_t g_requiredGeneration = 1;
} // namespace

uint64_t XiResRequiredGeneration() noexcept {
    return g_requiredGeneration;
}

void XiResNoteRequiredChange() noexcept {
    ++g_requiredGeneration;
}

// ---------------------------------------------------------------------------
// The base definition: no kind, no keywords, no children.

XiResPropertyKind XiResBasePropertyImp::GetKind() const {
    return kXiKindNone;
}

void XiResBasePropertyImp::GetKeywordName(XiString& out, XiResKeywordId) const {
    out.Empty();
}

XiResKeywordId XiResBasePropertyImp::GetKeywordId(const XiString&) const {
    return 0;
}

void XiResBasePropertyImp::GetKeywordNames(XiStringArray&) const {}

XiResKeywordId XiResBasePropertyImp::GetDefaultKeywordId() const {
    return 0;
}

bool XiResBasePropertyImp::IsExpressionA() const {
    return false;
}

bool XiResBasePropertyImp::IsExpressionB() const {
    return false;
}

// The refusals of the base tell a caller that this sort of definition takes no keywords, children
// or includes; nothing is stored.
bool XiResBasePropertyImp::AddKeyword(const XiResKeyword&) {
    return false;
}

bool XiResBasePropertyImp::AddProperty(const XiResProperty&, uint8_t) {
    return false;
}

bool XiResBasePropertyImp::AddInclude(const XiResProperty&, int32_t) {
    return false;
}

void XiResBasePropertyImp::AddPendingInclude(const XiResProperty&, const XiString&, const XiError&, int32_t) {
}

void XiResBasePropertyImp::SetExpressionA(uint8_t) {}

// A miss empties the result but does not touch the ordinal, so a caller that reads the ordinal has
// to test the result first.
void XiResBasePropertyImp::FindPropertyById(XiResProperty& out, XiResKeywordId, int32_t*) const {
    out.Reset();
}

void XiResBasePropertyImp::FindPropertyByName(XiResProperty& out, const XiString&, int32_t*) const {
    out.Reset();
}

// The list is left as it is, not emptied, because collecting adds to what other definitions have
// already put there.
void XiResBasePropertyImp::CollectProperties(XiHandleArray&) const {}

void XiResBasePropertyImp::CollectRequired(XiHandleArray&) const {}

bool XiResBasePropertyImp::HasRequired() const {
    return false;
}

void XiResBasePropertyImp::FindKeyword(XiResKeyword& out, const XiString&) const {
    out.Reset();
}

bool XiResBasePropertyImp::Contains(const XiResBasePropertyImp*) const {
    return false;
}

bool XiResBasePropertyImp::ResolvePendingIncludes() {
    return false;
}

void XiResBasePropertyImp::Renumber() {}

// Zero counts in Renumber too: an included definition without properties gives up the place it
// held.
int32_t XiResBasePropertyImp::GetPropertyCount() const {
    return 0;
}

// ---------------------------------------------------------------------------
// Composite definitions.

namespace {

// Children and keywords are ordered by name, ignoring case; both lists hold
// counted raw pointers to keyword objects.
int CompareKeywordNames(const void* item, const void* key) {
    // The lists store plain void pointers, so each item must be readable as a XiResKeywordImp.
    // Names that differ in case alone compare equal and so cannot stand side by side.
    return static_cast<const XiResKeywordImp*>(item)->GetName().CompareString(
        static_cast<const XiResKeywordImp*>(key)->GetName(), true);
}

int CompareKeywordToName(const void* item, const void* key) {
    // The key is a XiString here, not a keyword object. This comparison fits Find with the address
    // of a name; Insert and Remove pass an item and need CompareKeywordNames.
    return static_cast<const XiResKeywordImp*>(item)->GetName().CompareString(
        *static_cast<const XiString*>(key), true);
}

// Releases every item of a list of counted keyword pointers.
void ReleaseAll(XiSkipList& list) {
    XiSkipListIterator it(list);
    while (it.IsValid()) {
        // The loop has no Next: detaching the entry is what moves it forward. The item is released
        // once it is out of the list.
        XiImp* item = static_cast<XiResKeywordImp*>(it.DetachCurrent());
        XiBaseObject::Release(item);
    }
    list.Reset();
}

// Puts the definition into the list, replacing an entry of the same name
// (case-sensitive), else appending.
void PlaceByName(XiHandleArray& out, XiResBasePropertyImp* definition) {
    for (int32_t i = 0; i < out.GetCount(); ++i) {
        // A replacement keeps the position of the entry it replaces. Because case counts here,
        // "Size" and "size" coming from two composites both stay in the result.
        if (out.AtAs<XiResBasePropertyImp>(i)->GetName().Equals(definition->GetName())) {
            out.At(i) = XiResProperty(definition);
            return;
        }
    }
    out.Append(XiResProperty(definition));
}

} // namespace

void ReportIncludeCycle(const XiError& errors, const XiString& includer, const XiString& included) {
    if (errors.IsEmpty())
        return;
    XiString message;
    LookupMessage(message, kXiMsgIncludeCycle, includer, included);
    errors->Report(101, message);
}

struct XiResCompositePropertyImp::Include {
    XiResBasePropertyImp* composite; // the included composite; not counted (see retired_)
    int32_t ordinal;                 // base ordinal of its properties
    uint8_t flag = 0;                // kept for the schema's users
};

struct XiResCompositePropertyImp::PendingInclude {
    XiResProperty composite; // the composite that asked
    XiString name;           // the name asked for
    XiError errors;          // receives the report when it is never resolved
    int32_t ordinal;         // the ordinal the include takes
};

// Each child carries one reference, taken in AddProperty, whether it stands in few_ or in many_.
// The exact-name table repeats the same pointers uncounted, so nothing is released for it.
XiResCompositePropertyImp::~XiResCompositePropertyImp() {
    for (int32_t i = 0; i < includes_.GetCount(); ++i)
        delete static_cast<Include*>(includes_.At(i));
    for (int32_t i = 0; i < pending_.GetCount(); ++i)
        delete static_cast<PendingInclude*>(pending_.At(i));
    if (many_)
        ReleaseAll(many_->byName);
    for (XiResBasePropertyImp* child : few_)
        XiBaseObject::Release(static_cast<XiImp*>(child));
}

// Runs through the children in name order, ignoring case, in both storage forms. The visitor
// returns true to stop, and the result tells whether it did; a visitor meant to see each child
// returns false. It must not add children, since that can move the array being walked.
template <class Visit> bool XiResCompositePropertyImp::VisitChildren(Visit visit) const {
    if (!many_) {
        for (XiResBasePropertyImp* child : few_) {
            if (visit(child))
                return true;
        }
        return false;
    }
    for (XiSkipListIterator it(many_->byName); it.IsValid(); it.Next()) {
        if (visit(static_cast<XiResBasePropertyImp*>(it.Current())))
            return true;
    }
    return false;
}

// Places the child by name and returns the one it displaced, or null when the name was free. No
// reference is counted here: the caller has already taken the one for the new child and must
// release the one of the old. Putting "width" where "Width" stands returns the "Width" definition.
XiResBasePropertyImp* XiResCompositePropertyImp::PutChild(XiResBasePropertyImp* item) {
    if (many_) {
        XiSkipList& byName = many_->byName;
        if (byName.Insert(item, CompareKeywordNames))
            return nullptr;
        // Insert has refused the item because an equal name is present, so the old entry is taken
        // out and the insertion repeated.
        auto* old = static_cast<XiResBasePropertyImp*>(byName.Remove(item, CompareKeywordNames));
        byName.Insert(item, CompareKeywordNames);
        return old;
    }
    // A call's arguments come mostly in no particular order, and there are
    // few of them: the place is found by a walk.
    if (few_.empty())
        few_.reserve(4);
    auto at = few_.begin();
    // Stops at the first name not less than the new one, which is both the place to insert and the
    // one spot where an equal name can be. This keeps few_ sorted.
    while (at != few_.end() && CompareKeywordNames(*at, item) < 0)
        ++at;
    if (at != few_.end() && CompareKeywordNames(*at, item) == 0)
        return std::exchange(*at, item);
    few_.insert(at, item);
    return nullptr;
}

bool XiResCompositePropertyImp::AddProperty(const XiResProperty& definition, uint8_t sameOrdinal) {
    if (definition.IsEmpty())
        return false;
    XiResNoteRequiredChange();
    // Includes that waited for a definition of this name are resolved first.
    for (int32_t i = 0; i < pending_.GetCount();) {
        auto* record = static_cast<PendingInclude*>(pending_.At(i));
        if (!record->name.Equals(definition->GetName())) {
            ++i;
            continue;
        }
        // The record leaves the list before the include is tried. It keeps the ordinal noted when
        // the include was asked for, so a late definition still lands at its earlier place.
        pending_.RemoveAt(i);
        if (!record->composite->AddInclude(definition, record->ordinal))
            ReportIncludeCycle(record->errors, record->composite->GetName(), record->name);
        delete record;
    }
    // With sameOrdinal set the counter stays, so the next definition shares the place. At
    // nextOrdinal_ 5, adding A with the flag and B without gives both 5, and the one after them 6.
    definition->SetOrdinal(nextOrdinal_);
    if (!sameOrdinal)
        ++nextOrdinal_;
    XiResBasePropertyImp* item = definition.Get();
    // This is the reference the child storage holds; PutChild does not count.
    XiBaseObject::AddRef(item);
    if (XiResBasePropertyImp* old = PutChild(item)) {
        // Includes point to the definition they named without counting it
        // (a schema may include a composite that encloses it): a replaced
        // definition is kept for them as long as this composite lives.
        retired_.Append(XiResProperty(old));
        // The exact table tells case apart, so a replaced "Width" would still be found beside the
        // new "width" unless its own spelling is erased. The old name is read before the release
        // below.
        EraseExact(old->GetName());
        XiBaseObject::Release(static_cast<XiImp*>(old));
    }
    SetExact(item->GetName(), item);
    return true;
}

namespace {

// Byte equality of two texts of one length, a word at a time (names are short).
bool SameText(const char* a, const char* b, size_t length) noexcept {
    auto word = [](const char* at) {
        uint64_t w;
        std::memcpy(&w, at, 8);
        return w;
    };
    auto half = [](const char* at) {
        uint32_t h;
        std::memcpy(&h, at, 4);
        return h;
    };
    if (length >= 8) {
        size_t done = 0;
        for (; done + 8 <= length; done += 8) {
            if (word(a + done) != word(b + done))
                return false;
        }
        // The rest is covered by the last eight bytes, which may overlap the words already
        // compared. For length 11 the loop checks bytes 0 to 7 and this line bytes 3 to 10, so
        // nothing past the end is read.
        return done == length || word(a + length - 8) == word(b + length - 8);
    }
    // Two overlapping halves cover lengths 4 to 7: for 6 they are bytes 0 to 3 and 2 to 5.
    if (length >= 4)
        return half(a) == half(b) && half(a + length - 4) == half(b + length - 4);
    for (size_t i = 0; i < length; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

// Finds a child by its name with case counting. The short array is searched in turn; the larger
// form uses a hash table with linear probing, where an empty slot ends the search.
XiResBasePropertyImp* XiResCompositePropertyImp::FindExact(const char* text, size_t length) const noexcept {
    if (!many_) {
        // The keys of the table are the names up to a zero byte.
        for (XiResBasePropertyImp* child : few_) {
            const char* name = child->GetName().c_str();
            if (std::strlen(name) == length && SameText(name, text, length))
                return child;
        }
        return nullptr;
    }
    const std::vector<ExactName>& byExactName = many_->byExactName;
    // A table without slots has no valid mask, so it is answered before the mask is formed.
    if (byExactName.empty())
        return nullptr;
    const uint64_t hash = NameHash()(std::string_view(text, length));
    // The size is a power of two (4, then doubled), so the mask picks a slot. SetExact keeps at
    // least a quarter of the slots empty, without which a search for a missing name would not end.
    const size_t mask = byExactName.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const ExactName& slot = byExactName[i];
        if (!slot.item)
            return nullptr;
        // The stored hash part and the length rule out nearly all other names before any text is
        // compared.
        if (slot.hash == static_cast<uint32_t>(hash) && slot.length == length &&
            SameText(slot.name.c_str(), text, length))
            return slot.item;
    }
}

void XiResCompositePropertyImp::SetExact(const XiString& name, XiResBasePropertyImp* item) {
    if (!many_)
        return; // the short array is searched by its names
    std::vector<ExactName>& byExactName = many_->byExactName;
    const char* text = name.c_str();
    const size_t length = std::strlen(text);
    const uint64_t hash = NameHash()(std::string_view(text, length));
    // Grows before the table would be more than three quarters full. Of 4 slots three may be used:
    // the third name gives 12 > 12, false, and the fourth 16 > 12, so the table doubles to 8. An
    // empty table gives 4 > 0 and gets its first 4 slots.
    if ((many_->exactNameCount + 1) * 4 > byExactName.size() * 3) {
        std::vector<ExactName> old = std::move(byExactName);
        byExactName.assign(old.empty() ? 4 : old.size() * 2, ExactName());
        // The entries are counted again as they go back in. The doubled table has room for them,
        // so these inner calls do not grow it.
        many_->exactNameCount = 0;
        for (ExactName& slot : old) {
            if (slot.item)
                SetExact(slot.name, slot.item);
        }
    }
    // Taken after any growth, because the mask depends on the new size.
    const size_t mask = byExactName.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        ExactName& slot = byExactName[i];
        if (!slot.item) {
            slot = ExactName{static_cast<uint32_t>(hash), static_cast<uint32_t>(length), name, item};
            ++many_->exactNameCount;
            return;
        }
        if (slot.hash == static_cast<uint32_t>(hash) && slot.length == length &&
            SameText(slot.name.c_str(), text, length)) {
            // A name already in the table gets the new definition, and the count stays.
            slot.item = item;
            return;
        }
    }
}

void XiResCompositePropertyImp::EraseExact(const XiString& name) {
    if (!many_)
        return;
    // Rare (a child replaced): the table is built again without the key.
    const char* text = name.c_str();
    const size_t length = std::strlen(text);
    // Blanking one slot would cut the probe chains that run through it and hide the names behind
    // it, hence the rebuild from the remaining entries.
    std::vector<ExactName> old = std::move(many_->byExactName);
    many_->byExactName.clear();
    many_->exactNameCount = 0;
    for (ExactName& slot : old) {
        if (slot.item && !(slot.length == length && SameText(slot.name.c_str(), text, length)))
            SetExact(slot.name, slot.item);
    }
}

// Answers true for the composite itself as well as for whatever its includes reach, directly or
// through others. Children are not followed, as they are no part of an include chain.
bool XiResCompositePropertyImp::Includes(const XiResBasePropertyImp* target) const {
    // Walks the includes with a list instead of recursion: chains may be long.
    std::vector<const XiResCompositePropertyImp*> pending{this};
    std::unordered_set<const XiResBasePropertyImp*> seen;
    while (!pending.empty()) {
        const XiResCompositePropertyImp* composite = pending.back();
        pending.pop_back();
        if (composite == target)
            return true;
        // A composite reached by two ways is expanded once.
        if (!seen.insert(composite).second)
            continue;
        for (int32_t i = 0; i < composite->includes_.GetCount(); ++i) {
            const XiResBasePropertyImp* included =
                static_cast<Include*>(composite->includes_.At(i))->composite;
            if (included == target)
                return true;
            if (auto* inner = dynamic_cast<const XiResCompositePropertyImp*>(included))
                pending.push_back(inner);
        }
    }
    return false;
}

bool XiResCompositePropertyImp::AddInclude(const XiResProperty& composite, int32_t ordinal) {
    if (composite.IsEmpty())
        return false;
    // An include that leads back here would make every count and lookup
    // endless (and the counted handles a cycle): it is refused.
    auto* included = dynamic_cast<XiResCompositePropertyImp*>(composite.Get());
    if (composite.Get() == this || (included && included->Includes(this)))
        return false;
    XiResNoteRequiredChange();
    auto* record = new Include{composite.Get(), ordinal};
    // Ordinal 0 asks for the next free place; another value puts the include at a place already
    // given out, which several includes may share.
    if (ordinal == 0)
        record->ordinal = nextOrdinal_++;
    includes_.Append(record);
    // The number passes to this composite only from a definition with the id kXiNoKeywordId, and
    // -1 is not passed on. A later include of that sort overwrites the number of an earlier one.
    if (composite->GetId() == kXiNoKeywordId && composite->GetNumber44() != -1)
        SetNumber44(composite->GetNumber44());
    return true;
}

// Call this on the composite in which the missing name will be defined; the first argument is the
// one that wants the include. An ordinal of 0 is settled when the include is resolved, not now.
void XiResCompositePropertyImp::AddPendingInclude(const XiResProperty& composite, const XiString& name,
                                                  const XiError& errors, int32_t ordinal) {
    pending_.Append(new PendingInclude{composite, name, errors, ordinal});
}

XiResBasePropertyImp* XiResCompositePropertyImp::ChildByName(const XiString& name) const {
    const char* text = name.c_str();
    const size_t length = static_cast<size_t>(name.GetLength());
    // The exact search is the quick way for names spelled as in the schema. Asking for "WIDTH"
    // when the child is "Width" misses it and is answered by the search ignoring case at the end.
    if (XiResBasePropertyImp* exact = FindExact(text, length))
        return exact;
    // Keys end at a zero byte: a name with one inside matches up to it.
    const size_t shorter = std::strlen(text);
    if (shorter != length) {
        if (XiResBasePropertyImp* exact = FindExact(text, shorter))
            return exact;
    }
    if (many_)
        return static_cast<XiResBasePropertyImp*>(many_->byName.Find(&name, CompareKeywordToName));
    for (XiResBasePropertyImp* child : few_) {
        if (CompareKeywordToName(child, &name) == 0)
            return child;
    }
    return nullptr;
}

// Own children are searched in name order, so if several share the id, the first by name is found.
// An own child hides an included one with the same id, and among includes the one added first
// wins.
void XiResCompositePropertyImp::FindPropertyById(XiResProperty& out, XiResKeywordId id,
                                                 int32_t* ordinal) const {
    const bool own = VisitChildren([&](XiResBasePropertyImp* child) {
        if (child->GetId() != id)
            return false;
        out = XiResProperty(child);
        if (ordinal)
            *ordinal = child->GetOrdinal();
        return true;
    });
    if (own)
        return;
    for (int32_t i = 0; i < includes_.GetCount(); ++i) {
        auto* record = static_cast<Include*>(includes_.At(i));
        int32_t inner = 0;
        record->composite->FindPropertyById(out, id, &inner);
        // Relies on each definition emptying the result on a miss, as the base and the composite
        // do.
        if (out.IsSet()) {
            if (ordinal)
                *ordinal = record->ordinal + inner - 1;
            return;
        }
    }
    out.Reset();
}

void XiResCompositePropertyImp::FindPropertyByName(XiResProperty& out, const XiString& name,
                                                   int32_t* ordinal) const {
    // The same order as the search by id: own children first, then the includes as they were
    // added. The name of an included composite is not itself matched, just the properties it
    // brings.
    if (XiResBasePropertyImp* child = ChildByName(name)) {
        out = XiResProperty(child);
        if (ordinal)
            *ordinal = child->GetOrdinal();
        return;
    }
    for (int32_t i = 0; i < includes_.GetCount(); ++i) {
        auto* record = static_cast<Include*>(includes_.At(i));
        int32_t inner = 0;
        record->composite->FindPropertyByName(out, name, &inner);
        if (out.IsSet()) {
            if (ordinal)
                *ordinal = record->ordinal + inner - 1;
            return;
        }
    }
    out.Reset();
}

void XiResCompositePropertyImp::CollectInto(XiHandleArray& out, bool requiredOnly) const {
    // Includes go first so that an own child of the same name replaces the included one in
    // PlaceByName, which agrees with the lookups where own children win.
    for (int32_t i = 0; i < includes_.GetCount(); ++i) {
        auto* record = static_cast<Include*>(includes_.At(i));
        if (requiredOnly)
            record->composite->CollectRequired(out);
        else
            record->composite->CollectProperties(out);
    }
    VisitChildren([&](XiResBasePropertyImp* child) {
        if (!requiredOnly || child->IsRequired())
            PlaceByName(out, child);
        return false;
    });
}

void XiResCompositePropertyImp::CollectProperties(XiHandleArray& out) const {
    CollectInto(out, false);
}

void XiResCompositePropertyImp::CollectRequired(XiHandleArray& out) const {
    CollectInto(out, true);
}

bool XiResCompositePropertyImp::HasRequired() const {
    // Asked for every composite node read: the schema seldom changes between.
    const uint64_t generation = XiResRequiredGeneration();
    // The stored answer holds while the generation is unchanged. Code that alters what is required
    // has to call XiResNoteRequiredChange, or the old answer is returned.
    if (requiredGeneration_ != generation) {
        XiHandleArray required(4);
        CollectRequired(required);
        hasRequired_ = required.GetCount() > 0 ? 1 : 0;
        requiredGeneration_ = generation;
    }
    return hasRequired_ != 0;
}

// Compares by identity and looks one level deep: the composite itself, its direct includes and its
// own children. A child of an included composite is not found.
bool XiResCompositePropertyImp::Contains(const XiResBasePropertyImp* definition) const {
    if (definition == this)
        return true;
    for (int32_t i = 0; i < includes_.GetCount(); ++i) {
        if (static_cast<Include*>(includes_.At(i))->composite == definition)
            return true;
    }
    return VisitChildren([definition](XiResBasePropertyImp* child) { return child == definition; });
}

// Reports each include still waiting and drops it; nothing is resolved here, as AddProperty does
// that. It belongs after the last definition, because a name defined later finds no record any
// more. The result is true when an include was left over, even if there was nowhere to report it.
bool XiResCompositePropertyImp::ResolvePendingIncludes() {
    bool reported = false;
    while (pending_.GetCount() > 0) {
        auto* record = static_cast<PendingInclude*>(pending_.RemoveAt(0));
        XiString message;
        LookupString(message, kXiMsgIncludeNotDefined, record->name, record->composite->GetName());
        if (record->errors.IsSet())
            record->errors->Report(101, message);
        delete record;
        reported = true;
    }
    return reported;
}

// Meant to run once, when the schema is complete: a second run would widen the places again. With
// child A at 1, an include of three properties at 2 and child B at 3, B moves to 5 and the
// included properties take 2, 3 and 4.
void XiResCompositePropertyImp::Renumber() {
    VisitChildren([](XiResBasePropertyImp* child) {
        child->Renumber();
        return false;
    });
    // Each place that an include takes widens to as many ordinals as the
    // included composite holds, so that what it brings keeps its own order
    // there. Includes that share one place (a group of them, mixed as the
    // text is written) widen it once, by the widest of them: moved apart,
    // whatever they bring would be read one include after the other. Places
    // are taken in ordinal order, whatever order the includes resolved in.
    std::vector<std::pair<int32_t, int32_t>> grows; // place, its widening
    for (int32_t i = 0; i < includes_.GetCount(); ++i) {
        const auto* record = static_cast<const Include*>(includes_.At(i));
        // The include already has one place, so it needs its count less one. An include without
        // properties gives -1, which closes the gap it would leave.
        const int32_t grow = record->composite->GetPropertyCount() - 1;
        bool found = false;
        for (auto& [place, widest] : grows) {
            if (place == record->ordinal) {
                // Includes of 3 and 5 properties at one place widen it by 4, not by 6.
                widest = std::max(widest, grow);
                found = true;
            }
        }
        if (!found)
            grows.emplace_back(record->ordinal, grow);
    }
    auto shifted = [&grows](int32_t ordinal) {
        int32_t shift = 0;
        for (const auto& [place, widest] : grows) {
            // Places strictly before the ordinal count, so an include does not move by its own
            // widening. The list keeps the old places, so the ordinals can be rewritten below in
            // whatever order.
            if (place < ordinal)
                shift += widest;
        }
        return ordinal + shift;
    };
    for (int32_t i = 0; i < includes_.GetCount(); ++i) {
        auto* record = static_cast<Include*>(includes_.At(i));
        record->ordinal = shifted(record->ordinal);
    }
    VisitChildren([&shifted](XiResBasePropertyImp* child) {
        child->SetOrdinal(shifted(child->GetOrdinal()));
        return false;
    });
}

// Counts places, not distinct names: a property that an own child hides still adds one, and so
// does each way by which a composite is included.
int32_t XiResCompositePropertyImp::GetPropertyCount() const {
    int32_t count = GetChildCount();
    for (int32_t i = 0; i < includes_.GetCount(); ++i)
        count += static_cast<Include*>(includes_.At(i))->composite->GetPropertyCount();
    return count;
}

// ---------------------------------------------------------------------------
// Keyword-valued definitions.

XiResKeywordPropertyImp::~XiResKeywordPropertyImp() {
    ReleaseAll(keywords_);
}

bool XiResKeywordPropertyImp::AddKeyword(const XiResKeyword& keyword) {
    if (keyword.IsEmpty())
        return false;
    XiResKeywordImp* item = keyword.Get();
    // A name already present, ignoring case, is refused and the first keyword stays, unlike
    // AddProperty, which replaces. The reference is taken after the insertion succeeds, so a
    // refused keyword is left uncounted.
    if (!keywords_.Insert(item, CompareKeywordNames))
        return false;
    XiBaseObject::AddRef(item);
    // The first keyword accepted becomes the default, whatever its place in name order.
    if (defaultKeyword_.IsEmpty())
        defaultKeyword_ = keyword;
    return true;
}

// Keywords are ordered by name, so an id is found by a walk; if several share it, the first by
// name is given. An unknown id empties the text.
void XiResKeywordPropertyImp::GetKeywordName(XiString& out, XiResKeywordId id) const {
    for (XiSkipListIterator it(keywords_); it.IsValid(); it.Next()) {
        auto* keyword = static_cast<XiResKeywordImp*>(it.Current());
        if (keyword->GetId() == id) {
            out = keyword->GetName();
            return;
        }
    }
    out.Empty();
}

XiResKeywordId XiResKeywordPropertyImp::GetKeywordId(const XiString& name) const {
    auto* keyword = static_cast<XiResKeywordImp*>(keywords_.Find(&name, CompareKeywordToName));
    // 0 stands for an unknown name, so a keyword whose id is 0 cannot be told from a missing one
    // here; FindKeyword can tell them apart.
    return keyword ? keyword->GetId() : 0;
}

void XiResKeywordPropertyImp::GetKeywordNames(XiStringArray& out) const {
    for (XiSkipListIterator it(keywords_); it.IsValid(); it.Next()) {
        auto* keyword = static_cast<XiResKeywordImp*>(it.Current());
        // Hidden keywords are left out of the list, yet lookups by name or id still find them. The
        // names are added to whatever the array already holds.
        if (!keyword->IsHidden())
            out.Append(keyword->GetName());
    }
}

XiResKeywordId XiResKeywordPropertyImp::GetDefaultKeywordId() const {
    return defaultKeyword_.IsSet() ? defaultKeyword_->GetId() : 0;
}

void XiResKeywordPropertyImp::FindKeyword(XiResKeyword& out, const XiString& name) const {
    out = XiResKeyword(static_cast<XiResKeywordImp*>(keywords_.Find(&name, CompareKeywordToName)));
}
