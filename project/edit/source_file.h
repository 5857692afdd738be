#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/array.h"
#include "core/defs/node.h"
#include "core/defs/scope.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "core/values/value.h"
#include "project/edit/res_edit_buffer.h"

class XiResProjectImp;
class XiResFileImp;
class XiResResourceInfoImp;

// Message ids of the source files.
inline constexpr int32_t kXiMsgKeepBuffer = 755;    // button: keep the edited text
inline constexpr int32_t kXiMsgReloadFile = 756;    // button: reload / make writable
inline constexpr int32_t kXiMsgOverwrite = 757;     // button: save over the disk
inline constexpr int32_t kXiMsgChangedEdited = 758; // the file changed on disk while edited
inline constexpr int32_t kXiMsgChangedOnDisk = 759; // the file changed on disk
inline constexpr int32_t kXiMsgReadOnlyFile = 770;  // the file to be written is read-only

// An observer of a source file.
class XiResFileClientImp : public XiImp {
public:
    // The file's edit buffer changed its modified state.
    virtual void OnModifiedChanged(XiResEditBufferImp* buffer) = 0;
    // A parse of the file's text opened the given file as an include.
    virtual void OnIncludeOpened(XiResFileImp* file) = 0;
    virtual void OnNotification3(XiResFileImp* file) = 0;
    // Sent after Save and after Reload.
    virtual void OnFileWritten(XiResFileImp* file) = 0;
    virtual void OnNotification5() = 0;
    virtual void OnNotification6() = 0;
};

// A directory that a project refers to but that need not exist yet.
class XiResVirtualDirectoryImp : public XiImp {
    XI_TYPE_OWN(XiResVirtualDirectoryImp)
public:
    // Normalises and canonicalises the path (one starting with '.' is taken
    // relative to the current directory) and finds the part that exists.
    explicit XiResVirtualDirectoryImp(const XiString& path);
    // Creates each missing directory of the path, outermost first; reports
    // 102 / 674 and answers false when one cannot be made.
    [[nodiscard]] bool CreateDirectories(const XiError& errors);

    const XiString& GetPath() const noexcept { return path_; }
    const XiString& GetExistingPrefix() const noexcept { return existingPrefix_; }

private:
    XiString path_;           // absolute, canonical, '/' separators
    XiString existingPrefix_; // the longest leading part that exists; empty when none
};

// One source file of a project, however many resources and editors use it:
// its text in a project-aware edit buffer (made when a resource of it is
// first opened), the resources whose text lies in it or includes it, and
// its observers. While a file-changed callback is set, the file's directory
// is watched; the change arrives on the GUI thread (through the platform's
// post queue), so nothing here is touched from another thread.
class XiResFileImp : public XiImp {
    XI_TYPE_OWN(XiResFileImp)
public:
    using FileChangedCallback = void (*)(XiResFileImp* file);

    // A file on disk; the path is made absolute.
    explicit XiResFileImp(const XiString& path);
    // A file in a virtual directory (not watched, nothing read from disk).
    XiResFileImp(const XiString& directory, const XiString& fileName,
                 const XiHandle<XiResEditBufferImp>& buffer);
    ~XiResFileImp() override;

    void AddResourceInfo(XiResResourceInfoImp* info);
    // Unregisters the info and drops its piece list from the buffer.
    void RemoveResourceInfo(XiResResourceInfoImp* info);
    // Makes the named info's piece list the buffer's current context.
    bool SelectResourceInfo(const XiString& name);
    // Attaches the info's context to the buffer; the first one creates the
    // buffer and reads the file into it.
    void LoadResourceInfo(const XiResNode& node, XiResFileListImp* fileList, const XiString& name,
                          const XiResScope& context, bool isInclude);
    // The same with a new, empty buffer that nothing is read into.
    void CreateResourceInfo(const XiResNode& node, XiResFileListImp* fileList, const XiString& name,
                            const XiResScope& context, bool isInclude);

    // Writes the buffer's text into the file. Unless forced, a file that
    // changed on disk since it was read is not written (the user is asked
    // instead). The text goes to a temporary file that replaces the file
    // only once it is complete, so a failed write keeps the old file and the
    // buffer's modified state. False when the file cannot be written.
    [[nodiscard]] bool Save(const XiError& errors, bool force);
    // Reads the file again and reparses its resources.
    void Reload();
    // After a change on disk: asks the user what to do with edited text.
    void CheckChangedOnDisk(const XiError& errors);
    bool HasChangedOnDisk() const;

    void StartWatching();
    void StopWatching();
    // A change in the file's directory (GUI thread).
    void OnChangeNotification();

    void AddClient(const XiHandle<XiResFileClientImp>& client);
    void RemoveClient(const XiResFileClientImp* client);
    void NotifyModifiedChanged(XiResEditBufferImp* buffer);
    void NotifyIncludeOpened(XiResFileImp* file);
    void SetParsing(bool flag);
    void ReparseResources();
    void Parse();
    // The local modification time as a date-time value (null when none).
    XiValue GetModifiedTimeValue() const;

    static void SetFileChangedCallback(FileChangedCallback callback) noexcept;
    static FileChangedCallback GetFileChangedCallback() noexcept;

    const XiString& GetFullPath() const noexcept { return fullPath_; }
    const XiString& GetFileName() const noexcept { return fileName_; }
    const XiString& GetDirectory() const noexcept { return directory_; }
    bool IsReadOnly() const noexcept { return readOnly_ != 0; }
    bool IsWatching() const noexcept { return notificationId_ != 0; }
    const XiHandle<XiResEditBufferImp>& GetEditBuffer() const noexcept { return editBuffer_; }
    int32_t GetResourceInfoCount() const noexcept { return resourceInfos_.GetCount(); }
    XiResResourceInfoImp* GetResourceInfoAt(int32_t index) const noexcept {
        return static_cast<XiResResourceInfoImp*>(resourceInfos_.At(index));
    }
    int32_t FindResourceInfo(const XiString& name) const;
    XiResFileImp* GetIncludingFile() const noexcept { return includingFile_; }
    void SetIncludingFile(XiResFileImp* file) noexcept { includingFile_ = file; }

private:
    // Size and time of the file now; false when it has no status.
    bool ReadStatus(int32_t& size, int64_t& time) const;
    bool ComputeReadOnly() const;
    void PassReadOnly();
    void NewBuffer(XiResFileListImp* fileList, int32_t index, const XiString& name, const XiResNode& node,
                   bool isInclude, const XiResScope& context);
    // Writes the buffer into a temporary file beside the file and renames
    // it over the file; false (the file untouched) on any failure.
    [[nodiscard]] bool WriteReplacing();
    void NotifyFileWritten();

    XiString fullPath_;                       // absolute path (the file list's key)
    XiString fileName_;                       // name with extension
    XiString directory_;                      // directory, ending with '/'
    int32_t notificationId_ = 0;              // the directory watch; 0 = not watching
    int32_t fileSize_ = 0;                    // size at the last status read
    int64_t modifiedTime_ = 0;                // modification time then (0 = none read)
    uint8_t readOnly_ = 0;                    // exists and cannot be written
    uint8_t attributeChangeSeen_ = 0;         // the last change only flipped read-only
    XiHandle<XiResEditBufferImp> editBuffer_; // the text; empty until a resource is opened
    XiPtrArray resourceInfos_{10};            // XiResResourceInfoImp, not counted; index = list index
    uint8_t parsing_ = 0;                     // a resource of the file is being parsed
    XiHandleArray clients_{10};               // XiResFileClientImp
    XiResFileImp* includingFile_ = nullptr;   // the file whose parse last opened this one
};

// The source files of one project, each once, keyed by absolute path
// without regard to letter case, and the project's virtual directories.
class XiResFileListImp : public XiImp {
    XI_TYPE_OWN(XiResFileListImp)
public:
    // The owner is not counted and must outlive the list; it may be null
    // (then the include path is empty and storage is local).
    explicit XiResFileListImp(XiResProjectImp* owner);
    ~XiResFileListImp() override;

    // The one file of the path, made on first use; the info (when given)
    // is registered with it. Null when the path cannot be made absolute.
    XiHandle<XiResFileImp> GetFile(const XiString& path, XiResResourceInfoImp* info, bool& isVirtual);
    // The name as passed when it exists, else the first include path
    // directory that holds it; empty when none does.
    XiString FindInIncludePath(const XiString& fileName) const;
    XiString ResolvePath(const XiString& fileName, const XiString& baseDirectory) const;
    XiHandle<XiResFileImp> OpenFile(const XiString& path, const XiResNode& node, const XiString& name,
                                    const XiResScope& context);
    void RemoveFile(XiResFileImp* file);
    bool FindVirtualDirectory(const XiString& path, XiHandle<XiResVirtualDirectoryImp>& out, bool create);
    bool AddVirtualDirectory(const XiString& path);
    [[nodiscard]] bool CreateDirectory(const XiString& path, const XiError& errors);
    static void SplitPath(const XiString& path, XiString& directory, XiString& name);
    // The path made absolute and canonical; empty when it cannot be.
    static XiString MakeAbsolute(const XiString& path);

    int32_t GetFileCount() const noexcept { return static_cast<int32_t>(files_.size()); }
    XiResProjectImp* GetOwner() const noexcept { return owner_; }
    XiString GetIncludePath() const;

private:
    struct CaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    bool IsRemote() const;
    XiString ResolveVirtual(const XiString& path, bool& isVirtual);

    std::map<std::string, XiHandle<XiResFileImp>, CaseLess> files_; // by absolute path, any case
    XiHandleArray virtualDirectories_{10};                          // XiResVirtualDirectoryImp
    XiResProjectImp* owner_;                                        // not counted
};
