/*
 * Builds rows whose columns each wrap a variable of the row's record object, so database code and
 * scripts work on the same values. Column position, declaration index in the class and variable
 * index in the object's scope must stay equal. Rows can share a class until one has to grow by
 * itself, when TakeOwnClassToGrow gives it a private one. The object is made on first need, so
 * declaring and creating must follow a fixed order. Copying and comparing go by position, not by
 * name.
 */
#include "db/core/row.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/date_time.h"
#include "db/core/field.h"
#include "db/core/table.h"

// --- Column infos ---------------------------------------------------------

XiDbColumnInfoImp::XiDbColumnInfoImp(const XiString& heading, const XiString& description, bool allowNull,
                                     const XiHandle<XiValueImp>& defaultValue, const XiString& globalName)
    : heading_(heading), description_(description), allowNull_(allowNull ? 1 : 0), globalName_(globalName) {
    // A separate value object, so a later change to the caller's default does not reach this info.
    if (defaultValue.IsSet())
        defaultValue_ = XiValue(new XiValueImp(*defaultValue));
}

void XiDbColumnInfoImp::ApplyDefault(const XiHandle<XiValueImp>& value) const {
    if (defaultValue_.IsSet())
        XiValue(value).AssignValue(defaultValue_);
    else
        value->SetNull(true);
}

// --- Columns --------------------------------------------------------------

XiDbColumnImp::XiDbColumnImp(XiDbRowImp* owner, int32_t position, const XiHandle<XiDbColumnInfoImp>& info,
                             const XiHandle<XiVariableImp>& variable)
    : owner_(owner), position_(position), info_(info), variable_(variable) {
    assert(variable.IsSet());
}

const XiValue& XiDbColumnImp::GetValue() const noexcept {
    return static_cast<const XiValue&>(variable_->GetValueHandle());
}

namespace {

bool AllDigits(const XiString& text, int32_t first, int32_t count) {
    if (text.GetLength() < first + count)
        return false;
    for (int32_t i = first; i < first + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// The compact form of the type code: 8 date digits, 9 time digits or both,
// nothing before or after. Texts from outside (definitions, server messages)
// are checked here so that no part is read past the text or from a letter.
bool IsCompactText(int32_t typeCode, const XiString& text) {
    switch (typeCode) {
    case kXiTypeDate:
        return text.GetLength() == 8 && AllDigits(text, 0, 8);
    case kXiTypeTime:
        return text.GetLength() == 9 && AllDigits(text, 0, 9);
    default:
        // Date and time run together, 8 + 9 digits: "20240131" is refused here although it passes
        // for a date column.
        return text.GetLength() == 17 && AllDigits(text, 0, 17);
    }
}

bool IsDateCode(int32_t typeCode) {
    return typeCode == kXiTypeDateTime || typeCode == kXiTypeDate || typeCode == kXiTypeTime;
}

} // namespace

// Returns false, with nothing assigned, for an empty expression, an empty result or a date text of
// the wrong shape. Date and time columns take the result as text and parse it; other types are
// assigned directly.
bool XiDbColumnImp::SetFromExpression(const XiExpr& expression, const XiExprContext& context) {
    if (expression.IsEmpty())
        return false;
    XiValue result;
    expression->Evaluate(result, context);
    if (result.IsEmpty())
        return false;
    const XiValue& value = GetValue();
    int32_t code = value->GetTypeCode();
    if (!IsDateCode(code)) {
        XiValue(value).AssignValue(result);
        return true;
    }
    XiString text = result.AsString();
    // Empty text means no date: the column becomes null and this counts as success.
    if (text.IsEmpty()) {
        value->SetNull(true);
        return true;
    }
    if (!IsCompactText(code, text))
        return false;
    XiHandle<XiDateTimeImp> date(new XiDateTimeImp());
    if (code == kXiTypeDate)
        date->SetFromDateKey(text.c_str());
    else if (code == kXiTypeTime)
        date->SetFromTimeKey(text.c_str());
    else
        date->SetFromSortKey(text.c_str());
    XiValue(value).AssignValue(XiValue(date));
    return true;
}

// --- Rows -----------------------------------------------------------------

XiDbRowImp::XiDbRowImp() : recordClass_(new XiDbRecordClassImp(XiString())), columns_(10) {
    recordClass_->MarkAsRecordClass();
}

// Takes over the source's structure, not its current values: class and column infos are shared,
// while the variables are made anew for this row. CopyValuesFrom brings the values.
XiDbRowImp::XiDbRowImp(const XiDbRowImp& source)
    : XiImp(source), recordClass_(source.recordClass_),
      columns_(std::max<int32_t>(10, source.GetColumnCount())) {
    // Adding a column briefly hands out handles to this row.
    IncRef();
    for (int32_t i = 0; i < source.GetColumnCount(); ++i)
        AddColumnLike(*source.ColumnAt(i), true, false);
    DecRef();
}

XiDbRowImp::XiDbRowImp(const XiHandle<XiDbRecordClassImp>& recordClass, int32_t capacity)
    : recordClass_(recordClass), columns_(std::max<int32_t>(10, capacity)) {
    assert(recordClass.IsSet());
}

XiDbRowImp::XiDbRowImp(XiDbTableImp& table) : columns_(10) {
    IncRef();
    table.GetRowDescriptor(recordClass_);
    XiHandleArrayConstIterator fields = table.GetFieldConstIterator();
    // The fields are not declared again, as the table's class is expected to list them;
    // AppendColumn adds a declaration that is missing.
    for (bool more = fields.First(); more; more = fields.Next())
        AddFieldColumn(*fields.CurrentAs<XiDbFieldImp>(), true, false);
    DecRef();
}

XiDbColumn XiDbRowImp::FindColumn(const XiString& name) const {
    // The class may declare more columns than this row has yet, so a found index can still give an
    // empty handle.
    return XiDbColumn(ColumnAtOrNull(recordClass_->IndexOf(name)));
}

bool XiDbRowImp::AddColumn(const XiString& name, const XiHandle<XiValueTypeImp>& type, bool allowDuplicates,
                           const XiHandle<XiDbColumnInfoImp>& info) {
    if (!allowDuplicates && NameTaken(name))
        return false;
    XiHandle<XiDbColumnInfoImp> own = info;
    if (own.IsEmpty())
        own = XiMake<XiDbColumnInfoImp>(XiString(), XiString(), type->GetInitiallyNull(), XiValue(),
                                        XiString());
    AppendColumn(name, type, true, own);
    return true;
}

bool XiDbRowImp::AddFieldColumn(const XiDbFieldImp& field, bool allowDuplicates, bool declare) {
    if (!allowDuplicates && NameTaken(field.GetName()))
        return false;
    auto info = XiMake<XiDbColumnInfoImp>(field.GetHeading(), field.GetDescription(), field.AllowsNull(),
                                          field.GetDefaultValue(), field.GetGlobalName());
    AppendColumn(field.GetName(), field.ValueType(), declare, info);
    return true;
}

bool XiDbRowImp::AddColumnLike(const XiDbColumnImp& column, bool allowDuplicates, bool declare) {
    if (!allowDuplicates && NameTaken(column.GetName()))
        return false;
    AppendColumn(column.GetName(), column.GetValue()->GetType(), declare, column.GetInfo());
    return true;
}

void XiDbRowImp::AppendColumnCopy(const XiString& name, const XiValue& value,
                                  const XiHandle<XiDbColumnInfoImp>& info) {
    XiValueImp& target = AppendColumnOfType(name, value->GetType(), info);
    if (value.IsSet())
        target.Assign(value);
}

XiValueImp& XiDbRowImp::AppendColumnOfType(const XiString& name, const XiHandle<XiValueTypeImp>& type,
                                           const XiHandle<XiDbColumnInfoImp>& info) {
    AppendColumn(name, type, false, info);
    return *ColumnAt(GetColumnCount() - 1)->GetValue();
}

// Adds the declaration if needed, then the object's variable, then the column over it, all at one
// position. With declare false and a declaration already there, name and type matter only if the
// object still lacks the variable.
void XiDbRowImp::AppendColumn(const XiString& name, const XiHandle<XiValueTypeImp>& type, bool declare,
                              const XiHandle<XiDbColumnInfoImp>& info) {
    int32_t position = GetColumnCount();
    if (declare) {
        TakeOwnClassToGrow();
        DeclareColumn(name, type);
    } else if (recordClass_->GetDeclarationCount() <= position) {
        // A class that lacks the declaration (a table's row class made before
        // its last fields were added) is given it, so no column is ever
        // without a variable.
        DeclareColumn(name, type);
    }
    // Fetched after the declaration step, which may replace the object. An object first created
    // here clones the new declaration too.
    XiDbRecordObjectImp* object = Object();
    XiHandle<XiVariableImp> variable = object->Scope().GetVariable(position);
    if (variable.IsEmpty()) {
        // The object was made when the shared class had fewer declarations.
        variable = XiMake<XiVariableImp>(name, type);
        object->Scope().AddVariable(variable, true);
        variable = object->Scope().GetVariable(position);
        assert(variable.IsSet());
    }
    columns_.Append(XiMake<XiDbColumnImp>(this, position, info, variable));
}

void XiDbRowImp::DeclareColumn(const XiString& name, const XiHandle<XiValueTypeImp>& type) {
    auto declaration = XiMake<XiVariableImp>(name, type);
    recordClass_->Declare(declaration);
    // With no object yet, the declaration is enough: Object() has it cloned later. Creating the
    // object here would add the variable twice.
    if (objectValue_.IsEmpty())
        return;
    XiHandle<XiVariableImp> member;
    declaration->Clone(member);
    Object()->Scope().AddVariable(member, true);
}

// Shares the column instead of copying it: the other row keeps it in its list, but owner and
// position now describe this row, and a value set through either row shows in both.
bool XiDbRowImp::AttachColumn(XiDbRowImp& other, const XiString& name) {
    XiDbColumn column = other.FindColumn(name);
    if (column.IsEmpty() || FindColumn(name).IsSet())
        return false;
    TakeOwnClassToGrow();
    // Must come after the class switch, which can replace the object, and before Declare: an
    // object first created after that would already hold a clone of the new member, and the shared
    // variable would land one index too far.
    XiDbRecordObjectImp* object = Object();
    column->SetOwner(this, GetColumnCount());
    columns_.Append(column);
    object->Scope().AddVariable(column->GetVariable(), true);
    XiHandle<XiVariableImp> declaration;
    column->GetVariable()->Clone(declaration);
    recordClass_->Declare(declaration);
    return true;
}

void XiDbRowImp::TakeOwnClassToGrow() {
    // The class is held by this row and, once made, by this row's object;
    // any other holder (a table, another row, a kept copy) shares it.
    const int32_t ownHolds = objectValue_.IsSet() ? 2 : 1;
    // Another holder would see the new declaration, and surplus declarations would put it at the
    // wrong index: with 5 declarations and 3 columns, it would get index 5 while its column gets
    // position 3.
    if (recordClass_->GetRefCount() > ownHolds || recordClass_->GetDeclarationCount() != GetColumnCount())
        TakeOwnClassFallback();
}

void XiDbRowImp::TakeOwnClassFallback() {
    XiHandle<XiDbRecordClassImp> shared = recordClass_;
    recordClass_ = XiMake<XiDbRecordClassImp>(shared->GetClassName());
    recordClass_->MarkAsRecordClass();
    // Done while the new class has no declarations, so the new object starts with an empty scope.
    // Declaring first would give each column two variables.
    if (objectValue_.IsSet()) {
        // A new object of the own class, holding the columns' own variables:
        // their values stay where they are, and variables the shared class
        // gave the old object past this row's columns are left behind.
        objectValue_ = XiValue();
        XiDbRecordScopeImp& scope = Object()->Scope();
        for (int32_t i = 0; i < GetColumnCount(); ++i)
            scope.AddVariable(ColumnAt(i)->GetVariable(), true);
    }
    // Cloned from the old class, not from the columns' variables, whose names may carry a prefix
    // from QualifyColumnNames.
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        XiHandle<XiVariableImp> declaration;
        shared->DeclarationAt(i)->Clone(declaration);
        recordClass_->Declare(declaration);
    }
}

XiValue XiDbRowImp::GetObjectValue() {
    if (objectValue_.IsEmpty()) {
        auto type = XiMake<XiValueTypeImp>(int32_t(kXiTypeObject));
        type->SetClassDef(recordClass_);
        objectValue_ = XiValue(type);
    }
    return objectValue_;
}

XiDbRecordObjectImp* XiDbRowImp::Object() {
    XiHandle<XiValueObjectImp> object = GetObjectValue()->GetObject();
    assert(object.HoldsKind<XiDbRecordObjectImp>());
    // A borrowed pointer: objectValue_ keeps the object alive until TakeOwnClassFallback replaces
    // it, so fetch it again after a step that may switch the class.
    return static_cast<XiDbRecordObjectImp*>(object.Get());
}

XiHandle<XiDbRecordScopeImp> XiDbRowImp::GetVariableContext() {
    return Object()->GetScope();
}

void XiDbRowImp::ResetColumns() {
    for (int32_t i = 0; i < GetColumnCount(); ++i)
        ColumnAt(i)->Reset();
}

void XiDbRowImp::SetAllNull() {
    for (int32_t i = 0; i < GetColumnCount(); ++i)
        ColumnAt(i)->GetValue()->SetNull(true);
}

void XiDbCopyColumnValueOutOfLine(const XiValue& target, const XiValue& source) {
    if (target.IsSet() && source.IsSet())
        target->Assign(source);
}

// Pairs by position; columns the other row lacks become null. With 4 columns here and 2 there,
// positions 2 and 3 are nulled.
void XiDbRowImp::CopyValuesFrom(const XiDbRowImp& other) {
    if (&other == this)
        return;
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        const XiValue& mine = ColumnAt(i)->GetValue();
        if (i < other.GetColumnCount())
            XiDbCopyColumnValue(mine, other.ColumnAt(i)->GetValue());
        else
            mine->SetNull(true);
    }
}

// Unlike CopyValuesFrom, leaves columns beyond the other row's count alone and skips equal values.
// A pair that cannot be compared counts as changed and is assigned.
void XiDbRowImp::CopyChangedValuesFrom(const XiDbRowImp& other) {
    if (&other == this)
        return;
    int32_t count = std::min(GetColumnCount(), other.GetColumnCount());
    for (int32_t i = 0; i < count; ++i) {
        const XiValue& mine = ColumnAt(i)->GetValue();
        const XiValue& theirs = other.ColumnAt(i)->GetValue();
        if (mine->Compare(theirs, kXiNullsFirst) != 0)
            XiValue(mine).AssignValue(theirs);
    }
}

bool XiDbRowImp::HasSameColumnTypes(const XiDbRowImp& other) const {
    if (GetColumnCount() != other.GetColumnCount())
        return false;
    for (int32_t i = 0; i < GetColumnCount(); ++i)
        if (ColumnAt(i)->GetDataType() != other.ColumnAt(i)->GetDataType())
            return false;
    return true;
}

// This row's columns lead, so a short row can be tested against a longer one: (7) against (7, 3)
// gives 0, while the reverse gives kXiNotComparable.
int32_t XiDbRowImp::Compare(const XiDbRowImp& other) const {
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        XiDbColumnImp* theirs = other.ColumnAtOrNull(i);
        if (!theirs)
            return kXiNotComparable;
        int32_t result = ColumnAt(i)->GetValue()->Compare(theirs->GetValue(), kXiNullsFirst);
        if (result != 0)
            return result;
    }
    return 0;
}

int32_t XiDbRowImp::CompareByKeyParts(XiHandleArrayConstIterator parts, const XiDbRowImp& other) const {
    for (bool more = parts.First(); more; more = parts.Next()) {
        const XiDbIndexFieldImp* part = parts.CurrentAs<XiDbIndexFieldImp>();
        int32_t position = part->GetFieldPosition();
        XiDbColumnImp* mine = ColumnAtOrNull(position);
        XiDbColumnImp* theirs = other.ColumnAtOrNull(position);
        if (!mine || !theirs)
            return kXiNotComparable;
        int32_t result = mine->GetValue()->Compare(theirs->GetValue(), kXiNullsFirst);
        if (result == 0)
            continue;
        // Turns the order round for a descending part: 5 against 9 compares as -1 and gives 1, and
        // nulls move from first to last. kXiNotComparable is not negated, so that callers still
        // recognise it.
        if (result != kXiNotComparable && part->IsDescending())
            result = -result;
        return result;
    }
    return 0;
}

// Renames the variables only; the class keeps the short names, by which FindColumn searches. A
// second call adds a second prefix: "T.ID" becomes "T.T.ID", which the scope's lookup by "ID" no
// longer finds.
void XiDbRowImp::QualifyColumnNames(const XiString& prefix) {
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        XiVariableImp* variable = ColumnAt(i)->GetVariable().Get();
        XiString name = prefix;
        name += ".";
        name += variable->GetName();
        variable->SetName(name);
    }
}

// Gives text such as "ID(7) CODE(X) ", with a space after the last column too.
XiString XiDbRowImp::GetValuesText() const {
    XiString text;
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        XiDbColumnImp* column = ColumnAt(i);
        XiString value;
        column->GetValue()->ToString(value);
        text += column->GetName();
        text += "(";
        text += value;
        text += ") ";
    }
    return text;
}
