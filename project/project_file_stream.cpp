/*
 * Opening an include is left to the base file stream; only after that succeeds is the project's
 * source file list touched, so a failed include leaves no entry.
 */
#include "project/project_file_stream.h"

#include "project/project.h"

XiResProjectFileStreamImp::XiResProjectFileStreamImp(const XiString& fileName, const XiString& includePath,
                                                     const XiError& errors,
                                                     const XiHandle<XiResProjectImp>& project)
    : XiResFileStreamImp(fileName, includePath, errors, project, XiString()), project_(project) {}

XiResProjectFileStreamImp::~XiResProjectFileStreamImp() = default;

bool XiResProjectFileStreamImp::OpenInclude(const XiString& fileName) {
    if (!XiResFileStreamImp::OpenInclude(fileName))
        return false;
    // Without a project the include still succeeds, merely unrecorded.
    if (project_.IsSet()) {
        XiString opened;
        // Asked after the open, so the stream's own name is recorded, not the argument.
        GetFileName(opened);
        project_->SourceFiles().Append(opened);
    }
    return true;
}
