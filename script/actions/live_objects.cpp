/*
 * Keeps the process-wide lists of open projects and of the reads and writes in progress on them,
 * and finds each entry by a number. One lazily made XiLiveObjectLists holds the three lists and
 * the counter they share; the free functions are thin entries to it. Handles are counted
 * references and hold their project, while the project list holds bare pointers, so a project has
 * to be removed here before it is destroyed. Removing a project also drops its handles from both
 * lists.
 */
#include "script/actions/live_objects.h"

#include <cassert>
#include <climits>
#include <vector>

#include "core/array.h"

XiResUserHandleImp::XiResUserHandleImp(const XiHandle<XiImp>& project, const XiString& resourceName,
                                       std::unique_ptr<XiResNodeBuilder> builder)
    : project_(project), resourceName_(resourceName), builder_(std::move(builder)) {}

// An empty node is accepted, but then no reader is made and GetReader answers null.
XiResUserHandleImp::XiResUserHandleImp(const XiHandle<XiImp>& project, const XiResNode& node)
    : project_(project), node_(node) {
    if (node.IsSet())
        reader_ = XiMake<XiResourceImp>(node, XiMake<XiErrorImp>());
}

// The reader must be set, as the initializer list already asks it for its root. It is shared with
// the caller rather than copied, so moving it on one side moves it on the other.
XiResUserHandleImp::XiResUserHandleImp(const XiHandle<XiImp>& project, const XiResource& reader)
    : project_(project), node_(reader->GetRoot()), reader_(reader) {
    assert(reader.IsSet());
}

// The lists and the one counter of numbers that all of them share, so that
// a number names one object of one kind only.
class XiLiveObjectLists {
public:
    struct OpenProject {
        XiImp* project; // not counted
        int32_t number;
    };

    static XiLiveObjectLists& Get() {
        static XiLiveObjectLists lists;
        return lists;
    }

    // The next number; 0 once every positive 32-bit number was given out.
    int32_t NextNumber() {
        // Stopping at the maximum avoids signed overflow and a wrap back to numbers already in
        // use. The counter stays there, so each later call answers 0 too.
        if (lastNumber_ == INT32_MAX)
            return 0;
        return ++lastNumber_;
    }

    // Because the counter is shared, a project, a read and a write added in that order get 1, 2
    // and 3. When the numbers have run out the handle is not listed and keeps number 0.
    int32_t Add(XiHandleArray& list, const XiResUserHandle& handle) {
        const int32_t number = NextNumber();
        if (number == 0)
            return 0;
        handle->number_ = number;
        list.Append(handle);
        return number;
    }

    // The out handle is cleared first, so a miss never leaves an earlier object in it. A hit takes
    // its own reference, so the object outlives a later removal from the list.
    static void Find(XiResUserHandle& out, const XiHandleArray& list, int32_t number) {
        out.Reset();
        if (number == 0)
            return;
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            XiResUserHandleImp* handle = list.AtAs<XiResUserHandleImp>(i);
            if (handle->GetNumber() == number) {
                out = XiResUserHandle(handle);
                return;
            }
        }
    }

    // Compares object identity, not numbers, and stops at the first match.
    static void Remove(XiHandleArray& list, const XiResUserHandle& handle) {
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            if (list.AtAs<XiResUserHandleImp>(i) == handle.Get()) {
                list.RemoveAt(i);
                return;
            }
        }
    }

    static void RemoveOfProject(XiHandleArray& list, const XiImp* project) {
        // Runs from the end because RemoveAt moves the later entries down; going forward, the
        // entry after a removed one would be skipped.
        for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
            if (list.AtAs<XiResUserHandleImp>(i)->GetProject().Get() == project)
                list.RemoveAt(i);
        }
    }

    std::vector<OpenProject> projects;
    XiHandleArray reads{10};
    XiHandleArray writes{10};

private:
    int32_t lastNumber_ = 0; // the last number given out
};

namespace {

constexpr size_t kProjectStep = 20;

XiLiveObjectLists& Lists() {
    return XiLiveObjectLists::Get();
}

} // namespace

int32_t AddOpenProject(XiImp* project) {
    XiLiveObjectLists& lists = Lists();
    const int32_t number = lists.NextNumber();
    if (number == 0)
        return 0;
    std::vector<XiLiveObjectLists::OpenProject>& projects = lists.projects;
    // Reserving by hand makes the capacity grow in fixed steps, 0 to 20 to 40, in place of the
    // vector's own growth policy.
    if (projects.size() == projects.capacity())
        projects.reserve(projects.capacity() + kProjectStep);
    projects.push_back({project, number});
    return number;
}

void RemoveOpenProject(XiImp* project) {
    std::vector<XiLiveObjectLists::OpenProject>& projects = Lists().projects;
    for (size_t i = 0; i < projects.size(); ++i) {
        if (projects[i].project != project)
            continue;
        // The handles go while the project is still listed. The pointer is only compared here and
        // in ForgetProjectHandles, never followed.
        ForgetProjectHandles(project);
        projects.erase(projects.begin() + static_cast<std::ptrdiff_t>(i));
        // Erasing keeps the capacity; swapping with a fresh vector is what releases the storage,
        // so the next addition starts from 0 again.
        if (projects.empty())
            std::vector<XiLiveObjectLists::OpenProject>().swap(projects);
        return;
    }
}

XiImp* FindOpenProject(int32_t number) {
    if (number == 0)
        return nullptr;
    for (const auto& entry : Lists().projects) {
        if (entry.number == number)
            return entry.project;
    }
    return nullptr;
}

int32_t OpenProjectNumber(const XiImp* project) {
    for (const auto& entry : Lists().projects) {
        if (entry.project == project)
            return entry.number;
    }
    return 0;
}

int32_t OpenProjectCount() {
    return static_cast<int32_t>(Lists().projects.size());
}

int32_t OpenProjectCapacity() {
    return static_cast<int32_t>(Lists().projects.capacity());
}

void ForgetProjectHandles(const XiImp* project) {
    XiLiveObjectLists::RemoveOfProject(Lists().reads, project);
    XiLiveObjectLists::RemoveOfProject(Lists().writes, project);
}

int32_t AddWriteHandle(const XiHandle<XiImp>& project, const XiString& resourceName,
                       std::unique_ptr<XiResNodeBuilder> builder) {
    // The builder moves into the handle, so when no number is left it is destroyed together with
    // the unlisted handle.
    return Lists().Add(Lists().writes, XiMake<XiResUserHandleImp>(project, resourceName, std::move(builder)));
}

void FindWriteHandle(XiResUserHandle& out, int32_t number) {
    XiLiveObjectLists::Find(out, Lists().writes, number);
}

void RemoveWriteHandle(const XiResUserHandle& handle) {
    XiLiveObjectLists::Remove(Lists().writes, handle);
}

int32_t WriteHandleCount() {
    return Lists().writes.GetCount();
}

int32_t AddReadHandle(const XiHandle<XiImp>& project, const XiResNode& node) {
    return Lists().Add(Lists().reads, XiMake<XiResUserHandleImp>(project, node));
}

int32_t AddReadHandle(const XiHandle<XiImp>& project, const XiResource& reader) {
    return Lists().Add(Lists().reads, XiMake<XiResUserHandleImp>(project, reader));
}

void FindReadHandle(XiResUserHandle& out, int32_t number) {
    XiLiveObjectLists::Find(out, Lists().reads, number);
}

void RemoveReadHandle(const XiResUserHandle& handle) {
    XiLiveObjectLists::Remove(Lists().reads, handle);
}

int32_t ReadHandleCount() {
    return Lists().reads.GetCount();
}
