#pragma once

#include "runtime/windows/row_references.h"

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
