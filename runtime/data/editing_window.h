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

// The list of an editing window: shows one work table and reaches the
// editable record registered with its editing table.
class XiCvEditingListImp : public XiCvListImp {
    XI_TYPE_KIND(XiCvEditingListImp, XiCvListImp)

public:
    XiCvEditingListImp() = default;

    // Takes the first editing table of the definition whose work table is
    // the view's table: its record, and the index of its error-flags field
    // in the view's rows. No match: no record.
    void Attach(const XiHandle<XiCvEditingImportDefinitionImp>& definition);
    void GetImportRecord(XiHandle<XiCvEditingImportRecordImp>& out) const { out = record_; }
    int32_t GetFlagsIndex() const noexcept { return flagsIndex_; }

private:
    XiHandle<XiCvEditingImportDefinitionImp> definition_;
    XiHandle<XiCvEditingImportRecordImp> record_;
    int32_t flagsIndex_ = -1;
};

// The editing window of the interface's window; null when it is none.
XiCvEditingWindowImp* XiCvEditingWindowOf(const XiCvInterfaceImp* interface);

// Opens the definition's window of the project (its name may carry a
// project name and a point) over the work rows: the answer is the status
// the window leaves when its open operation returns (0, or 4 after
// AbortImport), and 4 when the window is missing, its definition has
// errors (shown in the error dialog) or it does not open.
int32_t XiCvOpenEditingWindow(XiCvEditingImportDefinitionImp& definition);
