#pragma once

#include <cstdint>
#include <vector>

#include "actions/db/iterate_actions.h"
#include "core/defs/keyword.h"
#include "script/model/action_expression.h"
#include "xi/classes/file_protocols.h"

class XiResourceImp;

// FilesIterate: runs its body (3294) once for every entry of a folder that
// the pattern's last part matches (3090: a path whose last part may hold
// "*" and "?", letter case ignored; a protocol prefix picks the protocol).
// Before each run the given targets take the entry's name (3058), 16 for a
// folder or 0 for a file (3652), its modification time (3855) and size
// (3315). "." and ".." are no entries. The Boolean result is false for an
// empty pattern or one no protocol takes; otherwise as the iterating base
// gives it (true when walked to the end, also over no entry).
class XiCvActionFilesIterateImp : public XiCvActionBaseIterateImp {
    XI_TYPE_KIND(XiCvActionFilesIterateImp, XiCvActionBaseIterateImp)

public:
    XiCvActionFilesIterateImp(XiResourceImp& reader, const XiHandle<XiResVariableContextImp>& context);
    // The arguments copied; no listing and no context until it runs.
    XiCvActionFilesIterateImp(const XiCvActionFilesIterateImp& other);

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionFilesIterateImp>(*this); }
    int32_t GetCount() override;
    bool First() override;
    bool Next() override;
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    // The folder part of a pattern (with its protocol prefix; "." without
    // one) and its last part, the mask ("*" when the pattern ends in a
    // separator).
    static void SplitPattern(const XiString& pattern, XiString& folder, XiString& mask);

    ActionExpression pattern;         // 3090
    ActionExpression nameTarget;      // 3058
    ActionExpression directoryTarget; // 3652
    ActionExpression dateTarget;      // 3855
    ActionExpression sizeTarget;      // 3315

private:
    void Lists();

    XiHandle<XiResVariableContextImp> runContext_; // the running execution's; targets are assigned there
    XiHandle<XiFsDirImp> listing_;                 // of the last execution
    XiString mask_;
    std::vector<int32_t> matches_; // indexes of the listing's entries the mask takes
    bool listed_ = false;
    size_t cursor_ = 0; // the next match to stand on
};
