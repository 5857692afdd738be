#pragma once

// The window in which the work rows of an editable import are corrected:
// a runtime window whose interface knows the editable definition that
// opened it, so that the window's statements reach the definition and its
// records.

#include "core/object.h"
#include "runtime/data/editable_import.h"
#include "runtime/lists/list.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"

// The interface of an editing window; keeps the definition alive.
class XiCvEditingInterfaceImp : public XiCvInterfaceImp {
    XI_TYPE_KIND(XiCvEditingInterfaceImp, XiCvInterfaceImp)

public:
    explicit XiCvEditingInterfaceImp(const XiHandle<XiCvEditingImportDefinitionImp>& definition)
        : definition_(definition) {}

    const XiHandle<XiCvEditingImportDefinitionImp>& GetDefinition() const noexcept { return definition_; }

private:
    XiHandle<XiCvEditingImportDefinitionImp> definition_;
};

// A runtime window over an editing interface, built from a window
// definition (the reader stands on it; null reads nothing).
class XiCvEditingWindowImp : public XiCvWindowImp {
    XI_TYPE_KIND(XiCvEditingWindowImp, XiCvWindowImp)

public:
    XiCvEditingWindowImp(XiResourceImp* definition, const XiString& name,
                         const XiHandle<XiCvEditingImportDefinitionImp>& editing);

    const XiHandle<XiCvEditingImportDefinitionImp>& GetDefinition() const noexcept { return definition_; }
    const XiString& GetWindowName() const noexcept { return name_; }

private:
    XiHandle<XiCvEditingImportDefinitionImp> definition_;
    XiString name_;
};

// Keywords of the editing list and column definitions.
constexpr XiResKeywordId kXiTypeEditingList = 3422;
constexpr XiResKeywordId kXiTypeEditingColumn = 3424;
constexpr XiResKeywordId kXiKwEditingErrorCellColour = 3425;
constexpr XiResKeywordId kXiKwEditingErrorTextColour = 3426;
constexpr XiResKeywordId kXiKwEditingErrorFont = 3427;

// The list of an editing window: shows one work table, reaches the editable
// record registered with its editing table, keeps the rows' error
// information current as the user edits (leaving a modified row re-checks
// it; leaving a cell re-checks its row or field) and draws the cells of
// fields in error with its error colours and font.
class XiCvEditingListImp : public XiCvListImp {
    XI_TYPE_KIND(XiCvEditingListImp, XiCvListImp)

public:
    XiCvEditingListImp() = default;
    // Built from its definition node in the interface: the definition is
    // the editing interface's (else 3059 on the reader), the properties are
    // read, a list without view reports 2038, and the editing table of the
    // view's table is attached.
    XiCvEditingListImp(XiResourceImp& node, XiCvInterfaceImp* interface);

    // Takes the first editing table of the definition whose work table is
    // the view's table: its record, and the index of its error-flags field
    // in the view's rows. No match: no record.
    void Attach(const XiHandle<XiCvEditingImportDefinitionImp>& definition);
    void GetImportRecord(XiHandle<XiCvEditingImportRecordImp>& out) const { out = record_; }
    int32_t GetFlagsIndex() const noexcept { return flagsIndex_; }
    const XiHandle<XiCvEditingImportDefinitionImp>& GetDefinition() const noexcept { return definition_; }

    // Columns (3424), error colours and font (3425-3427), then the runtime
    // list's properties.
    bool ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                      const XiHandle<XiResInterfaceImp>& context) override;
    // A modified current row is checked (in the row only), then left as
    // the runtime list leaves it.
    bool LeaveRow() override;
    // The cell's row checked again, or only the cell's field; in the row
    // group only, the work table is not written.
    void CheckCellRow(const XiCvCellImp& cell);
    void CheckCellField(const XiCvCellImp& cell);
    // Gives the attributes the error colours and font when the row's
    // error flags mark the column's field (the current row's flags when
    // the row is the current record, so that edits show at once).
    void MarkErrorCell(XiCvCellAttributes& attributes, const XiDbRowGroup& row, const XiCvColumnImp& column);

private:
    // The row group a cell's checks work on: the current one for a cell of
    // the current row.
    XiDbRowGroup GroupOf(const XiCvCellImp& cell) const;

    XiHandle<XiCvEditingImportDefinitionImp> definition_;
    XiHandle<XiCvEditingImportRecordImp> record_;
    int32_t flagsIndex_ = -1; // of the error-flags field in the view's first access row
    XiColor errorCellColour_;
    XiColor errorTextColour_;
    XiFontHandle errorFont_;
    bool errorCellColourSet_ = false;
    bool errorTextColourSet_ = false;
    bool errorFontSet_ = false;
};

// A column of an editing list: its cells are editing cells and its cell
// attributes show the row's errors.
class XiCvEditingImportColumnImp : public XiCvColumnImp {
    XI_TYPE_KIND(XiCvEditingImportColumnImp, XiCvColumnImp)

public:
    XiCvEditingImportColumnImp(XiResourceImp& node, XiCvListImp* list, XiCvInterfaceImp* interface)
        : XiCvColumnImp(node, list, interface) {}
    XiCvEditingImportColumnImp(const XiCvEditingImportColumnImp& other) = default;

    void Clone(XiHandle<XiCvColumnImp>& out) const override;
    void CreateCell(XiHandle<XiCvCellImp>& out, int32_t row, const XiDbRowGroup& group) override;
    void GetCellAttributes(XiCvCellAttributes& out, const XiDbRowGroup& row, bool flag) override;
};

// A cell of an editing column: leaving it re-checks its row, or its field.
class XiCvEditingImportCellImp : public XiCvCellImp {
    XI_TYPE_KIND(XiCvEditingImportCellImp, XiCvCellImp)

public:
    using XiCvCellImp::XiCvCellImp;

    bool CheckLeaveRow(int32_t flag) override;
    bool CheckLeaveField(int32_t flag) override;

private:
    XiCvEditingListImp* EditingList() const;
};

// Registers the editing list (3422) among the controls and the editing
// column (3424) among the runtime lists' columns.
void RegisterEditingControls();

// The editing window of the interface's window; null when it is none.
XiCvEditingWindowImp* XiCvEditingWindowOf(const XiCvInterfaceImp* interface);

// Opens the definition's window of the project (its name may carry a
// project name and a point) over the work rows: the answer is the status
// the window leaves when its open operation returns (0, or 4 after
// AbortImport), and 4 when the window is missing, its definition has
// errors (shown in the error dialog) or it does not open.
int32_t XiCvOpenEditingWindow(XiCvEditingImportDefinitionImp& definition);
