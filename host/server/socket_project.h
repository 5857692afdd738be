#pragma once

#include <cstdint>

#include "core/defs/scope.h"
#include "core/error.h"
#include "core/string.h"
#include "project/project.h"

class CXINSocketThread;

// The main project of a client of an application server: a binary project
// in the current folder that the server fills. "project.qnc" is the cache
// of a normal start (created empty when missing), "project.qnb" the full
// copy that a refresh brings up to date. Making one loads the server's
// string resources when the process has none and then either brings every
// resource and file package up to date (refresh) or the small bitmaps.
// Afterwards every resource and bitmap is asked of the server on its first
// use in the run and written into the local file, so that an unchanged one
// costs one request and the next start finds it locally.
//
// The session is not owned; whoever ends it calls DetachSession first.
// Without a session every lookup of resources and bitmaps answers empty.
// Nothing the server names leaves the project file: resource and bitmap
// names are table keys, and a file package's folder must lie below the
// current folder or the package is passed over. GUI thread only.
class XiSocketProjectImp : public XiResProjectImp {
    XI_TYPE_OWN(XiSocketProjectImp)

public:
    // Opens or creates the local file and synchronises it (the steps above).
    // A local file that another application's download made (its stored
    // application name is not empty and differs from applicationName) is
    // left as it is: nothing is asked of the server and nothing written.
    XiSocketProjectImp(CXINSocketThread* session, const XiError& errors, const XiString& versionText,
                       const XiString& expectedVersion, const XiResScope& parentContext,
                       const XiString& applicationName, bool refresh);
    ~XiSocketProjectImp() override = default;

    // The resource of the name, fetched from the server unless this run
    // checked it already; the type list's first type is asked for.
    void FindResource(XiResource& out, const XiString& name, int32_t count, const XiString& typeName,
                      const int32_t* typeIds, uint8_t flag) override;
    void GetResource(XiResource& out, const XiString& name, int32_t typeId, const XiString& typeName,
                     uint8_t flag) override;
    // The bitmap's bytes (delete[]), fetched when the local file lacks
    // them; null for sounds (".wav") and without a session.
    uint8_t* ReadBitmapBlock(const XiString& name, int32_t& size) override;

    // Brings the named resource up to date with the server: written when
    // the server's time stamp differs from the local one, and marked
    // checked for this run either way. A string resource, or any with
    // load set, is read back into out. False when the server gave no usable
    // answer or the local file could not take it.
    bool TransferResource(const XiString& name, XiResource& out, uint8_t load);

    // The session goes away; later lookups answer empty.
    void DetachSession() noexcept { session_ = nullptr; }
    bool HasSession() const noexcept { return session_ != nullptr; }
    // True when the local file belongs to another application.
    bool IsOtherApplication() const noexcept { return otherApplication_; }

private:
    void LoadServerStrings();
    void RefreshResources();
    void RefreshPackages();
    void SyncBitmaps();
    // The local lookup of the resource of any type.
    void LocalResource(XiResource& out, const XiString& name, uint8_t flag);
    // The resource table's entry of the name (after a project's point), or null.
    XiResResourceEntry* EntryOf(const XiString& name) const;

    CXINSocketThread* session_ = nullptr; // not owned; null without a session
    bool otherApplication_ = false;       // the local file names another application
};

// The string resources' type code.
inline constexpr int32_t kXiStringResourceType = 1059;
