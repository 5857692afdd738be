/*
 * Reads keys and indexes from a definition, copies them to another table and describes the order
 * they sort by. Both reading constructors step through the reader's properties and offer each to
 * ReadProperty, whose false answer makes them report an unknown property. Parts refer to a table's
 * fields, so the table must have its fields before a key or index is read or copied. Problems go
 * to the reader as messages and reading carries on, so an object can exist although its definition
 * was faulty.
 */
#include "db/core/key.h"

#include "core/message_text.h"
#include "db/core/db_messages.h"
#include "db/core/table.h"

namespace {

template <class... A> void Report(XiResourceImp& reader, int32_t id, const A&... args) {
    XiString text;
    LookupString(text, id, args...);
    reader.ReportError(text);
}

bool IsIntegerCode(int32_t code) {
    return code == kXiTypeShortInt || code == kXiTypeLongInt;
}

// The type code of a part's field; -1 without a type.
int32_t PartTypeCode(const XiDbIndexFieldImp& part) {
    const XiHandle<XiValueTypeImp>& type = part.GetField()->ValueType();
    return type.IsSet() ? type->GetTypeCode() : -1;
}

} // namespace

void XiDbReadPart(XiResourceImp& reader, XiDbTableImp& table, XiHandleArray& parts, bool descending) {
    XiDbField field;
    table.FindField(field, reader.GetName());
    if (field.IsEmpty()) {
        // Nothing is appended for an unknown field name, so the definition ends up with fewer
        // parts than it lists.
        reader.ReportBadValue();
        return;
    }
    parts.Append(XiMake<XiDbIndexFieldImp>(field, descending));
}

void XiDbCopyParts(const XiHandleArray& source, XiDbTableImp& newTable, XiHandleArray& parts) {
    for (int32_t i = 0; i < source.GetCount(); ++i) {
        // Fields are matched by position, not by name, so the new table must list its fields in
        // the same order as the source's table.
        XiDbFieldImp* field = newTable.FieldAt(source.AtAs<XiDbIndexFieldImp>(i)->GetFieldPosition());
        if (field)
            parts.Append(XiMake<XiDbIndexFieldImp>(XiDbField(field), false));
    }
}

// --- Keys -----------------------------------------------------------------

XiDbKeyImp::XiDbKeyImp(XiResourceImp& reader, XiDbTableImp& table) : name_("Primary") {
    // Counts itself while the definition is read, so that a temporary handle to this key cannot
    // drop the last reference. The DecRef at the end takes the count back, so no path may leave in
    // between.
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadProperty(reader, table))
                reader.ReportUnknownProperty();
    }
    // A key read from a definition is the table's primary key.
    for (int32_t i = 0; i < GetPartCount(); ++i)
        PartAt(i)->GetField()->SetAllowNull(false);
    // Checked only after all properties are read, because the identity flag may stand before the
    // part it concerns. A key with no part or two gets the first message, one with a single text
    // part the second.
    if (identity_) {
        if (GetPartCount() != 1)
            Report(reader, kXiMsgIdentityParts, name_, table.GetName());
        else if (!IsIntegerCode(PartTypeCode(*PartAt(0))))
            Report(reader, kXiMsgIdentityType, name_, table.GetName());
    }
    DecRef();
}

XiDbKeyImp::XiDbKeyImp(const XiDbKeyImp& source, XiDbTableImp& newTable)
    : XiImp(source), name_(source.name_), alternate_(source.alternate_), sequential_(source.sequential_),
      identity_(source.identity_) {
    XiDbCopyParts(source.parts_, newTable, parts_);
}

bool XiDbKeyImp::ReadProperty(XiResourceImp& reader, XiDbTableImp& table) {
    switch (reader.GetKeywordId()) {
    case kXiKwKeyPart:
        XiDbReadPart(reader, table, parts_, false);
        return true;
    case kXiKwKeySequential:
        sequential_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwKeyIdentity:
        identity_ = reader.GetBoolean() ? 1 : 0;
        // Identity true switches sequential on as well; identity false leaves a sequential flag
        // read earlier as it was.
        sequential_ = (sequential_ || identity_) ? 1 : 0;
        return true;
    // This includes a name property: a key read from a definition keeps the name its constructor
    // gave it.
    default:
        return false;
    }
}

bool XiDbKeyImp::SetIdentity(bool flag) {
    // The count is tested first because PartAt(0) requires a part to exist.
    if (flag && (GetPartCount() != 1 || !IsIntegerCode(PartTypeCode(*PartAt(0)))))
        return false;
    identity_ = flag ? 1 : 0;
    return true;
}

namespace {

XiDbSortOrder SortOrderOfParts(const XiHandleArray& parts, int32_t rowIndex) {
    XiDbSortOrder order(new XiDbSortOrderImp());
    for (int32_t i = 0; i < parts.GetCount(); ++i) {
        XiDbIndexFieldImp* part = parts.AtAs<XiDbIndexFieldImp>(i);
        // The row index is the same for every column and only the field position varies. For row
        // index 0, an ascending part on field 2 and a descending one on field 0 give (0, 2)
        // ascending, then (0, 0) descending.
        auto position = XiMake<XiDbArrayPositionImp>(rowIndex, part->GetFieldPosition());
        order->AddOrderColumn(XiMake<XiDbOrderColumnImp>(position, part->IsDescending()));
    }
    return order;
}

} // namespace

XiDbSortOrder XiDbKeyImp::MakeSortOrder(int32_t rowIndex) const {
    return SortOrderOfParts(parts_, rowIndex);
}

XiDbSortOrder XiDbIndexImp::MakeSortOrder(int32_t rowIndex) const {
    return SortOrderOfParts(parts_, rowIndex);
}

// --- Indexes --------------------------------------------------------------

XiDbIndexImp::XiDbIndexImp(XiResourceImp& reader, XiDbTableImp& table) {
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadProperty(reader, table))
                reader.ReportUnknownProperty();
    }
    DecRef();
}

XiDbIndexImp::XiDbIndexImp(const XiDbIndexImp& source, XiDbTableImp& newTable)
    : XiImp(source), name_(source.name_), unique_(source.unique_) {
    XiDbCopyParts(source.parts_, newTable, parts_);
}

// The part objects are shared but the list is not: a part added to the key later does not reach
// this index, so the key needs its parts first.
XiDbIndexImp::XiDbIndexImp(const XiDbKeyImp& key) : name_(key.GetName()), unique_(1) {
    for (int32_t i = 0; i < key.GetPartCount(); ++i)
        parts_.Append(key.GetParts().At(i));
}

bool XiDbIndexImp::ReadProperty(XiResourceImp& reader, XiDbTableImp& table) {
    switch (reader.GetKeywordId()) {
    case kXiKwKeyName:
        name_ = reader.GetName();
        // The name is the one every primary key's index carries.
        if (name_ == "Primary")
            Report(reader, kXiMsgIndexNamedPrimary);
        return true;
    case kXiKwKeyPart:
        XiDbReadPart(reader, table, parts_, false);
        return true;
    // Both part keywords append to the same list, so parts rank in the order the definition gives
    // them, whatever their directions.
    case kXiKwIndexDescendingPart:
        XiDbReadPart(reader, table, parts_, true);
        return true;
    case kXiKwIndexUnique:
        unique_ = reader.GetBoolean() ? 1 : 0;
        return true;
    default:
        return false;
    }
}
