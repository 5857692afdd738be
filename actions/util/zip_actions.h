#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/defs/keyword.h"
#include "core/error.h"
#include "core/message_text.h"
#include "core/string.h"
#include "platform/os/zip_kit.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// Message ids of the zip statements' definition-time reports.
constexpr XiStringId kXiMsgZipWithoutFiles = 3293;
constexpr XiStringId kXiMsgZipNotAnArray = 3294;

// The path as the zip kit takes it: a relative path is put after the
// current directory, and "." and ".." segments are resolved (a ".." with
// nothing before it gives an empty text). A path that starts with a
// separator is already absolute; one whose second character is ':' (a
// drive) is taken as it stands. Separators come out as '/'.
XiString XiZipKitPath(const XiString& text);

// FilesUnzip: unpacks an archive into a folder (the current directory when
// none is given). 1095 overwrites existing files, 1093 keeps the archive's
// folders. Delivers true when the kit answers 0; the kit's code goes to the
// 1092 variable when one is given.
class XiCvActionFilesUnzipImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionFilesUnzipImp)

public:
    explicit XiCvActionFilesUnzipImp(XiResourceImp& reader);
    XiCvActionFilesUnzipImp(const XiCvActionFilesUnzipImp& other) = default;
    ~XiCvActionFilesUnzipImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionFilesUnzipImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    // The kit's unzip record for the paths (already absolute) and flags.
    static plat::ZipCommandRecord MakeRecord(const XiString& archive, const XiString& destination,
                                             bool overwrite, bool keepFolders);

private:
    ActionExpression archive_;     // 1046
    ActionExpression returnCode_;  // 1092: output, the kit's code
    ActionExpression keepFolders_; // 1093
    ActionExpression destination_; // 1094
    ActionExpression overwrite_;   // 1095
};

// FilesZip: packs files into an archive. The files are the 1098 paths
// (repeatable, in definition order), else the texts of the 1099 array
// variable's elements up to the first empty one, else the 1096 file list
// text as it stands. 1100 recurses into named folders keeping their
// relative folder names, 1097 deletes the sources once stored. Delivers
// true when the kit answers 0; the kit's code goes to the 1092 variable.
class XiCvActionFilesZipImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionFilesZipImp)

public:
    // Without any of 1098, 1099 and 1096 the reader reports 3293; the
    // action is built all the same (and delivers false).
    explicit XiCvActionFilesZipImp(XiResourceImp& reader);
    // Every list entry is copied into an entry of the copy's own.
    XiCvActionFilesZipImp(const XiCvActionFilesZipImp& other);
    ~XiCvActionFilesZipImp() override = default;

    // An array argument that does not designate an Array variable is
    // reported (3294, code 106) and kept.
    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionFilesZipImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    // The kit's zip record from the arguments in the run-time context;
    // false when there is nothing to zip (no archive, no file argument).
    bool BuildRecord(plat::ZipCommandRecord& out, const XiHandle<XiResVariableContextImp>& context);
    int32_t GetFileCount() const noexcept { return static_cast<int32_t>(files_.size()); }

private:
    XiString FileList(const XiHandle<XiResVariableContextImp>& context);

    ActionExpression archive_;                             // 1046
    ActionExpression returnCode_;                          // 1092: output, the kit's code
    ActionExpression keepFolders_;                         // 1093: read and evaluated only
    std::vector<std::unique_ptr<ActionExpression>> files_; // 1098, in definition order
    ActionExpression deleteSources_;                       // 1097
    ActionExpression array_;                               // 1099: an Array variable of paths
    XiError arrayReference_;                               // where 1099 stands
    ActionExpression fileListText_;                        // 1096: handed over unchanged
    ActionExpression recurse_;                             // 1100
};
