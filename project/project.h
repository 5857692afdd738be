#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/block_heap.h"
#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/resource_reader.h"
#include "core/error.h"
#include "core/object.h"
#include "core/string.h"
#include "project/resource_entry.h"
#include "project/resource_name_index.h"
#include "script/model/variable_context.h"

class XiBlobImp;

// A loaded project: everything the runtime shows or runs is read from it. It
// opens one project file, a binary project file (".qnb", a block heap of
// binary definition records) or a script project file (".qnp", definition
// text), reads the project node's properties, loads the script definition
// it names into its root schema and its string resources into the message
// texts, and keeps the table of its resources, which are read on demand by
// name. It saves itself in the form it was read from.
//
// Failures are reported to the error receiver and never abort: the object
// always exists after construction, possibly empty. The project owns its
// resource and bitmap records. It is reference counted and held through
// XiHandle; it is used on the GUI thread. The process's current directory is
// changed only between EnterProjectDirectory and LeaveProjectDirectory (which
// nest: only the outermost pair changes and restores it) and inside the
// directory checks, which always change back.
class XiResProjectImp : public XiImp, public XiResResourceProvider {
    XI_TYPE_OWN(XiResProjectImp)

public:
    // Opens the project file: a path without extension tries ".qnb", then
    // (when allowed) ".qnp", then the path itself.
    XiResProjectImp(const XiString& path, const XiError& errors, const XiString& scriptDefinitionVersion,
                    const XiString& expectedVersion, const XiResScope& parentContext, uint8_t writable,
                    uint8_t allowScriptProject, uint8_t resolvePropertyIds);
    // Creates a project: its directory (when missing), its script definition
    // and, with createFlag 1, an empty binary project file. Modified.
    XiResProjectImp(const XiString& path, const XiError& errors, const XiString& includePath,
                    const XiString& scriptDefinition, const XiString& scriptDefinitionVersion,
                    const XiString& version, int32_t createFlag);
    // Records the path and the properties only; touches no file.
    XiResProjectImp(const XiString& path, const XiError& errors, const XiString& includePath,
                    const XiString& scriptDefinition, const XiString& scriptDefinitionVersion,
                    const XiString& version);
    // Saves a modified project that holds no error first.
    ~XiResProjectImp() override;

    XiResProjectImp(const XiResProjectImp&) = delete;
    XiResProjectImp& operator=(const XiResProjectImp&) = delete;

    // ---- Virtual operations ----
    // False: the project's files are local.
    virtual bool IsRemoteStorage();
    // A reader over the named resource whose type is one of the count ids
    // (none matches for a count of 0); null (reported) otherwise.
    virtual void FindResource(XiResource& out, const XiString& name, int32_t count, const XiString& typeName,
                              const int32_t* typeIds, uint8_t flag);
    // The name under which the project stores the resource of the name
    // (the text after a project's point; case ignored); false, and the
    // empty name, when there is none.
    bool FindStoredName(XiString& out, const XiString& name) const {
        out = XiString();
        const int32_t index = FindResourceIndex(LookupName(name));
        if (index < 0)
            return false;
        uint8_t isStringResource = 0;
        XiString timestamp;
        GetResourceNameAt(index, out, isStringResource, timestamp);
        return true;
    }
    // The same for one kind.
    void FindResourceOfKind(XiResource& out, const XiString& name, int32_t kind, const XiString& typeName,
                            uint8_t flag) {
        FindResource(out, name, 1, typeName, &kind, flag);
    }
    // A reader over the named resource; a type id not 0 must be the
    // resource's. Null when there is none (103, 628) or of another type (101, 708).
    virtual void GetResource(XiResource& out, const XiString& name, int32_t typeId, const XiString& typeName,
                             uint8_t flag);
    // The bytes of the named bitmap, newly allocated (delete[]), or null.
    virtual uint8_t* ReadBitmapBlock(const XiString& name, int32_t& size);
    // As GetResource, but the resource's remembered directory is kept.
    virtual void PeekResource(XiResource& out, const XiString& name, int32_t typeId, const XiString& typeName,
                              uint8_t flag);
    // Reads a resource against the given definition, for a reference spliced
    // into another definition; a resource already being read so gives 780.
    void ReadResourceAs(XiResource& out, const XiString& name, const XiResProperty& definition) override;
    // Writes the modified project in its own form; true when written or
    // nothing had to be. A failed write keeps the old file and the modified flag.
    [[nodiscard]] virtual bool Save();
    virtual void EnterProjectDirectory();
    virtual void LeaveProjectDirectory();
    // True when every ';'-separated directory of the text can be entered.
    virtual bool CheckDirectories(const XiString& text);

    // ---- The resource provider of the project's readers ----
    bool ResolvesReferences() const override { return resolveReferences_ != 0; }
    XiError& ProviderErrors() override { return errors_; }

    // ---- Resources ----
    [[nodiscard]] bool AddBitmap(const XiString& name, const XiHandle<XiBlobImp>& blob,
                                 const XiString& timestamp);
    bool RemoveBitmap(const XiString& name);
    bool SetResourceGeneratedBy(const XiString& name, const XiString& text);
    XiResProperty GetResourceDefinition(const XiString& name) const;
    XiString GetResourceFileName(const XiString& name) const;
    XiString GetResourceDirectory(const XiString& name) const;
    // Exact, case-sensitive comparison.
    bool HasResource(const XiString& name) const;
    XiString GetResourceDescriptionAt(int32_t index) const;
    XiString GetResourceResultTypeAt(int32_t index) const;

    // ---- Resource table (indexes 0 .. GetResourceCount() - 1) ----
    void GetResourceAt(XiResource& out, int32_t index, XiString& name, uint8_t& isStringResource);
    XiResProperty GetResourceInfoAt(int32_t index, XiString& name, XiString& fileName, XiString& description,
                                    XiString& resultType) const;
    XiResProperty GetResourceInfoAt(int32_t index, XiString& name, XiString& fileName,
                                    XiString& generatedBy) const;
    void GetResourceNameAt(int32_t index, XiString& name, uint8_t& isStringResource,
                           XiString& timestamp) const;
    XiString GetResourceTimestamp(const XiString& name);
    int32_t FindResourceIndex(const XiString& name) const;
    [[nodiscard]] bool AddResource(const XiString& name, const XiString& fileName,
                                   const XiString& rootDefinitionName, uint8_t isStringResource,
                                   const XiString& generatedBy, const XiString& directory);
    [[nodiscard]] bool AddResourceOfNewType(const XiString& name, const XiString& fileName, int32_t keywordId,
                                            uint8_t isStringResource, const XiString& description,
                                            const XiString& resultType);
    [[nodiscard]] bool WriteResource(const XiString& name, const XiResNode& node, const XiString& timestamp,
                                     uint8_t byPosition);
    // Mode 1 of a script project also deletes the resource's file.
    [[nodiscard]] bool RemoveResource(const XiString& name, int32_t mode);
    [[nodiscard]] bool RenameResource(const XiString& name, const XiString& newName);
    bool GetBitmapNameAt(XiString& name, int32_t index) const;
    void GetBitmapTimestamp(XiString& out, const XiString& name) const;
    void GetBitmapData(XiHandle<XiBlobImp>& out, const XiString& name);
    bool SetActionsDefinition(const XiString& name);
    bool SetVariableTypeDefinition(const XiString& name);

    int32_t GetResourceCount() const noexcept { return resources_.GetCount(); }
    XiResResourceEntry* GetResourceEntry(int32_t index) const noexcept {
        return static_cast<XiResResourceEntry*>(resources_.At(index));
    }
    int32_t GetBitmapCount() const noexcept { return bitmaps_.GetCount(); }
    XiResBitmapEntry* GetBitmapEntry(int32_t index) const noexcept {
        return static_cast<XiResBitmapEntry*>(bitmaps_.At(index));
    }

    // ---- Properties ----
    bool SetIncludePath(const XiString& path);
    void SetApplicationName(const XiString& text);
    void SetDescription(const XiString& text);
    const XiError& GetErrors() const noexcept { return errors_; }
    // The new receiver also takes the binary file's later reports.
    void SetErrors(const XiError& errors);
    const XiHandle<XiResCompositePropertyImp>& GetRootSchema() const noexcept { return rootSchema_; }
    const XiResVariableContext& GetVariableContext() const noexcept { return variableContext_; }
    const XiString& GetProjectDirectory() const noexcept { return projectDirectory_; }
    const XiString& GetVersion() const noexcept { return version_; }
    const XiString& GetIncludePath() const noexcept { return includePath_; }
    const XiString& GetScriptDefinition() const noexcept { return scriptDefinition_; }
    const XiString& GetScriptDefinitionVersion() const noexcept { return scriptDefinitionVersion_; }
    const XiString& GetFileName() const noexcept { return fileName_; }
    const XiString& GetResourceKey() const noexcept { return resourceKey_; }
    const XiString& GetApplicationName() const noexcept { return applicationName_; }
    const XiString& GetDescription() const noexcept { return description_; }
    // Directories separated by ';' in which reports are looked for; empty
    // unless the embedding program sets it.
    const XiString& GetSearchPath() const noexcept { return searchPath_; }
    void SetSearchPath(const XiString& path) { searchPath_ = path; }
    const XiHandle<XiResBinaryFileImp>& GetBinaryFile() const noexcept { return binaryFile_; }
    const XiHandle<XiResProjectImp>& GetBaseProject() const noexcept { return baseProject_; }
    const XiStringArray& GetSourceFiles() const noexcept { return sourceFiles_; }
    XiStringArray& SourceFiles() noexcept { return sourceFiles_; }
    bool IsModified() const noexcept { return modified_ != 0; }
    void SetModified(bool flag) noexcept { modified_ = flag ? 1 : 0; }
    bool AreBitmapsModified() const noexcept { return bitmapsModified_ != 0; }
    bool IsWritable() const noexcept { return writable_ != 0; }
    void SetResolveReferences(bool flag) noexcept { resolveReferences_ = flag ? 1 : 0; }
    void SetNodeCreatedHook(XiResNodeCreatedHook hook) noexcept { nodeCreatedHook_ = hook; }

    // ---- Process-wide ----
    static void SetReaderOption(uint8_t flag) noexcept;
    static uint8_t GetReaderOption() noexcept;
    // Called at the start of every resource read (the wait cursor); null for none.
    static void SetResourceReadHook(void (*hook)()) noexcept;

    // ---- Paths ----
    // Every '\' turned into '/'.
    static XiString NormalizePath(const XiString& text);
    // "." dropped, ".." with the component before it (none before it: an
    // empty result), components joined with single '/'; an absolute path
    // keeps one leading '/'.
    static XiString CanonicalPath(const XiString& text);
    // The directory (up to and including the last '/' or '\') and the rest.
    static void SplitPath(const XiString& path, XiString& directory, XiString& fileName);
    // The directory and the name with exactly one '/' between them (none
    // for an empty directory).
    static XiString JoinPath(const XiString& directory, const XiString& name);

protected:
    // Makes the file the project's binary project file (a project kept in
    // a file that was created empty).
    void SetBinaryFile(const XiHandle<XiResBinaryFileImp>& file) { binaryFile_ = file; }

private:
    // ---- Opening steps ----
    void ResolveAndOpen(const XiString& path);
    // 0 read (contents may have reported errors), 1 found but not read, 2 no such file.
    int32_t LoadFile(const XiString& path);
    // Takes one property of the project node; false for a keyword it does not know.
    bool HandleProjectProperty(XiResourceImp& reader);
    [[nodiscard]] bool LoadScriptDefinition(const XiString& name);
    void ApplyScriptDefinition(XiResourceImp& reader, const XiString& fileName);
    void LoadStringResources();
    void LoadBitmapTable();
    void ReadResource(XiResource& out, XiResResourceEntry& entry, uint8_t flag);
    void DeleteResources();

    // Fields the constructors share.
    void InitCommon();
    // Creates every missing directory of the project directory; false
    // (reported, the project directory emptied) when one cannot be made.
    [[nodiscard]] bool CreateDirectories();
    // Reports the message id (with its default text when the project
    // defines none) under the error code.
    void ReportMessage(int32_t code, int32_t id, const XiString& argument);
    void ReportMessage(int32_t code, int32_t id, const XiString& a, const XiString& b, const XiString& c);
    // The first entry of the name (case ignored); with dotRule, only the text
    // after the first '.' of the name is looked up. -1 when none.
    int32_t SearchTable(const XiString& name) const;
    static XiString LookupName(const XiString& name);
    XiResResourceEntry* FindEntry(const XiString& name) const;
    void ReadEntry(XiResource& out, const XiString& name, int32_t count, const int32_t* typeIds,
                   const XiString& typeName, uint8_t flag, bool anyType, bool keepDirectory);
    int32_t CountLeadingStringResources() const;
    void InsertEntry(XiResResourceEntry* entry);
    [[nodiscard]] bool WriteNodeAsText(const XiString& fileName, const XiResNode& node, uint8_t byPosition);
    [[nodiscard]] bool WriteNodeAsBlock(const XiResNode& node, uint32_t& first);
    void BuildProjectNode(XiResNode& out);
    // True when the definition is a type of the root schema, one a script
    // project can name as a resource's type: not the stand-in of a resource
    // read without a type, nor a definition without a name.
    bool IsSchemaType(const XiResProperty& definition) const;
    [[nodiscard]] bool SaveBitmapTable();

    XiError errors_;                                 // receives every failure of the project
    XiHandle<XiResCompositePropertyImp> rootSchema_; // extended by script definitions
    XiString projectDirectory_;                      // ends with '/'; empty when none
    XiString savedDirectory_;                        // current directory before EnterProjectDirectory
    XiString scriptDefinitionVersion_;               // required of every script definition; may be empty
    XiString version_;                               // Version
    XiString includePath_;                           // IncludePath: directories separated by ';'
    XiString scriptDefinition_;                      // ScriptDefinition
    XiString fileName_;                              // the path; for a script project the file name alone
    XiResVariableContext variableContext_;           // the project's scope of declarations
    uint8_t modified_ = 0;                           // the destructor saves a modified project
    uint8_t bitmapsModified_ = 0;                    // the bitmap table changed
    XiHandle<XiResBinaryFileImp> binaryFile_;        // the binary project file; null for a script project
    XiHandle<XiResProjectImp> baseProject_;          // a binary script definition project kept alive
    uint8_t allowScriptProject_ = 0;                 // a script file may be read when no binary one opens
    uint8_t writable_ = 0;           // the binary file is open for update; table changes allowed
    XiString resourceKey_;           // ResourceKey
    XiString spareText_;             // always empty
    XiString applicationName_;       // ApplicationName
    XiString expectedVersion_;       // version the opener expects; empty: no check
    uint8_t readerOption_ = 0;       // the process-wide reader option at construction
    uint8_t resolvePropertyIds_ = 0; // ProperyId looked up in the root schema
    XiResNodeCreatedHook nodeCreatedHook_ = nullptr; // installed while a resource of the project is read
    XiString description_;                           // Description
    XiString searchPath_;                            // report search path: directories separated by ';'
    uint8_t resolveReferences_ = 1;                  // references (1101) are spliced in
    XiStringArray loadingStack_{10};                 // resources being read through ReadResourceAs
    XiStringArray sourceFiles_{10};                  // the project file and every script file read
    XiPtrArray resources_{10};                       // XiResResourceEntry, owned; string resources first
    mutable XiResNameIndex resourceIndex_;           // resources_ by name; told of every change
    XiPtrArray bitmaps_{10};                         // XiResBitmapEntry, owned
    int32_t directoryDepth_ = 0;                     // nesting of EnterProjectDirectory
    bool directorySaved_ = false;                    // savedDirectory_ holds the directory to go back to
    bool lastEnterSucceeded_ = true;                 // the last EnterProjectDirectory reached the directory
};

using XiResProject = XiHandle<XiResProjectImp>;
