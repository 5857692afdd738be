/*
 * Keeps a named current record over one database table, selects it by key expressions and copies
 * values between such records. Construction builds the columns, links the object into a
 * process-wide chain and qualifies the column names; a table of a placeholder database also puts
 * it on a shared pending list. Key pairs are added first, Bind turns their definitions into
 * expressions, and the condition and evaluation methods work on those bound results. Adding fields
 * swaps the full row for a narrower one, after which table positions must be translated through
 * the field list.
 */
#include "db/core/access_row.h"

#include <algorithm>

#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/expr/expr_variable.h"
#include "db/core/database.h"
#include "db/core/key.h"
#include "db/core/row_group.h"
#include "db/core/table.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"

namespace {

// Rows over tables of placeholder databases, waiting for resolution. Plain
// pointers: a row leaves the list when it is destroyed.
std::vector<XiDbAccessRowImp*>& Pending() {
    // Built on the first call, so a row constructed during static initialization elsewhere already
    // finds a usable list.
    static std::vector<XiDbAccessRowImp*> rows;
    return rows;
}

// The first row of the chain of live rows; null when none lives.
XiDbAccessRowImp*& ChainHead() {
    // Handed out by reference, so that entering and leaving the chain can replace the head itself.
    static XiDbAccessRowImp* head = nullptr;
    return head;
}

// A missing table, or a table without a database, counts as not waiting, so callers need no null
// test of their own.
bool OfPlaceholder(const XiDbTableImp* table) {
    return table && table->GetDatabase() && table->GetDatabase()->IsUnresolved();
}

} // namespace

XiDbAccessRowImp::XiDbAccessRowImp() {
    EnterChain();
}

XiDbAccessRowImp::XiDbAccessRowImp(const XiString& name, XiDbTableImp& table)
    : name_(name.IsEmpty() ? table.GetName() : name), table_(&table), row_(new XiDbRowImp(table)), flag_(1) {
    EnterChain();
    Qualify();
    EnterPendingIfPlaceholder(false);
}

// Copying a row takes two steps throughout this code: the new row is built from the old one, then
// CopyValuesFrom brings the values over. With no table set, there is nothing to wait for and the
// pending list is not entered.
XiDbAccessRowImp::XiDbAccessRowImp(const XiString& name, const XiDbRowImp& definition)
    : name_(name), row_(new XiDbRowImp(definition)), flag_(1) {
    EnterChain();
    row_->CopyValuesFrom(definition);
    Qualify();
}

// The base is default-constructed and the chain links are left at null on purpose: links copied
// from the other row would make the copy claim neighbours that do not point back to it. EnterChain
// then gives the copy its own place.
XiDbAccessRowImp::XiDbAccessRowImp(const XiDbAccessRowImp& other)
    : XiImp(), name_(other.name_), table_(other.table_), flag_(other.flag_), alias_(other.alias_),
      extraCondition_(other.extraCondition_) {
    EnterChain();
    // Building the row briefly hands out handles to this object.
    IncRef();
    EnterPendingIfPlaceholder(false);
    if (other.row_.IsSet()) {
        row_ = XiDbRow(new XiDbRowImp(*other.row_));
        row_->CopyValuesFrom(*other.row_);
        if (other.savedRow_.IsSet()) {
            savedRow_ = XiDbRow(new XiDbRowImp(*other.row_));
            savedRow_->CopyValuesFrom(*other.row_);
        }
    }
    if (other.HasFieldList()) {
        // The listed row is rebuilt from the table's full row.
        if (table_)
            row_ = XiDbRow(new XiDbRowImp(*table_));
        // AddField looks each column up in the full row, so the table's full row must be in place
        // before the first call. Key fields that AddField has already pulled in are refused by
        // name when their own turn comes.
        for (int32_t i = 0; i < other.fieldList_.GetCount(); ++i)
            AddField(XiDbField(other.fieldList_.AtAs<XiDbFieldImp>(i)));
        if (row_.IsSet() && other.row_.IsSet())
            row_->CopyValuesFrom(*other.row_);
    }
    Qualify();
    for (int32_t i = 0; i < other.keyFields_.GetCount(); ++i)
        keyFields_.Append(other.keyFields_.At(i));
    for (int32_t i = 0; i < other.boundKeys_.GetCount(); ++i)
        boundKeys_.Append(other.boundKeys_.At(i));
    // Each definition has a single owner, so the copy gets new ActionExpression objects instead of
    // sharing pointers.
    if (other.boundKeys_.GetCount() == 0)
        for (const auto& definition : other.keyDefinitions_)
            keyDefinitions_.push_back(std::make_unique<ActionExpression>(*definition));
    DecRef();
}

// The chain and the pending list hold plain pointers, so the row must leave both here or later
// walks would follow a dead pointer. The remove and erase pair takes out every entry for this row,
// even if it was entered more than once.
XiDbAccessRowImp::~XiDbAccessRowImp() {
    LeaveChain();
    auto& pending = Pending();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
}

// --- Pending rows -----------------------------------------------------------

void XiDbAccessRowImp::EnterPending(XiDbAccessRowImp* row, bool atFront) {
    // Resolution walks the list from the front, so a row put there is re-pointed before the rows
    // already waiting.
    auto& pending = Pending();
    if (atFront)
        pending.insert(pending.begin(), row);
    else
        pending.push_back(row);
}

void XiDbAccessRowImp::EnterPendingIfPlaceholder(bool atFront) {
    if (OfPlaceholder(table_))
        EnterPending(this, atFront);
}

void XiDbAccessRowImp::ResolvePendingRows(XiDbDatabaseImp& placeholder, XiDbDatabaseImp& resolved) {
    auto& pending = Pending();
    // The index moves on only when a row stays. With rows a, b, c and a resolved, b slides into
    // slot 0 and is looked at next; advancing there would skip it.
    for (size_t i = 0; i < pending.size();) {
        XiDbAccessRowImp* row = pending[i];
        if (row->ResolveTable(placeholder, resolved)) {
            // The resolution may itself have changed the list: remove by identity.
            auto at = std::find(pending.begin(), pending.end(), row);
            // The row may already have been taken off the list by its own resolution; then there
            // is nothing left to erase.
            if (at != pending.end())
                pending.erase(at);
        } else {
            ++i;
        }
    }
}

void XiDbAccessRowImp::MoveRowsToDatabase(const XiDbDatabaseImp& old, XiDbDatabaseImp& replacement) {
    for (XiDbAccessRowImp* row = ChainHead(); row; row = row->chainNext_) {
        // This reads the database through the row's present table, so the old tables must still be
        // alive when the rows are moved.
        if (!row->table_ || row->table_->GetDatabase() != &old)
            continue;
        XiHandle<XiDbTableImp> target;
        replacement.FindTable(target, row->table_->GetName());
        if (target.IsEmpty())
            continue;
        // Just the table pointer changes; the row keeps its columns and current values.
        row->table_ = target.Get();
        if (!OfPlaceholder(row->table_)) {
            auto& pending = Pending();
            pending.erase(std::remove(pending.begin(), pending.end(), row), pending.end());
        }
    }
}

// New rows go in at the head, which takes constant time and allocates nothing, so it cannot fail.
void XiDbAccessRowImp::EnterChain() noexcept {
    XiDbAccessRowImp*& head = ChainHead();
    chainNext_ = head;
    if (head)
        head->chainPrevious_ = this;
    head = this;
}

// Call this once per row. A row without a previous neighbour is taken for the head, so a second
// call, with both links already null, would set the head to null and lose the whole chain.
void XiDbAccessRowImp::LeaveChain() noexcept {
    if (chainPrevious_)
        chainPrevious_->chainNext_ = chainNext_;
    else
        ChainHead() = chainNext_;
    if (chainNext_)
        chainNext_->chainPrevious_ = chainPrevious_;
    chainPrevious_ = chainNext_ = nullptr;
}

int32_t XiDbAccessRowImp::PendingRowCount() noexcept {
    return static_cast<int32_t>(Pending().size());
}

bool XiDbAccessRowImp::IsPending(const XiDbAccessRowImp* row) noexcept {
    const auto& pending = Pending();
    return std::find(pending.begin(), pending.end(), row) != pending.end();
}

// Answers whether the row may leave the pending list. A row without a table has nothing to wait
// for.
bool XiDbAccessRowImp::ResolveTable(XiDbDatabaseImp& placeholder, XiDbDatabaseImp& resolved) {
    if (!table_)
        return true;
    XiHandle<XiDbTableImp> found;
    placeholder.FindTable(found, table_->GetName());
    // Comparing the table object, not just its name, shows that the row waits for this very
    // placeholder: two placeholders may each have a table of the same name, and the rows of the
    // other one must stay.
    if (found.Get() == table_) {
        XiHandle<XiDbTableImp> target;
        resolved.FindTable(target, table_->GetName());
        // If the resolved database has no table of that name, the pointer becomes null and the row
        // still leaves the list.
        table_ = target.Get();
        return true;
    }
    // The row's table is not one of this placeholder's: it goes on waiting if it belongs to
    // another placeholder, and leaves the list if its database is a real one.
    return !OfPlaceholder(table_);
}

// --- Names ------------------------------------------------------------------

void XiDbAccessRowImp::QualifyColumn(int32_t index) {
    XiDbColumnImp* column = row_->ColumnAt(index);
    // Starting from the declared name keeps repeated renaming from piling up qualifiers. A column
    // declared as "Id" in row "Cust" becomes "Cust.Id", and after SetName("Old") it becomes
    // "Old.Id", not "Old.Cust.Id". Columns beyond the declarations fall back on their own name.
    const XiDbRecordClassImp& recordClass = *row_->GetRecordClass();
    // The class keeps the short names; the variable takes the qualified one.
    XiString shortName = index < recordClass.GetDeclarationCount()
                             ? recordClass.DeclarationAt(index)->GetName()
                             : column->GetName();
    XiString name = name_;
    name += ".";
    name += shortName;
    // The alias is the name expressions render and resolve a member through
    // ("row.column"): it must follow the qualifier too.
    column->GetVariable()->SetName(name);
    column->GetVariable()->SetAlias(name);
}

void XiDbAccessRowImp::Qualify() {
    if (row_.IsEmpty())
        return;
    for (int32_t i = 0; i < row_->GetColumnCount(); ++i)
        QualifyColumn(i);
}

// An empty name is taken as it stands; the fallback to the table's name belongs to the
// constructor.
void XiDbAccessRowImp::SetName(const XiString& name) {
    name_ = name;
    Qualify();
}

XiString XiDbAccessRowImp::GetDebugText() const {
    XiString text("Row:");
    text += name_;
    text += " Values: ";
    if (row_.IsSet())
        text += row_->GetValuesText();
    return text;
}

// --- Key pairs, conditions, binding ------------------------------------------

void XiDbAccessRowImp::AddKeyPair(const XiDbField& field, XiResourceImp& reader) {
    // The definition is read before either list grows, so a read that throws leaves key fields and
    // definitions equally long.
    auto definition = std::make_unique<ActionExpression>();
    definition->Read(reader);
    keyFields_.Append(field);
    keyDefinitions_.push_back(std::move(definition));
}

void XiDbAccessRowImp::AddKeyPair(const XiDbField& field, const XiExpr& expression) {
    auto definition = std::make_unique<ActionExpression>();
    definition->Set(expression);
    keyFields_.Append(field);
    keyDefinitions_.push_back(std::move(definition));
}

// With listed table positions 0 and 4, position 4 gives column 1, while position 2 gives index -1
// and so no column. Callers must be ready for null.
XiDbColumnImp* XiDbAccessRowImp::ColumnAtPosition(int32_t position) const {
    return row_.IsSet() ? row_->ColumnAtOrNull(FieldIndex(position)) : nullptr;
}

// Before Bind there are no bound entries, so the loop adds nothing and the extra condition stands
// alone. A pair whose binding failed, or whose column the row lacks, adds no term; the condition
// then selects by the remaining pairs.
void XiDbAccessRowImp::GetCondition(XiExpr& out) {
    XiExpr keys;
    for (int32_t i = 0; i < boundKeys_.GetCount() && i < keyFields_.GetCount(); ++i) {
        XiExpr bound(boundKeys_.AtAs<XiExprImp>(i));
        XiDbColumnImp* column = ColumnAtPosition(keyFields_.AtAs<XiDbFieldImp>(i)->GetPosition());
        if (bound.IsEmpty() || !column)
            continue;
        // The == and && here are operators on expressions: they build nodes of a larger expression
        // and compare nothing now. Two pairs and an extra condition give ((column1 = key1) AND
        // (column2 = key2)) AND extra.
        XiExpr equality = XiExpr(new XiExprVariableImp(column->GetVariable(), 0)) == bound;
        keys = keys.IsEmpty() ? equality : (keys && equality);
    }
    if (extraCondition_.IsEmpty())
        out = keys;
    else if (keys.IsEmpty())
        out = extraCondition_;
    else
        out = keys && extraCondition_;
}

void XiDbAccessRowImp::GetConditionText(XiString& out) {
    XiExpr condition;
    GetCondition(condition);
    // Cleared first, so that the caller's earlier text does not survive when there is no
    // condition.
    out = XiString();
    if (condition.IsSet())
        condition->ToTextAs(out, kXiTextScript);
}

void XiDbAccessRowImp::Bind(const XiResScope& context) {
    // Binding again replaces the earlier results: one entry per key field.
    boundKeys_.RemoveAll();
    // A failed binding still takes up a slot, because entry i must go with key field i. If the
    // second of three definitions fails, the list holds the first expression, an empty handle and
    // the third.
    for (const auto& definition : keyDefinitions_) {
        if (definition->Bind(context, XiHandle<XiExprParserImp>()))
            boundKeys_.Append(definition->Bound);
        else
            boundKeys_.Append(XiExpr());
    }
}

void XiDbAccessRowImp::Evaluate(const XiExprContext& context) {
    for (int32_t i = 0; i < boundKeys_.GetCount() && i < keyFields_.GetCount(); ++i) {
        XiExprImp* bound = boundKeys_.AtAs<XiExprImp>(i);
        XiDbColumnImp* column = ColumnAtPosition(keyFields_.AtAs<XiDbFieldImp>(i)->GetPosition());
        if (!bound || !column)
            continue;
        XiValue value;
        bound->Evaluate(value, context);
        // An expression that yields no value leaves its key column as it was.
        if (value.IsSet())
            XiValue(column->GetValue()).AssignValue(value);
    }
}

bool XiDbAccessRowImp::KeyValuesMoved() const {
    for (int32_t i = 0; i < boundKeys_.GetCount() && i < keyFields_.GetCount(); ++i) {
        XiExprImp* bound = boundKeys_.AtAs<XiExprImp>(i);
        XiDbColumnImp* column = ColumnAtPosition(keyFields_.AtAs<XiDbFieldImp>(i)->GetPosition());
        if (!bound || !column)
            continue;
        XiValue value;
        bound->Evaluate(value, XiExprContext(XiMake<XiResVariableContextImp>()));
        // Compares the identity of the value objects, not their contents: two separate objects
        // that both hold 7 count as moved. The first such pair settles the answer.
        if (value.Get() != column->GetValue().Get())
            return true;
    }
    return false;
}

// --- Dependents --------------------------------------------------------------

bool XiDbAccessRowImp::DependsOn(const XiDbAccessRowImp*) const {
    return false;
}

void XiDbAccessRowImp::AddKeyToSortOrder(XiDbSortOrderImp&, int32_t) const {}

bool XiDbAccessRowImp::IsDependent(const XiDbAccessRowImp* row) const {
    for (int32_t i = 0; i < dependents_.GetCount(); ++i)
        if (DependentAt(i) == row)
            return true;
    return false;
}

void XiDbAccessRowImp::RemoveDependent(const XiDbAccessRowImp* row) {
    for (int32_t i = 0; i < dependents_.GetCount(); ++i)
        if (DependentAt(i) == row) {
            // Returning at once avoids going on with indexes that have just shifted. AddDependent
            // does not look for duplicates, so a row added twice is still listed once after this.
            dependents_.RemoveAt(i);
            return;
        }
}

// The temporary handle keeps the dependent alive for the length of the call, even if recalculating
// drops it from the list. The recursion ends only if the dependents form no cycle.
void XiDbAccessRowImp::UpdateDependents() {
    for (int32_t i = 0; i < dependents_.GetCount(); ++i)
        XiDbAccessRow(DependentAt(i))->Recalculate();
}

// This level adds no variables of its own; it passes the list down to the dependents.
void XiDbAccessRowImp::Propagate(XiChangedVariableList& changed) {
    for (int32_t i = 0; i < dependents_.GetCount(); ++i)
        XiDbAccessRow(DependentAt(i))->Propagate(changed);
}

void XiDbAccessRowImp::RecalculateDependentsExcept(const XiDbDatabaseImp* database, XiTypeId tableType) {
    for (int32_t i = 0; i < dependents_.GetCount(); ++i) {
        XiDbAccessRow dependent(DependentAt(i));
        XiDbTableImp* table = dependent->GetTable();
        // A dependent is skipped when both the database and the table class match. One without a
        // table, or with another class of table in the same database, is recalculated.
        if (!table || table->GetDatabase() != database || !table->IsKindOf(tableType))
            dependent->Recalculate();
    }
}

void XiDbAccessRowImp::AppendDifferences(XiChangedVariableList& changed, const XiDbRowImp& now,
                                         const XiDbRowImp* before) {
    for (int32_t i = 0; i < now.GetColumnCount(); ++i) {
        XiDbColumnImp* column = now.ColumnAt(i);
        XiDbColumnImp* old = before ? before->ColumnAtOrNull(i) : nullptr;
        // A column without a counterpart counts as changed. With three columns now and two before,
        // the third goes into the list whatever it holds; with no earlier row, all three do.
        if (!old || column->GetValue()->Compare(old->GetValue(), 1) != 0)
            changed.Append(column->GetVariable());
    }
}

// --- Table, field list, saved row --------------------------------------------

const XiHandleArray* XiDbAccessRowImp::PrimaryParts() const {
    // The pointer leads into the table's own key object, so use it at once and do not keep it.
    XiDbKeyImp* key = table_ ? table_->PrimaryKey() : nullptr;
    return key ? &key->GetParts() : nullptr;
}

void XiDbAccessRowImp::AttachTable(const XiHandle<XiDbTableImp>& table) {
    table_ = table.Get();
    EnterPendingIfPlaceholder(false);
    // Detaching clears the table pointer but leaves the columns and values in place.
    if (table.IsEmpty())
        return;
    // The new row is built from the table alone, so values held before are not carried over. A
    // saved row is rebuilt as well, to keep the same shape as the current one.
    row_ = XiDbRow(new XiDbRowImp(*table));
    Qualify();
    if (savedRow_.IsSet())
        savedRow_ = XiDbRow(new XiDbRowImp(*table));
}

// Take a table of Id, Name and City with Id as primary key. Adding City sets the three-column row
// aside as the full row, starts an empty one, adds Id by recursion and then City: the row now has
// two columns and the list holds table positions 0 and 2.
void XiDbAccessRowImp::AddField(const XiDbField& field) {
    if (!table_ || !table_->GetDatabase() || !table_->GetDatabase()->AllowsAccessRowOption() ||
        field.IsEmpty())
        return;
    // A field the table's row lacks changes nothing: the row is not cut down
    // to a list that stays empty.
    const XiDbRow& full = fullRow_.IsSet() ? fullRow_ : row_;
    if (full.IsEmpty() || !full->ColumnAtOrNull(field->GetPosition()))
        return;
    // The key's own fields go first; adding them must not take the new,
    // still empty row for the full one.
    if (fieldList_.GetCount() == 0 && fullRow_.IsEmpty()) {
        // From here on the full row is set, which keeps the recursive calls below from entering
        // this block again.
        fullRow_ = row_;
        row_ = XiDbRow(new XiDbRowImp());
        if (const XiHandleArray* parts = PrimaryParts())
            for (int32_t i = 0; i < parts->GetCount(); ++i) {
                XiDbField part(parts->AtAs<XiDbIndexFieldImp>(i)->GetField());
                if (part.Get() != field.Get())
                    AddField(part);
            }
    }
    XiDbColumnImp* source = fullRow_.IsSet() ? fullRow_->ColumnAtOrNull(field->GetPosition()) : nullptr;
    // The same field asked for twice, or a key field already added, is dropped here by its short
    // name.
    if (!source || row_->FindColumn(field->GetName()).IsSet())
        return;
    // The new column takes over type and column information but no value, so whoever rebuilds a
    // listed row copies the values afterwards.
    if (!row_->AddColumn(field->GetName(), source->GetValue()->GetType(), false, source->GetInfo()))
        return;
    // Appended only once the column exists, so that list entry k and column k stay in step when
    // adding fails.
    fieldList_.Append(field);
    QualifyColumn(row_->GetColumnCount() - 1);
}

int32_t XiDbAccessRowImp::FieldIndex(int32_t position) const {
    if (fieldList_.GetCount() == 0)
        return position;
    for (int32_t i = 0; i < fieldList_.GetCount(); ++i)
        if (fieldList_.AtAs<XiDbFieldImp>(i)->GetPosition() == position)
            return i;
    return -1;
}

void XiDbAccessRowImp::KeepSavedRow() {
    if (row_.IsEmpty())
        return;
    savedRow_ = XiDbRow(new XiDbRowImp(*row_));
    savedRow_->CopyValuesFrom(*row_);
}

bool XiDbAccessRowImp::IsCompatible(const XiDbAccessRowImp& other) const {
    // The same table is enough even if the two field lists differ, so a true answer does not
    // promise equal column counts. Testing the other table first keeps two rows without tables
    // from passing as sharing one.
    if (other.table_ && other.table_ == table_)
        return true;
    return row_.IsSet() && other.row_.IsSet() && row_->GetColumnCount() == other.row_->GetColumnCount() &&
           row_->HasSameColumnTypes(*other.row_);
}

// --- Copying values in --------------------------------------------------------

void XiDbAccessRowImp::AssignRow(const XiDbRowImp& source) {
    if (row_.IsEmpty())
        return;
    // Equal counts are taken to mean equal layout; neither names nor types are compared here.
    if (source.GetColumnCount() == row_->GetColumnCount()) {
        row_->CopyValuesFrom(source);
        return;
    }
    if (HasFieldList() && table_ && source.GetColumnCount() == table_->GetFieldCount()) {
        // With listed positions 0 and 3 over a five-field table, column 1 takes its value from
        // source column 3.
        for (int32_t k = 0; k < fieldList_.GetCount(); ++k) {
            XiDbColumnImp* from = source.ColumnAtOrNull(fieldList_.AtAs<XiDbFieldImp>(k)->GetPosition());
            if (from)
                XiDbCopyColumnValue(row_->ColumnAt(k)->GetValue(), from->GetValue());
        }
        return;
    }
    row_->ResetColumns();
    const XiDbRecordClassImp& sourceClass = *source.GetRecordClass();
    // Going backwards lets the first of several source columns with the same name win, because it
    // is written last. Row columns without a match keep their reset value.
    for (int32_t i = source.GetColumnCount() - 1; i >= 0; --i) {
        // Declarations hold the short names, whatever the variables are called.
        XiString name = i < sourceClass.GetDeclarationCount() ? sourceClass.DeclarationAt(i)->GetName()
                                                              : source.ColumnAt(i)->GetName();
        XiDbColumn target = row_->FindColumn(name);
        if (target.IsSet())
            XiDbCopyColumnValue(target->GetValue(), source.ColumnAt(i)->GetValue());
    }
}

void XiDbAccessRowImp::AssignValues(const XiValue* values, int32_t count, const XiDbTableImp& shape) {
    if (row_.IsEmpty())
        return;
    if (count == row_->GetColumnCount()) {
        for (int32_t i = 0; i < count; ++i)
            XiDbCopyColumnValue(row_->ColumnAt(i)->GetValue(), values[i]);
        return;
    }
    if (HasFieldList() && table_ && count == table_->GetFieldCount()) {
        for (int32_t k = 0; k < fieldList_.GetCount(); ++k) {
            const int32_t position = fieldList_.AtAs<XiDbFieldImp>(k)->GetPosition();
            if (position >= 0 && position < count)
                XiDbCopyColumnValue(row_->ColumnAt(k)->GetValue(), values[position]);
        }
        return;
    }
    // Names come from the given table's fields, so it must have at least as many fields as there
    // are values.
    row_->ResetColumns();
    for (int32_t i = count - 1; i >= 0; --i) {
        XiDbColumn target = row_->FindColumn(shape.FieldAt(i)->GetName());
        if (target.IsSet())
            XiDbCopyColumnValue(target->GetValue(), values[i]);
    }
}

void XiDbAccessRowImp::AssignSavedRow(const XiDbRowImp& source) {
    if (savedRow_.IsEmpty())
        return;
    if (!HasFieldList()) {
        savedRow_->CopyValuesFrom(source);
        return;
    }
    // Bounded by both counts, because the saved row may have been made while the field list was
    // shorter. The source is read by table position, so it has to be a full record.
    for (int32_t k = 0; k < fieldList_.GetCount() && k < savedRow_->GetColumnCount(); ++k) {
        XiDbColumnImp* from = source.ColumnAtOrNull(fieldList_.AtAs<XiDbFieldImp>(k)->GetPosition());
        if (from)
            XiDbCopyColumnValue(savedRow_->ColumnAt(k)->GetValue(), from->GetValue());
    }
}

void XiDbAccessRowImp::ReadByPrimaryIndex(XiDbRowImp& row) {
    if (!table_ || table_->GetIndexCount() == 0)
        return;
    // The row passed in supplies the search key and also receives the record, so its key columns
    // must be filled before the call.
    XiDbIndex index;
    table_->GetIndex(index, 0);
    // When no record is found the row keeps what it held.
    (void)table_->FindRecord(index, row, row, XiHandleBase());
}

void XiDbAccessRowImp::AssignListedFrom(const XiDbRowImp& sourceRow, const XiDbAccessRowImp& source,
                                        XiDbRowImp& target, bool saved) {
    // A full source needs no matching of lists. The flag must agree with the target, since
    // AssignSavedRow and AssignRow choose the saved or current row themselves and ignore the
    // target argument.
    if (!source.HasFieldList()) {
        saved ? AssignSavedRow(sourceRow) : AssignRow(sourceRow);
        return;
    }
    const XiHandleArray* parts = PrimaryParts();
    if (!HasFieldList()) {
        // The listed source may lack fields this full row needs, so its key values are put at
        // their table positions and the table supplies the rest. With a one-part key at table
        // position 2, source column 0 goes to target column 2.
        for (int32_t k = 0; parts && k < parts->GetCount(); ++k) {
            XiDbColumnImp* to = target.ColumnAtOrNull(parts->AtAs<XiDbIndexFieldImp>(k)->GetFieldPosition());
            XiDbColumnImp* from = sourceRow.ColumnAtOrNull(k);
            if (to && from)
                XiDbCopyColumnValue(to->GetValue(), from->GetValue());
        }
        ReadByPrimaryIndex(target);
        return;
    }
    for (int32_t i = 0; i < fieldList_.GetCount(); ++i) {
        int32_t j = source.fieldList_.GetCount() - 1;
        // Fields are matched by object, not by name. The search runs down to -1, which means that
        // the source does not list the field.
        while (j >= 0 && source.fieldList_.AtAs<XiDbFieldImp>(j) != fieldList_.AtAs<XiDbFieldImp>(i))
            --j;
        if (j >= 0) {
            XiDbColumnImp* from = sourceRow.ColumnAtOrNull(j);
            if (from && i < target.GetColumnCount())
                XiDbCopyColumnValue(target.ColumnAt(i)->GetValue(), from->GetValue());
            continue;
        }
        // A field the source lacks: the record is read again by its key.
        if (!table_)
            return;
        // The key values are taken from the target, where earlier passes of the loop have put
        // them. The record read this way covers every listed field, so one read finishes the job
        // and the loop ends.
        XiDbRow full(new XiDbRowImp(*table_));
        for (int32_t k = 0; parts && k < parts->GetCount(); ++k) {
            XiDbColumnImp* to = full->ColumnAtOrNull(parts->AtAs<XiDbIndexFieldImp>(k)->GetFieldPosition());
            XiDbColumnImp* from = target.ColumnAtOrNull(k);
            if (to && from)
                XiDbCopyColumnValue(to->GetValue(), from->GetValue());
        }
        ReadByPrimaryIndex(*full);
        saved ? AssignSavedRow(*full) : AssignRow(*full);
        return;
    }
}

void XiDbAccessRowImp::AssignFromAccessRow(const XiDbAccessRowImp& source) {
    if (source.row_.IsEmpty() || row_.IsEmpty())
        return;
    AssignListedFrom(*source.row_, source, *row_, false);
}

void XiDbAccessRowImp::AssignSavedFromAccessRow(const XiDbAccessRowImp& source) {
    if (source.savedRow_.IsEmpty() || savedRow_.IsEmpty())
        return;
    AssignListedFrom(*source.savedRow_, source, *savedRow_, true);
}

void XiDbAccessRowImp::AssignFromSavedAccessRow(const XiDbAccessRowImp& source) {
    if (source.savedRow_.IsEmpty() || row_.IsEmpty())
        return;
    // The values come from the saved row but go into the current one, hence the false flag.
    AssignListedFrom(*source.savedRow_, source, *row_, false);
}

// --- Cloning and writing --------------------------------------------------------

XiDbAccessRow XiDbAccessRowImp::Clone(XiDbAccessRowImp*, XiDbRowGroupImp& group) {
    XiDbAccessRow copy = row_.IsSet() ? XiDbAccessRow(new XiDbAccessRowImp(name_, *row_))
                                      : XiDbAccessRow(new XiDbAccessRowImp());
    copy->table_ = table_;
    // The copy was constructed without a table and got its pointer afterwards, so it has to be
    // entered by hand; otherwise resolving the placeholder would pass it by.
    copy->EnterPendingIfPlaceholder(false);
    copy->alias_ = alias_;
    if (HasFieldList() && table_) {
        // The listed row is rebuilt from the table's fields, values kept.
        copy->row_ = XiDbRow(new XiDbRowImp(*table_));
        for (int32_t i = 0; i < fieldList_.GetCount(); ++i)
            copy->AddField(XiDbField(fieldList_.AtAs<XiDbFieldImp>(i)));
        // Must follow the AddField calls, which create columns without values.
        copy->row_->CopyValuesFrom(*row_);
        copy->Qualify();
    }
    group.AddAccessRow(copy, XiError());
    return copy;
}

void XiDbAccessRowImp::WriteName(XiResNodeBuilder& builder) {
    builder.AddProperty(kXiKwRowName, kXiKindName);
    (void)builder.SetValue(XiValue(name_));
}

void XiDbAccessRowImp::WriteKeyPairsAndDependents(XiResNodeBuilder& builder) {
    // A key field without a bound expression is still written, with an empty expression, so the
    // number of pairs is kept.
    for (int32_t i = 0; i < keyFields_.GetCount(); ++i) {
        builder.AddProperty(kXiKwRowKeyPair, kXiKindComposite);
        builder.AddProperty(kXiKwRowKeyField, kXiKindName);
        (void)builder.SetValue(XiValue(keyFields_.AtAs<XiDbFieldImp>(i)->GetName()));
        builder.AddProperty(kXiKwRowCondition, kXiKindExpression);
        (void)builder.SetExpression(i < boundKeys_.GetCount() ? XiExpr(boundKeys_.AtAs<XiExprImp>(i))
                                                              : XiExpr());
        builder.EndComposite(kXiKwRowKeyPair);
    }
    for (int32_t i = 0; i < dependents_.GetCount(); ++i) {
        builder.AddProperty(kXiKwRowDependent, kXiKindComposite);
        // Each dependent writes its own dependents in turn, so the nesting mirrors the tree of
        // rows. The composite must stay open until that call returns, or the nested properties
        // would land at the wrong level.
        DependentAt(i)->Write(builder);
        builder.EndComposite(kXiKwRowDependent);
    }
}

void XiDbAccessRowImp::Write(XiResNodeBuilder& builder) {
    WriteName(builder);
    // A row made from a row definition has no table to name.
    if (table_) {
        builder.AddProperty(kXiKwRowTable, kXiKindName);
        (void)builder.SetValue(XiValue(table_->GetName()));
    }
    WriteKeyPairsAndDependents(builder);
}
