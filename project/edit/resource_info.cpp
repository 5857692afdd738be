/*
 * Ties one resource to the files that carry its text. The tie has two sides: the info holds
 * handles to its files, and each file lists the info by plain pointer, so the info must unregister
 * before it goes. Loading makes the node once and hands it to the main file; a reparse selects the
 * resource's piece list there and rebuilds the node from the text, while AddIncludedFile gathers
 * the includes met on the way.
 */
#include "project/edit/resource_info.h"

namespace {

int32_t IndexIn(const XiHandleArray& files, const XiResFileImp* file) {
    for (int32_t i = 0; i < files.GetCount(); ++i)
        if (files.At(i).Get() == file)
            return i;
    return -1;
}

} // namespace

XiResResourceInfoImp::XiResResourceInfoImp(const XiString& name, const XiResProperty& definition,
                                           const XiString& fileName, XiResFileListImp* fileList)
    : name_(name), definition_(definition) {
    IncRef();
    // A name found nowhere along the include path is used as given, so a resource whose file is
    // not on disk can still get a file object.
    XiString path = fileList->FindInIncludePath(fileName);
    if (path.IsEmpty())
        path = fileName;
    bool isVirtual = false;
    mainFile_ = fileList->GetFile(path, this, isVirtual);
    DecRef();
}

XiResResourceInfoImp::~XiResResourceInfoImp() {
    Unregister();
}

void XiResResourceInfoImp::Unregister() {
    if (mainFile_.IsSet())
        mainFile_->RemoveResourceInfo(this);
    for (int32_t i = 0; i < includedFiles_.GetCount(); ++i)
        includedFiles_.AtAs<XiResFileImp>(i)->RemoveResourceInfo(this);
}

bool XiResResourceInfoImp::IsShownInEditor() {
    return false;
}
void XiResResourceInfoImp::OnKeepBuffer(XiResFileImp*, const XiString&) {}
void XiResResourceInfoImp::OnBeforeSave(XiResFileImp*) {}

// An include met again during a reparse is still registered, so it is only taken off the stale
// list; left there, it would be unregistered at the end. With A and B stale and B and C met, B
// stays, C is registered and A is left for removal. A second include of the same file adds
// nothing.
bool XiResResourceInfoImp::AddIncludedFile(XiResFileImp* file) {
    if (!file)
        return false;
    const int32_t stale = IndexIn(staleIncludes_, file);
    if (stale >= 0)
        staleIncludes_.RemoveAt(stale);
    else
        file->AddResourceInfo(this);
    if (IndexIn(includedFiles_, file) >= 0)
        return true;
    includedFiles_.Append(XiHandle<XiResFileImp>(file));
    return true;
}

void XiResResourceInfoImp::RemoveIncludedFile(XiResFileImp* file) {
    XiHandle<XiResFileImp> keep(file);
    file->RemoveResourceInfo(this);
    const int32_t index = IndexIn(includedFiles_, file);
    if (index >= 0)
        includedFiles_.RemoveAt(index);
}

XiHandle<XiResFileImp> XiResResourceInfoImp::GetIncludedFileAt(int32_t index) const {
    if (index < 0 || index >= includedFiles_.GetCount())
        return XiHandle<XiResFileImp>();
    return XiHandle<XiResFileImp>::Cast(includedFiles_.At(index));
}

void XiResResourceInfoImp::Load(XiResFileListImp* fileList, bool nameContext) {
    if (mainFile_.IsEmpty())
        return;
    if (node_.IsEmpty()) {
        node_ = XiMake<XiResNodeImp>(definition_, 0, true);
        XiResScope scope;
        node_->GetContext(scope);
        if (nameContext && scope.IsSet())
            scope->TakeResourceName(name_);
    }
    mainFile_->LoadResourceInfo(node_, fileList, name_, context_, false);
    if (!parsed_)
        Reparse();
}

void XiResResourceInfoImp::Reparse() {
    if (mainFile_.IsEmpty() || mainFile_->GetEditBuffer().IsEmpty() || node_.IsEmpty())
        return;
    XiHandle<XiResResourceInfoImp> keep(this);
    XiHandle<XiResFileImp> main = mainFile_;
    main->SetParsing(true);
    for (int32_t i = 0; i < includedFiles_.GetCount(); ++i)
        staleIncludes_.Append(includedFiles_.At(i));
    includedFiles_.RemoveAll();
    node_->BeginUpdate();
    main->SelectResourceInfo(name_);
    main->Parse();
    node_->EndUpdate();
    // Each leftover goes back into the included list first, so that RemoveIncludedFile, which a
    // subclass may override, finds it there as it would outside a reparse.
    while (staleIncludes_.GetCount() > 0) {
        XiHandle<XiResFileImp> file = XiHandle<XiResFileImp>::Cast(staleIncludes_.At(0));
        staleIncludes_.RemoveAt(0);
        includedFiles_.Append(file);
        RemoveIncludedFile(file.Get());
    }
    main->SetParsing(false);
    parsed_ = 1;
}

bool XiResResourceInfoImp::HasChangedOnDisk() const {
    if (mainFile_.IsSet() && mainFile_->HasChangedOnDisk())
        return true;
    for (int32_t i = 0; i < includedFiles_.GetCount(); ++i)
        if (includedFiles_.AtAs<XiResFileImp>(i)->HasChangedOnDisk())
            return true;
    return false;
}

bool XiResResourceInfoImp::IsModified() const {
    if (mainFile_.IsEmpty() || mainFile_->GetEditBuffer().IsEmpty())
        return false;
    if (mainFile_->GetEditBuffer()->IsModified())
        return true;
    for (int32_t i = 0; i < includedFiles_.GetCount(); ++i) {
        const auto& buffer = includedFiles_.AtAs<XiResFileImp>(i)->GetEditBuffer();
        if (buffer.IsSet() && buffer->IsModified())
            return true;
    }
    return false;
}

// Unregistering comes first, so a count of zero in drop means that no other resource uses the
// file. The handles are cleared last: they keep the files alive through the loop, and once they
// are gone the destructor has nothing left to unregister.
void XiResResourceInfoImp::Detach(XiResFileListImp* fileList) {
    XiHandle<XiResResourceInfoImp> keep(this);
    Unregister();
    auto drop = [&](XiResFileImp* file) {
        if (file && file->GetResourceInfoCount() == 0)
            fileList->RemoveFile(file);
    };
    drop(mainFile_.Get());
    for (int32_t i = 0; i < includedFiles_.GetCount(); ++i)
        drop(includedFiles_.AtAs<XiResFileImp>(i));
    includedFiles_.RemoveAll();
    mainFile_.Reset();
}
