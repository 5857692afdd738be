/*
 * Keeps a project's resources and bitmaps in a local file and fetches from the server what is
 * absent or out of date. The constructor opens or creates that file, loads the string tables and
 * compares time stamps with the server; on a refresh it goes through the full resource list and
 * the file packages too. Later, GetResource and ReadBitmapBlock fetch single items when they are
 * asked for. The entry's fetched mark ties these paths together: once set, GetResource uses the
 * local copy without a request. Once the session pointer is null, nothing more is requested.
 */
#include "host/server/socket_project.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/blob.h"
#include "core/defs/block_heap.h"
#include "core/defs/string_set.h"
#include "core/message_text.h"
#include "host/server/client_socket.h"
#include "host/server/socket_thread.h"
#include "xin/app.h"

namespace {

constexpr int32_t kErrNoSuchFile = 102;

const char kLocalCache[] = "project.qnc";
const char kLocalCopy[] = "project.qnb";

// Shows the text in the wait window for the life of the object.
class WaitText {
public:
    explicit WaitText(const char* text) {
        XinWaitBegin();
        XinWaitTextSet(text);
    }
    WaitText(const char* format, const XiString& name) {
        XinWaitBegin();
        XiString text;
        text.Format(format, name.c_str());
        XinWaitTextSet(text.c_str());
    }
    // Each constructor begins one wait and this ends it, so an early return in the middle of a
    // transfer still closes it. Copies are forbidden because a copy would end the same wait twice.
    ~WaitText() { XinWaitEnd(); }
    WaitText(const WaitText&) = delete;
    WaitText& operator=(const WaitText&) = delete;
};

XiResNode Message(std::initializer_list<XiResNode> properties) {
    return NewMessage(properties);
}

XiResNode Composite(int32_t id, std::initializer_list<XiResNode> children) {
    return NewCompositeProperty(id, children);
}

// The blob of a binary property, or empty.
XiHandle<XiBlobImp> BlobOf(const XiResNodeImp* property) {
    if (property->GetKind() != kXiKindBinary)
        return XiHandle<XiBlobImp>();
    return property->GetBlob();
}

// The text of the first child with the id, or empty.
XiString ChildText(const XiResNodeImp* composite, int32_t id) {
    XiString text;
    for (int32_t i = 0; i < composite->GetChildCount(); ++i) {
        // The first child with the id decides, even when its text cannot be read; later ones are
        // not looked at.
        if (composite->ChildAt(i)->GetKeywordId() == id) {
            GetMessageText(composite->ChildAt(i), text);
            break;
        }
    }
    return text;
}

// A folder the server names for a file package: empty (the current
// folder) or below it, with no part that is a symbolic link.
bool IsSafePackageFolder(const XiString& folder) {
    if (folder.IsEmpty())
        return true;
    std::vector<std::string> parts;
    if (!SplitServerPath(folder, parts))
        return false;
    // The path grows part by part, relative to the current folder: for a/b/c it tests a, then a/b,
    // then a/b/c. With lstat a symbolic link shows as a link and not as the folder behind it, so
    // it fails the test for a directory.
    std::string path;
    for (const std::string& part : parts) {
        path += path.empty() ? part : "/" + part;
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0)
            return true; // the rest is made by the download, below this
        if (!S_ISDIR(status.st_mode))
            return false;
    }
    return true;
}

// The node whose children become a resource's content: a root over the
// children of the server's definition node, which are not taken from it.
XiResNode ContentOf(const XiResNodeImp* definition) {
    // The new root shares the definition's property. Its children are added with 0 where other
    // code here passes kXiLinkParent, which leaves them with the definition.
    XiResNode root(new XiResNodeImp(definition->GetProperty(), 1, true));
    for (int32_t i = 0; i < definition->GetChildCount(); ++i) {
        XiResNode child;
        definition->GetChild(child, i);
        root->AddChild(child, 0);
    }
    return root;
}

} // namespace

XiSocketProjectImp::XiSocketProjectImp(CXINSocketThread* session, const XiError& errors,
                                       const XiString& versionText, const XiString& expectedVersion,
                                       const XiResScope& parentContext, const XiString& applicationName,
                                       bool refresh)
    : XiResProjectImp(XiString(refresh ? kLocalCopy : kLocalCache), errors, versionText, expectedVersion,
                      parentContext, 1, 1, 0),
      session_(session) {
    // This reference covers the constructor's body: a handle to this object that comes and goes in
    // a call below cannot take the count to zero. Both ways out give it back.
    IncRef();
    const XiString fileName(refresh ? kLocalCopy : kLocalCache);
    const XiError& own = GetErrors();
    // The base class has already tried to open the file. That there is none is the normal first
    // start, so the error is cleared and a new file made; other errors stay and end the start
    // below.
    if (own->GetCode() == kErrNoSuchFile) {
        own->Clear();
        SetBinaryFile(XiHandle<XiResBinaryFileImp>(new XiResBinaryFileImp(fileName, 1, own, true)));
        // The new file is this application's: a later start in this folder
        // can tell it from another application's.
        if (own->GetCode() == 0)
            SetApplicationName(applicationName);
    }
    // A file without a stored name is accepted. One that names another application is left as it
    // is: the constructor returns before it loads or writes anything. The names are compared by
    // case.
    otherApplication_ = own->GetCode() == 0 && !GetApplicationName().IsEmpty() &&
                        std::strcmp(GetApplicationName().c_str(), applicationName.c_str()) != 0;
    if (own->GetCode() != 0 || otherApplication_) {
        DecRef();
        return;
    }
    // The strings come first, in both modes. The refresh afterwards skips those whose stamp
    // matches the server's list.
    LoadServerStrings();
    if (session_) {
        if (refresh) {
            RefreshResources();
            RefreshPackages();
        }
        SyncBitmaps();
    }
    // What came is kept even when the start collected errors, which stop
    // the save at the project's end.
    if (IsModified())
        (void)Save();
    DecRef();
}

XiResResourceEntry* XiSocketProjectImp::EntryOf(const XiString& name) const {
    // What comes before the first dot is not part of the local name: Demo.Main is looked up as
    // Main, and Main as itself.
    const char* dot = std::strchr(name.c_str(), '.');
    const int32_t index = FindResourceIndex(dot ? XiString(dot + 1) : name);
    return index < 0 ? nullptr : GetResourceEntry(index);
}

void XiSocketProjectImp::LocalResource(XiResource& out, const XiString& name, uint8_t flag) {
    // The qualified call goes to the base class. Through this class's own GetResource it could end
    // in another request to the server.
    XiResProjectImp::GetResource(out, name, 0, XiString(), flag);
}

void XiSocketProjectImp::LoadServerStrings() {
    // A table that is already there means the strings were loaded, so the server is not asked
    // again.
    if (!session_ || XiStringTableCount() > 0)
        return;
    XiNetworkResource answer =
        session_->Request(Message({NewMessageProperty(kServerTagNoData, kXiKindNone)}));
    if (answer.IsEmpty())
        return;
    const XiResNode& root = answer->GetRoot();
    std::vector<XiString> names;
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        XiString name;
        // Only properties of the name kind count. The names are gathered before the loop below,
        // which may send a request of its own for each.
        if (root->ChildAt(i)->GetKind() == kXiKindName && GetMessageText(root->ChildAt(i), name))
            names.push_back(name);
    }
    for (const XiString& name : names) {
        XiResource reader;
        GetResource(reader, name, kXiStringResourceType, XiString(), 1);
        if (reader.IsSet())
            LoadStringTable(*reader);
    }
}

void XiSocketProjectImp::RefreshResources() {
    std::vector<XiString> names, stamps;
    {
        // The inner block closes this wait text before the transfers start, as TransferResource
        // shows one for each resource.
        WaitText wait("Transferring resource list");
        XiNetworkResource answer =
            session_->Request(Message({NewMessageProperty(kServerTagResourceList, kXiKindComposite)}));
        if (answer.IsEmpty())
            return;
        // Names and stamps pair up by their positions.
        const XiResNode& root = answer->GetRoot();
        for (int32_t i = 0; i < root->GetChildCount(); ++i) {
            const XiResNodeImp* property = root->ChildAt(i);
            XiString text;
            GetMessageText(property, text);
            if (property->GetKeywordId() == kServerTagName)
                names.push_back(text);
            else if (property->GetKeywordId() == kServerTagTimeStamp)
                stamps.push_back(text);
        }
    }
    // The session is tested in each round, so the loop ends if the project is detached meanwhile.
    for (size_t i = 0; i < names.size() && session_; ++i) {
        // With three names and two stamps the third name gets an empty stamp; it then cannot pass
        // the test below and is transferred.
        const XiString stamp = i < stamps.size() ? stamps[i] : XiString();
        const XiString local = GetResourceTimestamp(names[i]);
        XiResResourceEntry* entry = EntryOf(names[i]);
        // A match needs a local stamp, the same text from the server and an entry in the file. The
        // mark then spares GetResource a request for this resource.
        if (!local.IsEmpty() && std::strcmp(local.c_str(), stamp.c_str()) == 0 && entry) {
            entry->fetched = 1;
            continue;
        }
        XiResource ignored;
        // The result is not used: a resource that fails does not keep the following ones from
        // being tried.
        TransferResource(names[i], ignored, 0);
    }
}

void XiSocketProjectImp::RefreshPackages() {
    WaitText wait("Transferring file packages");
    XiNetworkResource answer =
        session_->Request(Message({NewMessageProperty(kServerTagPackage, kXiKindComposite)}));
    if (answer.IsEmpty())
        return;
    const XiResNode& root = answer->GetRoot();
    for (int32_t i = 0; i < root->GetChildCount() && session_; ++i) {
        const XiResNodeImp* package = root->ChildAt(i);
        if (package->GetKeywordId() != kServerTagFileList || package->GetKind() != kXiKindComposite)
            continue;
        const XiString name = ChildText(package, kServerTagName);
        const XiString folder = ChildText(package, kServerTagDirectory);
        // The folder comes from the server, so it is tested before the session gets to write
        // there. A package that fails is logged and the loop goes on.
        if (name.IsEmpty() || !IsSafePackageFolder(folder)) {
            std::fprintf(stderr, "qncorvel: the file package '%s' names a folder outside this one: '%s'\n",
                         name.c_str(), folder.c_str());
            continue;
        }
        // A failed package shows nothing here; the next one is tried.
        (void)session_->TransferFilePackage(name, folder);
    }
}

void XiSocketProjectImp::SyncBitmaps() {
    // The request lists the name and stamp of each local bitmap, so that the server can answer
    // with the differences: names to remove, and items with new data.
    XiResNode list = Composite(kServerTagBitmapList, {});
    XiResNode flag = NewMessageProperty(kServerTagBitmapFlag, kXiKindBoolean);
    (void)flag->SetValue(XiValue(true));
    list->AddChild(flag, kXiLinkParent);
    for (int32_t i = 0; i < GetBitmapCount(); ++i) {
        const XiResBitmapEntry* bitmap = GetBitmapEntry(i);
        list->AddChild(
            Composite(kServerTagListItem, {NewTextProperty(kServerTagName, bitmap->name),
                                           NewTextProperty(kServerTagTimeStamp, bitmap->timestamp)}),
            kXiLinkParent);
    }
    WaitText wait("Transferring small bitmaps");
    XiNetworkResource answer = session_->Request(Message({list}));
    if (answer.IsEmpty())
        return;
    const XiResNode& root = answer->GetRoot();
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        const XiResNodeImp* property = root->ChildAt(i);
        XiString name;
        // A bare name under this tag means that the local bitmap goes; a replacement arrives as a
        // list item with data.
        if (property->GetKeywordId() == kServerTagBitmaps && GetMessageText(property, name)) {
            RemoveBitmap(name);
            continue;
        }
        if (property->GetKeywordId() != kServerTagListItem || property->GetKind() != kXiKindComposite)
            continue;
        name = ChildText(property, kServerTagName);
        const XiString stamp = ChildText(property, kServerTagServerStamp);
        // Unlike the texts, which come from the first child with their id, the data come from the
        // last one.
        XiHandle<XiBlobImp> data;
        for (int32_t j = 0; j < property->GetChildCount(); ++j) {
            if (property->ChildAt(j)->GetKeywordId() == kServerTagBitmapData)
                data = BlobOf(property->ChildAt(j));
        }
        // Without a name or data the item is skipped before the removal, so the bitmap already
        // stored stays.
        if (name.IsEmpty() || data.IsEmpty())
            continue;
        RemoveBitmap(name);
        (void)AddBitmap(name, data, stamp); // a file that takes no bitmap keeps none
    }
}

// Fetches one resource if the server's stamp differs from the local one. True with an empty out
// means that the local file holds the resource but it was not loaded; GetResource then loads it.
// False means that nothing usable came, and out stays empty.
bool XiSocketProjectImp::TransferResource(const XiString& name, XiResource& out, uint8_t load) {
    out.Reset();
    if (!session_)
        return false;
    // This one value is used twice: the server gets it with the request, and the stamp in the
    // answer is compared with it below.
    const XiString local = GetResourceTimestamp(name);
    WaitText wait("Transferring resource '%s'", name);
    XiNetworkResource answer = session_->Request(
        Message({Composite(kServerTagResourceRequest, {NewTextProperty(kServerTagName, name, kXiKindName),
                                                       NewTextProperty(kServerTagTimeStamp, local)})}));
    if (answer.IsEmpty())
        return false;

    XiString stamp;
    int32_t type = 0;
    bool typed = false;
    const XiResNodeImp* definition = nullptr;
    const XiResNode& root = answer->GetRoot();
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        const XiResNodeImp* property = root->ChildAt(i);
        switch (property->GetKeywordId()) {
        case kServerTagServerStamp:
            GetMessageText(property, stamp);
            break;
        case kServerTagResourceType:
            // The type counts if it is an integer or long that is set. Otherwise typed stays false
            // and the answer is refused below, unless the stamps match.
            typed = (property->GetKind() == kXiKindInteger || property->GetKind() == kXiKindLong) &&
                    property->GetValue().IsSet();
            if (typed)
                type = property->GetValue().AsLong();
            break;
        // An error ends the transfer at once, whatever else the answer holds, and goes into the
        // project's error list.
        case kServerTagError: {
            XiString text;
            GetMessageText(property, text);
            GetErrors()->Report(kServerErrorText, text);
            return false;
        }
        // The definition has no fixed tag: the first property with none of the tags above is
        // taken, and later ones are passed over.
        default:
            if (!definition)
                definition = property;
            break;
        }
    }
    XiResResourceEntry* entry = EntryOf(name);
    // Equal stamps are tested before the type and the definition, so an answer may consist of the
    // stamp alone.
    if (std::strcmp(stamp.c_str(), local.c_str()) == 0) {
        if (entry)
            entry->fetched = 1;
        return true; // the local resource is current
    }
    // A resource is a composite of its type; anything else is no resource.
    if (!typed || !definition || definition->GetKind() != kXiKindComposite)
        return false;
    const char* dot = std::strchr(name.c_str(), '.');
    // The server was asked for the full name, but the file stores the part after the dot:
    // Demo.Main is written as Main.
    const XiString stored = dot ? XiString(dot + 1) : name;
    if (!entry) {
        if (!AddResourceOfNewType(stored, XiString(), type, type == kXiStringResourceType ? 1 : 0, XiString(),
                                  XiString()))
            return false;
        // The pointer was null, so the new entry has to be looked up before the write.
        entry = EntryOf(stored);
    }
    // The server's stamp is stored with the content, so that the next comparison finds the two
    // equal.
    if (!entry || !WriteResource(stored, ContentOf(definition), stamp, 0))
        return false;
    // String resources are loaded even when the caller did not ask for it; others wait until
    // GetResource needs them.
    if (type == kXiStringResourceType || load)
        LocalResource(out, stored, load);
    // The entry is looked up again after the write and load, rather than relying on the earlier
    // pointer. The mark is set once the content is stored, so a failed write leaves the resource
    // to be asked for again.
    entry = EntryOf(stored);
    if (entry)
        entry->fetched = 1;
    // Saving after each resource keeps what has come so far if a later transfer fails.
    SetModified(true);
    (void)Save();
    return true;
}

void XiSocketProjectImp::GetResource(XiResource& out, const XiString& name, int32_t typeId,
                                     const XiString& typeName, uint8_t flag) {
    (void)typeId;
    (void)typeName;
    out.Reset();
    if (!session_)
        return;
    // Already compared with the server in this session, so no request is sent.
    if (const XiResResourceEntry* entry = EntryOf(name); entry && entry->fetched) {
        LocalResource(out, name, 0);
        return;
    }
    // On failure out is empty, since TransferResource resets it first; an older local copy is not
    // used in its place.
    if (!TransferResource(name, out, flag))
        return;
    // The transfer succeeded without loading: either the local copy was current or no load was
    // asked for.
    if (out.IsEmpty())
        LocalResource(out, name, flag);
}

void XiSocketProjectImp::FindResource(XiResource& out, const XiString& name, int32_t count,
                                      const XiString& typeName, const int32_t* typeIds, uint8_t flag) {
    // The count is tested first so that an empty list is not read. GetResource makes no use of the
    // type.
    GetResource(out, name, count > 0 ? typeIds[0] : 0, typeName, flag);
}

// Returns a buffer made with new[] when the bitmap comes from the server; nothing here keeps it,
// so it is the caller's to release. On a null result from this code size is not set.
uint8_t* XiSocketProjectImp::ReadBitmapBlock(const XiString& name, int32_t& size) {
    if (GetBinaryFile().IsEmpty() || !session_)
        return nullptr;
    const int32_t length = name.GetLength();
    // The name must be longer than the ending: a.wav and A.WAV count as sounds, a bare .wav does
    // not.
    if (length > 4 && strcasecmp(name.c_str() + length - 4, ".wav") == 0)
        return nullptr; // sounds are not fetched
    // A local bitmap is used without asking for its stamp; SyncBitmaps made that comparison at the
    // start.
    if (uint8_t* local = XiResProjectImp::ReadBitmapBlock(name, size))
        return local;
    WaitText wait("Transferring bitmap '%s'", name);
    XiNetworkResource answer = session_->Request(
        Message({Composite(kServerTagResourceByName, {NewTextProperty(kServerTagName, name)})}));
    if (answer.IsEmpty())
        return nullptr;
    XiString stamp;
    XiHandle<XiBlobImp> data;
    const XiResNode& root = answer->GetRoot();
    for (int32_t i = 0; i < root->GetChildCount(); ++i) {
        const XiResNodeImp* property = root->ChildAt(i);
        if (property->GetKeywordId() == kServerTagServerStamp)
            GetMessageText(property, stamp);
        else if (property->GetKeywordId() == kServerTagBitmapData)
            data = BlobOf(property);
    }
    // The size is returned as int32_t, so data above 2147483647 bytes are refused before the cast
    // below.
    if (data.IsEmpty() || data->GetSize() > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return nullptr;
    // The old bitmap is removed first so that the name is not stored twice. If the file does not
    // take the new one, the caller still gets the bytes.
    RemoveBitmap(name);
    if (AddBitmap(name, data, stamp))
        (void)Save();
    size = static_cast<int32_t>(data->GetSize());
    // An empty bitmap gets a buffer of one byte and size 0, so the result is not null, which would
    // mean failure.
    auto* bytes = new uint8_t[size > 0 ? size : 1];
    if (size > 0)
        std::memcpy(bytes, data->GetData(), static_cast<size_t>(size));
    return bytes;
}
