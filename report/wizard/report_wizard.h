#pragma once

#include <cstdint>

#include "core/expr/expr_node.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/table.h"
#include "db/views/view.h"

class XiCvWindowImp;
class XiWindowImp;

// The layouts Conjure writes.
enum class WizardStyle : int16_t {
    kForm = 1,    // a Detail line per field (label and value), a page break per record
    kColumns = 2, // one Detail line per record, one equal column per field
    kBands = 3,   // columns as wide as their fields, cut into bands that fit the width
};

// Report widths in hundredths of an inch.
constexpr int32_t kRwWizardPortraitWidth = 800;
constexpr int32_t kRwWizardLandscapeWidth = 1050;
// The resource the wizard opens, its type code and type name.
constexpr const char* kRwWizardResourceName = "ReportWizard";
constexpr int32_t kRwWizardResourceType = 3880;
constexpr const char* kRwWizardResourceTypeName = "ReportWizardWindow";

// What Conjure is asked to write.
struct XiRwConjureOptions {
    bool portrait = true; // width 800, else 1050
    XiString reportFile;  // the text report file to write
    WizardStyle style = WizardStyle::kColumns;
    bool withHeadings = false; // labels (Form) or heading lines (Columns, Bands)
    bool preview = false;      // preview once written
};

// The report wizard: a view to report on and whether its reports belong to
// the application's own project. It is counted: the statement that starts
// it holds it while Run runs, the wizard window holds it until its closing
// step. The view changes only through SetView (the view tree).
class XiRwReportWizardImp : public XiImp {
    XI_TYPE_OWN(XiRwReportWizardImp)

public:
    explicit XiRwReportWizardImp(bool ownContext) : ownContext_(ownContext) {}
    XiRwReportWizardImp(const XiDbView& view, bool ownContext) : ownContext_(ownContext), view_(view) {}
    ~XiRwReportWizardImp() override = default;
    XiRwReportWizardImp(const XiRwReportWizardImp&) = delete;
    XiRwReportWizardImp& operator=(const XiRwReportWizardImp&) = delete;

    // Opens the project's "ReportWizard" window over this wizard, the parent
    // (may be empty) being the window it was started from. Errors are shown;
    // nothing is opened on any of them.
    void Run(const XiHandle<XiWindowImp>& parent);

    // What the expression says about the first access row of the view, for
    // the filter of a report's first query: conditions on other rows are
    // dropped (an AND keeps its other side, an OR and every other operator
    // with a dropped side is dropped whole, since keeping one side of an OR
    // would lose the rows only the other side admits), variables of
    // contexts other than the row group's and the report's parent context
    // become literals of their current values. Sets changed when it dropped
    // or replaced anything; never clears it. Empty without a view.
    XiExpr ReduceFilter(const XiExpr& expression, bool& changed) const;

    // Writes the report of the chosen rows of the fields table ("TableName",
    // "FieldName", "Included") to the file, then loads it into the report
    // editor that opened the window, previews it, or leaves it on disk; the
    // window (may be null) is closed. Nothing without a view.
    void Conjure(XiDbTableImp& fieldsTable, const XiRwConjureOptions& options, XiCvWindowImp* window);

    bool IsOwnContext() const noexcept { return ownContext_; }
    const XiDbView& GetView() const noexcept { return view_; }
    void SetView(const XiDbView& view) { view_ = view; }

private:
    // The reduction of one variable node.
    XiExpr ReduceVariable(const XiExpr& expression, bool& changed) const;

    bool ownContext_; // reports of this wizard belong to the application's own project
    XiDbView view_;   // empty until a view is given
};
