// Sets of the older file database: links in the records' link fields and
// the cursor over a row's related records.

#include "db/fileeng/kfs_set.h"

#include <cassert>
#include <cstring>
#include <utility>
#include <vector>

#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/row_group.h"
#include "db/fileeng/kfs_table.h"

namespace {

enum SetKeyword : int32_t {
    kKwName = 2011,
    kKwOwnerTable = 2058,
    kKwMemberTable = 2059,
    kKwFirstFlag = 2060,
    kKwSecondFlag = 2061,
    kKwOwnerRule = 2072,
    kKwMemberRule = 2073,
};

// Keyword values of a delete rule, in rule order.
constexpr int32_t kRuleKeywords[3] = {2035, 2036, 2062};

// One name pair and the id it was given. Entries are only ever added, which is what makes a
// repeated pair find its id again.
struct IdEntry {
    XiString database;
    XiString set;
    int16_t id;
};

std::vector<IdEntry>& Ids() {
    // Built on first use, so the list is ready however early a set is made.
    static std::vector<IdEntry> ids;
    return ids;
}

XiDbKFSTableImp* AsKfsTable(XiDbTableImp* table) {
    return table && table->IsKindOf(XiDbKFSTableImp::StaticTypeId()) ? static_cast<XiDbKFSTableImp*>(table)
                                                                     : nullptr;
}

// The returned pointer is borrowed: the local handle ends here, and the database has to keep the
// table alive.
XiDbKFSTableImp* FindKfsTable(XiDbDatabaseImp& database, const XiString& name) {
    XiHandle<XiDbTableImp> table;
    database.FindTable(table, name);
    return AsKfsTable(table.Get());
}

// The engine address of the row's stored record, with the table's storage open.
bool Locate(XiDbKFSTableImp& table, const XiDbRowImp& row, uint32_t& address) {
    // The storage is opened and its file set made current before the search, because the engine
    // works on whichever set is current.
    if (!table.OpenStorage())
        return false;
    table.MakeDatabaseCurrent();
    return table.LocateRecord(row, address);
}

// The addresses of the record's link entry (set id, other type), appended.
bool ListLinked(XiDbKFSTableImp& table, uint32_t address, int16_t setId, int16_t otherType, KfsArray* out) {
    // Reading the record fills the table's shared field buffers, replacing what they held. The
    // links lie in the last buffer, beyond the defined fields: a table with 5 fields needs at
    // least 6 buffers, and with 6 the links are at index 5.
    if (!table.ReadRecordAt(address) || table.GetFieldBufferCount() <= table.GetFieldCount())
        return false;
    int32_t position;
    KfsArray* links = table.GetFieldBuffers()[table.GetFieldBufferCount() - 1];
    return kfs_link_members(setId, otherType, links, out, &position) == 1;
}

uint32_t AddressAt(const KfsArray* addresses, int32_t i) {
    assert(addresses && i >= 0 && i < addresses->count);
    uint32_t address;
    // The array hands out untyped elements, so the four bytes are copied rather than read through
    // a cast pointer.
    std::memcpy(&address, kfs_array_at(addresses, i), 4);
    return address;
}

} // namespace

// --- the set --------------------------------------------------------------------------

struct XiDbKFSSetImp::Definition {
    // Collects what a definition says before the set exists, since the base class wants the name
    // and both tables in its constructor. A property that is absent keeps the default given here.
    XiString name;
    XiDbKFSTableImp* owner = nullptr;
    XiDbKFSTableImp* member = nullptr;
    bool firstFlag = true;
    bool secondFlag = false;
    int32_t ownerRule = kXiDbSetDisconnect;
    int32_t memberRule = kXiDbSetDisconnect;
    XiString databaseName;
};

namespace {

bool ReadRule(XiResourceImp& reader, int32_t& rule) {
    // The rule is the position of the keyword in the table: 2035 gives 0, 2036 gives 1 and 2062
    // gives 2. Any other value is reported and leaves the rule as it was.
    const int32_t keyword = reader.GetKeyword();
    for (int32_t r = 0; r < 3; ++r) {
        if (kRuleKeywords[r] == keyword) {
            rule = r;
            return true;
        }
    }
    reader.ReportBadValue();
    return true;
}

XiDbKFSTableImp* ReadTable(XiResourceImp& reader, XiDbDatabaseImp& database) {
    // An unknown name, or a table of another kind, is reported and yields null. The set is still
    // built, but linking and owner lookup then return false.
    XiDbKFSTableImp* table = FindKfsTable(database, reader.GetName());
    if (!table)
        reader.ReportBadValue();
    return table;
}

} // namespace

int16_t XiDbKFSSetImp::IdFor(const XiString& databaseName, const XiString& setName) {
    // Counting from 1 keeps an id apart from its negation, under which the members' entries are
    // kept; 0 would be equal to its own. Two new pairs get 1 and 2, and the first pair asked for
    // again gets 1.
    static int16_t counter = 1;
    for (const IdEntry& entry : Ids())
        if (XiDbNamesEqual(entry.database, databaseName) && XiDbNamesEqual(entry.set, setName))
            return entry.id;
    Ids().push_back({databaseName, setName, counter});
    return counter++;
}

XiDbKFSSetImp::XiDbKFSSetImp() : XiDbSetImp(XiString(), nullptr, nullptr) {}

XiDbKFSSetImp::XiDbKFSSetImp(const XiString& name, XiDbKFSTableImp* owner, XiDbKFSTableImp* member)
    : XiDbSetImp(name, owner, member) {
    // The owner's database names the pair; the member's is used only when there is no owner.
    XiDbDatabaseImp* database = owner ? owner->GetDatabase() : member ? member->GetDatabase() : nullptr;
    setId_ = IdFor(database ? database->GetName() : XiString(), name);
}

XiDbKFSSetImp::XiDbKFSSetImp(const Definition& definition)
    : XiDbSetImp(definition.name, definition.owner, definition.member),
      setId_(IdFor(definition.databaseName, definition.name)), firstFlag_(definition.firstFlag),
      secondFlag_(definition.secondFlag) {
    // The base constructor takes no rules, so they are set once it has run.
    SetOwnerDeleteRule(definition.ownerRule);
    SetMemberDeleteRule(definition.memberRule);
}

XiDbKFSSetImp::XiDbKFSSetImp(XiResourceImp& reader, XiDbDatabaseImp& database)
    : XiDbKFSSetImp([&] {
          // The whole definition is read before the base class is constructed, so this function
          // may use only the reader and the database, no member of the set.
          Definition definition;
          definition.databaseName = database.GetName();
          // Without a composite value the set is made from the defaults alone, with neither table.
          if (!reader.ExpectComposite())
              return definition;
          while (reader.NextInOrder()) {
              switch (reader.GetKeywordId()) {
              case kKwName:
                  definition.name = reader.GetName();
                  break;
              case kKwOwnerTable:
                  definition.owner = ReadTable(reader, database);
                  break;
              case kKwMemberTable:
                  definition.member = ReadTable(reader, database);
                  break;
              case kKwFirstFlag:
                  definition.firstFlag = reader.GetBoolean();
                  break;
              case kKwSecondFlag:
                  definition.secondFlag = reader.GetBoolean();
                  break;
              case kKwOwnerRule:
                  (void)ReadRule(reader, definition.ownerRule);
                  break;
              case kKwMemberRule:
                  (void)ReadRule(reader, definition.memberRule);
                  break;
              default:
                  reader.ReportUnknownProperty();
              }
          }
          return definition;
      }()) {}

XiDbKFSTableImp* XiDbKFSSetImp::Owner() const noexcept {
    // An owner table of another kind comes back as null, and callers treat it like a missing one.
    return AsKfsTable(GetOwnerTable());
}

XiDbKFSTableImp* XiDbKFSSetImp::Member() const noexcept {
    return AsKfsTable(GetMemberTable());
}

bool XiDbKFSSetImp::Link(int op, const XiDbRowImp& ownerRow, const XiDbRowImp& memberRow) {
    assert(op == kKfsLinkAdd || op == kKfsLinkRemove);
    XiDbKFSTableImp* owner = Owner();
    XiDbKFSTableImp* member = Member();
    uint32_t ownerAddress;
    uint32_t memberAddress;
    if (!owner || !member || !Locate(*owner, ownerRow, ownerAddress) ||
        !Locate(*member, memberRow, memberAddress))
        return false;
    // Allocated only after both records are found, so that the return above has nothing to free.
    // The engine takes a list of members; here it holds a single four-byte address.
    KfsArray* members = kfs_array_new(4, 1);
    if (!members)
        return false;
    bool ok = kfs_array_append(members, 1, &memberAddress) == 1;
    // Locating the member record made the member's database current, so the owner's is selected
    // again before the engine changes the links.
    owner->MakeDatabaseCurrent();
    ok = ok &&
         kfs_link(op, setId_, owner->GetTypeNumber(), ownerAddress, member->GetTypeNumber(), members) == 1;
    kfs_array_free(members);
    return ok;
}

bool XiDbKFSSetImp::AddMember(const XiDbRowImp& ownerRow, const XiDbRowImp& memberRow) {
    return Link(kKfsLinkAdd, ownerRow, memberRow);
}

bool XiDbKFSSetImp::RemoveMember(const XiDbRowImp& ownerRow, const XiDbRowImp& memberRow) {
    return Link(kKfsLinkRemove, ownerRow, memberRow);
}

bool XiDbKFSSetImp::GetOwner(const XiDbRowImp& memberRow, XiDbRowImp& ownerRow) {
    XiDbKFSTableImp* owner = Owner();
    XiDbKFSTableImp* member = Member();
    uint32_t address;
    // The owner's storage is opened before its type number is used below, as the member's link
    // entry is searched by that number.
    if (!owner || !member || !owner->OpenStorage() || !Locate(*member, memberRow, address))
        return false;
    KfsArray* found = kfs_array_new(4, 4);
    // A member keeps its owner under the negated id: for set 3 the entry is looked up under -3. An
    // empty list means that the member has no owner.
    bool ok = found &&
              ListLinked(*member, address, static_cast<int16_t>(-setId_), owner->GetTypeNumber(), found) &&
              found->count > 0;
    if (ok) {
        owner->MakeDatabaseCurrent();
        // The first address listed is taken as the owner. The caller's row is written only when
        // this read succeeds.
        ok = owner->ReadRecordAt(AddressAt(found, 0));
    }
    if (ok)
        owner->BuffersToRow(owner->GetFieldBuffers(), ownerRow);
    kfs_array_free(found);
    return ok;
}

void XiDbKFSSetImp::CreateRelatedRange(XiDbRange& out, const XiDbRowImp& row, int32_t side,
                                       const XiDbRowGroup& group) {
    // On the member side the given row is a member, so the range leads to its owner; otherwise it
    // leads to the members.
    auto* range = new XiDbKFSSetRangeImp(*this, row, side == kMemberSide);
    out = XiDbRange(range);
    // The empty expression leaves the range unfiltered. Without a group the range goes on reading
    // into the one it made itself.
    if (group.IsSet())
        range->Open(XiMake<XiDbRangeArgumentsImp>(XiExpr(), group));
}

// --- the range ------------------------------------------------------------------------

XiDbKFSSetRangeImp::XiDbKFSSetRangeImp(XiDbKFSSetImp& set, const XiDbRowImp& row, bool toOwner) {
    addresses_ = kfs_array_new(4, 16);
    XiDbKFSTableImp* target = toOwner ? set.Owner() : set.Member();
    XiDbKFSTableImp* source = toOwner ? set.Member() : set.Owner();
    // Leaving here keeps the table handle empty, by which MoveNext knows that there is nothing to
    // deliver.
    if (!target || !source || !addresses_)
        return;
    table_ = XiHandle<XiDbTableImp>(target);
    rowGroup_ = XiMake<XiDbRowGroupImp>(*target);
    // Only for the target's type number, which the links are listed by:
    // without it the list holds nothing, and each move opens the storage
    // again before it reads.
    if (target->GetTypeNumber() == 0)
        (void)target->OpenStorage();
    uint32_t address;
    // A source row without a stored record leaves an empty list: the range is valid and has no
    // records.
    if (!Locate(*source, row, address))
        return;
    // For set 7 an owner row lists its members under 7, and a member row lists its owner under -7.
    const int16_t id = toOwner ? static_cast<int16_t>(-set.GetSetId()) : set.GetSetId();
    (void)ListLinked(*source, address, id, target->GetTypeNumber(), addresses_);
    // Marks the moment of the listing, so that MoveNext can tell a record removed later from one
    // still in its place.
    listedStamp_ = kfs_listing_stamp();
}

XiDbKFSSetRangeImp::~XiDbKFSSetRangeImp() {
    kfs_array_free(addresses_);
}

void XiDbKFSSetRangeImp::Open(const XiDbRangeArguments& arguments) {
    if (arguments.IsEmpty())
        return;
    // The filter is replaced even by an empty one, which lifts an earlier filter; the row group is
    // kept unless a new one comes, because reading needs one.
    filter_ = arguments->filter;
    if (arguments->rowGroup.IsSet())
        rowGroup_ = arguments->rowGroup;
}

bool XiDbKFSSetRangeImp::Passes() const {
    if (filter_.IsEmpty())
        return true;
    // The filter is evaluated against the range's own row group, so the record must already be in
    // its first row. A missing or null result counts as not passed.
    XiValue value;
    filter_->Evaluate(value, XiExprContext(rowGroup_->GetContext().Get()));
    return value.IsSet() && !value->IsNull() && value.AsBoolean();
}

bool XiDbKFSSetRangeImp::MoveFirst(XiDbRowGroupImp& out) {
    // Starts one past the last address because MoveNext steps down before it reads: with 3
    // addresses the indexes are 2, 1 and 0.
    next_ = addresses_ ? addresses_->count : -1;
    return MoveNext(out);
}

bool XiDbKFSSetRangeImp::MoveNext(XiDbRowGroupImp& out) {
    if (table_.IsEmpty() || rowGroup_.IsEmpty())
        return false;
    // The constructor sets the table only once it holds the address list.
    assert(addresses_ && next_ <= addresses_->count);
    auto& table = static_cast<XiDbKFSTableImp&>(*table_);
    table.MakeDatabaseCurrent();
    while (next_ > 0) {
        --next_;
        const uint32_t address = AddressAt(addresses_, next_);
        // A record removed since the list was made may have left its place
        // to another record: that one is not read as the listed one.
        if (!table.OpenStorage() || kfs_record_removed_since(address, listedStamp_) == 1 ||
            !table.ReadRecordAt(address))
            continue; // deleted since the range was made
        // The row is filled and its dependents brought up to date before the filter is asked,
        // since the filter looks at this group.
        table.BuffersToRow(table.GetFieldBuffers(), *rowGroup_->GetFirstRow());
        rowGroup_->AccessRowAt(0)->UpdateDependents();
        if (!Passes())
            continue;
        // The caller may pass the range's own group, as GetRecordCount does; the record is then
        // already in place.
        if (&out != rowGroup_.Get())
            out.CopyFrom(*rowGroup_);
        return true;
    }
    // Past the end, further calls return false until MoveFirst starts again.
    next_ = -1;
    return false;
}

int32_t XiDbKFSSetRangeImp::GetRecordCount(bool quick) {
    // Without a filter this is the length of the list, so records removed since the listing are
    // still counted.
    if (filter_.IsEmpty())
        return addresses_ ? addresses_->count : 0;
    // With a filter the number is known only after reading the records, so a quick request gets
    // -1.
    if (quick)
        return -1;
    // The count walks the range itself: it overwrites the row group and leaves the cursor at the
    // end, so a caller in the middle of a walk has to begin again with MoveFirst.
    int32_t count = 0;
    for (bool more = MoveFirst(*rowGroup_); more; more = MoveNext(*rowGroup_))
        ++count;
    return count;
}
