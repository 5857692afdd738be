/*
 * Joins a row to its parent through pairs of fields, taken from a foreign key or listed singly,
 * and turns them into condition text, quoted search text and position lists. The own and parent
 * fields are two parallel lists in which equal indexes form a pair. The constructor reads the
 * definition and then enters the row as pending when its key touches a table of an unresolved
 * database; ResolveTable later exchanges the table and finds the fields again by name. While
 * reading, the table must come before the key or the own fields, which are looked up in it.
 */
#include "db/views/search_row.h"

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "db/core/database.h"
#include "db/core/db_context.h"
#include "db/core/key.h"
#include "db/core/row_group.h"
#include "db/core/table.h"

namespace {

enum : int32_t { kXiKwSearchOwnField = 2201, kXiKwSearchParentField = 2202 };
enum : int32_t { kXiMsgTableCannotSearch = 2173 }; // table name

// A null table, or one without a database, does not count as a placeholder.
bool OfPlaceholder(const XiDbTableImp* table) {
    return table && table->GetDatabase() && table->GetDatabase()->IsUnresolved();
}

void AppendQuoted(XiString& out, const XiString& name, char quote) {
    out += XiString(&quote, 1);
    out += name;
    out += XiString(&quote, 1);
}

// The fields of the list looked up again by name in the table.
void Relookup(XiHandleArray& fields, const XiDbTableImp* table) {
    // Gathered in a separate list because the old fields supply the names. With a null table the
    // loop does not run and the list ends up empty.
    XiHandleArray found(10);
    for (int32_t i = 0; table && i < fields.GetCount(); ++i) {
        XiDbField field;
        table->FindField(field, fields.AtAs<XiDbFieldImp>(i)->GetName());
        if (field.IsSet())
            found.Append(field);
    }
    fields.RemoveAll();
    for (int32_t i = 0; i < found.GetCount(); ++i)
        fields.Append(found.At(i));
}

} // namespace

XiDbSearchAccessRowImp::XiDbSearchAccessRowImp(XiDbAccessRowImp* parent, XiResourceImp& reader,
                                               const XiExprContextImp* context)
    : parent_(parent) {
    // Holds a reference while the constructor runs: a temporary handle to this row, taken during
    // reading, would otherwise release the last one and destroy the row half built.
    IncRef();
    if (reader.ExpectComposite())
        while (reader.NextInOrder())
            ReadProperty(reader, context);
    // Has to follow the reading, since the key is known only then.
    EnterPendingForKey();
    DecRef();
}

XiDbSearchAccessRowImp::XiDbSearchAccessRowImp(const XiDbSearchAccessRowImp& other,
                                               XiDbAccessRowImp* newParent)
    : XiDbAccessRowImp(other), parent_(newParent), key_(other.key_) {
    // The copy is an object of its own, so the entry of the original does not cover it and it must
    // enter itself.
    EnterPendingForKey();
    for (int32_t i = 0; i < other.ownFields_.GetCount(); ++i)
        ownFields_.Append(other.ownFields_.At(i));
    for (int32_t i = 0; i < other.parentFields_.GetCount(); ++i)
        parentFields_.Append(other.parentFields_.At(i));
}

void XiDbSearchAccessRowImp::EnterPendingForKey() {
    // The second test keeps a row from being entered twice.
    if (key_.IsEmpty() || IsPending(this))
        return;
    // One unresolved side is enough, whether it is the table that owns the key or the one it
    // refers to.
    if (OfPlaceholder(key_->GetOwningTable()) || OfPlaceholder(key_->ReferencedTable()))
        EnterPending(this, true);
}

// --- Reading ------------------------------------------------------------------

void XiDbSearchAccessRowImp::ReadProperty(XiResourceImp& reader, const XiExprContextImp* context) {
    switch (reader.GetKeywordId()) {
    case kXiKwRowTable: {
        XiString name = reader.GetName();
        // The parent's table supplies the database to search, so without it the name is passed
        // over unreported.
        if (!parent_ || !parent_->GetTable())
            return;
        XiHandle<XiDbTableImp> table;
        XiDbContextImp::FindTableInDatabaseFor(table, context, name, parent_->GetTable()->GetDatabase());
        if (table.IsEmpty()) {
            reader.ReportBadValue();
            return;
        }
        AttachTable(table);
        // Replaces a name read earlier; a name of the row's own has to follow the table.
        SetName(table->GetName());
        // The row is kept: the definition stays whole, and the table may be
        // replaced by one that searches when its database is resolved.
        if (!table->SupportsSearch()) {
            XiString message;
            LookupString(message, kXiMsgTableCannotSearch, table->GetName());
            reader.ReportError(message);
        }
        return;
    }
    case kXiKwRowName:
        SetName(reader.GetName());
        return;
    case kXiKwRowAlias:
        SetAlias(reader.GetName());
        return;
    case kXiKwRowForeignKey: {
        XiString name = reader.GetName();
        // The key belongs to this row's table. A key that comes before the table is skipped
        // without a report.
        if (!parent_ || !GetTable())
            return;
        XiDbForeignKey key;
        GetTable()->FindForeignKey(key, name);
        if (key.IsEmpty()) {
            reader.ReportBadValue();
            return;
        }
        TakeForeignKey(key);
        return;
    }
    case kXiKwRowKeyPair:
        ReadPairs(reader);
        return;
    default:
        reader.ReportUnknownProperty();
    }
}

// Pairs the key's parts with the primary key of the referenced table by position: parts (a, b)
// against primary fields (x, y) give a with x and b with y. Without a primary key the parent list
// gains nothing. Fields are appended to those already listed, not put in their place.
void XiDbSearchAccessRowImp::TakeForeignKey(const XiDbForeignKey& key) {
    key_ = key;
    for (int32_t i = 0; i < key->GetPartCount(); ++i)
        ownFields_.Append(key->PartAt(i)->GetField());
    XiDbTableImp* referenced = key->ReferencedTable();
    XiDbKeyImp* primary = referenced ? referenced->PrimaryKey() : nullptr;
    for (int32_t i = 0; primary && i < primary->GetParts().GetCount(); ++i)
        parentFields_.Append(primary->GetParts().AtAs<XiDbIndexFieldImp>(i)->GetField());
}

void XiDbSearchAccessRowImp::ReadPairs(XiResourceImp& reader) {
    if (!reader.ExpectComposite())
        return;
    while (reader.NextInOrder()) {
        int32_t keyword = reader.GetKeywordId();
        // Each keyword feeds its own list, so only the order within a side counts: own a, own b,
        // parent x, parent y makes the same pairs as own a, parent x, own b, parent y.
        if (keyword != kXiKwSearchOwnField && keyword != kXiKwSearchParentField) {
            reader.ReportUnknownProperty();
            continue;
        }
        XiString name = reader.GetName();
        XiDbTableImp* table =
            keyword == kXiKwSearchOwnField ? GetTable() : (parent_ ? parent_->GetTable() : nullptr);
        XiDbField field;
        if (table)
            table->FindField(field, name);
        // Covers both an unknown name and a side that has no table yet, as the field stays empty
        // in either case.
        if (field.IsEmpty()) {
            reader.ReportBadValue();
            continue;
        }
        (keyword == kXiKwSearchOwnField ? ownFields_ : parentFields_).Append(field);
    }
}

// --- Texts ------------------------------------------------------------------------

int32_t XiDbSearchAccessRowImp::GetPairCount() const noexcept {
    // The shorter list decides, so a field without a partner is left out: three own and two parent
    // fields make two pairs.
    return ownFields_.GetCount() < parentFields_.GetCount() ? ownFields_.GetCount()
                                                            : parentFields_.GetCount();
}

// Adds the pairs to the condition the base writes. For parent P with field x and this row R with
// field a, an empty base text gives P.x == R.a, and any other text is followed by && first.
// Without a parent the base text stands alone.
void XiDbSearchAccessRowImp::GetConditionText(XiString& out) {
    XiDbAccessRowImp::GetConditionText(out);
    for (int32_t i = 0; parent_ && i < GetPairCount(); ++i) {
        if (!out.IsEmpty())
            out += " && ";
        out += parent_->GetName();
        out += ".";
        out += parentFields_.AtAs<XiDbFieldImp>(i)->GetName();
        out += " == ";
        out += GetName();
        out += ".";
        out += ownFields_.AtAs<XiDbFieldImp>(i)->GetName();
    }
}

// A row without a table or database falls back to the double quote.
char XiDbSearchAccessRowImp::QuoteChar() const {
    XiDbDatabaseImp* database = GetTable() ? GetTable()->GetDatabase() : nullptr;
    return database ? database->GetQuoteChar() : '"';
}

// Writes one expression that strings the fields together. For title (string) and year (integer)
// with qualifier D it gives "D"."title"+CAST("D"."year" AS VARCHAR); year alone stays "D"."year".
void XiDbSearchAccessRowImp::SearchTextOf(XiString& out, const XiHandleArray& fields,
                                          const XiString& qualifier) const {
    out = XiString();
    const char quote = QuoteChar();
    const bool several = fields.GetCount() > 1;
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        XiDbFieldImp* field = fields.AtAs<XiDbFieldImp>(i);
        // A field without a value type is treated as a string and so is not cast.
        int32_t code = field->GetValueType().IsSet() ? field->GetValueType()->GetTypeCode() : kXiTypeString;
        // Only a joined list needs casts: between numbers, + would add the values instead of
        // joining their texts.
        bool cast = several && code != kXiTypeString && code != kXiTypeVarString;
        if (i > 0)
            out += "+";
        if (cast)
            out += "CAST(";
        if (!qualifier.IsEmpty()) {
            AppendQuoted(out, qualifier, quote);
            out += ".";
        }
        AppendQuoted(out, field->GetName(), quote);
        if (cast)
            out += " AS VARCHAR)";
    }
}

void XiDbSearchAccessRowImp::GetSearchText(XiString& out) const {
    SearchTextOf(out, ownFields_, XiString());
}

// Describes the parent's side, but the quote character still comes from this row's table. Without
// a parent the names stand unqualified.
void XiDbSearchAccessRowImp::GetQualifiedSearchText(XiString& out) const {
    SearchTextOf(out, parentFields_, parent_ ? parent_->GetName() : XiString());
}

// Appends to both arrays without clearing them. Each list is written to its own full length, not
// cut to the pair count, so the two may differ in length.
void XiDbSearchAccessRowImp::GetSearchPositions(int32_t parentRow, XiHandleArray& parentPositions,
                                                int32_t ownRow, XiHandleArray& ownPositions) const {
    for (int32_t i = 0; i < parentFields_.GetCount(); ++i)
        parentPositions.Append(
            XiMake<XiDbArrayPositionImp>(parentRow, parentFields_.AtAs<XiDbFieldImp>(i)->GetPosition()));
    for (int32_t i = 0; i < ownFields_.GetCount(); ++i)
        ownPositions.Append(
            XiMake<XiDbArrayPositionImp>(ownRow, ownFields_.AtAs<XiDbFieldImp>(i)->GetPosition()));
}

// --- Dependents, copies, definitions, resolution --------------------------------------

bool XiDbSearchAccessRowImp::DependsOn(const XiDbAccessRowImp* row) const {
    // Climbs the chain of parents, so a grandparent counts as well; a row without a parent depends
    // on nothing.
    return parent_ && (row == parent_ || parent_->DependsOn(row));
}

XiDbAccessRow XiDbSearchAccessRowImp::Clone(XiDbAccessRowImp* newParent, XiDbRowGroupImp& group) {
    // The copy takes over the key and both field lists as they are; nothing is looked up again for
    // the new parent.
    XiDbAccessRow copy(new XiDbSearchAccessRowImp(*this, newParent));
    (void)group.AddAccessRow(copy, XiError());
    return copy;
}

void XiDbSearchAccessRowImp::Write(XiResNodeBuilder& builder) {
    // The table is written before the name because reading a table sets the name to the table's;
    // in the other order the row's own name would be lost.
    builder.AddProperty(kXiKwRowTable, kXiKindName);
    (void)builder.SetValue(XiValue(GetTable() ? GetTable()->GetName() : XiString()));
    WriteName(builder);
    if (key_.IsSet()) {
        builder.AddProperty(kXiKwRowForeignKey, kXiKindName);
        (void)builder.SetValue(XiValue(key_->GetName()));
        // Pairs are not written beside a key: reading the key fills both lists again, and pairs
        // after it would be appended a second time.
        return;
    }
    // Each pair gets a composite of its own, and a field without a partner is not written.
    for (int32_t i = 0; i < GetPairCount(); ++i) {
        builder.AddProperty(kXiKwRowKeyPair, kXiKindComposite);
        builder.AddProperty(kXiKwSearchOwnField, kXiKindName);
        (void)builder.SetValue(XiValue(ownFields_.AtAs<XiDbFieldImp>(i)->GetName()));
        builder.AddProperty(kXiKwSearchParentField, kXiKindName);
        (void)builder.SetValue(XiValue(parentFields_.AtAs<XiDbFieldImp>(i)->GetName()));
        builder.EndComposite(kXiKwRowKeyPair);
    }
}

bool XiDbSearchAccessRowImp::ResolveTable(XiDbDatabaseImp& placeholder, XiDbDatabaseImp& resolved) {
    if (!GetTable())
        return true;
    XiHandle<XiDbTableImp> found;
    placeholder.FindTable(found, GetTable()->GetName());
    // The row concerns this placeholder only if the placeholder finds the very same table under
    // that name. Otherwise the answer tells whether the row is done: false while its table still
    // belongs to an unresolved database, true if it does not.
    if (found.Get() != GetTable())
        return !OfPlaceholder(GetTable());
    XiHandle<XiDbTableImp> target;
    // Uses the old table's name, so it must come before SetTablePointer. If nothing is found, the
    // row is left without a table and its own fields are emptied, yet the answer is true.
    resolved.FindTable(target, GetTable()->GetName());
    SetTablePointer(target.Get());
    Relookup(ownFields_, target.Get());
    // Parent fields are sought where reading took them from: the table the key refers to or,
    // without a key, the parent's table.
    Relookup(parentFields_,
             key_.IsSet() ? key_->ReferencedTable() : (parent_ ? parent_->GetTable() : nullptr));
    return true;
}
