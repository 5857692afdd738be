#pragma once

#include "core/defs/node.h"
#include "core/object.h"
#include "core/string.h"
#include "project/edit/source_file.h"
#include "project/project.h"

class XiCvApplication;

// What the editors edit in place: the resource chosen for editing (its
// source file, its name and the project that holds it) and the definition
// node a hierarchical edit control shows. Nothing in the runtime chooses
// them yet; a resource editor built meanwhile shows an empty, read-only
// text. Owned by the application, reached through
// XiCvApplication::EditInPlace(). GUI thread only.
class XiCvEditInPlace {
public:
    const XiHandle<XiResFileImp>& GetResourceFile() const noexcept { return resourceFile_; }
    void SetResourceFile(const XiHandle<XiResFileImp>& file) { resourceFile_ = file; }
    void SetResourceName(const XiString& name) { resourceName_ = name; }
    const XiHandle<XiResProjectImp>& GetResourceProject() const noexcept { return resourceProject_; }
    void SetResourceProject(const XiHandle<XiResProjectImp>& project) { resourceProject_ = project; }
    void SetHierEditNode(const XiResNode& node) { hierEditNode_ = node; }

private:
    friend class XiCvApplication; // answers the names the editors ask for

    XiHandle<XiResFileImp> resourceFile_; // empty: none
    XiString resourceName_;
    XiHandle<XiResProjectImp> resourceProject_;
    XiResNode hierEditNode_; // empty until a caller sets it
};
