#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actions/db/row_references.h"
#include "actions/util/statement_class.h"
#include "db/fileeng/validation.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Format: the value of 3022 as text through the template (2067) or picture
// (2068) definitions of the statement (VarString). Without a value, or one
// that does not type-check, the result is null; without a definition the
// result is left alone. An error of the definition's preparation goes to
// the note errors (101) and formatting goes on.
class XiCvActionFormatImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionFormatImp, XiResActionImp)
    UTIL_STATEMENT(XiCvActionFormatImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    int32_t DependsOn(const XiChangedVariableList& list, const XiExprContext& context,
                      const XiExprContext& lookup) override;

private:
    ActionExpression value_;     // 3022
    XiDbValidateDef definition_; // shared by copies; empty without one
};

// CompareRows: whether the current rows of the row groups named by 3584 and
// 3585 both exist and hold equal values column by column (Boolean).
class XiCvActionCompareRowsImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionCompareRowsImp, XiResActionImp)
    UTIL_STATEMENT(XiCvActionCompareRowsImp);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;

private:
    RowGroupReference first_;  // 3584
    RowGroupReference second_; // 3585
};

// One field of a scan: where its text goes and how it is read.
struct XiCvScanField {
    ActionExpression target;    // 3495: the variable; absent: the text is only checked
    ActionExpression pattern;   // 3797: date-time pattern
    ActionExpression trueText;  // 3798
    ActionExpression falseText; // 3799
    ActionExpression quoted;    // 3800: may stand between double quotes
    ActionExpression required;  // 3801: must be present in the input
    ActionExpression width;     // 3802: characters, for fixed-width scanning
};

// How the text of a scan is cut into fields.
struct XiScanCut {
    std::string separator; // separated mode; never matches when empty
    bool fixedWidth = false;
    bool collapse = false; // repeated separators count as one
};

// Cuts the next field from rest (which loses it) and answers whether the
// field is present. started is whether the whole input was not empty;
// emptySeen is set once a field met the empty rest (only the first such
// field of a non-empty input is present). width counts in fixed-width mode,
// quoted in separated mode.
bool XiScanNextField(const XiScanCut& cut, std::string& rest, std::string& field, int32_t width, bool quoted,
                     bool started, bool& emptySeen);

// ScanString: cuts the input text (3055) into the fields (3002), separated
// (3795, "," by default) or of fixed width (when every field has a width and
// no separator is given), and stores each into its variable as a Boolean
// (its true or false text), a date-time (by its pattern) or a string. True
// when every field was stored; the first that cannot be (a text that does
// not fit its pattern, a required field missing) stops the scan with false
// and leaves the input alone. Otherwise the input variable receives what
// was not consumed, unless 3796 keeps it.
class XiCvActionScanStringImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionScanStringImp)

public:
    explicit XiCvActionScanStringImp(XiResourceImp& reader);
    XiCvActionScanStringImp(const XiCvActionScanStringImp& other);
    ~XiCvActionScanStringImp() override = default;
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionScanStringImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    [[nodiscard]] bool Store(XiCvScanField& field, const std::string& text, bool present,
                             const XiHandle<XiResVariableContextImp>& context);

    ActionExpression separator_;                         // 3795
    ActionExpression collapse_;                          // 3096
    ActionExpression keepInput_;                         // 3796
    ActionExpression input_;                             // 3055: normally a variable, which receives the rest
    std::vector<std::unique_ptr<XiCvScanField>> fields_; // 3002, in definition order
};
