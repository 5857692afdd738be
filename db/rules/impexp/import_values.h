#pragma once

// The leaves of an import definition: a field reads one value, converts it
// and assigns it to a column of the record's row or to a variable (and can
// connect the stored record to an owner record through a set in a second
// pass); an expression assigns a computed value; a check asks the import's
// rule checker about the record.

#include <cstdint>

#include "db/core/set.h"
#include "db/rules/impexp/import_item.h"
#include "script/model/action_expression.h"

enum XiDbImportValueKeyword : int32_t {
    kXiKwImportField = 2026,
    kXiKwImportExpression = 2102,
    kXiKwImportCheck = 2097,
    kXiKwImportName = 2011,
    kXiKwImportSet = 2064,
    kXiKwImportTrueText = 2083,
    kXiKwImportFalseText = 2084,
    kXiKwImportDatePattern = 2085,
    kXiKwImportExpressionValue = 2086,
    kXiKwImportDefault = 2135,
    kXiKwImportStripZeros = 2224,
};

enum XiDbImportValueMessage : int32_t {
    kXiMsgImportNoOwner = 2013,  // (text, owner table)
    kXiMsgImportNoMember = 2014, // (table)
    kXiMsgImportNotConnected = 2015,
    kXiMsgImportCheckFinding = 2022, // (line, message)
    kXiMsgImportNamedField = 2061,   // (name)
    kXiMsgImportFieldAt = 2062,      // (index, parent's description)
    kXiMsgImportSetField = 2065,     // (set name)
    kXiMsgImportBadDate = 2092,      // (text, column)
    kXiMsgImportValueRefused = 2132, // (value, column)
    kXiMsgImportEmptyValue = 2159,   // (column)
    kXiMsgImportRuleRefused = 2171,  // (column, message)
};

enum XiDbImportValueCode : int32_t {
    kXiCodeImportDefinition = 101,
    kXiCodeImportValue = 200,
    kXiCodeImportLink = 203,
};

// The import's rule checker: answers 0 (passed), 1 (a finding) or 2
// (failed) about a row of a table, reporting into the receiver.
class XiDbImportCheckerImp : public XiImp {
    XI_TYPE_OWN(XiDbImportCheckerImp)

public:
    static constexpr int32_t kFailed = 2;
    virtual int32_t CheckRecord(int32_t rule, XiDbTableImp* table, XiDbRowImp* row,
                                const XiError& errors) = 0;

protected:
    XiDbImportCheckerImp() = default;
};

// Whether an empty entry is stored as null in the column: its description
// allows null.
bool IsNullOnEmpty(const XiDbColumnImp& column);

// The target of a field or expression: a column of a row group or the value
// of a variable, resolved by name once.
struct XiDbImportTarget {
    XiDbRowGroup rowGroup;
    XiDbColumn column;
    XiValue variable;

    bool IsSet() const noexcept { return column.IsSet() || variable.IsSet(); }
    // The value that receives what is read.
    XiValue Value() const;
};

class XiDbImportFieldImp : public XiDbImportItemImp {
    XI_TYPE_KIND(XiDbImportFieldImp, XiDbImportItemImp)

public:
    XiDbImportFieldImp(XiResourceImp& reader, XiDbImportExportImp* parent);

    bool NeedsSecondPass() override { return set_.IsSet(); }
    ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    void MergeInto(XiDbRowImp& existing, XiDbRowImp& parsed) override;
    // Connects the stored record to the owner whose key is the text read.
    bool Link(XiDbImportSource& source) override;
    XiString Describe() override;
    // The default, when there is one, for a record that ended before it.
    void Missing() override;

    const XiString& GetText() const noexcept { return text_; }

    static XiDbImportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

protected:
    // For fields with properties of their own: the derived constructor reads
    // them, handing the others to ReadFieldProperty.
    struct DeferReading {};
    XiDbImportFieldImp(XiDbImportExportImp* parent, const XiError& errors, DeferReading)
        : XiDbImportItemImp(parent, errors) {}
    bool ReadFieldProperty(XiResourceImp& reader);
    // The name messages give the target.
    XiString TargetName() const;
    bool AssignDefault(const XiValue& target);
    // The text read converted into the target as assigning a text value
    // converts it: a VarString takes it in place, other types through a
    // text value that serves again for the next record.
    void AssignText(XiValueImp& target);
    // The text read as a date by the pattern into the target, as assigning
    // the parsed date's value converts it; false when the text does not fit.
    bool AssignParsedDate(XiValueImp& target);
    // A true or false text's flag into the target, as assigning it converts it.
    static void AssignFlag(XiValueImp& target, bool flag);

    XiDbImportTarget target_;
    XiString name_;
    XiString trueText_;
    XiString falseText_;
    XiString datePattern_;
    XiHandle<XiDbSetImp> set_;
    XiString text_;         // the last value read
    XiValue textValue_;     // AssignText's text value; empty until first used
    XiValue dateValues_[3]; // AssignParsedDate's values: a time, a date, a date and time
    ActionExpression default_;
    bool stripZeros_ = false;
};

class XiDbImportExpressionImp : public XiDbImportItemImp {
    XI_TYPE_KIND(XiDbImportExpressionImp, XiDbImportItemImp)

public:
    XiDbImportExpressionImp(XiResourceImp& reader, XiDbImportExportImp* parent);

    // The row group's context when the target is a column.
    void GetContext(XiResVariableContext& out) override;
    bool ReadsInput() override { return false; }
    ImportParseStatus Parse(XiDbImportSource& source, const XiDbProgressBar& progress) override;
    void MergeInto(XiDbRowImp& existing, XiDbRowImp& parsed) override;

    static XiDbImportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

protected:
    // For expressions with a reading of their own: the derived constructor
    // reads, handing what it does not take to ReadExpressionProperty.
    struct DeferReading {};
    XiDbImportExpressionImp(XiDbImportExportImp* parent, DeferReading);
    // Name, date pattern, value; false for anything else.
    bool ReadExpressionProperty(XiResourceImp& reader);

    XiDbImportTarget target_;
    ActionExpression expression_;
    XiString datePattern_;
};

class XiDbImportCheckImp : public XiDbImportItemImp {
    XI_TYPE_KIND(XiDbImportCheckImp, XiDbImportItemImp)

public:
    XiDbImportCheckImp(XiResourceImp& reader, XiDbImportExportImp* parent);

    bool ReadsInput() override { return false; }
    // Passes without a checker.
    bool Check(int32_t line) override;
    // Reports a missing checker, once per run.
    void Prepare() override;

    static XiDbImportItemImp* Make(XiResourceImp& reader, XiDbImportExportImp* parent,
                                   const XiResVariableContext& context);

private:
    bool HasChecker();

    int32_t rule_;
};

// The column copy of a merge: the existing row's column at the target's
// position takes the parsed row's value there.
void XiDbImportMergeColumn(const XiDbImportTarget& target, XiDbRowImp& existing, XiDbRowImp& parsed);
