#pragma once

#include <cstdint>

#include "core/array.h"
#include "core/object.h"

// Queued operations: work that must not run in the middle of a focus change
// or of an event of the same interface (closing a window from inside one of
// its own callbacks). Each interface has one queue; it is run after every
// focus change of that interface. GUI thread only.

// The base of every queued operation; derived classes keep what they need.
class XiOperationImp : public XiImp {
    XI_TYPE_OWN(XiOperationImp)

public:
    XiOperationImp() = default;
    virtual void Run() = 0;
};

// The queue of one interface: operation handles, oldest first.
class XiOperationQueue {
public:
    XiOperationQueue() : ops_(10) {}
    XiOperationQueue(const XiOperationQueue&) = delete;
    XiOperationQueue& operator=(const XiOperationQueue&) = delete;

    void Add(const XiHandle<XiOperationImp>& operation) { ops_.Append(operation); }
    int32_t GetCount() const { return ops_.GetCount(); }
    // Runs rounds until one queues nothing: each round takes every queued
    // operation out (in order) and runs it; what a Run queues goes into the
    // next round. A round in which every operation only queued itself again
    // (it waits for something this loop cannot change) ends the run and
    // leaves those operations queued for the next one.
    void Run();

private:
    XiHandleArray ops_; // queued operations, oldest first (growth step 10)
};

// An empty queue; delete it with XiOperationQueueDelete.
XiOperationQueue* XiOperationQueueNew();
void XiOperationQueueDelete(XiOperationQueue* queue);
// Runs the queue (nothing for null).
void XiOperationQueueRun(XiOperationQueue* queue);
