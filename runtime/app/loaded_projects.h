#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"
#include "project/project.h"

class XiCvApplication;

// The projects a run has loaded: the main project, the list of every loaded
// project (the main project first) that qualified names are looked up in,
// and a further project whose bitmaps are asked for after the main and the
// test-suite project's. Owned by the application, reached through
// XiCvApplication::Projects(). GUI thread only.
class XiCvLoadedProjects {
public:
    XiCvLoadedProjects() = default;
    XiCvLoadedProjects(const XiCvLoadedProjects&) = delete;
    XiCvLoadedProjects& operator=(const XiCvLoadedProjects&) = delete;

    // Makes the project the main project and the first loaded one.
    void SetMainProject(const XiHandle<XiResProjectImp>& project);
    void AddLoadedProject(const XiHandle<XiResProjectImp>& project) { loadedProjects_.Append(project); }
    const XiHandle<XiResProjectImp>& GetMainProject() const noexcept { return mainProject_; }
    int32_t GetLoadedProjectCount() const noexcept { return loadedProjects_.GetCount(); }
    void SetBitmapProject(const XiHandle<XiResProjectImp>& project) { bitmapProject_ = project; }

private:
    friend class XiCvApplication; // looks names and bitmaps up in these

    XiHandle<XiResProjectImp> mainProject_;
    XiHandleArray loadedProjects_{10}; // XiResProjectImp, the main project first
    XiHandleBase bitmapProject_;       // empty, or a project (see SetBitmapProject)
};
