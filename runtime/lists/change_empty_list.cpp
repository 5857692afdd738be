/*
 * Turns the record count of a list's view into one enabled or disabled state for all targets of
 * the rule, counted afresh on each Apply.
 */
#include "runtime/lists/change_empty_list.h"

#include "core/defs/resource_reader.h"

XiCvChangeEmptyListImp::XiCvChangeEmptyListImp(XiResourceImp& reader, const XiDbView& view,
                                               bool enableWhenEmpty)
    : enableWhenEmpty_(enableWhenEmpty ? 1 : 0), view_(view) {
    if (!reader.ExpectComposite())
        return;
    // No menu is at hand here: ids are resolved when the rule is applied.
    while (reader.NextInOrder())
        if (!ReadTarget(reader, nullptr))
            reader.ReportUnknownProperty();
}

void XiCvChangeEmptyListImp::Apply(XiWindowImp& target, const XiCvContext& context) {
    (void)context;
    if (view_.IsEmpty())
        return;
    const bool empty = view_->GetRecordCount() == 0;
    // With the flag at 1, no records gives true and three records give false; with 0 the answers
    // swap.
    ApplyAll(target, enableWhenEmpty_ ? empty : !empty);
}

void XiCvChangeEmptyListImp::Clone(XiHandle<XiCvChangeImp>& out) const {
    out = XiMake<XiCvChangeEmptyListImp>(*this);
}
