#pragma once

#include "report/editor/editor_row.h"

class XiDbTableImp;
class XiDbViewImp;
class XiFormImp;
class XiStringArray;
class XiRwCheckBoxImp;
class XiRwFieldImp;
class XiRwReportQueryOpenImp;
class XiTextImp;

// The row of a Query Open line: a labelled field for each editable property
// and "Force Output". Its shape follows the query's style (StyleFlag): each
// of Standard, Aggregate, Script and Template shows its own set of the
// controls at its own height; another code shows none of them at the base
// height. The controls stand in one construction layout; Template moves the
// filter and Force Output, and a style change (SetStyle) moves what the new
// style needs.
class XiRwEditorLineQueryOpenImp : public XiRwEditorLineImp {
    XI_TYPE_OWN(XiRwEditorLineQueryOpenImp)

public:
    // The controls, in creation order after the base's two; the labels
    // share the index of their field.
    enum Part : int32_t {
        kStyle,
        kTable,
        kKey,
        kName,
        kFilter,
        kForceOutput,
        kRequiredChildren,
        kGroupBy,
        kSortBy,
        kAggregates,
        kView,
        kTemplate,
        kSuffix,
        kPartCount,
    };

    XiRwEditorLineQueryOpenImp(XiRwReportEditorWindowImp* window, const XiHandle<XiRwReportLineImp>& line);
    ~XiRwEditorLineQueryOpenImp() override;

    XiString GetName() const override { return XiString("Open Query"); }
    // Only the filter field takes report expressions.
    bool IsExpressionControl(const XiControlImp* control) const override;
    // The base, then the filter field takes the focus when asked.
    void SetCurrent(bool current, XiRwRowFocus focus) override;
    // The row becomes current with the focus; Force Output flips the flag.
    void OnControlEvent(XiControlImp* control) override;
    // The base, then the stretching fields end at width - 8.
    void SetWidth(int32_t width) override;
    // The base placement, with the style deciding which whole controls show.
    bool Place(int32_t newTop, bool redraw, int32_t level) override;
    XiHandle<XiRwEditorLineImp> Clone() const override;
    // The base, then the form of the fields goes too, so that nothing of the
    // row stays on the window.
    void Detach() override;

    // ---- Changes handed over by the row's fields ----
    // A table name typed (fromList false) or picked: stored when it differs,
    // marking the report modified.
    void SetTableName(const XiString& text, bool fromList);
    // One of "Standard", "Aggregate", "Script", "Template" (exact case)
    // reshapes the row, stores StyleFlag and StyleString and marks the report
    // modified; another text is refused with a note: false.
    [[nodiscard]] bool SetStyle(const XiString& text, bool fromList);
    // A changed view string is stored, marking the report modified.
    void SetViewString(const XiString& text, bool fromList);
    // The suffix is stored and the template's view made again for the query
    // name; the report is marked modified, so that no choice is lost unasked.
    void SetSuffix(const XiString& text);
    // A template picked from its list: stored, its view made for the table
    // and query name; the report is marked modified.
    void SetTemplate(const XiString& text);
    // The entries of the drop-down list of the Table, Key, Style or Template
    // field, in the order shown; false for another control or when the Key
    // list has no table (the note said so).
    bool BuildChoices(const XiControlImp* control, XiStringArray& out) const;
    // The drop-down window's answers.
    static void OnTableChosen(void* row, const XiString* text);
    static void OnKeyChosen(void* row, const XiString* text);
    static void OnTemplateChosen(void* row, const XiString* text);
    static void OnStyleChosen(void* row, const XiString* text);

    // The style code of the line (StyleFlag).
    int16_t GetStyleCode() const;
    XiControlImp* GetField(Part part) const;
    XiControlImp* GetLabel(Part part) const;
    XiRwReportQueryOpenImp& GetQueryLine() const;
    // True when the style (0 to 3) hides the part.
    static bool IsHiddenBy(int32_t style, Part part);
    // The row height of the style; the base height for another code.
    static int32_t HeightOf(int32_t style);

private:
    // Which part a control of the row is; kPartCount for the base's two.
    Part PartOf(const XiControlImp* control) const;
    void ApplyStyleGeometry(int32_t style);
    void MarkModified() const;
    // A table name, or a view's table, in the reference form: "table" in the
    // current database, ".table" in the first, "db.table" otherwise.
    XiString TableReference(const XiDbTableImp& table) const;
    // The view's table and name into the line and its fields.
    void TakeView(const XiHandle<XiDbViewImp>& view);
    // Shows the text as a note, as it is.
    static void Note(const XiString& text);
    // The drop-down list of the field's choices over the project's
    // "DropDownList" window; the collected errors when there is none.
    void OpenChoices(XiControlImp* control);

    XiHandle<XiFormImp> form_;                  // holds the report fields; not in the row's controls
    XiHandle<XiControlImp> fields_[kPartCount]; // Force Output is the check box
    XiHandle<XiTextImp> labels_[kPartCount];    // none for Force Output
};
