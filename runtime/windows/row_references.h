#pragma once

#include "core/error.h"
#include "core/string.h"
#include "db/core/access_row.h"
#include "db/core/row_group.h"
#include "db/views/view.h"

class XiCvContextImp;
class XiExprContextImp;
class XiResourceImp;

// A row group named in a statement's definition by the name of its first
// access row, with what the name resolved to in the chain of execution
// contexts around the statement. A plain member of an action: it owns its
// handles; a copy keeps the name and the error reference but not the
// resolution, so a cloned action resolves again when it is bound.
class RowGroupReference {
public:
    RowGroupReference() = default;
    RowGroupReference(const RowGroupReference& other) : name_(other.name_), errors_(other.errors_) {}
    RowGroupReference& operator=(const RowGroupReference&) = delete;

    // The name from the node's value; messages about it go to the node's
    // position.
    void ReadProperty(XiResourceImp& reader);
    void Set(const XiString& name, const XiError& errors) {
        name_ = name;
        errors_ = errors;
    }
    // Walks the contexts outward from the owner until one has a row group
    // whose first access row has the name (case ignored): an inner row hides
    // an outer one. Not found and required: 101/2029 with the name. An empty
    // name does nothing at all; a group already resolved is kept.
    void Resolve(const XiExprContextImp* owner, bool required);
    // Forgets the group, then resolves it as required.
    void Rebind(const XiExprContextImp* owner);

    const XiString& GetName() const noexcept { return name_; }
    const XiDbRowGroup& GetRowGroup() const noexcept { return rowGroup_; }
    // Empty while unresolved.
    void GetFirstAccessRow(XiDbAccessRow& out) const;
    void GetFirstRow(XiDbRow& out) const;
    // What the context where the walk stopped registers under the name (a
    // view's rows: the view); empty when nothing.
    const XiDbView& GetView() const noexcept { return view_; }
    // The context where the last Resolve stopped; null when nothing was found.
    XiCvContextImp* GetContext() const noexcept { return context_; }

    // The group takes the row (or the record) into its first access row,
    // its dependent rows follow, every row is written back into its source
    // row, and the lists of the row's name in the group's context read
    // again. Nothing while unresolved.
    void SetRow(const XiDbRowImp& row);
    void SetRecord(const XiDbAccessRowImp& record);
    // Code 101 with the message to the error reference.
    void ReportError(const XiString& message) const;

private:
    // REQUIRES: a resolved row group.
    void AfterAssign();

    XiString name_;
    XiDbRowGroup rowGroup_;             // empty until found
    XiCvContextImp* context_ = nullptr; // not counted
    XiDbView view_;                     // may be empty
    XiError errors_;                    // the defining property's error reference; may be empty
};

// An access row named in a statement's definition, with the access row the
// name resolved to. Copies keep the name and error reference only.
class AccessRowReference {
public:
    AccessRowReference() = default;
    AccessRowReference(const AccessRowReference& other) : name_(other.name_), errors_(other.errors_) {}
    AccessRowReference& operator=(const AccessRowReference&) = delete;

    void ReadProperty(XiResourceImp& reader);
    void Set(const XiString& name, const XiError& errors) {
        name_ = name;
        errors_ = errors;
    }
    // The first access row of the name (case ignored) among the row scopes
    // of the contexts from the owner outward; not found: 101/2029. An empty
    // name or a row already resolved changes nothing.
    void Resolve(const XiExprContextImp* owner);

    const XiString& GetName() const noexcept { return name_; }
    const XiDbAccessRow& GetAccessRow() const noexcept { return accessRow_; }
    // The access row's row buffer; empty while unresolved.
    void GetRow(XiDbRow& out) const;
    void ReportError(const XiString& message) const;

private:
    XiString name_;
    XiDbAccessRow accessRow_; // empty until found
    XiError errors_;          // may be empty
};

// Code 101 with the message to the error reference; nothing without one.
void XiCvReportDefinitionError(const XiError& errors, const XiString& message);
// Message 2029 with the name to the error reference.
void XiCvReportUnknownRow(const XiError& errors, const XiString& name);

// A view named in a definition, with the view the name resolved to: the
// first view of the name among the scopes of the contexts from the owner
// outward, else among the views that the window action which opened the
// owner's window passes to it. Copies keep the name and the error
// reference only.
class ViewReference {
public:
    ViewReference() = default;
    ViewReference(const ViewReference& other) : name_(other.name_), errors_(other.errors_) {}
    ViewReference& operator=(const ViewReference&) = delete;

    void ReadProperty(XiResourceImp& reader);
    void Set(const XiString& name, const XiError& errors) {
        name_ = name;
        errors_ = errors;
    }
    // Not found and required: 101/2029 with the name. A view already
    // resolved is kept.
    void Resolve(const XiExprContextImp* owner, bool required);
    const XiString& GetName() const noexcept { return name_; }
    const XiDbView& GetView() const noexcept { return view_; }
    void ReportError(const XiString& message) const;

    // The lookup without the report: the view of the name as Resolve finds
    // it, empty when none.
    static void FindViewOf(XiDbView& out, const XiExprContextImp* owner, const XiString& name);

private:
    XiString name_;
    XiDbView view_;  // empty until found
    XiError errors_; // may be empty
};
