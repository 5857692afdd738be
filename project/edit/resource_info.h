#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/node.h"
#include "core/defs/property_def.h"
#include "core/defs/scope.h"
#include "core/object.h"
#include "core/string.h"
#include "project/edit/source_file.h"

// Where one resource of a script project lives while it is edited: the
// source file that holds its text, the files it includes and the node that
// parsing the text produces. It registers itself with every file involved,
// whose edit buffer keeps one piece list for it. GUI thread only.
//
// States: made (no node) -> Load (node made, text loaded and parsed) ->
// any number of Reparse runs -> destroyed or detached. After a reparse the
// included files are exactly those passed to AddIncludedFile meanwhile.
class XiResResourceInfoImp : public XiImp {
    XI_TYPE_OWN(XiResResourceInfoImp)
public:
    // The file name is resolved along the include path; the file list
    // must outlive the info.
    XiResResourceInfoImp(const XiString& name, const XiResProperty& definition, const XiString& fileName,
                         XiResFileListImp* fileList);
    ~XiResResourceInfoImp() override;

    // The file question offers keeping edited text only for an info shown
    // in an editor; false here.
    virtual bool IsShownInEditor();
    // Called for each include a scan or a parse finds.
    virtual bool AddIncludedFile(XiResFileImp* file);
    virtual void RemoveIncludedFile(XiResFileImp* file);
    virtual void OnKeepBuffer(XiResFileImp* file, const XiString& text);
    virtual void OnBeforeSave(XiResFileImp* file);

    // Makes the node (once), loads the main file's text and parses it the
    // first time.
    void Load(XiResFileListImp* fileList, bool nameContext);
    void Reparse();
    XiHandle<XiResFileImp> GetIncludedFileAt(int32_t index) const;
    int32_t GetIncludedFileCount() const noexcept { return includedFiles_.GetCount(); }
    bool HasChangedOnDisk() const;
    bool IsModified() const;
    // Unregisters from every file and drops the files nothing uses any more.
    void Detach(XiResFileListImp* fileList);

    const XiString& GetName() const noexcept { return name_; }
    const XiResNode& GetNode() const noexcept { return node_; }
    const XiHandle<XiResFileImp>& GetMainFile() const noexcept { return mainFile_; }
    const XiResScope& GetContext() const noexcept { return context_; }
    void SetContext(const XiResScope& context) { context_ = context; }
    bool IsParsed() const noexcept { return parsed_ != 0; }

private:
    void Unregister();

    XiString name_;                   // also the name of its piece list in each file's buffer
    XiResProperty definition_;        // the resource's root definition
    XiResNode node_;                  // built from the text; empty until Load
    XiHandle<XiResFileImp> mainFile_; // holds the resource text
    XiHandleArray includedFiles_{10}; // XiResFileImp, in the order found
    XiHandleArray staleIncludes_{10}; // during a reparse: earlier includes not met again
    XiResScope context_;              // handed with the piece list to the parse
    uint8_t parsed_ = 0;              // set after the first complete parse
};
