#include "xi/lib/operation.h"

namespace {

// True when the queue holds exactly the operations of the round, in order.
bool SameOperations(const XiHandleArray& queue, const XiHandleArray& round) {
    if (queue.GetCount() != round.GetCount())
        return false;
    for (int32_t i = 0; i < queue.GetCount(); ++i) {
        if (!queue.At(i).SameObject(round.At(i)))
            return false;
    }
    return true;
}

} // namespace

void XiOperationQueue::Run() {
    while (ops_.GetCount() > 0) {
        XiHandleArray round(10);
        for (int32_t i = 0; i < ops_.GetCount(); ++i)
            round.Append(ops_.At(i));
        ops_.RemoveAll();
        for (int32_t i = 0; i < round.GetCount(); ++i)
            round.AtAs<XiOperationImp>(i)->Run();
        if (SameOperations(ops_, round))
            return;
    }
}

XiOperationQueue* XiOperationQueueNew() {
    return new XiOperationQueue;
}

void XiOperationQueueDelete(XiOperationQueue* queue) {
    delete queue;
}

void XiOperationQueueRun(XiOperationQueue* queue) {
    if (queue)
        queue->Run();
}
