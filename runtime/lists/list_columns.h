#pragma once

#include <cassert>
#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/object.h"
#include "core/string.h"
#include "db/core/row_group.h"
#include "db/fileeng/validation.h"
#include "runtime/lists/cell_color.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"
#include "xi/base/font.h"
#include "xi/classes/bitmap.h"
#include "xi/controls/lists/res_list.h"

class XiCvInterfaceImp;
class XiCvListImp;
class XiDbColumnImp;
class XiDbRowGroupImp;
class XiResNodeBuilder;
class XiResourceImp;
class XiResVariableContextImp;
struct XiCellRequest;
struct XiCvListRow;

// Keywords of a list column's definition that every column kind reads.
enum : XiResKeywordId {
    kXiKwColumnHeading = 1065,
    kXiKwColumnReadOnly = 1548,
    kXiKwColumnToolTip = 1754,
    kXiKwColumnAppearance = 3031,
    kXiKwColumnCellFlag = 3032,
    kXiKwColumnCellKind = 3325,
    kXiKwColumnTypeToActivate = 3986,
    kXiKwColumnIcon = 3027,
    kXiKwColumnBitmap = 3452,
    kXiKwColumnAction = 3294,
    kXiKwColumnValueItem = 3036,
    kXiKwColumnMatchValue = 3028,
    kXiKwColumnRowNumbers = 3037,
    kXiKwColumnValidation = 3139,
    kXiKwColumnValueVariable = 3500,
    kXiKwColumnEmptyMeansNull = 3330,
    kXiKwColumnHeadingMenu = 3627,
    kXiKwColumnCellMenu = 3641,
};
// The cell kinds (3325) by their keyword values.
enum : int32_t {
    kXiKwCellKindFirst = 3033,  // kind 1
    kXiKwCellKindSecond = 3034, // kind 2
    kXiKwCellKindThird = 3493,  // kind 3: value icons replace the column's icon
};
// Message of a cell menu asked for on a row in which no cell takes input.
constexpr int32_t kXiMsgNoCellForMenu = 3121;
// Attributes of a column control.
enum : uint32_t {
    kXiColumnReadOnly = 256,
    kXiColumnHasValueItems = 131072,
};

// A value item of a column (3036): an icon shown in a cell whose value
// equals the match value. A match value that is missing or does not
// evaluate is a null VarString, so such an item matches only null cells.
class XiCvCellIconImp : public XiImp {
    XI_TYPE_KIND(XiCvCellIconImp, XiImp)

public:
    // Reads the composite the reader stands on: 3027 the icon number, 3452
    // the bitmap, 3028 the match value (evaluated once, here); others are
    // skipped.
    explicit XiCvCellIconImp(XiResourceImp& node);
    // REQUIRES: match is set.
    XiCvCellIconImp(int32_t icon, const XiValue& match) : icon_(icon), match_(match) {
        assert(match_.IsSet());
    }

    // Whether the value equals the match value (nulls equal each other).
    bool Matches(const XiValue& value) const;
    int32_t GetIconNumber() const noexcept { return icon_; }
    const XiHandle<XiBitmapImp>& GetBitmap() const noexcept { return bitmap_; }
    const XiValue& GetMatchValue() const noexcept { return match_; }

private:
    int32_t icon_ = -1;
    XiHandle<XiBitmapImp> bitmap_; // may be empty
    XiValue match_;                // never empty
};

// An icon of a column's cells shown while a condition holds (3606).
class XiCvCellExpressionBitmapImp : public XiImp {
    XI_TYPE_KIND(XiCvCellExpressionBitmapImp, XiImp)

public:
    // 3027 the icon number, 3452 the bitmap, 3022 the condition; others are
    // skipped.
    explicit XiCvCellExpressionBitmapImp(XiResourceImp& node);

    void Bind(const XiHandle<XiResVariableContextImp>& context);
    // True without a condition; else the condition's value as a Boolean.
    bool Applies(const XiExprContext& context);
    int32_t GetIconNumber() const noexcept { return icon_; }
    const XiHandle<XiBitmapImp>& GetBitmap() const noexcept { return bitmap_; }

private:
    int32_t icon_ = -1;
    XiHandle<XiBitmapImp> bitmap_;
    ActionExpression condition_;
};

// A font of a column's cells used while a condition holds (3047): the
// condition and value expression of the cell item (3022), and the font
// (3048). Without a font definition it is a default-font item, which
// changes no cell's font.
class XiCvCellFontImp : public XiCvCellItemImp {
    XI_TYPE_KIND(XiCvCellFontImp, XiCvCellItemImp)

public:
    // Reads the composite the reader stands on; others are reported.
    explicit XiCvCellFontImp(XiResourceImp& node);
    explicit XiCvCellFontImp(const XiFontHandle& font);

    const XiFontHandle& GetFont() const noexcept { return font_; }
    // The item's font from now on; it is no default-font item any more.
    void SetFont(const XiFontHandle& font) {
        font_ = font;
        defaultFont_ = 0;
    }
    bool IsDefaultFont() const noexcept { return defaultFont_ != 0; }

private:
    XiFontHandle font_;
    uint8_t defaultFont_ = 1;
};

// The runtime part of a list column that every column kind shares: the
// heading, read-only and tool-tip expressions, the activation and
// validation actions, the column icon, value items, row numbering and the
// display format; it fills the text and icons of a cell request, checks a
// new cell value with the validation action and cycles a value through the
// value items on a click. A copy shares the value items, bitmap and display
// format, clones the actions and starts unbound, unrefreshed and without
// validators. Binding to a field belongs to the subclasses: IsBound and
// GetRowColumn answer for them. GUI thread only.
//
// It has no type identity of its own: a kind test asks for XiResColumnImp
// or for the subclass.
class XiCvAbstractColumnImp : public XiResColumnImp {
public:
    XiCvAbstractColumnImp() = default;
    XiCvAbstractColumnImp(const XiCvAbstractColumnImp& other);

    // One property of the column's definition; the XI column's reader takes
    // what the column base does not (its answer is returned).
    bool ReadProperty(XiResourceImp& node) override;

    // --- What the bound column answers ---------------------------------------------

    virtual bool IsBound() const { return false; }
    // The column object of the row record that holds this column's value;
    // empty here.
    virtual XiDbColumnImp* GetRowColumn(const XiDbRowGroupImp& row) const {
        (void)row;
        return nullptr;
    }
    // Stores the value into the row's column object.
    virtual void SetValue(const XiDbRowGroupImp& row, const XiValue& value);
    // The value type of the column's values; null here.
    virtual XiValueType GetValueType() const { return XiValueType(); }
    const XiDbValidateDef& GetFormat() const noexcept { return format_; }
    void SetFormat(const XiDbValidateDef& format) { format_ = format; }

    // --- Cells ------------------------------------------------------------------------

    // Fills the request's text and icons for the row record's cell once the
    // column is refreshed: the column's kind, flag and icon; then a row
    // number, or a bound column's value with the first matching value
    // item's icon and its text through the display format.
    virtual void FillCellText(XiCellRequest& request, const XiCvListRow& row, const XiDbRowGroupImp& values,
                              bool focused);
    // Runs the validation action on the row at the position (its new value
    // stored by the caller) with the value variable holding the previous
    // value; a row that is not current is current while the action runs,
    // and the current row is restored exactly after. False when the action
    // refuses (an abort, or a return with a false result).
    virtual bool ValidateValue(int32_t position, const XiValue& previous);
    // The same for a record given with its new value.
    bool ValidateRecord(const XiDbRowGroup& record, const XiValue& previous);
    // A click with the choose flag on a bound column with value items moves
    // the row's value to the next item's match value (wrapping; a value
    // that matches none goes to the first); false when dealt with, true to
    // let the row handle the click.
    virtual bool CycleValue(int32_t position, const XiDbRowGroup& record, bool choose);
    // Runs the activation action in the list interface's context.
    void RunActivation();

    // The width in pixels (the XI column takes characters of 8 pixels); the
    // interface passes it on to the lists synchronised with this one.
    void ChangeWidth(int32_t pixels);
    // The lists synchronised with this one hear of the column's place
    // before it goes.
    void Remove() override;
    // The cell popup menu (3641) for a keyboard request on a cell, at the
    // focus control's left + 5, top + 5; the list's menu without one.
    bool OnContextMenu() override;
    // A mouse request: on the heading the heading menu (3627), on the cells
    // the cell menu, each the list's when the column has none.
    virtual void ShowPopupMenuAt(const XiPoint& point);
    // Whether the point (list coordinates) lies in the column's heading.
    bool IsOnHeading(const XiPoint& point);
    // The visible XI row of the list whose cell of this column holds the
    // point (list coordinates); -1 when none does or the column has no XI
    // column object yet.
    int32_t VisibleRowAt(const XiPoint& point, XiCvListImp& list);

    // --- Hook events ---------------------------------------------------------------

    // Binds the actions and expressions once; declares the value variable
    // of the column's value type when the context lacks it.
    virtual void BindNames(const XiHandle<XiResVariableContextImp>& context);
    // Evaluates the heading, read-only state and tool tip; a constant tool
    // tip is applied once. Cells are filled from then on.
    void Refresh() override;
    virtual void RefreshDependents(const XiHandleArray& changes);
    virtual void WriteState(XiResNodeBuilder& builder);
    // A format change (the change-format action): the active validator,
    // made from the display format when there is none, takes the formats.
    virtual void ChangeFormat(const XiHandleArray& formats);

    // The list the column belongs to (not counted); null before it joins one.
    XiCvListImp* GetCvList() const noexcept { return list_; }
    void SetCvList(XiCvListImp* list) noexcept { list_ = list; }

    int32_t GetCellKind() const noexcept { return cellKind_; }
    int32_t GetIconNumber() const noexcept { return icon_; }
    bool IsRowNumberColumn() const noexcept { return rowNumbers_ != 0; }
    bool EmptyMeansNull() const noexcept { return emptyMeansNull_ != 0; }
    bool TypesToActivate() const noexcept { return typeToActivate_ != 0; }
    bool AreNamesBound() const noexcept { return namesBound_ != 0; }
    bool IsRefreshed() const noexcept { return refreshed_ != 0; }
    int32_t GetValueItemCount() const noexcept { return valueItems_.GetCount(); }
    // REQUIRES: 0 <= i < GetValueItemCount().
    XiCvCellIconImp* ValueItemAt(int32_t i) const {
        assert(i >= 0 && i < GetValueItemCount());
        return valueItems_.AtAs<XiCvCellIconImp>(i);
    }
    void AddValueItem(const XiHandle<XiCvCellIconImp>& item);
    const XiString& GetHeadingMenu() const noexcept { return headingMenu_; }
    const XiString& GetCellMenu() const noexcept { return cellMenu_; }
    // The validator of the cell being edited; the cells set and clear it.
    const XiDbValidate& GetActiveValidator() const noexcept { return activeValidator_; }
    void SetActiveValidator(const XiDbValidate& validator) { activeValidator_ = validator; }
    const XiResAction& GetValidationAction() const noexcept { return validation_; }

protected:
    // The context of the list's interface; empty outside a window.
    XiHandle<XiResVariableContextImp> RuntimeContext() const;
    // Whether the display format refers to one of the changed variables (in
    // the context); a format that does is prepared again in the interface's
    // scope. False without a format.
    bool FormatFollows(const XiChangedVariableList& changed, const XiExprContext& context,
                       XiCvInterfaceImp& interface);
    // The value as text through the display format, else its display text.
    void ValueText(XiString& out, const XiValue& value);
    // Runs the validation action in the interface's context with the value
    // in the value variable, whatever row is current; false when it
    // refuses. True without an action or a context.
    bool RunValidationAction(const XiValue& value);

private:
    // A cell of the list that holds the focus gives it up (while no focus
    // change runs); false when it keeps it.
    bool ReleaseListFocus();
    // The list enters the XI row that shows the record (its first cell that
    // takes input gets the focus); false when that is refused. True when no
    // XI row shows it.
    bool EnterRowOf(const XiDbRowGroup& record);
    // The cells' part of a mouse request for the cell menu: the row under
    // the point takes the focus first when its record is not current; false
    // when no row lies under the point or the focus could not move there.
    bool FocusRowAt(const XiPoint& point);
    void ReadAppearance(XiResourceImp& node);
    void ReadValidation(XiResourceImp& node);
    void ApplyHeading(const XiValue& value);
    void ApplyReadOnly(const XiValue& value);

    XiCvListImp* list_ = nullptr;    // the list of the column; the list holds the column
    XiHandleArray valueItems_{10};   // XiCvCellIconImp, 3036
    XiResAction activation_;         // 3294 in 3031
    XiResAction validation_;         // 3294 in 3139
    uint8_t cellFlag_ = 1;           // 3032
    int32_t cellKind_ = 0;           // 3325: 0, or 1 to 3
    int32_t icon_ = -1;              // 3027
    XiHandle<XiBitmapImp> bitmap_;   // 3452
    uint8_t rowNumbers_ = 0;         // 3037
    uint8_t emptyMeansNull_ = 1;     // 3330
    XiDbValidate activeValidator_;   // see SetActiveValidator
    XiDbValidateDef format_;         // formats values as text; may be empty
    XiDbValidate displayValidator_;  // made from format_ on first use
    ActionExpression valueVariable_; // 3500 in 3139
    uint8_t hasValueVariable_ = 0;
    uint8_t namesBound_ = 0;
    uint8_t refreshed_ = 0;
    XiString headingMenu_;       // 3627
    XiString cellMenu_;          // 3641
    ActionExpression heading_;   // 1065
    ActionExpression readOnly_;  // 1548
    uint8_t typeToActivate_ = 0; // 3986
    ActionExpression toolTip_;   // 1754
};
