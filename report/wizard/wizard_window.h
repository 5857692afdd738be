#pragma once

#include "core/object.h"
#include "core/string.h"
#include "db/core/access_row.h"
#include "db/core/table.h"
#include "runtime/windows/window.h"

class XiRwReportWizardImp;
class XiRwViewTreeImp;

// The tables table's name in the window definition.
constexpr XiResKeywordId kXiKwWizardTablesTable = 3038;
// The controls the wizard hides: 12 while a view is given, 30 for the
// application's own reports.
constexpr int32_t kRwWizardViewlessControl = 12;
constexpr int32_t kRwWizardOwnContextControl = 30;

// The runtime window of the project's "ReportWizard" resource. It holds the
// wizard (until its closing step) and the window's view tree, and fills two
// of the window's tables: the field list (the "Fields" rows: one row per
// visible field of the view's access rows) and the tables table (named by
// 3038: the tables that may be joined or chosen as the base). The window's
// layout, lists and statements are the project's.
class XiRwWizardWindowImp : public XiCvWindowImp {
    XI_TYPE_KIND(XiRwWizardWindowImp, XiCvWindowImp)

public:
    // Reads the window definition at the reader; the parent is the window
    // the wizard was started from (may be empty).
    XiRwWizardWindowImp(const XiHandle<XiRwReportWizardImp>& wizard, XiResourceImp& reader,
                        const XiHandle<XiWindowImp>& parent);
    ~XiRwWizardWindowImp() override;

    bool ReadProperty(XiResourceImp& reader) override;
    // Hides and shows the controls the wizard's state asks for, fills the
    // field list and resolves the tables table.
    void OnOpen() override;
    // Releases the wizard.
    void OnDestroy() override;

    // Refills the field list from the wizard's view; nothing without either.
    void FillFields();
    // Refills the tables table: with a table, the tables its foreign keys
    // reference (one row per key); without, every visible table of every
    // visible database of the reports' parent context.
    void FillTables(XiDbTableImp* table);
    // Refills the tables table with what the row reaches through foreign
    // keys no dependent row follows yet; true when a row was listed.
    bool FillRelatedTables(XiDbAccessRowImp& row);

    XiHandle<XiRwReportWizardImp> GetWizard() const { return wizard_; }
    void SetViewTree(XiRwViewTreeImp* tree) { viewTree_ = tree; }
    XiRwViewTreeImp* GetViewTree() const noexcept { return viewTree_; }
    XiDbTableImp* GetTablesTable() const noexcept { return tablesTable_.Get(); }
    // The field list's table, found by its row name "Fields"; null when none.
    XiDbTableImp* FindFieldsTable() const;

private:
    // Empties the tables table and opens its transaction; false without one.
    bool BeginTablesFill();
    void InsertTable(XiDbTableImp& table, const XiString& foreignKey);

    XiHandle<XiRwReportWizardImp> wizard_; // empty after the closing step
    XiRwViewTreeImp* viewTree_ = nullptr;  // a control of this window: it lives as long as the window
    XiString tablesTableName_;             // 'database.table' (3038)
    XiHandle<XiDbTableImp> tablesTable_;   // resolved when the window opens
    XiError tablesTableErrors_;            // where 3038 was read, for its messages
    XiHandle<XiDbRowImp> tablesRow_;       // the insert buffer of the tables table
};
