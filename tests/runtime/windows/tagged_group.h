#pragma once

// Action groups tagged by their definition's integer (the last integer
// child): each run notes its tag and the context it ran in, and ends with
// the status a test gives its tag (with a return, the result false), so a
// test sees which of several groups ran, where, and what they answered.

#include <map>
#include <vector>

#include "core/defs/resource_reader.h"
#include "script/model/action.h"
#include "script/model/variable_context.h"

namespace wintest {

struct TaggedRuns {
    static inline std::vector<int32_t> log;
    static inline std::vector<XiResVariableContextImp*> contexts; // one per entry of log
    static inline std::map<int32_t, ExecuteStatus> statuses;
    static void Clear() {
        log.clear();
        contexts.clear();
        statuses.clear();
    }
};

class TaggedGroup : public XiResActionImp {
    XI_TYPE_KIND(TaggedGroup, XiResActionImp)

public:
    explicit TaggedGroup(int32_t tag) : tag_(tag) {}
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override {
        TaggedRuns::log.push_back(tag_);
        TaggedRuns::contexts.push_back(context.Get());
        const auto found = TaggedRuns::statuses.find(tag_);
        const ExecuteStatus status = found == TaggedRuns::statuses.end() ? kXiExecuteGoOn : found->second;
        if (status == kXiExecuteReturn && result.IsSet())
            XiValue(result).AssignValue(XiValue(false));
        return status;
    }
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<TaggedGroup>(tag_); }

private:
    int32_t tag_;
};

inline XiResActionImp* MakeTaggedGroup(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>&) {
    int32_t tag = 0;
    if (reader.ExpectComposite()) {
        while (reader.Next())
            tag = reader.GetInteger();
    }
    return new TaggedGroup(tag);
}

} // namespace wintest
