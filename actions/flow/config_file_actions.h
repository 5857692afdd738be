#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/error.h"
#include "script/model/action.h"
#include "script/model/action_expression.h"

class XiResourceImp;
class XiResProjectImp;
class XiCvInterfaceImp;
class XiCvWindowImp;

// ReadConfig: puts a window's saved layout and entries back: the calling
// window (or, with 3042, the window that opened it) reads the resource of
// its name from a configuration file, a project file of the path 3058. The
// saved position (3315), size (3316) and a list's sort order (3358) are
// applied only as far as the flags allow. The Boolean result is true once
// the resource was applied. A file that is not there fails silently; one
// that cannot be read, or lacks the window, is reported. Outside a window
// the result is false.
class XiCvActionReadConfigImp : public XiResActionImp {
    XI_TYPE_KIND(XiCvActionReadConfigImp, XiResActionImp)

public:
    explicit XiCvActionReadConfigImp(XiResourceImp& reader);
    XiCvActionReadConfigImp(const XiCvActionReadConfigImp& other) = default;
    ~XiCvActionReadConfigImp() override = default;

    void Bind(const XiHandle<XiResVariableContextImp>& context) override;
    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionReadConfigImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);

    enum class OpenMode : int32_t {
        kRead = 0,  // an existing file, read only
        kWrite = 1, // writable; made empty when it cannot be opened
    };
    // The configuration file of the evaluated path, or empty: without a
    // path, or when it cannot be opened (nor, for kWrite, made). Errors go
    // to the receiver out, which the caller reports from; a file that is
    // not there (code 102) is no error to pass on.
    void OpenConfiguration(XiHandle<XiResProjectImp>& out, const XiHandle<XiResVariableContextImp>& context,
                           OpenMode mode, XiHandle<XiErrorGroupImp>& errors);

    ActionExpression fileName;    // 3058
    uint8_t useParentWindow = 0;  // 3042
    uint8_t restorePosition = 1;  // 3315
    uint8_t restoreSize = 1;      // 3316
    uint8_t restoreSortOrder = 1; // 3358

protected:
    // The interface whose window the action works on: the caller's, or its
    // window's parent's; null (nothing to do) without one.
    XiCvInterfaceImp* ChooseInterface(XiCvInterfaceImp& caller) const;
    // The steps both statements begin with: the calling window's field edit
    // committed, the file opened in the mode, the window chosen. True with
    // file, errors, interface and window set; false when one of them fails
    // (a file that cannot be opened is reported as OpenConfiguration says).
    [[nodiscard]] bool OpenForWindow(const XiHandle<XiResVariableContextImp>& context, OpenMode mode,
                                     XiHandle<XiResProjectImp>& file, XiHandle<XiErrorGroupImp>& errors,
                                     XiCvInterfaceImp*& interface, XiCvWindowImp*& window);
};

// WriteConfig: saves the calling window's layout and entries (or, with
// 3042, the opener's) as the resource of the window's name in the
// configuration file, which is made when missing; the other windows'
// resources stay. The Boolean result is true once the file is saved.
class XiCvActionWriteConfigImp : public XiCvActionReadConfigImp {
    XI_TYPE_KIND(XiCvActionWriteConfigImp, XiCvActionReadConfigImp)

public:
    explicit XiCvActionWriteConfigImp(XiResourceImp& reader) : XiCvActionReadConfigImp(reader) {}
    XiCvActionWriteConfigImp(const XiCvActionWriteConfigImp& other) = default;
    ~XiCvActionWriteConfigImp() override = default;

    ExecuteStatus Execute(const XiHandle<XiResVariableContextImp>& context, const XiValue& result) override;
    void Clone(XiResAction& out) const override { out = XiMake<XiCvActionWriteConfigImp>(*this); }
    [[nodiscard]] static bool Register(XiResKeywordId typeCode);
};
