#pragma once

#include <cassert>
#include <cstdint>
#include <memory>

#include "core/array.h"
#include "core/color.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/sort_order.h"
#include "runtime/controls/leave_check.h"
#include "runtime/lists/list_columns.h"
#include "runtime/windows/hook.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "xi/controls/lists/list_column.h"
#include "xi/controls/lists/res_list.h"

class XiCvCellImp;
class XiCvInterfaceImp;
class XiCvListImp;
struct XiCvListRow;
struct XiRowEventRecord;
class XiResNodeBuilder;
class XiResourceImp;
class XiResVariableContextImp;

// How a column's cell is drawn in one row: the cell colour, the text colour
// and the font, each with whether it was set.
struct XiCvCellAttributes {
    XiColor cellColour;
    bool cellColourSet = false;
    XiColor textColour;
    bool textColourSet = false;
    XiFontHandle font;
    bool fontSet = false;
};

// The column of a data-bound list (3123): it shows for each row either
// one field of the list's view (a bound column: its value expression is a
// plain field name, optionally with its access row's name) or the value of
// an expression (an expression column). A list keeps two kinds of them:
// the column objects its definition declares (shown or not), and the shown
// column controls among its children, which a column object makes
// (MakeControl). A copy shares the bound field, sort fields, expression
// bitmaps and declared value, and gets its own leave check and click
// action; its sort state starts at 0. Once bound, a column stays bound.
class XiCvColumnImp : public XiCvAbstractColumnImp {
    XI_TYPE_KIND(XiCvColumnImp, XiResColumnImp)

public:
    // Reads the column definition the reader stands on; a property nobody
    // takes is reported (618). A field (3022) is bound when the list has a
    // view. 0x4000 with a cell kind reports 779.
    XiCvColumnImp(XiResourceImp& node, XiCvListImp* list, XiCvInterfaceImp* interface);
    // A column of the id showing the field, width in characters.
    XiCvColumnImp(int32_t id, int32_t width, const XiString& field);
    // The definition, binding, font and visibility copied; not a copy mark.
    XiCvColumnImp(const XiCvColumnImp& other);
    ~XiCvColumnImp() override;

    // A new column object copied from this one and marked as a copy; the
    // caller adds it to a list.
    void MakeCopy(XiHandle<XiCvColumnImp>& out) const;
    // The shown control of this column object (a clone: the same kind,
    // id, width, field and visibility).
    void MakeControl(XiHandle<XiControlImp>& out) const;
    bool IsCopy() const noexcept { return copy_; }
    // A copy of the column of its own kind.
    virtual void Clone(XiHandle<XiCvColumnImp>& out) const;
    // A new cell of the column for the row (the record's row group).
    virtual void CreateCell(XiHandle<XiCvCellImp>& out, int32_t row, const XiDbRowGroup& group);
    // Fills the cell request of the row record's cell (editing: the cell
    // holds the focus in the loaded row) from the list's cell row group,
    // which holds the row's values. A request before the first refresh
    // only marks the column to ask for its cells again when refreshed.
    virtual void FillCellRequest(XiCellRequest& request, const XiCvListRow& record, bool editing);
    // Fills what the column sets of its cell in the row; this column sets
    // nothing of its own.
    virtual void GetCellAttributes(XiCvCellAttributes& out, const XiDbRowGroup& row, bool flag);
    // Appends the fields the column sorts by, in the direction: its sort
    // fields, else its bound field (nothing without either).
    virtual void AddSortColumns(XiDbSortOrderImp& order, bool descending) const;
    // The runtime events that reach the column through its hook.
    void BindNames(const XiHandle<XiResVariableContextImp>& context) override;
    void Refresh() override;
    // After the base's heading, read-only state and tool tip: a change that
    // the display format, the value or tool-tip expression or a cell colour
    // or font reads through the window has the whole column fetched again;
    // one they read only through the current row, the cell of this column
    // in the row of the list's focused cell.
    void RefreshDependents(const XiHandleArray& changes) override;
    // The column's node of the window's layout (1637): its value
    // expression, id, width, the 0x4000 and read-only attributes, then the
    // filter, the user's colour and the user's font when there are any.
    virtual void WriteConfig(XiResNodeBuilder& builder);
    // Reads such a node back: the width, attributes, user font and colour
    // and the filter (rebuilt from its text; a text the condition builder
    // refuses keeps the filter). The value expression and id identify the
    // column and are skipped; other keywords are reported (602).
    virtual void ReadConfig(XiResourceImp& reader, const XiCvLayoutOptions& options);
    // The field's domain gives the display format when the column has
    // none; then the base's change.
    void ChangeFormat(const XiHandleArray& formats) override;
    void WriteState(XiResNodeBuilder& builder) override;
    // The native cell of the XI list's record: a runtime cell of this column.
    void MakeCell(XiHandle<XiCellImp>& out, const XiObj& cellRecord) override;
    // The column hook for the runtime hook kind.
    void CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) override;

    // --- Binding and values ----------------------------------------------------------

    // The position of the column's field in the list's row group; empty
    // without list, view or such field.
    XiHandle<XiDbArrayPositionImp> GetBoundPosition() const;
    // The column of the row group to which the column's cells are bound.
    XiDbColumn GetBoundColumn(const XiDbRowGroupImp& row) const;
    bool IsBound() const override { return GetBoundPosition().IsSet(); }
    XiDbColumnImp* GetRowColumn(const XiDbRowGroupImp& row) const override;
    // The column's own expression evaluated in the context; empty without
    // an expression or a value.
    XiValue EvaluateExpression(const XiExprContext& context);
    // The value type of the value expression when it type-checks without
    // a context; null otherwise.
    XiValueType GetValueType() const override;
    // Binds the column to a field of the row group when its value
    // expression names one; then takes the field's width, heading, title
    // and VarString flag.
    void BindToRowGroup(const XiDbRowGroup& group);
    void SetBoundField(const XiHandle<XiDbArrayPositionImp>& position) { bound_ = position; }
    // The display format: for a bound column whose field's type is a
    // domain, the domain's validation definition.
    const XiDbValidateDef& GetValidation();
    // The heading (3024, 3050, or the field's second text).
    const XiString& GetTitle() const noexcept { return title_; }
    // The XI column is read-only while the request or the write protection
    // of the bound field's database holds.
    void SetReadOnly(bool on);
    void UpdateWriteProtection();
    bool IsWriteProtected() const noexcept { return writeProtected_ != 0; }
    bool HasVarStringFlag() const noexcept { return varString_ != 0; }
    bool IsSortable() const noexcept { return sortable_ != 0; }
    int32_t GetSortState() const noexcept { return sortState_; }
    int32_t GetSortFieldCount() const noexcept { return sortFields_.GetCount(); }
    // The check run when the focus leaves one of the column's cells; null
    // without one.
    LeaveCheck* GetLeaveCheck() const noexcept { return leaveCheck_.get(); }
    const XiResAction& GetClickAction() const noexcept { return click_; }
    const XiHandleArray& GetExpressionBitmaps() const noexcept { return expressionBitmaps_; }
    // The conditional fonts of the cells (3047), shared with copies.
    const XiHandleArray& GetCellFonts() const noexcept { return cellFonts_; }
    // The conditional colours of the cells (3045, XiCvCellColorImp) in
    // definition order, shared with copies.
    const XiHandleArray& GetCellColors() const noexcept { return cellColors_; }
    // The copies of the value and tool-tip expressions bound to look
    // through the current row, for the dependency questions.
    const ActionExpression& GetValueDependency() const noexcept { return valueDependency_; }
    const ActionExpression& GetToolTipDependency() const noexcept { return toolTipDependency_; }
    // The bound field named by its access row: "row.column" of the group.
    XiString& GetQualifiedFieldName(XiString& out, const XiDbRowGroupImp& group) const;
    // The length of the longest line of a text whose lines end at line feeds.
    static int32_t MaxLineLength(const XiString& text);

    // The user's font: kept as the last cell font, under the constant-true
    // condition, so that any definition font whose condition holds wins.
    void SetFont(const XiFontHandle& font) override;
    const XiFontHandle& GetFont() const noexcept { return font_; }
    // Parts 0 (text) and 1 (background) set the user's colour entry, the
    // last cell colour under the constant-true condition; other parts go
    // to the control.
    void SetColor(int32_t part, XiColor color) override;
    bool HasUserColor() const noexcept { return userColor_ != 0; }
    bool HasUserFont() const noexcept { return userFont_ != 0; }
    // The column's own filter (the list's filter holds it in conjunction).
    const XiExpr& GetFilter() const noexcept { return filter_; }
    void SetFilter(const XiExpr& filter) { filter_ = filter; }
    // The filter's script text with the qualified field name removed; empty
    // without filter or bound field.
    XiString& GetFilterText(XiString& out, const XiDbRowGroupImp& group) const;

    // --- Heading click and sort state -----------------------------------------------
    //
    // States of a sortable column: 0 unsorted, 1 ascending, 2 descending.
    // A heading click moves 0 and 2 to 1, and 1 to 2 when the column has a
    // descending icon or bitmap; ShowSortState follows the list's order and
    // ResetSortState goes to 0. Each state shows its bitmap, else its icon.

    // A click on the heading: a sortable column sorts its list, then the
    // column becomes the list's current column (cleared when not selected)
    // and the click action runs. False when a sortable column has no click
    // action (the current column is then untouched) or the action refuses
    // (the previous current column comes back; the sort stays).
    bool OnSelectNotify(XiControlImp* source, bool selected);
    // The XI list reports a heading click as a selection of the column.
    bool OnRowEvent(const XiHandle<XiControlImp>& control, XiRowEventRecord& record) override;
    // The user dragged the column to a new width (the record: the width in
    // eighths of a character, then in pixels). Once the XI column takes it,
    // the interface passes it on to the lists synchronised with this one and
    // its answer is returned; false refuses the width.
    bool OnEvent40(const XiHandle<XiControlImp>& control, XiEvent40Record& record) override;
    // Whether the order is this column's own (its bound field first, or its
    // sort fields leading in order); then the heading shows the order's
    // direction. False without order or when it does not match.
    bool ShowSortState(const XiDbSortOrderImp* order);
    // A sortable column shows unsorted, state 0.
    void ResetSortState();
    // The bitmap that shows the state in the heading; empty when the state
    // shows its icon number.
    // REQUIRES: 0 <= state < 3.
    const XiHandle<XiBitmapImp>& GetSortBitmap(int32_t state) const {
        assert(state >= 0 && state < 3);
        return sortBitmaps_[state];
    }
    // REQUIRES: 0 <= state < 3.
    int32_t GetSortIcon(int32_t state) const {
        assert(state >= 0 && state < 3);
        return sortIcons_[state];
    }
    const XiString& GetFieldName() const noexcept { return field_; }
    // Shown or hidden by the column's own wish.
    void SetVisible(bool on) { SetShown(on); }

protected:
    // For the column kinds built on this one (the matrix list's columns):
    // one property of the bound column's definition, its own or the column
    // base's (false when neither takes it); and the value expression (3022)
    // read without binding the column to the list's view.
    bool ReadBoundColumnProperty(XiResourceImp& node, XiCvListImp* list, XiCvInterfaceImp* interface) {
        return ReadColumnProperty(node, list, interface) || ReadProperty(node);
    }
    void ReadValueExpression(XiResourceImp& node);

private:
    // One property of the definition; false when it is not the column's.
    bool ReadColumnProperty(XiResourceImp& node, XiCvListImp* list, XiCvInterfaceImp* interface);
    void ReadSortField(XiResourceImp& node, XiCvListImp* list);
    void ShowHeading(int32_t state);
    // The context of the list's cell row group (the painted row's values
    // before the window's names); the fallback without one.
    XiHandle<XiResVariableContextImp> CellContext(const XiHandle<XiResVariableContextImp>& fallback) const;
    bool HasDescendingHeading() const { return sortIcons_[2] != 0 || sortBitmaps_[2].IsSet(); }
    bool CanSort() const { return sortFields_.GetCount() > 0 || IsBound(); }
    // Domain colour entries, made once before the cell colours are bound.
    void AddDomainColors();
    // The decorations of FillCellRequest after the text: insert row, cell
    // colours and fonts, expression value, bitmaps and tool tip.
    void FillInsertRow(XiCellRequest& request, const XiExprContext& context);
    void FillColorsAndFont(XiCellRequest& request, const XiExprContext& context);
    void FillExpressionValue(XiCellRequest& request, const XiExprContext& context);
    void FillBitmap(XiCellRequest& request, const XiExprContext& context);
    void ReadFilter(XiResourceImp& node);

    XiString field_;    // the field of the list's view the column shows; may be empty
    XiFontHandle font_; // the font a statement gave; empty when none
    bool copy_ = false;
    // The column object a shown control was made from; null for a column
    // object. Not counted: the list holds both.
    const XiCvColumnImp* origin_ = nullptr;
    XiString title_;                               // 3024, 3050
    mutable XiHandle<XiDbArrayPositionImp> bound_; // the bound field; resolved once from field_
    ActionExpression value_, valueDependency_;     // 3022
    XiValue declared_;                             // 2039, or made by the first refresh
    XiResAction click_;                            // 3417
    uint8_t sortable_ = 0;                         // 3434
    int32_t sortState_ = 0;                        // 0 unsorted, 1 ascending, 2 descending
    int32_t sortIcons_[3] = {0, 0, 0};             // 3435, 3436, 3437
    XiHandle<XiBitmapImp> sortBitmaps_[3];         // 3453, 3454, 3455, or the application's
    XiExpr filter_;                                // the column's filter; may be empty
    uint8_t userColor_ = 0;                        // the last cell colour is the user's
    uint8_t userFont_ = 0;                         // the last cell font is the user's
    XiHandleArray sortFields_{10};                 // XiDbArrayPositionImp, 3438
    XiHandleArray expressionBitmaps_{10};          // XiCvCellExpressionBitmapImp, 3606
    XiHandleArray cellFonts_{10};                  // XiCvCellFontImp, 3047
    XiHandleArray cellColors_{10};                 // XiCvCellColorImp, 3045
    ActionExpression toolTip_, toolTipDependency_; // 3760
    ActionExpression rowBackgrounds_[4]; // 4002 even, 4003 odd, 4004 insert row, 4005 insert-row text
    uint8_t refreshNeeded_ = 0;          // a cell was asked for before the first refresh
    uint8_t readOnlyRequest_ = 0;
    uint8_t writeProtected_ = 0;
    uint8_t varString_ = 0;                  // the bound field's values are VarString
    std::unique_ptr<LeaveCheck> leaveCheck_; // 3810; null without one

public:
    const XiCvColumnImp* GetOrigin() const noexcept { return origin_; }
    // A shown control made from a column object registers no id of its own:
    // the column object holds the id for both, also when the control joins
    // a list that is already created (list_column_change.cpp).
    bool RegisterIds(const XiHandle<XiInterfaceImp>& interface) override;
};

// The bound column's type code; RegisterBoundColumn installs its maker in
// the object map and among the runtime lists' columns.
constexpr XiResKeywordId kXiTypeBoundColumn = 3123;
void RegisterBoundColumn();
