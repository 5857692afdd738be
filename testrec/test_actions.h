#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "runtime/windows/row_references.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Type codes of the recording statements.
constexpr XiResKeywordId kXiKwCheckpointAllWindowsContents = 3817;
constexpr XiResKeywordId kXiKwCheckpointDatabase = 3818;
constexpr XiResKeywordId kXiKwCheckpointFile = 3819;
constexpr XiResKeywordId kXiKwCheckpointInsertPause = 3820;
constexpr XiResKeywordId kXiKwCheckpointScreenImage = 3821;
constexpr XiResKeywordId kXiKwCheckpointWindowContents = 3822;
constexpr XiResKeywordId kXiKwTestRecordingBegin = 3823;
constexpr XiResKeywordId kXiKwTestRecordingEnd = 3824;
constexpr XiResKeywordId kXiKwTestRecordingPause = 3825;
constexpr XiResKeywordId kXiKwTestRecordingResume = 3826;
constexpr XiResKeywordId kXiKwTestPlayback = 3833;
constexpr XiResKeywordId kXiKwTestReplaceNodes = 3843;
constexpr XiResKeywordId kXiKwTestSaveReplacements = 3844;
constexpr XiResKeywordId kXiKwTestWindowAdd = 3845;

// Error 106: a difference to accept that is no longer there.
constexpr int32_t kXiErrTestNoDifference = 106;
constexpr int32_t kXiMsgTestNoDifference = 3142;
// Error 104: a snapshot file that cannot be written.
constexpr int32_t kXiErrTestCannotWrite = 104;

// A statement without arguments that hands the application's recorder one
// operation (Run). Kind test: its own kind only.
template <int32_t Code> class XiCvTestPlainActionImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvTestPlainActionImp)

public:
    XiCvTestPlainActionImp() = default;
    XiCvTestPlainActionImp(const XiCvTestPlainActionImp&) : XiResActionImp() {}
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<XiCvTestPlainActionImp>(*this); }
};

using XiCvActionCheckpointAllWindowsContentsImp = XiCvTestPlainActionImp<kXiKwCheckpointAllWindowsContents>;
using XiCvActionCheckpointWindowContentsImp = XiCvTestPlainActionImp<kXiKwCheckpointWindowContents>;
using XiCvActionTestRecordingEndImp = XiCvTestPlainActionImp<kXiKwTestRecordingEnd>;
using XiCvActionTestRecordingResumeImp = XiCvTestPlainActionImp<kXiKwTestRecordingResume>;
using XiCvActionTestWindowAddImp = XiCvTestPlainActionImp<kXiKwTestWindowAdd>;

// A checkpoint statement of one argument, the expression that is its node's
// value (a database name, a file name, a pause, an image kind 1 to 3).
// Kind test: its own kind, then the base's.
template <int32_t Code> class XiCvTestArgumentActionImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvTestArgumentActionImp, XiResActionImp)

public:
    explicit XiCvTestArgumentActionImp(XiResourceImp& reader) { argument.Read(reader); }
    XiCvTestArgumentActionImp(const XiCvTestArgumentActionImp& other)
        : XiResActionImp(), argument(other.argument) {}
    // An argument that does not bind is cleared.
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override {
        out = XiMake<XiCvTestArgumentActionImp>(*this);
    }

    ActionExpression argument;
};

using XiCvActionCheckpointDatabaseImp = XiCvTestArgumentActionImp<kXiKwCheckpointDatabase>;
using XiCvActionCheckpointFileImp = XiCvTestArgumentActionImp<kXiKwCheckpointFile>;
using XiCvActionCheckpointInsertPauseImp = XiCvTestArgumentActionImp<kXiKwCheckpointInsertPause>;
using XiCvActionCheckpointScreenImageImp = XiCvTestArgumentActionImp<kXiKwCheckpointScreenImage>;

// TestRecordingBegin: starts a recording of the test its ids name, in its
// timing mode (1 when none is given). A timing mode other than 1, 2 or 3, or
// an empty class, item, cycle or build id, answers false and starts nothing;
// the application id may be empty. Answers the recorder's answer.
class XiCvActionTestRecordingBeginImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionTestRecordingBeginImp)

public:
    enum Argument : int32_t { kApplication, kClass, kItem, kCycle, kBuild, kTimingMode, kArgumentCount };

    explicit XiCvActionTestRecordingBeginImp(XiResourceImp& reader);
    XiCvActionTestRecordingBeginImp(const XiCvActionTestRecordingBeginImp& other);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override {
        out = XiMake<XiCvActionTestRecordingBeginImp>(*this);
    }

    ActionExpression arguments[kArgumentCount];
};

// TestRecordingPause: pauses the recording; a menu tag (0 when none is
// given) takes back the command's row, and the test windows are shown
// unless the definition says otherwise.
class XiCvActionTestRecordingPauseImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionTestRecordingPauseImp)

public:
    explicit XiCvActionTestRecordingPauseImp(XiResourceImp& reader);
    XiCvActionTestRecordingPauseImp(const XiCvActionTestRecordingPauseImp& other);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override {
        out = XiMake<XiCvActionTestRecordingPauseImp>(*this);
    }

    ActionExpression menuTag;
    bool showTestWindows = true;
};

// A statement over an access row of the running context, named by the
// node's value: TestPlayback plays the test its current row names and
// answers whether a ReplayError row was written (false while unresolved);
// TestReplaceNodes accepts the difference of the current row of an access
// row over "ReplayError" (anything else does nothing). Kind test: its own
// kind, then the base's.
template <int32_t Code> class XiCvTestRowActionImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvTestRowActionImp, XiResActionImp)

public:
    explicit XiCvTestRowActionImp(XiResourceImp& reader);
    // The copy resolves its row again when it is bound.
    XiCvTestRowActionImp(const XiCvTestRowActionImp& other);
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override { out = XiMake<XiCvTestRowActionImp>(*this); }

    AccessRowReference row;
};

using XiCvActionTestPlaybackImp = XiCvTestRowActionImp<kXiKwTestPlayback>;
using XiCvActionTestReplaceNodesImp = XiCvTestRowActionImp<kXiKwTestReplaceNodes>;

// TestSaveReplacements: writes the snapshot files changed by accepted
// differences (no argument: true), or with false forgets the changes.
// Each file that cannot be written is reported as error 104 with text 664.
// Kind test: its own kind only.
class XiCvActionTestSaveReplacementsImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionTestSaveReplacementsImp)

public:
    explicit XiCvActionTestSaveReplacementsImp(XiResourceImp& reader) { argument.Read(reader); }
    XiCvActionTestSaveReplacementsImp(const XiCvActionTestSaveReplacementsImp& other)
        : XiResActionImp(), argument(other.argument) {}
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiHandle<XiResActionImp>& out) const override {
        out = XiMake<XiCvActionTestSaveReplacementsImp>(*this);
    }

    ActionExpression argument;
};

// Registers the recording statements in ascending type code; false when a
// code was taken.
[[nodiscard]] bool RegisterTestRecordingStatements();
