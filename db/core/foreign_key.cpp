/*
 * Links a child table to the primary key of a parent table: reads the link, checks it, finds the
 * parent record of a child row and builds match expressions and error texts. Parts are paired by
 * position, part i of this key with part i of the parent's primary key. Both table pointers are
 * changed through Point, which keeps the tables' own lists of tied keys in step, while ForgetTable
 * only clears them. A parent that is not found while reading is left with the database as a
 * pending reference, and SetReferencedTable can connect it later.
 */
#include "db/core/foreign_key.h"

#include "core/message_text.h"
#include "db/core/column_expr.h"
#include "db/core/database.h"
#include "db/core/db_context.h"
#include "db/core/db_messages.h"
#include "db/core/table.h"

namespace {

// The rule code of a rule keyword, or -1.
int32_t RuleOfKeyword(int32_t keyword) {
    switch (keyword) {
    case 2035:
        return kXiDbRuleRestrict;
    case 2036:
        return kXiDbRuleCascade;
    case 2037:
        return kXiDbRuleSetNull;
    default:
        return -1;
    }
}

// The index of the table whose parts are the key's fields in the key's
// order; empty when the table has none.
XiDbIndex IndexOnKey(const XiDbTableImp& table, const XiDbKeyImp& key) {
    // Order matters: a key on field positions 2, 0 does not match an index on 0, 2. Sort direction
    // is not compared, and the first matching index wins.
    for (int32_t i = 0; i < table.GetIndexCount(); ++i) {
        XiDbIndex index;
        table.GetIndex(index, i);
        bool same = index.IsSet() && index->GetPartCount() == key.GetPartCount();
        for (int32_t p = 0; same && p < key.GetPartCount(); ++p)
            same = index->PartAt(p)->GetFieldPosition() == key.PartAt(p)->GetFieldPosition();
        if (same)
            return index;
    }
    return XiDbIndex();
}

} // namespace

// Ties the key to the table but does not enter it as a referencing key; SetReferencedTable does
// that.
XiDbForeignKeyImp::XiDbForeignKeyImp(const XiString& name, XiDbTableImp* referencedTable)
    : name_(name), tableNamed_(referencedTable ? 1 : 0) {
    Point(referenced_, referencedTable);
}

XiDbForeignKeyImp::~XiDbForeignKeyImp() {
    Point(referenced_, nullptr);
    Point(owning_, nullptr);
}

// The slot is written before the old table is looked at, so the test below sees the new state of
// both slots. For a table that references itself, clearing referenced_ leaves owning_ on the same
// table and nothing is untied; clearing owning_ then unties it once.
void XiDbForeignKeyImp::Point(XiDbTableImp*& slot, XiDbTableImp* table) {
    XiDbTableImp* old = slot;
    slot = table;
    if (old == table)
        return;
    if (old && old != referenced_ && old != owning_)
        old->ForeignKeys().Untie(this);
    if (table)
        table->ForeignKeys().Tie(this);
}

// Clears the pointers without calling Untie on the table, unlike Point. The parent row group was
// built on the referenced table, so it goes too.
void XiDbForeignKeyImp::ForgetTable(const XiDbTableImp* table) noexcept {
    if (referenced_ == table) {
        referenced_ = nullptr;
        parentGroup_.Reset();
    }
    if (owning_ == table)
        owning_ = nullptr;
}

XiDbForeignKeyImp::XiDbForeignKeyImp(XiResourceImp& reader, XiDbTableImp& owningTable,
                                     XiDbDatabaseImp* database,
                                     const XiHandle<XiExprContextImp>& definitionContext) {
    Point(owning_, &owningTable);
    // Reading can make handles to this key, as ReadReferencedTable does for a pending reference.
    // The extra reference keeps the count from falling to zero when such a temporary handle goes
    // away during construction.
    IncRef();
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder())
            if (!ReadProperty(reader, owningTable, database, definitionContext))
                reader.ReportUnknownProperty();
    }
    DecRef();
}

// The copy starts on the source's two tables, and only the parts are copied against newTable;
// RetargetTables can move the pointers afterwards. The restrict and missing-parent texts are not
// taken over, so the copy uses the standard messages.
XiDbForeignKeyImp::XiDbForeignKeyImp(const XiDbForeignKeyImp& source, XiDbTableImp& newTable)
    : XiImp(source), name_(source.name_), tableNamed_(source.referenced_ ? 1 : 0),
      allowNull_(source.allowNull_), deleteRule_(source.deleteRule_), updateRule_(source.updateRule_) {
    Point(referenced_, source.referenced_);
    Point(owning_, source.owning_);
    XiDbCopyParts(source.parts_, newTable, parts_);
}

bool XiDbForeignKeyImp::ReadProperty(XiResourceImp& reader, XiDbTableImp& owningTable,
                                     XiDbDatabaseImp* database,
                                     const XiHandle<XiExprContextImp>& definitionContext) {
    switch (reader.GetKeywordId()) {
    case kXiKwForeignKeyName:
        name_ = reader.GetName();
        return true;
    case kXiKwForeignKeyAllowNull:
        allowNull_ = reader.GetBoolean() ? 1 : 0;
        return true;
    case kXiKwForeignKeyPart:
        XiDbReadPart(reader, owningTable, parts_, false);
        return true;
    case kXiKwForeignKeyTable:
        ReadReferencedTable(reader, database, definitionContext);
        return true;
    case kXiKwForeignKeyDeleteRule:
        ReadRule(reader, true);
        return true;
    case kXiKwForeignKeyUpdateRule:
        ReadRule(reader, false);
        return true;
    case kXiKwForeignKeyMissingText:
        missingParentText_ = reader.GetString();
        return true;
    case kXiKwForeignKeyRestrictText:
        restrictText_ = reader.GetString();
        return true;
    default:
        return false;
    }
}

void XiDbForeignKeyImp::ReadRule(XiResourceImp& reader, bool deleteRule) {
    int32_t rule = RuleOfKeyword(reader.GetKeyword());
    // A bad keyword is reported and the rule keeps its earlier value.
    if (rule < 0) {
        reader.ReportBadValue();
        return;
    }
    (deleteRule ? deleteRule_ : updateRule_) = rule;
    // Set-null needs child fields that can be null. Properties apply in order, so an allow-null
    // property written later still overrides this.
    if (rule == kXiDbRuleSetNull)
        allowNull_ = 1;
}

void XiDbForeignKeyImp::ReadReferencedTable(XiResourceImp& reader, XiDbDatabaseImp* database,
                                            const XiHandle<XiExprContextImp>& definitionContext) {
    XiString name = reader.GetName();
    XiDbTable table;
    XiDbContextImp* context = XiDbContextImp::FindDbContext(definitionContext.Get());
    // A context with qualified lookup resolves the name itself; otherwise the given database is
    // searched by plain name.
    if (context && context->UsesQualifiedLookup())
        context->LookupTable(table, name, database);
    else if (database)
        database->FindTable(table, name);
    // Set even when the table was not found, so that Validate can tell a table still to be
    // resolved from one never named.
    tableNamed_ = 1;
    if (table.IsSet()) {
        SetReferencedTable(table.Get());
        return;
    }
    if (!database)
        return;
    // The reader moves on after this property, so the source position and error place are captured
    // now, for use when the pending name is dealt with.
    XiResErrorReference source;
    XiError place;
    reader.GetSourceReference(source);
    reader.MakeErrorReference(place);
    database->AddPendingReference(XiDbForeignKey(this), name, source, place);
}

// The key itself holds only a raw pointer; the returned handle counts as a reference to the table
// and is empty when there is none.
XiHandle<XiDbTableImp> XiDbForeignKeyImp::GetReferencedTable() const {
    return XiHandle<XiDbTableImp>(referenced_);
}

void XiDbForeignKeyImp::SetReferencedTable(XiDbTableImp* table) {
    // Hold this key while it moves from one table's list to the other's:
    // the old list may hold its last reference.
    IncRef();
    // Setting the same table again must neither remove the key from that table's list nor add it
    // twice. Moving from A to B removes it from A's list, switches the pointer and then adds it to
    // B's.
    bool registered = referenced_ == table && table;
    if (referenced_ && !registered)
        referenced_->ForeignKeys().RemoveReferencing(this);
    Point(referenced_, table);
    // The cached row group has the columns of the previous table, so it is built again on demand.
    parentGroup_.Reset();
    if (table) {
        tableNamed_ = 1;
        if (!registered)
            table->AddReferencingForeignKey(XiDbForeignKey(this));
    }
    // This may drop the last reference, for example when the table was set to null, so no member
    // may be used after it.
    DecRef();
}

bool XiDbForeignKeyImp::Validate(const XiError& errors) const {
    if (!referenced_) {
        // A named but unresolved table passes without a message; only a key that never named one
        // is reported here.
        if (tableNamed_)
            return true;
        XiString text;
        LookupString(text, kXiMsgNoReferencedTable);
        errors->Report(kXiDbErrDefinition, text);
        return false;
    }
    XiDbKeyImp* primary = referenced_->PrimaryKey();
    // A parent without a primary key counts as 0 parts, so a key with parts fails the comparison
    // below.
    int32_t primaryParts = primary ? primary->GetPartCount() : 0;
    if (GetPartCount() != primaryParts) {
        XiString text;
        LookupString(text, kXiMsgPartCount, name_, referenced_->GetName());
        errors->Report(kXiDbErrDefinition, text);
        return false;
    }
    // Without an owning table there are no child fields to compare, so the part count is the last
    // check.
    if (!owning_)
        return true;
    for (int32_t i = 0; i < GetPartCount(); ++i) {
        XiDbFieldImp* child = owning_->FieldAt(PartAt(i)->GetFieldPosition());
        XiDbFieldImp* parent = referenced_->FieldAt(primary->PartAt(i)->GetFieldPosition());
        if (!child || !parent || child->ValueType().IsEmpty() || parent->ValueType().IsEmpty())
            return false;
        // Only type codes are compared: a String of length 10 may refer to a String of length 20.
        if (child->ValueType()->GetTypeCode() != parent->ValueType()->GetTypeCode()) {
            XiString text;
            LookupString(text, kXiMsgPartType, child->GetName(), owning_->GetName(), parent->GetName(),
                         referenced_->GetName());
            errors->Report(kXiDbErrDefinition, text);
            return false;
        }
    }
    return true;
}

XiDbRowGroup XiDbForeignKeyImp::GetParentRowGroup() {
    if (!referenced_)
        return XiDbRowGroup();
    // Made at first use and then shared by later callers, so FindParentByKey overwrites the first
    // row that others may be reading.
    if (parentGroup_.IsEmpty())
        parentGroup_ = XiDbRowGroup(new XiDbRowGroupImp(*referenced_));
    return parentGroup_;
}

// False means either that no parent record was found or that no search was possible: no usable
// primary key, no index on it, or a null in the child's key.
bool XiDbForeignKeyImp::FindParentByKey(const XiDbRowImp& childRow) {
    const XiDbKeyImp* primary = referenced_ ? referenced_->PrimaryKey() : nullptr;
    if (!primary || GetPartCount() == 0 || primary->GetPartCount() != GetPartCount())
        return false;
    const XiDbIndex index = IndexOnKey(*referenced_, *primary);
    if (index.IsEmpty())
        return false;
    XiDbRowImp& parent = *GetParentRowGroup()->GetFirstRow();
    for (int32_t i = 0; i < GetPartCount(); ++i) {
        const XiDbColumnImp* child = childRow.ColumnAtOrNull(PartAt(i)->GetFieldPosition());
        XiDbColumnImp* key = parent.ColumnAtOrNull(primary->PartAt(i)->GetFieldPosition());
        // A null part ends the attempt before any search. Parts copied earlier in the loop stay in
        // the parent row.
        if (!child || !key || child->GetValue()->IsNull())
            return false;
        key->GetValue()->Assign(child->GetValue());
    }
    // The key row is also the row the record is read into: every table kind
    // takes the key values before it writes the found record.
    return referenced_->FindRecord(index, parent, parent, XiHandleBase());
}

XiString XiDbForeignKeyImp::GetRestrictMessage() const {
    if (!restrictText_.IsEmpty())
        return restrictText_;
    XiString text;
    LookupString(text, kXiMsgRestrict, name_);
    return text;
}

XiString XiDbForeignKeyImp::GetMissingParentMessage(const XiDbRowImp& childRow) const {
    if (!missingParentText_.IsEmpty())
        return missingParentText_;
    XiString text;
    // One value and one label cannot describe a key of several parts, so such keys get a message
    // with just the key's name.
    if (GetPartCount() != 1) {
        LookupString(text, kXiMsgManyPartsNoParent, name_);
        return text;
    }
    const XiDbFieldImp& field = *PartAt(0)->GetField();
    const XiString& label = field.GetDescription().IsEmpty() ? field.GetName() : field.GetDescription();
    XiDbColumnImp* column = childRow.ColumnAtOrNull(field.GetPosition());
    // A null or absent column means the user left the field empty, so the message asks for the
    // field and not for a matching parent.
    if (column && !column->GetValue()->IsNull()) {
        XiString value;
        column->GetValue()->ToString(value);
        LookupString(text, kXiMsgNoParentValue, value, label,
                     referenced_ ? referenced_->GetName() : XiString());
    } else {
        LookupString(text, kXiMsgRequiredField, label);
    }
    return text;
}

XiExpr XiDbForeignKeyImp::BuildMatch(const XiDbRowImp& parentRow, const XiDbRowImp& childRow,
                                     bool parentFirst) const {
    XiDbKeyImp* primary = referenced_ ? referenced_->PrimaryKey() : nullptr;
    // Unlike FindParentByKey, this accepts a key shorter than the primary key: one part against a
    // primary key of two compares the first part only.
    if (!primary || GetPartCount() == 0 || primary->GetPartCount() < GetPartCount())
        return XiExpr();
    XiExpr match;
    for (int32_t i = 0; i < GetPartCount(); ++i) {
        XiDbColumnImp* child = childRow.ColumnAtOrNull(PartAt(i)->GetFieldPosition());
        XiDbColumnImp* parent = parentRow.ColumnAtOrNull(primary->PartAt(i)->GetFieldPosition());
        // Leaving out one comparison would make the match accept too many rows, so a missing
        // column gives no expression at all.
        if (!child || !parent)
            return XiExpr();
        XiExpr childSide = XiDbColumnExprImp::Of(*child);
        XiExpr parentSide = XiDbColumnExprImp::Of(*parent);
        // These operators build expression nodes and compare nothing here. Two parts give (child0
        // == parent0) && (child1 == parent1), with the sides swapped when parentFirst is set.
        XiExpr equal = parentFirst ? (parentSide == childSide) : (childSide == parentSide);
        match = match.IsEmpty() ? equal : (match && equal);
    }
    return match;
}

XiExpr XiDbForeignKeyImp::BuildMatchExpression(const XiDbRowImp& parentRow,
                                               const XiDbRowImp& childRow) const {
    return BuildMatch(parentRow, childRow, false);
}

XiExpr XiDbForeignKeyImp::BuildAccessRowMatchExpression(const XiDbAccessRowImp& parentRow,
                                                        const XiDbAccessRowImp& childRow) const {
    return BuildMatch(*parentRow.GetRow(), *childRow.GetRow(), true);
}

// Moves the key from tables of one database to the tables of the same names in another. A null
// pointer, or a table that is not the very object the first database holds under that name, is
// left alone.
bool XiDbForeignKeyImp::RetargetTables(XiDbDatabaseImp& from, XiDbDatabaseImp& to) {
    if (referenced_) {
        XiDbTable found;
        from.FindTable(found, referenced_->GetName());
        if (found.Get() == referenced_) {
            XiDbTable target;
            to.FindTable(target, referenced_->GetName());
            // When the other database has no such table the target is empty, and the key ends
            // without a referenced table.
            SetReferencedTable(target.Get());
        }
    }
    if (owning_) {
        XiDbTable found;
        from.FindTable(found, owning_->GetName());
        if (found.Get() == owning_) {
            XiDbTable target;
            to.FindTable(target, owning_->GetName());
            // The old parts refer to fields of the old table, so they are found again by name in
            // the target. They are gathered in a separate list because parts_ is still being read.
            // A field the target lacks is dropped, and without a target the key ends with no
            // parts.
            XiHandleArray parts(10);
            for (int32_t i = 0; target.IsSet() && i < GetPartCount(); ++i) {
                XiDbField field;
                target->FindField(field, PartAt(i)->GetField()->GetName());
                if (field.IsSet())
                    parts.Append(XiMake<XiDbIndexFieldImp>(field, false));
            }
            parts_.RemoveAll();
            for (int32_t i = 0; i < parts.GetCount(); ++i)
                parts_.Append(parts.At(i));
            Point(owning_, target.Get());
        }
    }
    auto placeholder = [](XiDbTableImp* table) {
        return table && table->GetDatabase() && table->GetDatabase()->IsUnresolved();
    };
    // True when neither table belongs to an unresolved database. A null pointer does not count as
    // a placeholder, so a key that lost a table above can still give true.
    return !placeholder(referenced_) && !placeholder(owning_);
}
