/*
 * Turns the paths of a project into shared file objects and moves their text between disk and edit
 * buffer. The file list resolves a path, along the include path or through virtual directories for
 * remote storage, and keeps one file object per absolute path. Each file object lists the
 * resources that use it, in the same order as its buffer's piece lists. The size and time recorded
 * at a load or save are compared with the disk to notice outside changes, which lead to a question
 * and then to Reload or a forced Save. A reload reparses every resource registered with the file.
 */
#include "project/edit/source_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <strings.h>

#include "core/date_time.h"
#include "core/message_ids.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "platform/os/file_share.h"
#include "platform/os/file_watch.h"
#include "platform/os/temp_file_name.h"
#include "project/edit/resource_info.h"
#include "project/project.h"

namespace {

XiResFileImp::FileChangedCallback g_fileChanged = nullptr;

// True for anything stat can reach, so a directory counts as well as a file.
bool Exists(const XiString& path) {
    struct stat st;
    return stat(plat::ResolvePath(path.c_str()).c_str(), &st) == 0;
}

XiString Message(int32_t id) {
    XiString text;
    LookupString(text, id);
    return text;
}

// Asks with the message (one argument: the path) and up to three buttons.
int32_t Ask(int32_t message, const XiString& path, int32_t b1, int32_t b2, int32_t b3) {
    XiString text;
    LookupString(text, message, path);
    const XiString t1 = Message(b1), t2 = Message(b2), t3 = b3 ? Message(b3) : XiString();
    // The text goes in as an argument to "%s", so a percent sign in a path is not read as a
    // format. A b3 of 0 gives a dialog with two buttons. Callers take 0 as the first button.
    return XinDialogAsk(t1.c_str(), t2.c_str(), b3 ? t3.c_str() : nullptr, "%s", text.c_str());
}

void WatchCallback(void* data) {
    static_cast<XiResFileImp*>(data)->OnChangeNotification();
}

} // namespace

// ---- virtual directories ----

XiResVirtualDirectoryImp::XiResVirtualDirectoryImp(const XiString& given) {
    XiString path = XiResProjectImp::NormalizePath(given);
    if (path.c_str()[0] == '.') {
        XiString current;
        XinDirectoryGetCurrent(current);
        path = current.PlusText("/") + path;
    }
    path_ = XiResProjectImp::CanonicalPath(path);
    XiString saved;
    XinDirectoryGetCurrent(saved);
    const char* text = path_.c_str();
    // Tries each prefix that ends before a slash or at the end of the path: "/a/b" gives "/a" and
    // then "/a/b". Starting at 1 keeps the leading slash from yielding an empty part. The last
    // prefix that could be entered is kept, and the process's current directory, which the test
    // changes, is put back afterwards.
    for (int32_t i = 1; i <= path_.GetLength(); ++i) {
        if (i < path_.GetLength() && text[i] != '/')
            continue;
        XiString part(text, i);
        if (!XinDirectorySetCurrent(part))
            break;
        existingPrefix_ = part;
    }
    XinDirectorySetCurrent(saved);
}

// Walks the prefixes from the shortest to the longest, so a parent is there before its child is
// made. A prefix that can be entered is skipped; the first one that can't be made is reported with
// the whole path and ends the loop. Directories made before the failure stay.
bool XiResVirtualDirectoryImp::CreateDirectories(const XiError& errors) {
    XiString saved;
    XinDirectoryGetCurrent(saved);
    const char* text = path_.c_str();
    bool ok = true;
    for (int32_t i = 1; i <= path_.GetLength() && ok; ++i) {
        if (i < path_.GetLength() && text[i] != '/')
            continue;
        XiString part(text, i);
        if (XinDirectorySetCurrent(part))
            continue;
        if (mkdir(part.c_str(), 0777) != 0) {
            if (errors.IsSet()) {
                XiString message;
                LookupMessage(message, kXiMsgInvalidDirectory, path_);
                errors->Report(102, message);
            }
            ok = false;
        }
    }
    XinDirectorySetCurrent(saved);
    return ok;
}

// ---- the file list ----

bool XiResFileListImp::CaseLess::operator()(const std::string& a, const std::string& b) const {
    // Spellings that differ only in case compare as equal, so as keys they stand for one entry.
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

XiResFileListImp::XiResFileListImp(XiResProjectImp* owner) : owner_(owner) {}

XiResFileListImp::~XiResFileListImp() = default;

XiString XiResFileListImp::GetIncludePath() const {
    return owner_ ? owner_->GetIncludePath() : XiString();
}

bool XiResFileListImp::IsRemote() const {
    return owner_ && owner_->IsRemoteStorage();
}

// Relative paths are taken from the process's current directory, not from the project's. The
// result is empty when the input is empty, the current directory can't be read or no canonical
// form comes out, and callers have to test for that.
XiString XiResFileListImp::MakeAbsolute(const XiString& given) {
    if (given.IsEmpty())
        return XiString();
    XiString path = XiResProjectImp::NormalizePath(given);
    if (path.c_str()[0] != '/') {
        XiString current;
        if (!XinDirectoryGetCurrent(current))
            return XiString();
        path = current.PlusText("/") + path;
    }
    path = XiResProjectImp::CanonicalPath(path);
    if (path.IsEmpty())
        return path;
    return XiString(plat::ResolvePath(path.c_str()).c_str());
}

// Cuts at the last slash or backslash and drops it: "/a/b.txt" gives "/a" and "b.txt", while "/b"
// gives an empty directory and "b". The directory is assigned while the path's text is still
// needed for the name, so the two must not be the same string object.
void XiResFileListImp::SplitPath(const XiString& path, XiString& directory, XiString& name) {
    const char* text = path.c_str();
    int32_t cut = -1;
    for (int32_t i = 0; text[i]; ++i)
        if (text[i] == '/' || text[i] == '\\')
            cut = i;
    if (cut < 0) {
        directory.Empty();
        name = path;
        return;
    }
    directory = XiString(text, cut);
    name = XiString(text + cut + 1);
}

// Tries the name as it stands first, then behind each element of the include path, which
// semicolons or commas separate. Elements shorter than two characters are passed over: with
// ".;/inc,/lib" and "a.h" the candidates are "/inc/a.h" and "/lib/a.h". An empty result means not
// found.
XiString XiResFileListImp::FindInIncludePath(const XiString& fileName) const {
    if (Exists(fileName))
        return fileName;
    const XiString includes = GetIncludePath();
    const char* p = includes.c_str();
    while (*p) {
        const char* end = p;
        while (*end && *end != ';' && *end != ',')
            ++end;
        XiString element(p, static_cast<int32_t>(end - p));
        p = *end ? end + 1 : end;
        if (element.GetLength() < 2)
            continue;
        if (element.c_str()[element.GetLength() - 1] != '/')
            element += "/";
        const XiString candidate = element + fileName;
        if (Exists(candidate))
            return candidate;
    }
    return XiString();
}

// Without remote storage the base directory plays no part. With it, a relative name is tried below
// the base first and then below each include element, here separated by semicolons only. When
// nothing exists the name comes back unchanged, so a result is no proof that the file is there.
XiString XiResFileListImp::ResolvePath(const XiString& fileName, const XiString& baseDirectory) const {
    if (!IsRemote()) {
        XiString found = FindInIncludePath(fileName);
        return found.IsEmpty() ? fileName : found;
    }
    XiString base = XiResProjectImp::NormalizePath(baseDirectory);
    if (!base.IsEmpty() && base.c_str()[base.GetLength() - 1] != '/')
        base += "/";
    auto relative = [](const XiString& t) { return t.c_str()[0] != '/' && t.c_str()[1] != ':'; };
    XiString candidate = XiResProjectImp::CanonicalPath(relative(fileName) ? base + fileName : fileName);
    const XiString includes = GetIncludePath();
    const char* p = includes.c_str();
    // The test at the top checks the candidate made in the previous round, so the last element is
    // still tried before the empty rest of the path ends the search.
    while (!Exists(candidate)) {
        if (!*p)
            return fileName;
        const char* end = p;
        while (*end && *end != ';')
            ++end;
        XiString element(p, static_cast<int32_t>(end - p));
        p = *end ? end + 1 : end;
        if (!element.IsEmpty() && element.c_str()[element.GetLength() - 1] != '/')
            element += "/";
        candidate = XiResProjectImp::CanonicalPath(element + fileName);
    }
    return candidate;
}

// Looks for a known virtual directory in a fixed order: below the project directory, then, for a
// relative path, below each include element. Only when both fail may a new one be made, since
// making it earlier would hide a match further along the include path. isVirtual is set on success
// but not cleared otherwise, so the caller has to initialise it.
XiString XiResFileListImp::ResolveVirtual(const XiString& path, bool& isVirtual) {
    XiString directory, name;
    SplitPath(path, directory, name);
    directory = XiResProjectImp::NormalizePath(directory);
    const char* d = directory.c_str();
    const bool relative = directory.IsEmpty() || !(d[0] == '/' || (d[0] && d[1] == ':'));
    XiString absolute = directory;
    if (relative && owner_)
        absolute = owner_->GetProjectDirectory().PlusText("/") + directory;
    absolute = XiResProjectImp::CanonicalPath(absolute);
    XiHandle<XiResVirtualDirectoryImp> found;
    FindVirtualDirectory(absolute, found, false);
    if (found.IsEmpty() && relative) {
        const XiString includes = GetIncludePath();
        const char* p = includes.c_str();
        while (*p && found.IsEmpty()) {
            const char* end = p;
            while (*end && *end != ';' && *end != ',')
                ++end;
            XiString element(p, static_cast<int32_t>(end - p));
            p = *end ? end + 1 : end;
            FindVirtualDirectory(XiResProjectImp::CanonicalPath(element.PlusText("/") + directory), found,
                                 false);
        }
    }
    if (found.IsEmpty())
        FindVirtualDirectory(absolute, found, true);
    // Still empty after the call that may create means that the directory exists on disk, so the
    // path is treated as an ordinary one.
    if (found.IsSet()) {
        isVirtual = true;
        return found->GetPath().PlusText("/") + name;
    }
    return MakeAbsolute(absolute.PlusText("/") + name);
}

XiHandle<XiResFileImp> XiResFileListImp::GetFile(const XiString& path, XiResResourceInfoImp* info,
                                                 bool& isVirtual) {
    isVirtual = false;
    XiString absolute;
    if (IsRemote()) {
        absolute = ResolveVirtual(path, isVirtual);
    } else {
        XiString found = FindInIncludePath(path);
        absolute = MakeAbsolute(found.IsEmpty() ? path : found);
    }
    if (absolute.IsEmpty())
        return XiHandle<XiResFileImp>();
    // The lookup itself adds an empty entry for a new path, which is filled right below. Later
    // calls with the same path get the same object, so resources that share a file also share its
    // edit buffer.
    XiHandle<XiResFileImp>& file = files_[absolute.c_str()];
    if (file.IsEmpty()) {
        if (isVirtual) {
            XiString directory, name;
            SplitPath(absolute, directory, name);
            file = XiMake<XiResFileImp>(directory, name, XiHandle<XiResEditBufferImp>());
        } else {
            file = XiMake<XiResFileImp>(absolute);
        }
    }
    if (info)
        file->AddResourceInfo(info);
    return file;
}

XiHandle<XiResFileImp> XiResFileListImp::OpenFile(const XiString& path, const XiResNode& node,
                                                  const XiString& name, const XiResScope& context) {
    bool isVirtual = false;
    XiHandle<XiResFileImp> file = GetFile(path, nullptr, isVirtual);
    if (file.IsEmpty())
        return file;
    // The info passed to GetFile was null, so no resource is registered here. A virtual file gets
    // a new buffer without a read from disk.
    if (isVirtual)
        file->CreateResourceInfo(node, this, name, context, false);
    else
        file->LoadResourceInfo(node, this, name, context, false);
    return file;
}

void XiResFileListImp::RemoveFile(XiResFileImp* file) {
    // Searches by object and not by path. The loop has to end at the erase, because the iterator
    // is no longer valid after it.
    for (auto it = files_.begin(); it != files_.end(); ++it)
        if (it->second.Get() == file) {
            files_.erase(it);
            return;
        }
}

// The result has three cases: true with out set for a virtual directory, true with out empty for
// one that can be entered on disk, and false for one that is neither while create is off. Callers
// must therefore look at out as well as at the return value.
bool XiResFileListImp::FindVirtualDirectory(const XiString& path, XiHandle<XiResVirtualDirectoryImp>& out,
                                            bool create) {
    XiResVirtualDirectoryImp* ancestor = nullptr;
    for (int32_t i = 0; i < virtualDirectories_.GetCount(); ++i) {
        auto* dir = virtualDirectories_.AtAs<XiResVirtualDirectoryImp>(i);
        if (dir->GetPath().Equals(path)) {
            out = XiHandle<XiResVirtualDirectoryImp>(dir);
            return true;
        }
        // The character after the prefix must be a slash, so "/p/a" is an ancestor of "/p/a/b" but
        // not of "/p/ab". The comparison before it makes sure that the path has at least n
        // characters. Of several ancestors the longest is kept.
        const int32_t n = dir->GetPath().GetLength();
        if (std::strncmp(dir->GetPath().c_str(), path.c_str(), static_cast<size_t>(n)) == 0 &&
            path.c_str()[n] == '/' && (!ancestor || n > ancestor->GetPath().GetLength()))
            ancestor = dir;
    }
    // Below a virtual directory an unlisted path is unknown unless it may be created, and the disk
    // need not be asked.
    if (ancestor && !create)
        return false;
    XiString saved;
    XinDirectoryGetCurrent(saved);
    bool exists = true;
    const char* text = path.c_str();
    for (int32_t i = 1; i <= path.GetLength() && exists; ++i)
        if (i == path.GetLength() || text[i] == '/')
            exists = XinDirectorySetCurrent(XiString(text, i));
    XinDirectorySetCurrent(saved);
    if (exists)
        return true;
    if (!create)
        return false;
    auto dir = XiMake<XiResVirtualDirectoryImp>(path);
    virtualDirectories_.Append(dir);
    out = dir;
    return true;
}

// False when the path is a directory on disk, because then there is no virtual entry to return.
bool XiResFileListImp::AddVirtualDirectory(const XiString& path) {
    XiHandle<XiResVirtualDirectoryImp> out;
    return FindVirtualDirectory(path, out, true) && out.IsSet();
}

// Works only for a directory already listed as virtual; one that exists only on disk gives false
// and is left alone.
bool XiResFileListImp::CreateDirectory(const XiString& path, const XiError& errors) {
    XiHandle<XiResVirtualDirectoryImp> out;
    if (!FindVirtualDirectory(path, out, false) || out.IsEmpty())
        return false;
    return out->CreateDirectories(errors);
}

// ---- one file ----

void XiResFileImp::SetFileChangedCallback(FileChangedCallback callback) noexcept {
    g_fileChanged = callback;
}
XiResFileImp::FileChangedCallback XiResFileImp::GetFileChangedCallback() noexcept {
    return g_fileChanged;
}

// The paths must be complete before the last two steps, as both the read-only test and the watch
// use them. directory_ ends in a slash here.
XiResFileImp::XiResFileImp(const XiString& path) {
    fullPath_ = XiResFileListImp::MakeAbsolute(path);
    XiString directory;
    XiResFileListImp::SplitPath(fullPath_, directory, fileName_);
    directory_ = directory.PlusText("/");
    readOnly_ = ComputeReadOnly() ? 1 : 0;
    StartWatching();
}

// For a file that need not be on disk: it neither reads a status nor starts a watch, and the
// buffer may be empty until CreateResourceInfo makes one.
XiResFileImp::XiResFileImp(const XiString& directory, const XiString& fileName,
                           const XiHandle<XiResEditBufferImp>& buffer)
    : fileName_(fileName), directory_(directory), editBuffer_(buffer) {
    fullPath_ = directory;
    if (directory.IsEmpty() || directory.c_str()[directory.GetLength() - 1] != '/')
        fullPath_ += "/";
    fullPath_ += fileName;
}

XiResFileImp::~XiResFileImp() {
    StopWatching();
}

// The time is in nanoseconds, so two writes within one second can still be told apart: 5 seconds
// and 20 nanoseconds give 5000000020. On failure both outputs keep their old values.
bool XiResFileImp::ReadStatus(int32_t& size, int64_t& time) const {
    struct stat st;
    if (fullPath_.IsEmpty() || stat(fullPath_.c_str(), &st) != 0)
        return false;
    size = static_cast<int32_t>(st.st_size);
    time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// A missing file does not count as read-only, so a new file can be saved without a question.
bool XiResFileImp::ComputeReadOnly() const {
    return Exists(fullPath_) && access(fullPath_.c_str(), W_OK) != 0;
}

void XiResFileImp::PassReadOnly() {
    if (editBuffer_.IsSet())
        editBuffer_->SetEditorReadOnly(readOnly_ != 0);
}

// An id of 0 stands for no watch. The status is recorded before the watch is added, as later
// notices are compared with it; a file that can't be read is not watched.
void XiResFileImp::StartWatching() {
    if (!g_fileChanged || notificationId_ != 0)
        return;
    if (!ReadStatus(fileSize_, modifiedTime_))
        return;
    notificationId_ = plat::ChangeNotificationAdd(directory_.c_str(), plat::kChangeAll, this, WatchCallback);
}

// Also run by the destructor, because the registered watch holds a plain pointer to this object.
void XiResFileImp::StopWatching() {
    if (notificationId_ != 0)
        plat::ChangeNotificationRemove(notificationId_);
    notificationId_ = 0;
}

// Without a watch the answer is false. A watched file that can no longer be read counts as
// changed.
bool XiResFileImp::HasChangedOnDisk() const {
    if (notificationId_ == 0)
        return false;
    int32_t size = 0;
    int64_t time = 0;
    if (!ReadStatus(size, time))
        return true;
    return size != fileSize_ || time != modifiedTime_;
}

// The watch covers the whole directory, so notices about other files arrive too and are dropped
// when size, time and write access are as recorded. A new status is recorded at once, so the same
// change is not announced again by the next notice.
void XiResFileImp::OnChangeNotification() {
    XiHandle<XiResFileImp> keep(this);
    bool changed = false;
    int32_t size = 0;
    int64_t time = 0;
    if (!ReadStatus(size, time)) {
        StopWatching();
        changed = true;
    } else if (size == fileSize_ && time == modifiedTime_) {
        // readOnly_ keeps its old value here: CheckChangedOnDisk compares with it to find the
        // change and pass it to the editor.
        if (ComputeReadOnly() != (readOnly_ != 0)) {
            attributeChangeSeen_ = 1;
            changed = true;
        }
    } else {
        fileSize_ = size;
        modifiedTime_ = time;
        changed = true;
    }
    if (!changed)
        return;
    if (g_fileChanged)
        g_fileChanged(this);
    XinPostEvent22();
}

// Write access is brought up to date even without a buffer. The questions come after that, and
// each overwrite calls Save with force on, because an unforced Save could find the same difference
// and come back here.
void XiResFileImp::CheckChangedOnDisk(const XiError& errors) {
    XiHandle<XiResFileImp> keep(this);
    const bool readOnly = ComputeReadOnly();
    if (readOnly != (readOnly_ != 0)) {
        readOnly_ = readOnly ? 1 : 0;
        PassReadOnly();
    }
    if (editBuffer_.IsEmpty())
        return;
    // Only the write access changed, which the step above has dealt with, so the text needs no
    // question. The flag covers a single check.
    if (attributeChangeSeen_) {
        attributeChangeSeen_ = 0;
        return;
    }
    if (editBuffer_->IsModified() && GetResourceInfoCount() > 0 && GetResourceInfoAt(0)->IsShownInEditor()) {
        const int32_t answer =
            Ask(kXiMsgChangedEdited, fullPath_, kXiMsgKeepBuffer, kXiMsgReloadFile, kXiMsgOverwrite);
        if (answer == 0) {
            GetResourceInfoAt(0)->OnKeepBuffer(this, XiString());
        } else if (answer == 1) {
            editBuffer_->ClearPromptOnClose();
            Reload();
        } else {
            (void)Save(errors, true);
        }
        return;
    }
    if (Ask(kXiMsgChangedOnDisk, fullPath_, kXiMsgReloadFile, kXiMsgOverwrite, 0) == 0)
        Reload();
    else
        (void)Save(errors, true);
}

// Writes the text to a temporary file next to the target and replaces the target only once
// everything has been written, so a failed write leaves the old file whole. The buffer must be
// set.
bool XiResFileImp::WriteReplacing() {
    std::string temporary = fullPath_.PlusText(".qnsave~").c_str();
    // Made anew, never through a link or over a file left there.
    const int made = plat::CreateBeside(temporary, fullPath_.c_str());
    if (made < 0)
        return false;
    FILE* file = fdopen(made, "w");
    if (!file) {
        ::close(made);
        std::remove(temporary.c_str());
        return false;
    }
    // Taken before SaveFile, so that the buffer's saved state can be put back if a later step
    // fails.
    const XiEditBufferImp::SavedMark before = editBuffer_->GetSavedMark();
    bool ok = editBuffer_->SaveFile(file);
    // The close stands first in the condition so that it runs even after a failed write. Buffered
    // output may only fail here, so its result counts too.
    ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = plat::ReplaceKeepingMode(temporary.c_str(), fullPath_.c_str());
    if (!ok) {
        std::remove(temporary.c_str());
        // The file on disk is still the old one: the text stays unsaved.
        editBuffer_->RestoreSavedMark(before);
    }
    return ok;
}

// The watch is stopped first, so that the file's own write does not come back as an outside
// change. Unless forced, a difference from the recorded status hands over to CheckChangedOnDisk,
// and true then says only that the question was dealt with, not that the text was written. Without
// a buffer nothing is written, but the clients are still notified.
bool XiResFileImp::Save(const XiError& errors, bool force) {
    XiHandle<XiResFileImp> keep(this);
    const bool wasWatching = notificationId_ != 0;
    StopWatching();
    bool write = editBuffer_.IsSet();
    bool result = true;
    (void)wasWatching;
    // A recorded time of 0 means that no disk state is known, as for a file never loaded or saved,
    // so there is nothing to compare.
    if (!force && modifiedTime_ != 0) {
        int32_t size = 0;
        int64_t time = 0;
        if (ReadStatus(size, time) && (size != fileSize_ || time != modifiedTime_)) {
            StartWatching();
            CheckChangedOnDisk(errors);
            return true;
        }
    }
    if (write && Exists(fullPath_) && ComputeReadOnly()) {
        if (Ask(kXiMsgReadOnlyFile, fullPath_, kXiMsgReloadFile, kXiMsgOverwrite, 0) == 0) {
            struct stat st;
            if (stat(fullPath_.c_str(), &st) == 0)
                chmod(fullPath_.c_str(), st.st_mode | S_IWUSR);
            readOnly_ = ComputeReadOnly() ? 1 : 0;
            PassReadOnly();
        } else {
            editBuffer_->ClearPromptOnClose();
            Reload();
            write = false;
        }
    }
    if (write) {
        // Each resource gets its call before the text is written, so changes it makes to the
        // buffer still reach the disk.
        for (int32_t i = 0; i < GetResourceInfoCount(); ++i)
            GetResourceInfoAt(i)->OnBeforeSave(this);
        if (!WriteReplacing()) {
            if (errors.IsSet()) {
                XiString message;
                LookupMessage(message, kXiMsgCannotWriteFile, fullPath_);
                errors->Report(106, message);
            }
            return false;
        }
        result = true;
    }
    NotifyFileWritten();
    // Records the state just written even when no watch can start, since the next unforced Save
    // compares with it.
    if (write)
        ReadStatus(fileSize_, modifiedTime_);
    StartWatching();
    return result;
}

void XiResFileImp::NotifyFileWritten() {
    for (int32_t i = 0; i < clients_.GetCount(); ++i)
        clients_.AtAs<XiResFileClientImp>(i)->OnFileWritten(this);
}

// Replaces the buffer's text with the file's and reparses every resource that uses it. BeginReload
// and EndReload enclose the whole run, with EndReload after the reparse, so that its notice finds
// the rebuilt nodes. If the file can't be opened, the reparse still runs on the reset buffer.
void XiResFileImp::Reload() {
    if (editBuffer_.IsEmpty())
        return;
    XiHandle<XiResFileImp> keep(this);
    XiHandle<XiResEditBufferImp> buffer = editBuffer_;
    buffer->BeginReload();
    // Gathers the files included from this one, directly or through others. An include is taken
    // only if its including file is already collected, so the order matters: if this file includes
    // A and A includes B, then A has to come before B. The inner loop ends at the empty handle
    // returned past the last include.
    XiPtrArray collected(10);
    collected.Append(this);
    for (int32_t i = 0; i < GetResourceInfoCount(); ++i) {
        XiResResourceInfoImp* info = GetResourceInfoAt(i);
        for (int32_t k = 0; XiResFileImp* inc = info->GetIncludedFileAt(k).Get(); ++k) {
            bool known = false, fromKnown = false;
            for (int32_t c = 0; c < collected.GetCount(); ++c) {
                known = known || collected.At(c) == inc;
                fromKnown = fromKnown || collected.At(c) == inc->GetIncludingFile();
            }
            if (!known && fromKnown)
                collected.Append(inc);
        }
    }
    XiString listName;
    buffer->GetListName(listName);
    // Starts at 1 because entry 0 is this file, whose own buffer is reset below.
    for (int32_t c = 1; c < collected.GetCount(); ++c) {
        auto* inc = static_cast<XiResFileImp*>(collected.At(c));
        if (inc->GetEditBuffer().IsSet()) {
            inc->SelectResourceInfo(listName);
            inc->GetEditBuffer()->Compact();
        }
    }
    buffer->Reset();
    buffer->SetIgnoreNodeNotices(parsing_ != 0);
    readOnly_ = ComputeReadOnly() ? 1 : 0;
    PassReadOnly();
    if (FILE* file = std::fopen(fullPath_.c_str(), "r")) {
        (void)buffer->LoadFile(file, false);
        std::fclose(file);
    }
    NotifyFileWritten();
    ReparseResources();
    buffer->EndReload();
}

// The position in this list is also the index of the resource's piece list in the edit buffer. A
// second registration is ignored, so that each resource keeps one index.
void XiResFileImp::AddResourceInfo(XiResResourceInfoImp* info) {
    for (int32_t i = 0; i < resourceInfos_.GetCount(); ++i)
        if (resourceInfos_.At(i) == info)
            return;
    resourceInfos_.Append(info);
}

void XiResFileImp::RemoveResourceInfo(XiResResourceInfoImp* info) {
    int32_t index = -1;
    for (int32_t i = 0; i < resourceInfos_.GetCount(); ++i)
        if (resourceInfos_.At(i) == info)
            index = i;
    if (index < 0)
        return;
    resourceInfos_.RemoveAt(index);
    if (editBuffer_.IsEmpty())
        return;
    // The piece list at the same index goes too, which keeps the two lists in step for the
    // resources behind it.
    editBuffer_->RemoveList(index);
    // The editor showed what is no longer a resource of the project: its
    // window goes, without asking to save the removed resource's text. The
    // handles keep the buffer and the editor's link alive while the
    // window's close destroys the editor control.
    XiHandle<XiResEditBufferImp> buffer = editBuffer_;
    XiHandle<XiBufferEditorImp> editor = buffer->GetEditor();
    if (editor.IsEmpty() || editor->GetEditorState() != 0)
        return;
    buffer->ClearPromptOnClose();
    editor->CloseWindow();
}

// Gives the first match, or -1 when no registered resource has the name.
int32_t XiResFileImp::FindResourceInfo(const XiString& name) const {
    for (int32_t i = 0; i < resourceInfos_.GetCount(); ++i)
        if (GetResourceInfoAt(i)->GetName().CompareString(name, true) == 0)
            return i;
    return -1;
}

// Makes the resource's piece list the current one, which Parse then works on. It fails for a
// resource that is not registered or while there is no buffer. The resource counts as the main one
// here if its main file is this object.
bool XiResFileImp::SelectResourceInfo(const XiString& name) {
    const int32_t index = FindResourceInfo(name);
    if (index < 0 || editBuffer_.IsEmpty())
        return false;
    XiResResourceInfoImp* info = GetResourceInfoAt(index);
    editBuffer_->SelectContext(index, info->GetName(), info->GetNode(), info->GetMainFile().Get() == this,
                               info->GetContext());
    return true;
}

// A negative index, from a resource that is not registered, uses list 0. The parse state is passed
// on because SetParsing may have run before there was a buffer to receive it.
void XiResFileImp::NewBuffer(XiResFileListImp* fileList, int32_t index, const XiString& name,
                             const XiResNode& node, bool isInclude, const XiResScope& context) {
    editBuffer_ = XiMake<XiResEditBufferImp>(fileList, this);
    editBuffer_->SelectContext(index < 0 ? 0 : index, name, node, !isInclude, context);
    editBuffer_->Reset();
    editBuffer_->SetIgnoreNodeNotices(parsing_ != 0);
}

void XiResFileImp::LoadResourceInfo(const XiResNode& node, XiResFileListImp* fileList, const XiString& name,
                                    const XiResScope& context, bool isInclude) {
    const int32_t index = FindResourceInfo(name);
    // With a buffer present the disk is not read again: another resource may have loaded or edited
    // the text, and this one joins it with its own context.
    if (editBuffer_.IsSet()) {
        editBuffer_->SelectContext(index < 0 ? 0 : index, name, node, !isInclude, context);
        return;
    }
    NewBuffer(fileList, index, name, node, isInclude, context);
    readOnly_ = ComputeReadOnly() ? 1 : 0;
    PassReadOnly();
    if (FILE* file = std::fopen(fullPath_.c_str(), "r")) {
        (void)editBuffer_->LoadFile(file, !isInclude);
        std::fclose(file);
    }
    editBuffer_->SetFullReparsePending(false);
    // Recorded whether or not the file is watched: saving compares with it.
    if (!ReadStatus(fileSize_, modifiedTime_))
        fileSize_ = 0, modifiedTime_ = 0;
    StartWatching();
}

// Unlike LoadResourceInfo, this makes a new buffer each time and reads nothing from disk.
void XiResFileImp::CreateResourceInfo(const XiResNode& node, XiResFileListImp* fileList, const XiString& name,
                                      const XiResScope& context, bool isInclude) {
    NewBuffer(fileList, FindResourceInfo(name), name, node, isInclude, context);
}

// A client already in the list is not added again, so it gets each notice once and one
// RemoveClient is enough.
void XiResFileImp::AddClient(const XiHandle<XiResFileClientImp>& client) {
    for (int32_t i = 0; i < clients_.GetCount(); ++i)
        if (clients_.At(i).Get() == client.Get())
            return;
    clients_.Append(client);
}

void XiResFileImp::RemoveClient(const XiResFileClientImp* client) {
    for (int32_t i = 0; i < clients_.GetCount(); ++i)
        if (clients_.At(i).Get() == client) {
            clients_.RemoveAt(i);
            return;
        }
}

void XiResFileImp::NotifyModifiedChanged(XiResEditBufferImp* buffer) {
    for (int32_t i = 0; i < clients_.GetCount(); ++i)
        clients_.AtAs<XiResFileClientImp>(i)->OnModifiedChanged(buffer);
}

void XiResFileImp::NotifyIncludeOpened(XiResFileImp* file) {
    for (int32_t i = 0; i < clients_.GetCount(); ++i)
        clients_.AtAs<XiResFileClientImp>(i)->OnIncludeOpened(file);
}

// The flag is kept in the file as well as in the buffer, so that a buffer made during the parse
// can take it over. While it is set, node changes are not written back into the text being parsed.
void XiResFileImp::SetParsing(bool flag) {
    parsing_ = flag ? 1 : 0;
    if (editBuffer_.IsSet())
        editBuffer_->SetIgnoreNodeNotices(flag);
}

void XiResFileImp::ReparseResources() {
    XiHandle<XiResFileImp> keep(this);
    XinCursorWaitBegin();
    // Works on a copy because a reparse can unregister a resource from this file, which would
    // shift the entries of the list under the loop.
    XiPtrArray copy(10);
    for (int32_t i = 0; i < resourceInfos_.GetCount(); ++i)
        copy.Append(resourceInfos_.At(i));
    for (int32_t i = 0; i < copy.GetCount(); ++i)
        static_cast<XiResResourceInfoImp*>(copy.At(i))->Reparse();
    if (editBuffer_.IsSet()) {
        XiHandle<XiBufferEditorImp> editor = editBuffer_->GetEditor();
        if (editor.IsSet())
            editor->RepaintAll();
    }
}

// Parses the current piece list only, so SelectResourceInfo has to come first.
void XiResFileImp::Parse() {
    if (editBuffer_.IsSet())
        editBuffer_->FullReparse();
}

// Gives a null value while no time is recorded. Otherwise the nanoseconds are cut to whole
// seconds, so 5000000020 becomes 5, and shown in local time. The C library counts years from 1900
// and months from 0, hence the additions: 124 and 2 stand for March 2024.
XiValue XiResFileImp::GetModifiedTimeValue() const {
    if (modifiedTime_ == 0) {
        XiValue value(XiMake<XiValueImp>(XiMake<XiValueTypeImp>(7)));
        value->SetNull(true);
        return value;
    }
    const time_t seconds = static_cast<time_t>(modifiedTime_ / 1000000000);
    struct tm local;
    localtime_r(&seconds, &local);
    auto stamp = XiMake<XiDateTimeImp>(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                       local.tm_min, local.tm_sec, 0);
    return XiValue(XiMake<XiValueImp>(stamp));
}
