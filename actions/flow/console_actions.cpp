/*
 * Reads, binds and executes four script actions that work on text pane windows of the main frame,
 * addressed by a console number. One action creates a pane, enters it in XiCvConsoleTable and
 * answers the number; the others evaluate a number argument and turn it back into a window through
 * the inherited CheckedConsole, which notes a number that matches nothing. The table is the state
 * that links separate actions, so a pane must be entered there before it can be shown, printed to
 * or closed. Constructors read the node, Bind prepares the expressions and Execute runs them.
 */
#include "actions/flow/console_actions.h"

#include <cassert>

#include "actions/flow/action_support.h"
#include "runtime/windows/references.h"
#include "script/model/action_factory.h"
#include "xi/classes/console_table.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/text_pane.h"
#include "xi/classes/window.h"
#include "xin/main_frame.h"
#include "xin/services/scroll_clipboard.h"
#include "xin/window_ops.h"

using namespace flowact;

namespace {

constexpr XiResKeywordId kKwTop = 1513, kKwLeft = 1514, kKwBottom = 1515, kKwRight = 1516;
constexpr XiResKeywordId kKwTopPercent = 1588, kKwLeftPercent = 1589, kKwBottomPercent = 1590,
                         kKwRightPercent = 1591;
constexpr XiResKeywordId kKwTitle = 3061;
constexpr XiResKeywordId kKwFont = 1557;
constexpr XiResKeywordId kKwUserMayClose = 3066;
constexpr XiResKeywordId kKwHorizontalBar = 3067;
constexpr XiResKeywordId kKwVerticalBar = 3068;
constexpr XiResKeywordId kKwConsoleNumber = 3398;
constexpr XiResKeywordId kKwText = 3022;
constexpr XiStringId kMsgNoConsole = 3070;
// The frame sizes that per-cent edges leave out.
constexpr int32_t kMetricFrameHeight = 8, kMetricFrameWidth = 9, kMetricCaption = 15;
constexpr int32_t kConsoleFontFamily = 3; // Arial
constexpr int32_t kConsoleFontSize = 10;

// An edge at p per cent of the main frame, as the property sets it.
void SetPercentEdge(XiRect& rect, XiResKeywordId id, int32_t p) {
    // The edge is worked out from the frame's rectangle at the moment the node is read, so moving
    // or resizing the main frame afterwards does not change it.
    XiWindowImp frame(XinWindowMainFrameGet());
    const XiRect pixels = frame.GetPixelRect();
    const int32_t height = pixels.bottom - pixels.top;
    const int32_t width = pixels.right - pixels.left;
    // The product is formed in 64 bits so that it cannot overflow before the division, which drops
    // the fraction: 50 per cent of a height of 805 is 40250 / 100 = 402.
    const int32_t down = static_cast<int32_t>(static_cast<int64_t>(p) * height / 100);
    const int32_t across = static_cast<int32_t>(static_cast<int64_t>(p) * width / 100);
    switch (id) {
    case kKwTopPercent:
        // Setting the top also puts the bottom on it, so a bottom edge keeps its value only when
        // it is read after the top. With a frame top of 100, a frame height metric of 4, a caption
        // of 20 and down = 200, both become 324.
        rect.top = rect.bottom =
            pixels.top + XinMetricGet(kMetricFrameHeight) + XinMetricGet(kMetricCaption) + down;
        break;
    case kKwLeftPercent:
        // Left and right are coupled in the same way: this resets the right edge, which a right
        // edge read later replaces.
        rect.left = rect.right = pixels.left + XinMetricGet(kMetricFrameWidth) + across;
        break;
    case kKwBottomPercent:
        // The far edges subtract the metric and leave the near edge alone. With a frame top of
        // 100, a metric of 4 and down = 600, the bottom is 696.
        rect.bottom = pixels.top - XinMetricGet(kMetricFrameHeight) + down;
        break;
    default:
        rect.right = pixels.left - XinMetricGet(kMetricFrameWidth) + across;
        break;
    }
}

// A font definition (1557) read over font; a definition that gives none
// leaves it.
void ReadConsoleFont(XiResourceImp& reader, XiFontHandle& font) {
    // Read into a handle of its own, so that a definition that fails or gives no font cannot
    // disturb the one already in font.
    XiFontHandle read;
    if (ReadFontDefinition(reader, read) && read.IsSet())
        font = read;
}

} // namespace

// --- OpenConsole ---------------------------------------------------------------------

XiCvActionOpenConsoleImp::XiCvActionOpenConsoleImp(XiResourceImp& reader) {
    SetResultType(TypeOf(kXiTypeLongInt));
    // The default has to be in place before the properties are read, because ReadConsoleFont
    // leaves font as it is when the definition gives none.
    XiFontGet(font, kConsoleFontFamily, kConsoleFontSize, false, false, false);
    ReadArguments(reader, {{kKwTitle, &title}}, [&](XiResKeywordId id) {
        switch (id) {
        case kKwTop:
            rect.top = reader.GetInteger();
            return true;
        case kKwLeft:
            rect.left = reader.GetInteger();
            return true;
        case kKwBottom:
            rect.bottom = reader.GetInteger();
            return true;
        case kKwRight:
            rect.right = reader.GetInteger();
            return true;
        case kKwTopPercent:
        case kKwLeftPercent:
        case kKwBottomPercent:
        case kKwRightPercent:
            // Pixel and per-cent keywords write to the same rectangle, so for an edge given both
            // ways the property read last wins.
            SetPercentEdge(rect, id, reader.GetInteger());
            return true;
        case kKwFont:
            ReadConsoleFont(reader, font);
            return true;
        case kKwUserMayClose:
            userMayClose = reader.GetBoolean() ? 1 : 0;
            return true;
        case kKwHorizontalBar:
            horizontalBar = reader.GetBoolean() ? 1 : 0;
            return true;
        case kKwVerticalBar:
            verticalBar = reader.GetBoolean() ? 1 : 0;
            return true;
        default:
            return false;
        }
    });
}

void XiCvActionOpenConsoleImp::Bind(const XiResVariableContext& context) {
    (void)XiBindStatementArgument(title, context);
}

ExecuteStatus XiCvActionOpenConsoleImp::Execute(const XiResVariableContext& context, const XiValue& result) {
    // An empty title expression is not evaluated. The caption is a named local because the pane is
    // created from its character pointer, which must stay valid during the call.
    const XiString caption = title.IsEmpty() ? XiString() : TextOf(title, context);
    // No line limit: a console keeps every line; its close command hides it.
    XinWindow* window = TextPaneCreate(caption.c_str(), font.IsSet() ? font->GetXinFont() : nullptr, -1,
                                       XinWindowMainFrameGet(), rect, userMayClose != 0, horizontalBar != 0,
                                       verticalBar != 0, true);
    // The number answered here is the script's handle to the window: the other console actions
    // find the pane through the table with it.
    Answer(result, XiValue(XiCvConsoleTable::Register(window)));
    return kXiExecuteGoOn;
}

bool XiCvActionOpenConsoleImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionOpenConsoleImp>);
}

// --- CloseConsole --------------------------------------------------------------------

XiCvActionCloseConsoleImp::XiCvActionCloseConsoleImp(XiResourceImp& reader) {
    // Taken before the argument is read, so that notes made at run time are placed at the action's
    // node.
    reader.GetSourceReference(position);
    SetResultType(XiValueType());
    consoleNumber.Read(reader);
}

void XiCvActionCloseConsoleImp::Bind(const XiResVariableContext& context) {
    BindLongIntArgument(consoleNumber, context);
}

// Gives both the window and the number it was found under, so that callers evaluate the argument
// once. An empty argument returns null without a note; a number that finds nothing returns null
// with one. Callers just stop on null, as the reporting is done here.
XinWindow* XiCvActionCloseConsoleImp::CheckedConsole(const XiResVariableContext& context, int32_t& number) {
    number = 0;
    if (consoleNumber.IsEmpty())
        return nullptr;
    // An unset or null value leaves number at 0, the answer of OpenConsole when no window was
    // made, and the lookup goes ahead with it.
    const XiValue value = ValueOf(consoleNumber, context);
    if (value.IsSet() && !value->IsNull())
        number = value.AsLongInt();
    if (XinWindow* window = XiCvConsoleTable::Find(number))
        return window;
    ReportActionNote(kXiErrRunTime, XiCvPlacedMessage(position, kMsgNoConsole));
    return nullptr;
}

ExecuteStatus XiCvActionCloseConsoleImp::Execute(const XiResVariableContext& context, const XiValue&) {
    // Both results are needed: the table entry is removed by number, the pane destroyed by window.
    int32_t number = 0;
    XinWindow* window = CheckedConsole(context, number);
    if (!window)
        return kXiExecuteGoOn;
    // A closed console can never be shown again: rather than only hiding its
    // window until the application ends, it goes now.
    XiCvConsoleTable::Remove(number);
    assert(!XiCvConsoleTable::Find(number)); // a number names one console at most
    // Comes after the removal, so that the table at no time names a destroyed window.
    TextPaneDestroy(window);
    return kXiExecuteGoOn;
}

bool XiCvActionCloseConsoleImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionCloseConsoleImp>);
}

// --- ConsoleShow ---------------------------------------------------------------------

ExecuteStatus XiCvActionConsoleShowImp::Execute(const XiResVariableContext& context, const XiValue&) {
    int32_t number = 0;
    if (XinWindow* window = CheckedConsole(context, number))
        XinWindowVisibleSet(window, 1);
    return kXiExecuteGoOn;
}

bool XiCvActionConsoleShowImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionConsoleShowImp>);
}

// --- PrintToConsole ------------------------------------------------------------------

XiCvActionPrintToConsoleImp::XiCvActionPrintToConsoleImp(XiResourceImp& reader) {
    // The base is built by its default constructor here, since its reading constructor takes the
    // node itself as the number, while this node holds keyword properties. Position and result
    // type therefore have to be set again.
    reader.GetSourceReference(position);
    SetResultType(XiValueType());
    ReadArguments(reader, {{kKwConsoleNumber, &consoleNumber}, {kKwText, &text}}, [&](XiResKeywordId id) {
        if (id != kKwFont)
            return false;
        ReadConsoleFont(reader, font);
        return true;
    });
}

void XiCvActionPrintToConsoleImp::Bind(const XiResVariableContext& context) {
    XiCvActionCloseConsoleImp::Bind(context);
    (void)XiBindStatementArgument(text, context);
}

ExecuteStatus XiCvActionPrintToConsoleImp::Execute(const XiResVariableContext& context, const XiValue&) {
    // Tested before the lookup, so an action without a text prints nothing and also makes no note
    // about its number.
    if (consoleNumber.IsEmpty() || text.IsEmpty())
        return kXiExecuteGoOn;
    int32_t number = 0;
    XinWindow* window = CheckedConsole(context, number);
    if (!window)
        return kXiExecuteGoOn;
    const XiString line = TextOf(text, context);
    // The test above looks at the expression, not its value: a text that evaluates to an empty
    // string still reaches the pane. A null font stands for the console's own.
    TextPaneAppendLine(window, line.c_str(), font.IsSet() ? font->GetXinFont() : nullptr);
    return kXiExecuteGoOn;
}

bool XiCvActionPrintToConsoleImp::Register(XiResKeywordId typeCode) {
    return RegisterAction(typeCode, CreateAction<XiCvActionPrintToConsoleImp>);
}
