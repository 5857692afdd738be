/*
 * Keeps one table for the whole program, from type code to creator function, and makes actions
 * through it. Registration inserts each entry at its sorted place, and lookup depends on that
 * order because it searches by halving. MakeAction only takes the code from the reader;
 * MakeActionAs does the lookup and runs the creator.
 */
#include "script/model/action_factory.h"

#include <cassert>

#include "core/array.h"
#include "core/defs/resource_reader.h"
#include "core/string.h"
#include "script/model/variable_context.h"

namespace {

// ActionMakeInfoImp handles, ordered by ascending type code, each code once.
XiHandleArray& Makers() {
    // Built on the first call, so a registration made during static initialisation finds the table
    // whatever the order of the source files.
    static XiHandleArray makers(50);
    return makers;
}

XiResKeywordId CodeAt(const XiHandleArray& makers, int32_t index) {
    return makers.AtAs<ActionMakeInfoImp>(index)->GetTypeCode();
}

// The index of the first entry whose code is not below the code.
int32_t LowerBound(const XiHandleArray& makers, XiResKeywordId code) {
    // With codes 10, 20, 30, looking for 20 gives 1, 25 gives 2 and 40 gives 3, which is the count
    // and no valid index.
    int32_t low = 0;
    int32_t high = makers.GetCount();
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (CodeAt(makers, middle) < code)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace

ActionMakeInfoImp::ActionMakeInfoImp(XiResKeywordId typeCode, XiActionCreator creator) noexcept
    : XiMakeInfoImp(typeCode), creator_(creator) {
    assert(creator != nullptr);
}

XiResActionImp* ActionMakeInfoImp::Make(XiResourceImp& reader, const XiResVariableContext& context) const {
    return creator_(reader, context);
}

bool RegisterAction(XiResKeywordId typeCode, XiActionCreator creator) {
    assert(creator != nullptr);
    XiHandleArray& makers = Makers();
    const int32_t at = LowerBound(makers, typeCode);
    if (at < makers.GetCount() && CodeAt(makers, at) == typeCode) {
        // Without a receiver the refusal shows only in the returned false.
        if (XiErrorSink().IsSet()) {
            XiString message;
            message.Format("Action type code %d is registered twice; the second registration is ignored.",
                           static_cast<int>(typeCode));
            XiErrorSink()->Report(kXiErrContent, message);
        }
        return false;
    }
    // Inserting at the lower bound, before the first greater code, keeps the order that LowerBound
    // needs.
    makers.InsertAt(XiMake<ActionMakeInfoImp>(typeCode, creator), at);
    return true;
}

XiResAction& MakeAction(XiResAction& out, XiResourceImp& reader, const XiResVariableContext& context) {
    out.Reset();
    if (reader.GetCurrent().IsEmpty())
        return out;
    return MakeActionAs(out, reader.GetKeywordId(), reader, context);
}

XiResAction& MakeActionAs(XiResAction& out, XiResKeywordId code, XiResourceImp& reader,
                          const XiResVariableContext& context) {
    out.Reset();
    const XiResNode current = reader.GetCurrent(); // stays referenced while the creator runs
    if (current.IsEmpty())
        return out;
    const XiHandleArray& makers = Makers();
    const int32_t at = LowerBound(makers, code);
    // Both tests are needed: the index may be past the end, or at the next higher code when this
    // one is unregistered.
    if (at < makers.GetCount() && CodeAt(makers, at) == code)
        out.FromPointer(makers.AtAs<ActionMakeInfoImp>(at)->Make(reader, context));
    return out;
}

void ClearActionMakers() {
    Makers().RemoveAll();
}

int32_t ActionMakerCount() {
    return Makers().GetCount();
}
