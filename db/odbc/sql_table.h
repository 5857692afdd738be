#pragma once

#include <cstdint>

#include "core/string.h"
#include "core/values/value.h"
#include "core/values/value_type.h"
#include "db/core/table.h"

// The base of the fields of SQL tables.
class XiDbAbstractSqlField {
public:
    virtual ~XiDbAbstractSqlField() = default;
};

// The digits of a LongInt right-aligned over the format that out holds
// (leading digits beyond it fall off), into out.
void XiDbAlignLongIntOverFormat(const XiValueImp& value, XiString& out);

// A LongInt whose type has a format is written as the text of its digits
// right-aligned over the format; false for a LongInt without a format. The
// format is read into out itself, so that the common case, a LongInt
// without one, makes no text at all.
inline bool XiDbLongIntOverFormat(const XiValueImp& value, XiString& out) {
    const XiValueTypeImp* type = value.GetType().Get();
    if (!type || !type->GetFormat(out) || out.IsEmpty())
        return false;
    XiDbAlignLongIntOverFormat(value, out);
    return true;
}

// A table that lives in an SQL database: its row changes become INSERT,
// UPDATE and DELETE statements with every value written as a literal of the
// database's dialect (Binary values as parameter markers, which the
// concrete table binds). The concrete table runs the texts.
//
// UPDATE and DELETE name the row by the table's first index; a table
// without an index refuses them (reported to the table) so that no
// statement can touch other rows.
class XiDbAbstractSqlTableImp : public XiDbTableImp {
    XI_TYPE_KIND(XiDbAbstractSqlTableImp, XiDbTableImp)

public:
    XiDbAbstractSqlTableImp(const XiString& name, XiDbDatabaseImp* database);
    explicit XiDbAbstractSqlTableImp(XiDbDatabaseImp* database);
    // Copies none of the literal and pattern texts.
    explicit XiDbAbstractSqlTableImp(const XiDbTableImp& source);
    ~XiDbAbstractSqlTableImp() override;

    [[nodiscard]] bool DeleteAll() override;
    [[nodiscard]] bool InsertPhysical(XiDbRowImp& row, bool keepGivenKey) override;
    [[nodiscard]] bool UpdatePhysical(const XiDbRowImp& oldRow, XiDbRowImp& newRow) override;
    [[nodiscard]] bool DeletePhysical(const XiDbRowImp& row) override;

    // The engine's execution of a statement text; the insert and update
    // forms also receive the rows whose Binary values fill the markers.
    virtual bool ExecuteStatement(const XiString& statement) = 0;
    virtual bool ExecuteInsert(const XiString& statement, XiDbRowImp& row, bool keepGivenKey);
    virtual bool ExecuteUpdate(const XiString& statement, const XiDbRowImp& oldRow, const XiDbRowImp& newRow);

    // Opens the tables the foreign keys refer to (creating them where the
    // engine does) before this table is created; false on a chain of
    // references back to a table being prepared (206/2116) or when one
    // cannot be opened.
    bool PrepareReferencedTables();

    // --- Statement texts ---------------------------------------------------

    // The statement texts, as the row operations write them.
    XiString InsertText(const XiDbRowImp& row, bool keepGivenKey) const;
    // False when the table has no index; the text is empty when no value
    // changed.
    bool UpdateText(XiString& out, const XiDbRowImp& oldRow, const XiDbRowImp& newRow) const;
    bool DeleteText(XiString& out, const XiDbRowImp& row) const;
    // The name between quote texts, an inner quote doubled.
    XiString Quoted(const XiString& name) const;
    // The same, appended to out (no text of its own is made).
    void AppendQuoted(XiString& out, const XiString& name) const;
    // Quoted owner "." quoted name, or the quoted name without owner.
    XiString QualifiedName() const;
    void AppendQualifiedName(XiString& out) const;
    // Owner "." name, or the name, without quotes.
    XiString PlainName() const;
    // Appends the literal of the value.
    void AppendLiteral(XiString& out, const XiValueImp& value) const;
    // "q part q = literal" over the index's parts with the row's values,
    // joined by " AND ".
    void AppendKeyCondition(XiString& out, const XiHandleArray& parts, const XiDbRowImp& row) const;

    const XiString& GetQuoteText() const noexcept { return quote_; }
    void SetQuoteText(const XiString& text) { quote_ = text; }
    void SetBooleanLiterals(const XiString& trueText, const XiString& falseText) {
        trueLiteral_ = trueText;
        falseLiteral_ = falseText;
    }
    void SetPatterns(const XiString& date, const XiString& time, const XiString& dateTime) {
        datePattern_ = date;
        timePattern_ = time;
        dateTimePattern_ = dateTime;
    }
    const XiString& GetDatePattern() const noexcept { return datePattern_; }
    const XiString& GetTimePattern() const noexcept { return timePattern_; }
    const XiString& GetDateTimePattern() const noexcept { return dateTimePattern_; }

protected:
    // The position of the field left out of an INSERT: an Identity key's
    // first part without keep-given-key; -1 when none.
    int32_t LeftOutPosition(bool keepGivenKey) const;
    // "INSERT INTO name (columns) VALUES (", the column at leftOut left out.
    XiString InsertHead(int32_t leftOut) const;
    // The same head appended to out.
    void AppendInsertHead(XiString& out, int32_t leftOut) const;

private:
    void InitTexts();
    // The refusal of an UPDATE or DELETE of a table without index.
    void ReportNoIndex();

    XiString trueLiteral_;
    XiString falseLiteral_;
    XiString datePattern_;
    XiString timePattern_;
    XiString dateTimePattern_;
    uint8_t preparing_ = 0;
    XiString quote_;
};
