/*
 * Runs through a resource's text for its directives and notes the files they include. ReadToken is
 * the driver: it loops until the text ends, skips ordinary lines, and passes a '#' that opens a
 * line to ParseDirective. An include that the base class opens successfully is looked up by
 * OpenInclude in the project's file list and added to the resource info.
 */
#include "project/edit/include_scan.h"

#include <cctype>

#include "core/message_ids.h"

XiResIncludeScanStreamImp::XiResIncludeScanStreamImp(const XiString& fileName, const XiString& includePath,
                                                     const XiError& errors, XiResFileListImp* fileList,
                                                     const XiHandle<XiResResourceInfoImp>& info)
    : XiResFileStreamImp(fileName, includePath, errors, XiHandleBase(), info->GetName()), fileList_(fileList),
      info_(info) {}

bool XiResIncludeScanStreamImp::OpenInclude(const XiString& name) {
    if (!XiResFileStreamImp::OpenInclude(name))
        return false;
    // The file now being read is the included one; the include stack's top
    // is its includer.
    XiString path;
    GetFileName(path);
    bool isVirtual = false;
    XiHandle<XiResFileImp> file = fileList_->GetFile(path, info_.Get(), isVirtual);
    // A file the list cannot supply is left unregistered, yet its text is still scanned, since the
    // open succeeded.
    if (file.IsSet())
        info_->AddIncludedFile(file.Get());
    return true;
}

bool XiResIncludeScanStreamImp::ReadToken(bool stopAtNewline) {
    if (!IsOpen())
        return false;
    if (stopAtNewline || pushedTokens_.GetCount() > 0)
        return XiResCharStreamImp::ReadToken(stopAtNewline);
    atLineStart_ = false;
    for (;;) {
        int32_t c = PeekChar(false);
        // Blanks before a '#' leave atLineStart_ set, so an indented directive still counts.
        while (c != -1 && std::isspace(c)) {
            ReadChar(false);
            if (c == '\n')
                atLineStart_ = true;
            c = PeekChar(false);
        }
        if (c == -1)
            return false;
        c = ReadChar(false);
        if (c == '#' && atLineStart_) {
            token_ = XiMake<XiResTokenImp>();
            ParseDirective();
            // The directive consumed its line end.
            atLineStart_ = true;
            continue;
        }
        if (c == '#')
            ReportOr(109, kXiMsgIllegalCharacter, c, c);
        atLineStart_ = false;
        while (c != -1 && c != '\n')
            c = ReadChar(false);
        if (c == '\n')
            atLineStart_ = true;
    }
}
