#pragma once

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Keyword ids of the arguments of the file path search.
enum XiResFindFilePathKeyword : XiResKeywordId {
    kXiKwSearchPath = 1060,     // directories separated by ";" or ","; optional
    kXiKwSearchedFile = 1697,   // the name looked for
    kXiKwSearchStartDir = 1103, // the directory searched from; optional
};

// Looks for a file the way script sources are found: the name itself, then
// each directory of the search path followed by the name, all relative to
// the start directory (or the current one); the first file that opens for
// reading wins. The result is its path made absolute and normalised ("/"
// separators, "." and ".." resolved) when it was found relative; an absolute
// hit stands as it is. Not found, no name or a start directory that cannot
// be entered give the empty text; only not found is reported (102 to the
// plain action receiver). The current directory is the same after the run
// as before. The result is written only when the caller's result holds a
// value. Always 0.
class XiResActionFindFilePathImp : public XiResActionImp {
    XI_TYPE_KIND(XiResActionFindFilePathImp, XiResActionImp)

public:
    explicit XiResActionFindFilePathImp(XiResourceImp& reader);
    XiResActionFindFilePathImp(const XiResActionFindFilePathImp& other) = default;
    ~XiResActionFindFilePathImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiResActionFindFilePathImp>(*this); }

    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

private:
    // The path found, or the empty text.
    XiString Search(const XiHandle<XiResVariableContextImp>& context);

    ActionExpression searchPath_; // directory list
    ActionExpression fileName_;   // the name
    ActionExpression startDir_;   // start directory
};

// A path that starts with neither "/" nor "\" and has no drive colon.
bool XiIsRelativePath(const XiString& path);
