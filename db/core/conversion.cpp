/*
 * Compares an old database with a new one and builds a plan of what to convert, drop, add or
 * rename, which it can also describe as text. The plan's constructor pairs the tables by name or
 * through a definition, and each pair compares its fields first, then its keys, indexes and
 * foreign keys. Entries pass through a merge step (Supersede for members, Merge for tables) that
 * settles conflicts with those already listed. Key comparisons read the rename entries among the
 * fields, and foreign keys those among the tables too, so a rename added later calls for
 * ReplanKeys.
 */
#include "db/core/conversion.h"

#include <vector>

#include "core/message_text.h"
#include "core/values/value.h"
#include "core/values/value_type.h"
#include "db/core/conversion_def.h"
#include "db/core/db_messages.h"

namespace {

// Names inside the planning compare with case.
bool SameText(const XiString& a, const XiString& b) {
    return a.CompareString(b, false) == 0;
}

template <class T> bool SameObject(const XiHandle<T>& a, const T* b) {
    // An empty handle matches nothing, not even a null pointer; callers that count two nulls as
    // equal test for that themselves.
    return a.IsSet() && a.Get() == b;
}

template <class T> std::vector<T*> Collect(XiHandleArrayConstIterator walk) {
    // The pointers are borrowed: they are good only while the table keeps the members that were
    // walked.
    std::vector<T*> out;
    for (bool more = walk.First(); more; more = walk.Next())
        out.push_back(walk.CurrentAs<T>());
    return out;
}

template <class T> bool HasNamed(const std::vector<T*>& list, const XiString& name) {
    for (const T* item : list)
        if (XiDbNamesEqual(item->GetName(), name))
            return true;
    return false;
}

// The two-cursor walk over an old and a new list of one kind of member.
// add(kind, old, new) receives each entry; changed(old, new) decides a pair
// of the same name.
template <class T, class Changed, class Add>
void WalkPairs(const std::vector<T*>& olds, const std::vector<T*>& news, Changed changed, Add add) {
    // Both lists are taken to be in the same order, and each step moves at least one cursor, so
    // the walk ends. Old A, B, C against new A, X, C: A pairs; B is not among the new names, so it
    // is dropped; C is, so X must have been inserted before it and is added; then C pairs.
    size_t i = 0, j = 0;
    while (i < olds.size() || j < news.size()) {
        if (i == olds.size()) {
            add(kXiCvtAdd, nullptr, news[j++]);
        } else if (j == news.size()) {
            add(kXiCvtDrop, olds[i++], nullptr);
        } else if (!SameText(olds[i]->GetName(), news[j]->GetName())) {
            if (HasNamed(news, olds[i]->GetName()))
                add(kXiCvtAdd, nullptr, news[j++]);
            else
                add(kXiCvtDrop, olds[i++], nullptr);
        } else {
            // A pair of the same name that did not change yields no entry; both cursors move on
            // either way.
            if (changed(*olds[i], *news[j]))
                add(kXiCvtConvert, olds[i], news[j]);
            ++i;
            ++j;
        }
    }
}

// Removes the entries of the list that the new entry supersedes, then
// appends it.
template <class E> void Supersede(XiHandleArray& list, const XiHandle<E>& entry) {
    // Going from the end down means a removal shifts only entries already looked at, so none is
    // skipped.
    for (int32_t i = list.GetCount() - 1; i >= 0; --i)
        if (list.AtAs<E>(i)->IsSupersededBy(*entry))
            list.RemoveAt(i);
    // The new entry goes last even when it replaced an earlier one, so the list stays in the order
    // of the latest decisions.
    list.Append(entry);
}

template <class E> void DescribeAll(XiString& out, const XiHandleArray& list) {
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        XiString line;
        list.AtAs<E>(i)->Describe(line);
        out += line;
    }
}

const XiString& NameOf(const XiDbTable& table) {
    // The static empty name lets the function return a reference for a missing table, so a caller
    // may keep the c_str() pointer beyond the call.
    static const XiString none;
    return table.IsSet() ? table->GetName() : none;
}

XiString ExpressionText(const XiExpr& expression) {
    XiString text;
    // Without an expression the text is empty, so callers can take it before they know whether
    // they need it.
    if (expression.IsSet())
        expression->TextInForm(text, 0);
    return text;
}

void ReportMerge(const XiError& errors, int32_t messageId, const XiString& tableName) {
    // Reporting is optional: without an error object the conflict is still settled by Merge in the
    // same way, just silently.
    if (errors.IsEmpty())
        return;
    XiString text;
    LookupString(text, messageId, tableName);
    (void)errors->Report(kXiDbErrOpen, text);
}

} // namespace

// ---------------------------------------------------------------------------
// Field conversions.

XiDbCvtFieldImp::XiDbCvtFieldImp(int32_t kind, const XiDbField& oldField, const XiDbField& newField,
                                 const XiExpr& expression)
    : kind_(kind), old_(oldField), new_(newField), expression_(expression) {}

// Tells whether this entry becomes pointless once the newer one is in the list. The IsSet tests
// keep two entries that both lack a field from counting as being about the same field.
bool XiDbCvtFieldImp::IsSupersededBy(const XiDbCvtFieldImp& newer) const {
    const bool sameOld = old_.IsSet() && old_.SameObject(newer.old_);
    const bool sameNew = new_.IsSet() && new_.SameObject(newer.new_);
    switch (newer.kind_) {
    case kXiCvtDrop:
        return kind_ == kXiCvtDrop && sameOld;
    case kXiCvtAdd:
    case kXiCvtRename:
        // A rename of A to B makes both an earlier drop of A and an earlier add of B obsolete, so
        // one entry replaces the two. For a newer add, which has no old field, only the first half
        // can apply.
        return (kind_ == kXiCvtAdd && sameNew) || (kind_ == kXiCvtDrop && sameOld);
    default:
        // A newer convert removes nothing, so it is simply appended after what is there.
        return false;
    }
}

void XiDbCvtFieldImp::AddStatements(const XiStringArray& statements) {
    for (int32_t i = 0; i < statements.GetCount(); ++i)
        statements_.Append(statements.At(i));
}

bool XiDbCvtFieldImp::ExecuteStatements(XiDbDatabaseImp& database) const {
    // False has two meanings: there was nothing to run, or a statement failed. A caller that must
    // tell them apart has to look at the statements themselves.
    if (statements_.GetCount() == 0)
        return false;
    // The statements run in the order they were attached and stop at the first failure; those
    // already run are not taken back here.
    for (int32_t i = 0; i < statements_.GetCount(); ++i)
        if (!database.ExecuteStatement(statements_.At(i)))
            return false;
    return true;
}

void XiDbCvtFieldImp::Describe(XiString& out) const {
    out = XiString();
    const char* oldName = old_.IsSet() ? old_->GetName().c_str() : "";
    const char* newName = new_.IsSet() ? new_->GetName().c_str() : "";
    const XiString text = ExpressionText(expression_);
    switch (kind_) {
    case kXiCvtConvert:
        // With an expression the target matters, so the new field is named; a plain type
        // conversion names the old one.
        if (expression_.IsSet())
            out.Format("Converting field '%s' using expression '%s'.\n", newName, text.c_str());
        else
            out.Format("Converting data type for field '%s'.\n", oldName);
        break;
    case kXiCvtDrop:
        out.Format("Dropping field '%s'.\n", oldName);
        break;
    case kXiCvtAdd:
        if (expression_.IsSet())
            out.Format("Adding field '%s' with initial value '%s'.\n", newName, text.c_str());
        else
            out.Format("Adding field '%s'.\n", newName);
        break;
    case kXiCvtRename:
        out.Format("Renaming field '%s' to '%s'.\n", oldName, newName);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Key, index and foreign-key conversions.

template <class T> void XiDbCvtObjectImp<T>::DescribeWith(XiString& out, const Texts& texts) const {
    out = XiString();
    const char* oldName = old_.IsSet() ? old_->GetName().c_str() : "";
    const char* newName = new_.IsSet() ? new_->GetName().c_str() : "";
    // Only the rename text receives two names, old then new. An add has no old object and so uses
    // the new name; convert and drop use the old one.
    switch (kind_) {
    case kXiCvtConvert:
        out.Format(texts.convert, oldName);
        break;
    case kXiCvtDrop:
        out.Format(texts.drop, oldName);
        break;
    case kXiCvtAdd:
        out.Format(texts.add, newName);
        break;
    case kXiCvtRename:
        out.Format(texts.rename, oldName, newName);
        break;
    default:
        break;
    }
}

// The texts are format strings of one argument (two for a rename).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

void XiDbCvtKeyImp::Describe(XiString& out) const {
    static const Texts texts{"Key definition changed for '%s'.\n", "Dropping key '%s'.\n",
                             "Adding key '%s'.\n", "Renaming key '%s' to '%s'.\n"};
    DescribeWith(out, texts);
}

void XiDbCvtIndexImp::Describe(XiString& out) const {
    static const Texts texts{"Index definition changed for '%s'.\n", "Dropping index '%s'.\n",
                             "Adding index '%s'.\n", "Renaming index '%s' to '%s'.\n"};
    DescribeWith(out, texts);
}

void XiDbCvtForeignKeyImp::Describe(XiString& out) const {
    static const Texts texts{"Foreign key definition changed for '%s'.\n", "Dropping foreign key '%s'.\n",
                             "Adding foreign key '%s'.\n", "Renaming foreign key '%s' to '%s'.\n"};
    DescribeWith(out, texts);
}

#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------
// Table conversions.

XiDbCvtTableImp::XiDbCvtTableImp(int32_t kind, const XiDbTable& oldTable, const XiDbTable& newTable,
                                 XiDbConversionImp& plan)
    : kind_(kind), old_(oldTable), new_(newTable) {
    // Only a conversion with both tables present has members to compare. Adds, drops and renames
    // carry just their tables and end here with empty lists.
    if (kind_ != kXiCvtConvert || old_.IsEmpty() || new_.IsEmpty())
        return;
    MakeRowGroups();
    // A changed view text means the view is made anew as a whole, so member differences are not
    // planned; recreateView_ alone makes HasConversions true.
    if (old_->SqlText().GetViewText().CompareString(new_->SqlText().GetViewText(), true) != 0) {
        recreateView_ = 1;
        return;
    }
    // Fields come first because the key and index comparisons that follow look up rename entries
    // in fields_. PlanFields makes no such entries itself; they arrive later through
    // AddFieldConversion.
    PlanFields();
    PlanKeys();
    PlanIndexes();
    PlanForeignKeys(plan);
}

void XiDbCvtTableImp::MakeRowGroups() {
    // The constructor calls this before it tests the view text, so a view that is to be recreated
    // has its row groups as well.
    auto oldRow = XiMake<XiDbAccessRowImp>(old_->GetName(), *old_);
    auto newRow = XiMake<XiDbAccessRowImp>(new_->GetName(), *new_);
    oldRows_ = XiMake<XiDbRowGroupImp>(oldRow);
    newRows_ = XiMake<XiDbRowGroupImp>(newRow);
    // Converted-field expressions name the old row's columns by their field
    // names, while the access row qualifies its own variables with the row's
    // name: the scope holds variables of the plain names that share the
    // columns' values.
    oldScope_ = XiMake<XiResVariableContextImp>();
    const XiDbRowImp& row = *oldRow->GetRow();
    const auto fields = Collect<XiDbFieldImp>(old_->GetFieldConstIterator());
    // Column i is taken to belong to field i, so the field walk and the access row must list them
    // in the same order. The double bound stops at the shorter of the two.
    for (int32_t i = 0; i < row.GetColumnCount() && i < static_cast<int32_t>(fields.size()); ++i) {
        // The variable gets the column's own value object, not a new one, so an expression
        // evaluated in this scope reads what the access row currently holds.
        auto variable = XiMake<XiVariableImp>(fields[i]->GetName(), row.ColumnAt(i)->GetValue());
        (void)oldScope_->AddVariable(XiHandle<XiVariableImp>(variable), false);
    }
}

bool XiDbCvtTableImp::HasConversions() const {
    // The plan's constructor asks this to leave unchanged tables out, so a new kind of member
    // conversion must be counted here or its table would be missing from the plan.
    return recreateView_ || fields_.GetCount() > 0 || keys_.GetCount() > 0 || indexes_.GetCount() > 0 ||
           foreignKeys_.GetCount() > 0;
}

void XiDbCvtTableImp::AddFieldConversion(const XiHandle<XiDbCvtFieldImp>& entry) {
    // Entries added from outside take the same path as the planned ones, so a rename replaces the
    // drop and the add that the automatic comparison made for its two fields.
    Supersede(fields_, entry);
}

void XiDbCvtTableImp::AddKeyConversion(const XiHandle<XiDbCvtKeyImp>& entry) {
    Supersede(keys_, entry);
}

void XiDbCvtTableImp::AddIndexConversion(const XiHandle<XiDbCvtIndexImp>& entry) {
    Supersede(indexes_, entry);
}

void XiDbCvtTableImp::AddForeignKeyConversion(const XiHandle<XiDbCvtForeignKeyImp>& entry) {
    Supersede(foreignKeys_, entry);
}

void XiDbCvtTableImp::PlanFields() {
    const auto olds = Collect<XiDbFieldImp>(old_->GetFieldConstIterator());
    const auto news = Collect<XiDbFieldImp>(new_->GetFieldConstIterator());
    size_t i = 0, j = 0;
    // The handles need a pointer to a non-const object, hence the cast; the field itself is not
    // altered here.
    auto add = [&](const XiDbFieldImp* field) {
        AddFieldConversion(XiMake<XiDbCvtFieldImp>(kXiCvtAdd, XiDbField(),
                                                   XiDbField(const_cast<XiDbFieldImp*>(field)), XiExpr()));
    };
    auto drop = [&](const XiDbFieldImp* field) {
        AddFieldConversion(XiMake<XiDbCvtFieldImp>(kXiCvtDrop, XiDbField(const_cast<XiDbFieldImp*>(field)),
                                                   XiDbField(), XiExpr()));
    };
    // The same walk as WalkPairs, written out because a pair of equal names can need two entries,
    // a drop and an add, which PlanFieldPair decides.
    while (i < olds.size() || j < news.size()) {
        if (i == olds.size()) {
            add(news[j++]);
        } else if (j == news.size()) {
            drop(olds[i++]);
        } else if (!SameText(olds[i]->GetName(), news[j]->GetName())) {
            // Fields are taken to keep their order: a field of the old name
            // further on means the new one was inserted here.
            if (new_->FindFieldIndex(olds[i]->GetName()) >= 0)
                add(news[j++]);
            else
                drop(olds[i++]);
        } else {
            PlanFieldPair(XiDbField(olds[i]), XiDbField(news[j]));
            ++i;
            ++j;
        }
    }
}

void XiDbCvtTableImp::PlanFieldPair(const XiDbField& oldField, const XiDbField& newField) {
    const XiValueType& a = oldField->ValueType();
    const XiValueType& b = newField->ValueType();
    // Type code, length and decimals must all agree for the pair to need nothing. A text field
    // going from length 20 to 30 keeps its type code but still goes on to the test below.
    if (a->GetTypeCode() == b->GetTypeCode() && a->GetLength() == b->GetLength() &&
        a->GetDecimals() == b->GetDecimals())
        return;
    // Two empty values that are not null ask the conversion table whether
    // values of the old type convert into the new type at all.
    XiValue from(a);
    XiValue to(b);
    from->SetNull(false);
    to->SetNull(false);
    // Only the ability to convert between the two types is tested here; no stored value is read,
    // so single values may still fail when the data is converted.
    if (from->ConvertInto(to)) {
        AddFieldConversion(XiMake<XiDbCvtFieldImp>(kXiCvtConvert, oldField, newField, XiExpr()));
        return;
    }
    // With no conversion between the types the field is replaced, old values not carried over. The
    // drop must precede the add, as both have the same name, and the add does not supersede it
    // because it names no old field.
    AddFieldConversion(XiMake<XiDbCvtFieldImp>(kXiCvtDrop, oldField, XiDbField(), XiExpr()));
    AddFieldConversion(XiMake<XiDbCvtFieldImp>(kXiCvtAdd, XiDbField(), newField, XiExpr()));
}

bool XiDbCvtTableImp::FieldsCorrespond(const XiDbFieldImp* oldField, const XiDbFieldImp* newField) const {
    for (int32_t i = 0; i < fields_.GetCount(); ++i) {
        const XiDbCvtFieldImp* entry = fields_.AtAs<XiDbCvtFieldImp>(i);
        // A rename entry settles the question alone. After a rename of A to B, old A corresponds
        // to B only, and not to a new field that happens to be called A.
        if (entry->GetKind() == kXiCvtRename && SameObject(entry->GetOldField(), oldField))
            return SameObject(entry->GetNewField(), newField);
    }
    // Two missing fields correspond, a missing and a present one do not; the test also protects
    // the name comparison from null.
    if (!oldField || !newField)
        return oldField == newField;
    return SameText(oldField->GetName(), newField->GetName());
}

namespace {

// Parts in order: the same count, each with the same direction and fields
// that correspond.
template <class A, class B, class Correspond>
bool PartsDiffer(const A& a, const B& b, Correspond correspond) {
    // Equal counts are needed before the loop, which uses one index for both lists.
    if (a.GetPartCount() != b.GetPartCount())
        return true;
    for (int32_t p = 0; p < a.GetPartCount(); ++p) {
        const XiDbIndexFieldImp* x = a.PartAt(p);
        const XiDbIndexFieldImp* y = b.PartAt(p);
        // Parts are compared by position, so a key over (A, B) differs from one over (B, A) even
        // though the fields are the same.
        if (x->IsDescending() != y->IsDescending() || !correspond(x->GetField().Get(), y->GetField().Get()))
            return true;
    }
    return false;
}

} // namespace

bool XiDbCvtTableImp::KeyChanged(const XiDbKeyImp& a, const XiDbKeyImp& b) const {
    // Sequential and identity count as one property, a numbered key. Going from one to the other
    // is no change; going from either to a plain key is.
    const bool numberedA = a.IsSequential() || a.IsIdentity();
    const bool numberedB = b.IsSequential() || b.IsIdentity();
    return numberedA != numberedB || PartsDiffer(a, b, [this](const XiDbFieldImp* x, const XiDbFieldImp* y) {
               return FieldsCorrespond(x, y);
           });
}

bool XiDbCvtTableImp::IndexChanged(const XiDbIndexImp& a, const XiDbIndexImp& b) const {
    return a.IsUnique() != b.IsUnique() ||
           PartsDiffer(
               a, b, [this](const XiDbFieldImp* x, const XiDbFieldImp* y) { return FieldsCorrespond(x, y); });
}

bool XiDbCvtTableImp::ForeignKeyChanged(const XiDbForeignKeyImp& a, const XiDbForeignKeyImp& b,
                                        const XiDbConversionImp& plan) const {
    // The plan answers from the table entries it holds at this moment. While its constructor is
    // still running, tables not yet entered are compared by name only.
    if (a.AllowsNull() != b.AllowsNull() || !plan.TablesCorrespond(a.ReferencedTable(), b.ReferencedTable()))
        return true;
    // Pairwise: a pair that does not correspond, or one list longer.
    if (a.GetPartCount() != b.GetPartCount())
        return true;
    // Unlike PartsDiffer this does not look at the direction of the parts, only at which fields
    // they name.
    for (int32_t p = 0; p < a.GetPartCount(); ++p)
        if (!FieldsCorrespond(a.PartAt(p)->GetField().Get(), b.PartAt(p)->GetField().Get()))
            return true;
    return false;
}

void XiDbCvtTableImp::PlanKeys() {
    WalkPairs(
        Collect<XiDbKeyImp>(old_->GetKeyIterator()), Collect<XiDbKeyImp>(new_->GetKeyIterator()),
        [this](const XiDbKeyImp& a, const XiDbKeyImp& b) { return KeyChanged(a, b); },
        [this](int32_t kind, XiDbKeyImp* a, XiDbKeyImp* b) {
            // The walk passes null for the side that is absent: a for an add, b for a drop.
            AddKeyConversion(XiMake<XiDbCvtKeyImp>(kind, XiDbKey(a), XiDbKey(b)));
        });
}

void XiDbCvtTableImp::PlanIndexes() {
    WalkPairs(
        Collect<XiDbIndexImp>(old_->GetIndexIterator()), Collect<XiDbIndexImp>(new_->GetIndexIterator()),
        [this](const XiDbIndexImp& a, const XiDbIndexImp& b) { return IndexChanged(a, b); },
        [this](int32_t kind, XiDbIndexImp* a, XiDbIndexImp* b) {
            AddIndexConversion(XiMake<XiDbCvtIndexImp>(kind, XiDbIndex(a), XiDbIndex(b)));
        });
}

void XiDbCvtTableImp::PlanForeignKeys(const XiDbConversionImp& plan) {
    // The SQL Server driver, opened with the option, keeps foreign keys to
    // itself.
    const XiDbDatabaseImp* database = new_->GetDatabase();
    // Returning here leaves foreignKeys_ as it was, which in both callers means empty, so no
    // foreign key entry is planned for such a database.
    if (database && database->Options().GetEngineOption() && database->GetDatabaseType() == kXiDbTypeOdbc &&
        database->GetDriverKind() == 4)
        return;
    WalkPairs(
        Collect<XiDbForeignKeyImp>(old_->GetForeignKeyIterator()),
        Collect<XiDbForeignKeyImp>(new_->GetForeignKeyIterator()),
        [this, &plan](const XiDbForeignKeyImp& a, const XiDbForeignKeyImp& b) {
            return ForeignKeyChanged(a, b, plan);
        },
        [this](int32_t kind, XiDbForeignKeyImp* a, XiDbForeignKeyImp* b) {
            AddForeignKeyConversion(XiMake<XiDbCvtForeignKeyImp>(kind, XiDbForeignKey(a), XiDbForeignKey(b)));
        });
}

void XiDbCvtTableImp::ReplanKeys(const XiDbConversionImp& plan) {
    // The same condition as in the constructor: without both tables there is nothing to compare.
    if (kind_ != kXiCvtConvert || old_.IsEmpty() || new_.IsEmpty())
        return;
    // The lists are emptied first because the walks only add entries; old results would otherwise
    // remain beside the new. This also discards entries added by hand. The fields stay, since
    // their renames are the reason to plan again.
    keys_.RemoveAll();
    indexes_.RemoveAll();
    foreignKeys_.RemoveAll();
    PlanKeys();
    PlanIndexes();
    PlanForeignKeys(plan);
}

void XiDbCvtTableImp::AttachStatements(const XiDbCvtDefChangeFieldImp& definition) {
    for (int32_t i = 0; i < fields_.GetCount(); ++i) {
        XiDbCvtFieldImp* entry = fields_.AtAs<XiDbCvtFieldImp>(i);
        // A drop has no new field and can never match the definition, which goes by the new name.
        if (entry->GetNewField().IsEmpty())
            continue;
        // The first entry of that name takes the statements and the search ends. When no entry has
        // the name, nothing is attached.
        if (SameText(entry->GetNewField()->GetName(), definition.GetFieldName())) {
            entry->AddStatements(definition.GetStatements());
            return;
        }
    }
}

void XiDbCvtTableImp::Merge(XiHandle<XiDbCvtTableImp>& out, const XiHandle<XiDbCvtTableImp>& newEntry,
                            const XiError& errors) {
    // The result tells AddTableConversion what to do: empty means this entry does not settle the
    // matter and the search goes on, this entry means the new one is given up, and the new entry
    // means it takes this one's place. A conflict can be reported with any of these outcomes that
    // the cases below choose.
    out.Reset();
    const XiDbCvtTableImp& n = *newEntry;
    // As with fields, the IsSet tests keep two entries without an old table, such as two adds,
    // from looking like the same table.
    const bool sameOld = old_.IsSet() && old_.SameObject(n.old_);
    const bool sameNew = new_.IsSet() && new_.SameObject(n.new_);
    const XiHandle<XiDbCvtTableImp> self(this);
    switch (n.kind_) {
    case kXiCvtConvert:
        if (kind_ == kXiCvtConvert && sameOld) {
            // An entry not marked automatic wins over a later automatic one for the same old
            // table, so what was set explicitly is not overwritten by the comparison. Any other
            // pair of converts is reported.
            if (!automatic_ && n.automatic_)
                out = self;
            else
                ReportMerge(errors, kXiMsgCvtTableTwice, NameOf(new_));
        } else if ((kind_ == kXiCvtRename || kind_ == kXiCvtAdd) && sameNew) {
            // A convert knows both tables and their differences, so it replaces an entry that only
            // said the new table is added or renamed.
            out = newEntry;
        } else if (sameNew || sameOld) {
            ReportMerge(errors, kXiMsgCvtTableClaimed, NameOf(old_));
        }
        return;
    case kXiCvtDrop:
        // Dropping the old table makes converting or renaming it pointless, so the drop takes over
        // without a report.
        if ((kind_ == kXiCvtConvert || kind_ == kXiCvtRename) && sameOld)
            out = newEntry;
        else if (sameOld)
            ReportMerge(errors, kXiMsgCvtTableClaimed, NameOf(old_));
        return;
    case kXiCvtAdd:
        if (sameNew) {
            ReportMerge(errors, kXiMsgCvtTableClaimed, NameOf(new_));
            // The conflict is reported, yet the newer add still takes the place of the entry that
            // claimed the table.
            out = newEntry;
        }
        return;
    case kXiCvtRename:
        if (kind_ == kXiCvtConvert && sameOld) {
            // The convert already stands for the old table, so it stays and the separate rename
            // entry is given up.
            out = self;
        } else if (kind_ == kXiCvtRename && sameOld) {
            ReportMerge(errors, kXiMsgCvtTableTwice, NameOf(old_));
            out = newEntry;
        } else if (sameNew) {
            // An existing Add has no stored table to name: its new one is named.
            ReportMerge(errors, kXiMsgCvtTableClaimed, old_.IsSet() ? NameOf(old_) : NameOf(new_));
        }
        return;
    default:
        return;
    }
}

void XiDbCvtTableImp::Describe(XiString& out) const {
    out = XiString();
    // The pointers stay usable below because NameOf returns a reference to the table's own name or
    // to its static empty one, not a temporary.
    const char* oldName = NameOf(old_).c_str();
    const char* newName = NameOf(new_).c_str();
    XiString line;
    switch (kind_) {
    case kXiCvtConvert:
        out.Format("\nConversions for table '%s':\n", oldName);
        if (recreateView_) {
            line.Format("Recreating view '%s'.\n", newName);
            out += line;
        }
        // A convert can also carry a change of table name, which happens when a definition pairs
        // tables of different names; it is told here instead of by an entry of its own.
        if (!SameText(NameOf(old_), NameOf(new_))) {
            line.Format("Rename to '%s'.\n", newName);
            out += line;
        }
        DescribeAll<XiDbCvtFieldImp>(out, fields_);
        DescribeAll<XiDbCvtKeyImp>(out, keys_);
        DescribeAll<XiDbCvtIndexImp>(out, indexes_);
        DescribeAll<XiDbCvtForeignKeyImp>(out, foreignKeys_);
        break;
    case kXiCvtDrop:
        out.Format("\nDropping table '%s'.\n", oldName);
        break;
    case kXiCvtAdd:
        out.Format("\nAdding table '%s'.\n", newName);
        break;
    case kXiCvtRename:
        out.Format("\nRenaming table '%s' to '%s'.\n", oldName, newName);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The plan.

XiDbConversionImp::XiDbConversionImp(const XiHandle<XiDbConversionDefImp>& definition,
                                     const XiDbDatabase& oldDatabase, const XiDbDatabase& newDatabase,
                                     const XiError& errors)
    : errors_(errors), old_(oldDatabase), new_(newDatabase) {
    // Both databases are required from here on; only the definition and the error object may be
    // empty.
    assert(oldDatabase.IsSet() && newDatabase.IsSet());
    // One flag per old table, by its index: set once something accounts for the table. Whatever is
    // still 0 at the end is dropped.
    std::vector<uint8_t> done(static_cast<size_t>(old_->Tables().GetCount()), 0);
    // The definition goes first, so that its entries are already listed when the automatic ones
    // arrive and Merge can weigh them against each other. It receives the flags to mark the tables
    // it deals with.
    if (definition.IsSet())
        definition->PlanTables(*this, *old_, *new_, done);
    for (int32_t i = 0; i < new_->Tables().GetCount(); ++i) {
        const XiDbTable table(new_->Tables().At(i));
        // With a definition, its own lookup decides which old table stands behind the new name;
        // otherwise the names must match.
        const int32_t stored = definition.IsSet() ? definition->FindOldTableIndex(table->GetName(), *old_)
                                                  : old_->Tables().FindIndex(table->GetName());
        // Old tables A and B against new A and C, without a definition: A is compared, C is not
        // found and is added, and B keeps its 0 and is dropped by the last loop.
        if (stored < 0) {
            AddTableConversion(XiMake<XiDbCvtTableImp>(kXiCvtAdd, XiDbTable(), table, *this));
            continue;
        }
        auto converted =
            XiMake<XiDbCvtTableImp>(kXiCvtConvert, XiDbTable(old_->Tables().At(stored)), table, *this);
        // An unchanged table gets no entry, but its flag is still set below; without that the last
        // loop would plan to drop it.
        if (converted->HasConversions())
            AddTableConversion(converted);
        done[static_cast<size_t>(stored)] = 1;
    }
    for (int32_t i = 0; i < old_->Tables().GetCount(); ++i)
        if (!done[static_cast<size_t>(i)])
            AddTableConversion(
                XiMake<XiDbCvtTableImp>(kXiCvtDrop, XiDbTable(old_->Tables().At(i)), XiDbTable(), *this));
}

void XiDbConversionImp::AddTableConversion(const XiHandle<XiDbCvtTableImp>& entry) {
    for (int32_t i = 0; i < tables_.GetCount(); ++i) {
        XiHandle<XiDbCvtTableImp> survivor;
        // The first entry that gives a survivor ends the search, so later entries are not merged
        // with the new one.
        tables_.AtAs<XiDbCvtTableImp>(i)->Merge(survivor, entry, errors_);
        if (survivor.IsEmpty())
            continue;
        if (survivor.SameObject(entry)) {
            // The new entry takes the same position as the one it replaces, which keeps the order
            // of the plan.
            tables_.RemoveAt(i);
            tables_.InsertAt(entry, i);
        }
        return;
    }
    // Reached when no listed entry claimed the new one, including after a conflict that was
    // reported without a survivor.
    tables_.Append(entry);
}

void XiDbConversionImp::OldTableName(XiString& out, const XiString& newName) const {
    // Searching from the end lets the latest entry decide when several mention the name.
    for (int32_t i = tables_.GetCount() - 1; i >= 0; --i) {
        const XiDbCvtTableImp& entry = *tables_.AtAs<XiDbCvtTableImp>(i);
        if (entry.GetNewTable().IsEmpty()) {
            if (entry.GetOldTable().IsSet() && XiDbNamesEqual(entry.GetOldTable()->GetName(), newName)) {
                // The name belongs to a dropped table, so nothing old stands behind it in the new
                // database: the result is empty. An added table gives an empty name too, through
                // NameOf.
                out = XiString();
                return;
            }
        } else if (XiDbNamesEqual(entry.GetNewTable()->GetName(), newName)) {
            out = NameOf(entry.GetOldTable());
            return;
        }
    }
    // A table without an entry is unchanged and has the same name on both sides.
    out = newName;
}

void XiDbConversionImp::NewTableName(XiString& out, const XiString& oldName) const {
    for (int32_t i = 0; i < tables_.GetCount(); ++i) {
        const XiDbCvtTableImp& entry = *tables_.AtAs<XiDbCvtTableImp>(i);
        // Adds have no old table and are passed over. For a rename of A to B, asking for A gives
        // B; for a dropped A the result is empty.
        if (entry.GetOldTable().IsSet() && XiDbNamesEqual(entry.GetOldTable()->GetName(), oldName)) {
            out = NameOf(entry.GetNewTable());
            return;
        }
    }
    out = oldName;
}

bool XiDbConversionImp::TablesCorrespond(const XiDbTableImp* oldTable, const XiDbTableImp* newTable) const {
    for (int32_t i = 0; i < tables_.GetCount(); ++i) {
        const XiDbCvtTableImp& entry = *tables_.AtAs<XiDbCvtTableImp>(i);
        // An entry that ties the old table to a new one decides alone, whatever the names say.
        // Drops are not consulted, so a dropped table falls through to the comparison by name.
        if ((entry.GetKind() == kXiCvtRename || entry.GetKind() == kXiCvtConvert) &&
            SameObject(entry.GetOldTable(), oldTable))
            return SameObject(entry.GetNewTable(), newTable);
    }
    // Two missing tables correspond, so foreign keys that both lack a referenced table do not
    // count as changed on that ground.
    if (!oldTable || !newTable)
        return oldTable == newTable;
    return SameText(oldTable->GetName(), newTable->GetName());
}

void XiDbConversionImp::Describe(XiString& out) const {
    // The text follows the order of the plan's entries; an empty plan gives an empty text.
    out = XiString();
    for (int32_t i = 0; i < tables_.GetCount(); ++i) {
        XiString text;
        tables_.AtAs<XiDbCvtTableImp>(i)->Describe(text);
        out += text;
    }
}
