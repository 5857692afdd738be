#pragma once

#include <cstdint>
#include <memory>

#include "core/defs/node.h"
#include "core/defs/node_builder.h"
#include "core/defs/resource_reader.h"
#include "core/object.h"
#include "core/string.h"

// The objects that scripts name across statements: projects that a script
// opened or created, and the reads and writes in progress on their
// resources. A script holds such an object as a LongInt: its registry
// number, which is never 0 and never given out twice in one run (an address
// would not fit in 32 bits, and a freed address may come back for another
// object). Statements find the live object by its number; a number that no
// listed object carries finds nothing. GUI thread only.

// A write or read in progress on a resource of a project.
class XiResUserHandleImp : public XiImp {
    XI_TYPE_KIND(XiResUserHandleImp, XiImp)

public:
    // A write handle: the project, the resource written and its builder
    // (owned; may be null).
    XiResUserHandleImp(const XiHandle<XiImp>& project, const XiString& resourceName,
                       std::unique_ptr<XiResNodeBuilder> builder);
    // A read handle: the project and the resource's node as read, walked by
    // a reader of its own standing on the node (errors to a fresh receiver).
    XiResUserHandleImp(const XiHandle<XiImp>& project, const XiResNode& node);
    // A read handle over the reader as it stands; the reader's node is the
    // resource's node. REQUIRES: the reader is set.
    XiResUserHandleImp(const XiHandle<XiImp>& project, const XiResource& reader);
    ~XiResUserHandleImp() override = default;

    XiResUserHandleImp(const XiResUserHandleImp&) = delete;
    XiResUserHandleImp& operator=(const XiResUserHandleImp&) = delete;

    const XiHandle<XiImp>& GetProject() const noexcept { return project_; }
    const XiString& GetResourceName() const noexcept { return resourceName_; }
    XiResNodeBuilder* GetBuilder() const noexcept { return builder_.get(); }
    const XiResNode& GetNode() const noexcept { return node_; }
    // Read handles: the reader that walks the resource; null for a write.
    XiResourceImp* GetReader() const noexcept { return reader_.Get(); }
    // The number scripts know it by; 0 until it is listed.
    int32_t GetNumber() const noexcept { return number_; }

private:
    friend class XiLiveObjectLists;

    XiHandle<XiImp> project_;                   // kept alive by the handle
    XiString resourceName_;                     // write: the resource written; read: empty
    std::unique_ptr<XiResNodeBuilder> builder_; // write: the node being written; read: null
    XiResNode node_;                            // read: the resource's node; write: empty
    XiResource reader_;                         // read: walks node_; write: empty
    int32_t number_ = 0;                        // registry number, set when listed
};

using XiResUserHandle = XiHandle<XiResUserHandleImp>;

// Open projects. The list holds plain pointers: a project stays alive by the
// reference that the opening statement took. Storage for 20 entries is made
// at the first addition and grows by 20; it is freed when the list empties.
// Answers the project's number, or 0 when no number is left (nothing listed).
int32_t AddOpenProject(XiImp* project);
// Forgets the project's reads and writes and removes it; nothing when absent.
void RemoveOpenProject(XiImp* project);
// The listed project of that number, or null.
XiImp* FindOpenProject(int32_t number);
// The number of a listed project, or 0.
int32_t OpenProjectNumber(const XiImp* project);
int32_t OpenProjectCount();
int32_t OpenProjectCapacity();
// Removes every read, then every write handle of the project.
void ForgetProjectHandles(const XiImp* project);

// Write handles. Add answers the new handle's number (0 when none is left).
int32_t AddWriteHandle(const XiHandle<XiImp>& project, const XiString& resourceName,
                       std::unique_ptr<XiResNodeBuilder> builder);
void FindWriteHandle(XiResUserHandle& out, int32_t number);
// Removes the listed handle holding the same object; nothing when absent.
void RemoveWriteHandle(const XiResUserHandle& handle);
int32_t WriteHandleCount();

// Read handles, as the write handles.
int32_t AddReadHandle(const XiHandle<XiImp>& project, const XiResNode& node);
int32_t AddReadHandle(const XiHandle<XiImp>& project, const XiResource& reader);
void FindReadHandle(XiResUserHandle& out, int32_t number);
void RemoveReadHandle(const XiResUserHandle& handle);
int32_t ReadHandleCount();
