/*
 * Gives a character stream its bytes from one source file at a time, with the files that included
 * it suspended on a stack. A name is expanded into candidate paths, and the first one that opens
 * becomes the current file. Opening an include pushes the includer first; closing it deletes the
 * current file and resumes the includer at its own buffer position and line. The current file and
 * the stream's window into its buffer have to change together, so switches go through SetCurrent.
 * References and offsets are taken from whichever file is current.
 */
#include "script/reader/file_stream.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/message_ids.h"
#include "platform/os/file_share.h"
#include "script/reader/reader_messages.h"

namespace {

// Falls back to the path from ResolvePath when realpath fails, so a file still has a name to be
// compared by.
std::string CanonicalPath(const XiString& path) {
    std::string resolved = plat::ResolvePath(path.c_str());
    char buffer[PATH_MAX];
    if (realpath(resolved.c_str(), buffer))
        return buffer;
    return resolved;
}

} // namespace

XiResOpenFile::XiResOpenFile(FILE* file, const XiString& filePath)
    : handle(file), path(filePath), canonical(CanonicalPath(filePath)) {
    // The buffer's bytes before the next one are the file's last bytes read.
    window.begin = buffer;
}

XiResOpenFile::~XiResOpenFile() {
    if (handle)
        std::fclose(handle);
}

bool XiResOpenFile::Fill() {
    // Moves the start past the bytes already used: after a first full buffer it goes from 0 to
    // 16384. At the end of the file the buffer is left empty, so a further call adds 0 and Tell
    // stays at the file's length.
    bufferStart += end - buffer;
    const size_t n = handle ? std::fread(buffer, 1, sizeof buffer, handle) : 0;
    window.next = buffer;
    end = buffer + n;
    UpdateWindow();
    return n > 0;
}

bool XiResOpenFile::Seek(uint32_t position) {
    if (!handle || std::fseek(handle, static_cast<long>(position), SEEK_SET) != 0)
        return false;
    bufferStart = static_cast<long>(position);
    // With the buffer empty, the next Read calls Fill, which adds 0 to bufferStart and reads from
    // the new position.
    window.next = end = buffer;
    UpdateWindow();
    return true;
}

// With the name "a.h" and the include path "inc;x;lib/" the result is "a.h", "inc/a.h", "a.h",
// "lib/a.h": the one-character piece yields the bare name again. A separator at the very end adds
// nothing.
void XiIncludeCandidates(const XiString& name, const XiString& includePath, XiStringArray& out) {
    out.RemoveAll();
    if (name.IsEmpty())
        return;
    out.Append(name);
    const char* p = includePath.c_str();
    while (*p) {
        const char* separator = std::strpbrk(p, ";,");
        const int32_t length =
            separator ? static_cast<int32_t>(separator - p) : static_cast<int32_t>(std::strlen(p));
        XiString candidate;
        if (separator && length < 2) {
            candidate = name;
        } else {
            candidate = XiString(p, length);
            if (length > 0 && p[length - 1] != '/')
                candidate.AppendChar('/');
            candidate.Append(name);
        }
        out.Append(candidate);
        p = separator ? separator + 1 : p + length;
    }
}

XiResFileStreamImp::XiResFileStreamImp(const XiString& fileName, const XiString& includePath,
                                       const XiError& errors, const XiHandleBase& owner,
                                       const XiString& resourceName)
    : XiResCharStreamImp(errors, owner), includePath_(includePath), resourceName_(resourceName) {
    if (OpenSourceFile(fileName))
        return;
    if (errors.IsSet()) {
        XiString text;
        LookupMessage(text, kXiMsgCannotOpenFile, fileName);
        errors->Report(kXiErrNotFound, text);
    }
}

XiResFileStreamImp::~XiResFileStreamImp() {
    // The window lies inside the current file, so it is cleared before that file is deleted; the
    // base class's destructor still runs after this body.
    window_ = nullptr;
    delete current_;
    for (int32_t i = 0; i < includeStack_.GetCount(); ++i)
        delete static_cast<XiResOpenFile*>(includeStack_.At(i));
}

void XiResFileStreamImp::GetFileName(XiString& out) {
    if (current_)
        out = current_->path;
    else
        out.Empty();
}

bool XiResFileStreamImp::TryOpen(const XiString& path) {
    // Only regular files are read: a device never ends ("/dev/zero") and
    // a pipe may block the reading. The file opened is what is checked, as
    // the path reaches it under any letter case.
    bool notRegular = false;
    FILE* file = plat::OpenRegularForReading(path.c_str(), plat::kShareDenyNone, &notRegular);
    // Reported here, yet the search goes on with the next candidate.
    if (notRegular) {
        XiString text;
        LookupMessage(text, kXiMsgIncludeNotAFile, path);
        ReportText(kXiErrNotFound, text);
        return false;
    }
    if (!file)
        return false;
    // Replaces the current pointer without deleting the old file, so a caller that has one open
    // must have stored it first, as OpenInclude does.
    SetCurrent(new XiResOpenFile(file, path));
    return true;
}

bool XiResFileStreamImp::OpenSourceFile(const XiString& name) {
    XiStringArray candidates(10);
    XiIncludeCandidates(name, includePath_, candidates);
    for (int32_t i = 0; i < candidates.GetCount(); ++i)
        if (TryOpen(candidates.At(i)))
            return true;
    return false;
}

bool XiResFileStreamImp::OpenInclude(const XiString& fileName) {
    // The stack counts suspended files only: with 64 of them and the current one, 65 files are
    // open when the next include is refused.
    if (includeStack_.GetCount() >= kMaxIncludeDepth) {
        XiString text;
        text.Format("Include files nested more than %d deep: \"%s\" is not read.",
                    static_cast<int>(kMaxIncludeDepth), fileName.c_str());
        ReportText(kXiErrContent, text);
        return false;
    }
    XiResOpenFile* includer = current_;
    includeStack_.Append(includer);
    if (!OpenSourceFile(fileName)) {
        SetCurrent(includer);
        includeStack_.RemoveAt(includeStack_.GetCount() - 1);
        return false;
    }
    // A file is recognised by its canonical path, whatever name reached it.
    for (int32_t i = 0; i < includeStack_.GetCount(); ++i) {
        if (static_cast<XiResOpenFile*>(includeStack_.At(i))->canonical != current_->canonical)
            continue;
        delete current_;
        SetCurrent(includer);
        includeStack_.RemoveAt(includeStack_.GetCount() - 1);
        // Reported once the includer is current again, so GetReference gives the including file
        // and line.
        Report(kXiErrContent, kXiMsgFileIncludesItself);
        return false;
    }
    return true;
}

// Returns false at the outermost file, which stays open.
bool XiResFileStreamImp::CloseInclude() {
    const int32_t count = includeStack_.GetCount();
    if (count == 0)
        return false;
    delete current_;
    SetCurrent(static_cast<XiResOpenFile*>(includeStack_.RemoveAt(count - 1)));
    return true;
}

void XiResFileStreamImp::GetReference(XiResErrorReference& out) {
    if (!current_) {
        out = XiMake<XiResErrorReferenceImp>();
        return;
    }
    // References are immutable: definitions on one line share one, and the
    // latest one moves on to the next line only while no one else holds it
    // (the nodes keep their lines without it).
    const uint32_t line = static_cast<uint32_t>(current_->line);
    XiResFileReferenceImp* last = lastReference_.Get();
    const bool sameSource = last && last->GetFileName().SharesBodyWith(current_->path) &&
                            last->GetResourceName().SharesBodyWith(resourceName_);
    if (!sameSource)
        lastReference_ = XiMake<XiResFileReferenceImp>(current_->path, line, resourceName_);
    else if (last->GetLine() != line && last->GetRefCount() == 1)
        last->MoveToLine(line);
    else if (last->GetLine() != line)
        lastReference_ = XiMake<XiResFileReferenceImp>(*last, line);
    out = lastReference_;
}

void XiResFileStreamImp::GetOffset(XiResOffset& out) {
    if (current_ && current_->handle)
        out = XiMake<XiResOffsetTextImp>(current_->Tell());
    else
        out.Reset();
}

bool XiResFileStreamImp::SeekToOffset(const XiResOffset& offset) {
    // The buffers are read anew or freed: what they gave is copied first.
    FlushRecorded();
    // An offset holds a position but no file, so it is applied to the outermost one. The includes
    // are closed even when the offset is then refused.
    while (CloseInclude()) {
    }
    ResetPosition();
    if (!current_ || !current_->handle || !offset.HoldsKind<XiResOffsetTextImp>())
        return false;
    return current_->Seek(static_cast<XiResOffsetTextImp*>(offset.Get())->GetFilePosition());
}
