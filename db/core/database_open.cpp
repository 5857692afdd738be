// The open and close protocol of databases, with the optional working copy.

#include "core/error.h"
#include "core/message_text.h"
#include "core/xin_services.h"
#include "db/core/database.h"
#include "db/core/db_messages.h"
#include "db/core/table.h"

namespace {

// Makes a database's directory current for the work of one operation and
// restores the directory current before on every way out. An empty
// directory (never opened by Open) changes nothing.
class DirectorySwitch {
public:
    explicit DirectorySwitch(const XiString& directory) {
        // Already current (the common case): nothing to change or restore.
        if (directory.IsEmpty() || !XinDirectoryGetCurrent(saved_) || saved_.Equals(directory))
            return;
        switched_ = XinDirectorySetCurrent(directory);
    }
    ~DirectorySwitch() {
        if (switched_)
            (void)XinDirectorySetCurrent(saved_);
    }
    DirectorySwitch(const DirectorySwitch&) = delete;
    DirectorySwitch& operator=(const DirectorySwitch&) = delete;

private:
    XiString saved_;
    bool switched_ = false;
};

// The prefix of a working copy's name: a name of up to four characters
// whole, else its first three.
XiString WorkingCopyPrefix(const XiString& name) {
    return name.GetLength() <= 4 ? name : XiString(name.c_str(), 3);
}

} // namespace

void XiDbDatabaseImp::SetOpenMode(bool copyMode) noexcept {
    openState_.requestedCopyMode_ = copyMode ? 1 : 0;
    if (!open_)
        openState_.copyMode_ = openState_.requestedCopyMode_;
}

void XiDbDatabaseImp::ResetOpenState() {
    open_ = 0;
    changed_ = 0;
    fileName_ = XiString("Database");
    openState_.copyMode_ = openState_.requestedCopyMode_;
}

void XiDbDatabaseImp::ClearTableErrors() {
    errors_->Clear();
    for (int32_t i = 0; i < tables_.GetCount(); ++i)
        tables_.At(i)->GetErrorReceiver()->Clear();
}

bool XiDbDatabaseImp::Create(const XiString& path, const XiString& openArgument, const XiString& a3,
                             const XiString& a4) {
    if (open_)
        return Fail(kXiDbErrOpen, kXiMsgAlreadyOpen);
    if (name_.IsEmpty() || path.IsEmpty())
        return Fail(kXiDbErrOpen, kXiMsgNoNameOrPath);
    openState_.closeMode_ = 0;
    if (OpenStorage(path, openArgument, a3, a4, false)) {
        (void)CloseStorage();
        return Fail(kXiDbErrOpen, kXiMsgStorageExists, path);
    }
    errors_->Clear();
    fileName_ = path;
    path_ = path;
    openState_.workingPath_ = path;
    changed_ = 0;
    openArgument_ = openArgument;
    if (!OpenStorage(fileName_, openArgument_, a3, XiString(), true))
        return false;
    if (openState_.copyMode_) {
        (void)CloseStorage();
        return Open(path, XiString(), XiString(), XiString());
    }
    open_ = 1;
    return true;
}

bool XiDbDatabaseImp::Open(const XiString& path, const XiString& openArgument, const XiString& a3,
                           const XiString& a4) {
    errors_->Clear();
    if (open_)
        return true;
    if (name_.IsEmpty() || path.IsEmpty())
        return Fail(kXiDbErrOpen, kXiMsgNoNameOrPath);
    fileName_ = path;
    path_ = path;
    if (!XinDirectoryGetCurrent(openState_.directory_))
        openState_.directory_ = XiString();
    changed_ = 0;
    if (openState_.copyMode_) {
        openState_.workingPath_ = MakeTempTableName(WorkingCopyPrefix(name_), true);
        if (!CopyDatabase(fileName_, openState_.workingPath_)) {
            if (errors_->GetCode() == 0)
                Fail(kXiDbErrCopy, kXiMsgWorkingCopy, fileName_, openState_.workingPath_);
            return false;
        }
    } else {
        openState_.workingPath_ = fileName_;
    }
    openArgument_ = openArgument;
    if (!OpenStorage(openState_.workingPath_, openArgument_, a3, a4, false)) {
        if (openState_.copyMode_)
            (void)DeleteDatabase(openState_.workingPath_);
        return false;
    }
    open_ = 1;
    return true;
}

bool XiDbDatabaseImp::Close(bool closeMode) {
    if (!open_)
        return true;
    DirectorySwitch inDirectory(openState_.directory_);
    openState_.closeMode_ = closeMode ? 1 : 0;
    open_ = 0;
    if (!CloseStorage()) {
        ResetOpenState();
        return false;
    }
    ClearTableErrors();
    if (openState_.copyMode_ && !changed_)
        return CloseDiscard(closeMode);
    bool result = openState_.copyMode_ ? FinishCopyClose(closeMode) : true;
    ResetOpenState();
    return result;
}

bool XiDbDatabaseImp::FinishCopyClose(bool) {
    // A failed replacement leaves the changes in the working copy: it is
    // kept and its path reported.
    if (ReplaceDatabase(openState_.workingPath_, fileName_, XiDbReplaceSource::kMove))
        return true;
    Fail(kXiDbErrCopy, kXiMsgWorkingCopy, openState_.workingPath_, fileName_);
    return false;
}

bool XiDbDatabaseImp::ReplaceDatabase(const XiString& from, const XiString& to, XiDbReplaceSource source) {
    (void)DeleteDatabase(to);
    return source == XiDbReplaceSource::kMove ? MoveDatabase(from, to) : CopyDatabase(from, to);
}

bool XiDbDatabaseImp::CloseDiscard(bool closeMode) {
    openState_.closeMode_ = closeMode ? 1 : 0;
    if (open_) {
        (void)CloseStorage();
        open_ = 0;
    }
    if (!openState_.copyMode_) {
        ResetOpenState();
        return false;
    }
    DirectorySwitch inDirectory(openState_.directory_);
    bool result = DeleteDatabase(openState_.workingPath_);
    ResetOpenState();
    return result;
}

bool XiDbDatabaseImp::Reopen() {
    if (!open_)
        return true;
    XiString remembered = fileName_;
    if (!Close(false))
        return false;
    DirectorySwitch inDirectory(openState_.directory_);
    return Open(remembered, XiString(), XiString(), XiString());
}

bool XiDbDatabaseImp::SaveAs(const XiString& given) {
    if (!open_)
        return false;
    // Save passes the file name member itself, which the reset below
    // overwrites: the target is taken first.
    const XiString path = given;
    DirectorySwitch inDirectory(openState_.directory_);
    openState_.closeMode_ = 0;
    XiString oldFileName = fileName_;
    bool wasCopy = openState_.copyMode_ != 0;
    if (!CloseStorage()) {
        ResetOpenState();
        return false;
    }
    ResetOpenState();
    bool moved;
    if (wasCopy)
        moved = ReplaceDatabase(openState_.workingPath_, path, XiDbReplaceSource::kMove);
    else if (path.CompareString(oldFileName, true) != 0)
        moved = ReplaceDatabase(oldFileName, path, XiDbReplaceSource::kCopy);
    else
        moved = true;
    if (moved && Open(path, XiString(), XiString(), XiString()))
        return true;
    XiString keptCopy = openState_.workingPath_;
    // The reopen clears the receiver: why the save failed is kept aside and
    // reported again after it.
    XiError cause(new XiErrorGroupImp(0));
    (void)errors_->ForwardTo(cause);
    (void)Open(oldFileName, XiString(), XiString(), XiString());
    (void)cause->ForwardTo(errors_);
    // The changes live only in the working copy that could not be moved:
    // it stays where it is, and the report says where.
    if (wasCopy && !moved)
        Fail(kXiDbErrCopy, kXiMsgWorkingCopy, keptCopy, path);
    return false;
}
