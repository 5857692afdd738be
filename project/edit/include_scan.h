#pragma once

#include "core/error.h"
#include "core/string.h"
#include "project/edit/resource_info.h"
#include "project/edit/source_file.h"
#include "script/reader/file_stream.h"

// A file stream that acts only on preprocessor directives, to learn which
// files a resource's text includes without parsing it: every other line is
// skipped unread. #define, #if and the other directives are still carried
// out, so conditional includes are honoured. Each include opened is
// registered with the resource info through the project's file list.
class XiResIncludeScanStreamImp : public XiResFileStreamImp {
    XI_TYPE_KIND(XiResIncludeScanStreamImp, XiResFileStreamImp)
public:
    XiResIncludeScanStreamImp(const XiString& fileName, const XiString& includePath, const XiError& errors,
                              XiResFileListImp* fileList, const XiHandle<XiResResourceInfoImp>& info);

    // Opens the include and registers the file opened (the included one).
    bool OpenInclude(const XiString& name) override;
    // Without stopAtNewline or pushed tokens: scans the whole text (and its
    // includes) and answers false at its end.
    bool ReadToken(bool stopAtNewline) override;

private:
    XiResFileListImp* fileList_;          // not counted; outlives the scan
    XiHandle<XiResResourceInfoImp> info_; // receives the includes
};
