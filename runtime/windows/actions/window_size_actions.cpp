#include "runtime/windows/actions/window_size_actions.h"

#include "core/defs/resource_reader.h"
#include "core/values/value_type.h"
#include "runtime/app/application.h"
#include "runtime/windows/interface.h"
#include "runtime/windows/window.h"
#include "script/actions/statement_results.h"
#include "script/model/action_factory.h"
#include "xi/classes/window.h"
#include "xin/window_ops.h"

namespace {

template <bool kWidth>
XiResActionImp* CreatePixelSize(XiResourceImp&, const XiHandle<XiResVariableContextImp>&) {
    return new XiCvActionWindowPixelSizeImp(kWidth);
}

} // namespace

// --- WindowPixelSize -------------------------------------------------------------------

XiCvActionWindowPixelSizeImp::XiCvActionWindowPixelSizeImp(bool width) : width_(width ? 1 : 0) {
    SetResultType(XiResultTypeOf(kXiTypeShortInt));
}

ExecuteStatus XiCvActionWindowPixelSizeImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                    const XiValue& result) {
    if (result.IsEmpty())
        return kXiExecuteGoOn;
    int32_t size = 0;
    XiHandle<XiWindowImp> window;
    if (XiCvInterfaceImp* interface = FindInterfaceOf(context.Get()))
        interface->GetWindow(window);
    if (window.IsSet() && !window->IsClosed()) {
        const XiRect rect = window->GetPixelRect();
        size = width_ ? rect.right : rect.bottom;
    }
    XiSetResult(result, XiValue(size));
    return kXiExecuteGoOn;
}

void XiCvActionWindowPixelSizeImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionWindowPixelSizeImp>(width_ != 0);
}

// --- WindowFrontByName -------------------------------------------------------------------

XiCvActionWindowFrontByNameImp::XiCvActionWindowFrontByNameImp(XiResourceImp& reader)
    : XiCvActionWindowFrontByNameImp(reader.GetName()) {}

XiCvActionWindowFrontByNameImp::XiCvActionWindowFrontByNameImp(const XiString& name) : name_(name) {
    SetResultType(XiResultTypeOf(kXiTypeBoolean));
}

ExecuteStatus XiCvActionWindowFrontByNameImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                      const XiValue& result) {
    (void)context;
    XiHandle<XiWindowImp> window;
    XiCvFindWindowByName(window, name_);
    if (window.IsSet()) {
        window->Show(true);
        if (XinWindow* native = window->GetNativeWindow()) {
            XinWindowBringToTop(native);
            XinWindowActivate(native);
        }
    }
    XiSetResult(result, XiValue(window.IsSet()));
    return kXiExecuteGoOn;
}

void XiCvActionWindowFrontByNameImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionWindowFrontByNameImp>(name_);
}

// --- WindowIconSet and WindowTitleBarIconSet ---------------------------------------------

XiCvActionWindowIconSetImp::XiCvActionWindowIconSetImp(XiResourceImp& reader) {
    IncRef(); // handles made while reading must not end the statement
    if (reader.ExpectComposite()) {
        while (reader.NextInOrder()) {
            switch (reader.GetKeywordId()) {
            case kXiKwIconFile:
                file_.Read(reader);
                break;
            case kXiKwIconOfWindow:
                window_ = reader.GetBoolean() ? 1 : 0;
                break;
            case kXiKwIconInFrame:
                frame_ = reader.GetBoolean() ? 1 : 0;
                break;
            default:
                reader.ReportUnknownProperty();
                break;
            }
        }
    }
    DecRef();
    if (!window_ && !frame_) {
        XiString message;
        LookupString(message, kXiMsgIconWithoutPlace);
        reader.ReportError(message);
    }
}

XiCvActionWindowIconSetImp::XiCvActionWindowIconSetImp(XiResourceImp& reader, OwnValue)
    : window_(1), frame_(1) {
    file_.Read(reader);
}

XiCvActionWindowIconSetImp::XiCvActionWindowIconSetImp(const XiCvActionWindowIconSetImp& other)
    : XiResActionImp(other), file_(other.file_), window_(other.window_), frame_(other.frame_) {}

void XiCvActionWindowIconSetImp::Bind(const XiHandle<XiResVariableContextImp>& context) {
    if (!file_.Defined.IsEmpty() && !file_.Bind(XiResScope(context), XiHandle<XiExprParserImp>()))
        file_.Set(XiExpr());
}

ExecuteStatus XiCvActionWindowIconSetImp::Execute(const XiHandle<XiResVariableContextImp>& context,
                                                  const XiValue& result) {
    (void)result;
    XiCvInterfaceImp* interface = FindInterfaceOf(context.Get());
    if (!interface)
        return kXiExecuteGoOn;
    XiString file;
    if (!file_.IsEmpty()) {
        const XiValue value = XiArgumentValue(file_, context);
        if (value.IsSet() && !value->IsNull())
            file = value.AsString();
    }
    XiHandle<XiWindowImp> window;
    interface->GetWindow(window);
    if (window.IsSet() && window->GetNativeWindow())
        XinWindowIconSet(window->GetNativeWindow(), file.IsEmpty() ? nullptr : file.c_str(), window_, frame_);
    return kXiExecuteGoOn;
}

void XiCvActionWindowIconSetImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionWindowIconSetImp>(*this);
}

void XiCvActionWindowTitleBarIconSetImp::Clone(XiHandle<XiResActionImp>& out) const {
    out = XiMake<XiCvActionWindowTitleBarIconSetImp>(*this);
}

bool RegisterWindowSizeStatements() {
    return RegisterAction(kXiKwWindowPixelHeight, CreatePixelSize<false>) &&
           RegisterAction(kXiKwWindowPixelWidth, CreatePixelSize<true>) &&
           RegisterAction(kXiKwWindowFrontByName, XiCreateStatement<XiCvActionWindowFrontByNameImp>) &&
           RegisterAction(kXiKwWindowTitleBarIconSet,
                          XiCreateStatement<XiCvActionWindowTitleBarIconSetImp>) &&
           RegisterAction(kXiKwWindowIconSet, XiCreateStatement<XiCvActionWindowIconSetImp>);
}
