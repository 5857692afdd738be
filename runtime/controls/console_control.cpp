/*
 * Keeps a console's lines as expressions with fonts and writes them out as text. The constructor
 * hands each property of the definition to ReadProperty, which stores lines in lines_ directly or
 * by way of ReadFontBlock. Nothing is evaluated at that stage. Refresh later walks lines_,
 * evaluates the expressions in the interface's context and appends the resulting texts.
 */
#include "runtime/controls/console_control.h"

#include "runtime/windows/interface.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/res_registry.h"

XiCvConsoleImp::XiCvConsoleImp(XiResourceImp& node, XiCvInterfaceImp* interface) {
    XiCvReadDefinition(*this, node, [&](XiResourceImp& n) { return ReadProperty(n, interface); });
}

bool XiCvConsoleImp::ReadProperty(XiResourceImp& node, XiCvInterfaceImp* interface) {
    switch (node.GetKeywordId()) {
    case kXiKwConsoleLine:
        AddLine(node, GetFont());
        return true;
    case kXiKwConsoleFontBlock:
        ReadFontBlock(node);
        return true;
    default:
        return XiResConsoleImp::ReadProperty(node, XiHandle<XiControlImp>(interface));
    }
}

void XiCvConsoleImp::AddLine(XiResourceImp& node, const XiFontHandle& font) {
    Line line;
    line.text.Read(node);
    line.font = font;
    lines_.push_back(std::move(line));
}

void XiCvConsoleImp::ReadFontBlock(XiResourceImp& node) {
    if (!node.ExpectComposite())
        return;
    XiFontHandle font = GetFont();
    while (node.NextInOrder()) {
        switch (node.GetKeywordId()) {
        case kXiKwConsoleFont: {
            // Read into a handle of its own, so that a font that cannot be read leaves the current
            // one in force for the lines that follow.
            XiFontHandle read;
            if (ReadFontDefinition(node, read) && read.IsSet())
                font = read;
            break;
        }
        case kXiKwConsoleLine:
            AddLine(node, font);
            break;
        default:
            node.ReportUnknownProperty();
            break;
        }
    }
}

void XiCvConsoleImp::CreateHook(XiHandle<XiHookImp>& out, XiTypeId hookType) {
    XiCvMakeKindHook<XiCvConsoleHookImp>(this, out, hookType);
}

void XiCvConsoleImp::Refresh() {
    XiCvInterfaceImp* itf = XiCvInterfaceOf(*this);
    // Without an interface there is no context to bind in, and the console keeps what it shows.
    if (!itf)
        return;
    // Holds a reference while project expressions are evaluated, so that the console lives at
    // least until Thaw has run.
    XiHandle<XiControlImp> keep(this);
    const XiHandle<XiResVariableContextImp> context(itf->GetContext());
    Freeze();
    Clear();
    for (Line& line : lines_) {
        // Bound afresh each time: what the names stand for may have come
        // since the last refresh.
        XiString text;
        if (line.text.Defined.IsSet() && line.text.Bind(context, XiHandle<XiExprParserImp>())) {
            const XiValue value = XiCvEvaluate(line.text, *this);
            if (value.IsSet())
                text = value.AsString();
        }
        AppendLine(text, line.font);
    }
    Thaw();
}

void RegisterRuntimeConsole(XiResKeywordId typeCode) {
    RegisterResMakeInfo(typeCode, &XiCvMakeControl<XiCvConsoleImp>);
}
