#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/defs/keyword.h"
#include "core/object.h"
#include "script/model/action_factory.h"

class XiResourceImp;
class XiResInterfaceImp;

// Builds the object that a definition node defines. The reader stands on the
// node; the two extra handles come unchanged from the caller of the registry
// (for controls: a plain handle and the interface that reads the definition).
// The creator places the new object in out or leaves out empty, and answers
// out.
using XiResCreator = XiHandle<XiImp>& (*)(XiHandle<XiImp>& out, XiResourceImp& node,
                                          const XiHandleBase& first,
                                          const XiHandle<XiResInterfaceImp>& second);

// One registry entry: a definition type code and the creator of its kind.
class XiResMakeInfoImp : public XiMakeInfoImp {
    XI_TYPE_KIND(XiResMakeInfoImp, XiMakeInfoImp)

public:
    // REQUIRES: creator is not null.
    XiResMakeInfoImp(XiResKeywordId typeCode, XiResCreator creator);
    ~XiResMakeInfoImp() override = default;

    // Out := what the creator makes of the node (possibly empty).
    void Make(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
              const XiHandle<XiResInterfaceImp>& second) const;

private:
    XiResCreator creator_; // never null
};

// A registry of creators by type code: a plain list in registration order,
// searched from the first entry. Filled once at start-up, read afterwards,
// emptied at shutdown. A code registered twice keeps its first creator
// (the search stops at the first match). GUI thread only.
class XiResMakeInfoList {
public:
    XiResMakeInfoList() : entries_(10) {}
    XiResMakeInfoList(const XiResMakeInfoList&) = delete;
    XiResMakeInfoList& operator=(const XiResMakeInfoList&) = delete;

    // Appends an entry; an existing entry of the code is not looked for.
    // REQUIRES: creator is not null.
    void Register(XiResKeywordId typeCode, XiResCreator creator);
    // Out := the object that the first entry of the code makes; empty when
    // no entry has the code (no creator is called) or the creator made
    // nothing. There is no report: the caller decides what empty means.
    void Create(XiHandle<XiImp>& out, XiResKeywordId typeCode, XiResourceImp& node, const XiHandleBase& first,
                const XiHandle<XiResInterfaceImp>& second) const;
    // Releases every entry.
    void Clear() noexcept { entries_.RemoveAll(); }
    int32_t GetCount() const noexcept { return entries_.GetCount(); }

private:
    XiHandleArray entries_; // XiResMakeInfoImp handles, in registration order
};

// The process-wide registries, one per family of containers.
// Resource objects and controls, read by the definition-built interface.
XiResMakeInfoList& XiResObjectRegistry();
// The items of a button container.
XiResMakeInfoList& XiButtonItemRegistry();
// The items of a form.
XiResMakeInfoList& XiFormItemRegistry();
// The column kinds of the lists, and the runtime lists' column kinds.
XiResMakeInfoList& XiListColumnRegistry();
XiResMakeInfoList& XiRuntimeListColumnRegistry();

// A kind's registration under its type code in the resource-object registry,
// and in the button-container registry.
void RegisterResMakeInfo(XiResKeywordId typeCode, XiResCreator creator);
void RegisterButtonItemMaker(XiResKeywordId typeCode, XiResCreator creator);
// The makers of the objects a runtime list definition holds (its column
// kinds): the list's reader asks this registry first for every property.
void RegisterListChildMaker(XiResKeywordId typeCode, XiResCreator creator);
// Empties the list-child registry; the runtime's exit routine calls it
// beside the clearing of the action makers.
void ClearListChildMakers() noexcept;
// Empties every other registry of this family (the runtime's exit routine).
void ClearResMakeInfoRegistries() noexcept;
