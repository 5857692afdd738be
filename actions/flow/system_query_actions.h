#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;

// The actions on files and folders whose node is the path expression (a
// plain path is on disk, a protocol prefix picks another handler):
// FileExists (a file or a folder is there), DirectoryCreate (one level, the
// parent must exist) and DirectoryDelete (an empty folder). Boolean; the
// focused edit of the calling window is committed first. FileExists does
// nothing without a result receiver.
class XiCvActionPathImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionPathImp)

public:
    enum Operation : int32_t { kExists, kCreate, kDelete };

    XiCvActionPathImp(XiResourceImp& reader, Operation operation);
    XiCvActionPathImp(const XiCvActionPathImp& other) = default;
    ~XiCvActionPathImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionPathImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode, Operation operation);

    ActionExpression path;
    Operation operation;
};

// AvailableDiskSpace: free kilobytes of the disk the node's path is on
// (LongInt, held at 2^31 - 1); 0 when it cannot be read.
class XiCvActionAvailableDiskSpaceImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionAvailableDiskSpaceImp)

public:
    explicit XiCvActionAvailableDiskSpaceImp(XiResourceImp& reader);
    XiCvActionAvailableDiskSpaceImp(const XiCvActionAvailableDiskSpaceImp& other) = default;
    ~XiCvActionAvailableDiskSpaceImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionAvailableDiskSpaceImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression rootPath;
};

// AvailableMemory: free physical memory or free swap (the node's keyword)
// in bytes, LongInt held at 2^31 - 1.
class XiCvActionAvailableMemoryImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionAvailableMemoryImp)

public:
    explicit XiCvActionAvailableMemoryImp(XiResourceImp& reader);
    XiCvActionAvailableMemoryImp(const XiCvActionAvailableMemoryImp& other) = default;
    ~XiCvActionAvailableMemoryImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionAvailableMemoryImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    bool physical = true;
};

// SystemColorGet: the system colour of the node's keyword as 0xRRGGBB;
// black answers 0x80000000 so that it is never 0.
class XiCvActionSystemColorGetImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionSystemColorGetImp)

public:
    explicit XiCvActionSystemColorGetImp(XiResourceImp& reader);
    XiCvActionSystemColorGetImp(const XiCvActionSystemColorGetImp& other) = default;
    ~XiCvActionSystemColorGetImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionSystemColorGetImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    int32_t index = 1;
};

// ScreenResolutionGet: the screen's height and width in pixels into the
// receivers that are given.
class XiCvActionScreenResolutionGetImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionScreenResolutionGetImp)

public:
    explicit XiCvActionScreenResolutionGetImp(XiResourceImp& reader);
    XiCvActionScreenResolutionGetImp(const XiCvActionScreenResolutionGetImp& other) = default;
    ~XiCvActionScreenResolutionGetImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionScreenResolutionGetImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression width;
    ActionExpression height;
};

// FileSystemShortcutCreate: writes a shell link file (".lnk" added unless
// the name ends in it, any case) to the target with its arguments, working
// directory (the current one when none is given) and show command (1, 2 or
// 3, anything else 1). Boolean: whether the file was written.
class XiCvActionFileSystemShortcutCreateImp : public XiResActionImp {
    XI_TYPE_OWN(XiCvActionFileSystemShortcutCreateImp)

public:
    explicit XiCvActionFileSystemShortcutCreateImp(XiResourceImp& reader);
    XiCvActionFileSystemShortcutCreateImp(const XiCvActionFileSystemShortcutCreateImp& other) = default;
    ~XiCvActionFileSystemShortcutCreateImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override {
        out = XiMake<XiCvActionFileSystemShortcutCreateImp>(*this);
    }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    ActionExpression target;
    ActionExpression arguments;
    ActionExpression workingDirectory;
    ActionExpression linkFile;
    ActionExpression showCommand;
};
