/*
 * Reads the window-level properties of a definition and stores them in the XiResInterfaceImp that
 * the window holds. ReadProperty is the entry: it dispatches on the keyword, translates keyword
 * values to codes through small tables, and hands what it does not know to the interface's own
 * ReadProperty. Several settings are checked against the window type, frame kind or options read
 * so far, so the order of properties in the definition affects the result. A refused setting is
 * reported on the node and still counts as taken.
 */
#include "xi/controls/res_window.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "xi/lib/interface.h"
#include "xin/toolbar.h"

namespace {

enum : int32_t {
    kKwDisabled = 1504,
    kKwHidden = 1510,
    kKwTop = 1513,
    kKwLeft = 1514,
    kKwBottom = 1515,
    kKwRight = 1516,
    kKwTopPercent = 1588,
    kKwLeftPercent = 1589,
    kKwBottomPercent = 1590,
    kKwRightPercent = 1591,
    kKwOption1570 = 1570,
    kKwTitle = 1572,
    kKwWindowType = 1573,
    kKwDefinitionFlag = 1581,
    kKwOption1584 = 1584,
    kKwOption1585 = 1585,
    kKwOption1586 = 1586,
    kKwBorder = 1802,
    kKwNoMinMax = 1803,
    kKwOwnFlag = 1639,
    kKwFrameKind = 1708,
    kKwOption1743 = 1743,
    kKwNameText = 1764,
    kKwStyleFlags = 1773,
    kKwStyleDefault = 1774,
    kKwOption1775 = 1775,
    kKwOption1776 = 1776,
    kKwIconFile = 1799,
    kKwOption1078 = 1078,
    kKwOption1800 = 1800,
    kKwCaption = 1801, // the frame offset of the percent forms counts the caption
    kKwOption1854 = 1854,
    kKwNone = 1558, // the value of 1802 that sets neither option
    kKwEvery = 1777,
    kKwNoStyle = 1561,
};

struct KeywordCode {
    int32_t keyword, code;
};

// The code of the keyword in the table; -1 when it is not there.
template <size_t N> int32_t CodeOf(const KeywordCode (&table)[N], int32_t keyword) {
    for (const KeywordCode& k : table)
        if (k.keyword == keyword)
            return k.code;
    // Usable as the mark for a missing keyword because the codes in the tables are 0 or greater.
    return -1;
}

// Applies the code of the current keyword value; a value not in the table
// is reported as invalid.
template <size_t N, class Apply>
void ApplyCode(XiResourceImp& node, const KeywordCode (&table)[N], Apply apply) {
    const int32_t code = CodeOf(table, node.GetKeyword());
    if (code < 0)
        node.ReportInvalidValue();
    else
        apply(code);
}

// Codes 0 and 1, from keywords 1580 and 1520, are the types CheckWindowType accepts; ReadProperty
// compares with the other codes directly, so renumbering here means changing those tests too.
constexpr KeywordCode kWindowTypes[] = {{1580, 0}, {1520, 1}, {1011, 2}, {1744, 3},
                                        {1587, 4}, {1804, 5}, {1561, 6}};
constexpr KeywordCode kFrameKinds[] = {{1709, 0}, {1710, 1}, {1579, 2}, {1711, 3}, {1863, 4}};
// The sides by keyword value; "every side" means all of them as a style
// word, but the bottom side alone as the default.
constexpr KeywordCode kStyleFlags[] = {{kKwNoStyle, 0}, {kKwTop, 1},   {kKwBottom, 2},
                                       {kKwLeft, 4},    {kKwRight, 8}, {kKwEvery, 16}};
constexpr KeywordCode kStyleDefaults[] = {{kKwNoStyle, 0}, {kKwTop, 1},   {kKwBottom, 2},
                                          {kKwLeft, 4},    {kKwRight, 8}, {kKwEvery, 4}};

void ReportMessage(XiResourceImp& node, int32_t id) {
    XiString message;
    LookupString(message, id);
    node.ReportError(message);
}

// value percent of size, in 32-bit integers truncated toward zero; the
// product is formed wide so that a large percentage cannot overflow it.
int32_t PercentOf(int32_t value, int32_t size) {
    // Multiplying before dividing keeps the fraction: 25 percent of 810 is 20250 / 100 = 202,
    // whereas 25 / 100 first would give 0. A negative value truncates toward zero as well, so -5
    // percent of 30 is -150 / 100 = -1.
    return static_cast<int32_t>(static_cast<int64_t>(value) * size / 100);
}

} // namespace

XiResWindowImp::XiResWindowImp(const XiHandle<XiResInterfaceImp>& interface) : XiWindowImp(interface) {}

XiResInterfaceImp* XiResWindowImp::GetResInterface() const noexcept {
    const XiHandle<XiInterfaceImp>& itf = GetInterface();
    // The kind is tested first because the window stores its interface as the base type, and a
    // static_cast checks nothing.
    return itf.HoldsKind<XiResInterfaceImp>() ? static_cast<XiResInterfaceImp*>(itf.Get()) : nullptr;
}

bool XiResWindowImp::CheckWindowType(XiResourceImp& node) const {
    // Judges the type as it stands now; a window type read later in the definition does not rerun
    // the check.
    const int32_t type = GetInterface()->GetWindowType();
    if (type == 0 || type == 1)
        return true;
    ReportMessage(node, kXiMsgWindowTypeRefused);
    return false;
}

// Changes one side of the definition rectangle and writes the whole rectangle back. The caller
// must have made sure that GetResInterface is not null, as ReadProperty does at its start.
void XiResWindowImp::ReadSide(XiResourceImp& node, int32_t keyword) {
    XiInterfaceImp& itf = *GetInterface();
    const int32_t value = node.GetInteger();
    XiRect r = itf.GetDefinitionRect();
    // The percent keywords, 1588 to 1591, lie above the plain ones, 1513 to 1516, so one
    // comparison separates the two groups.
    if (keyword >= kKwTopPercent) {
        XiHandle<XiWindowImp> parent;
        // The parent window is wrapped only to measure it, and the handle lets it go at the end of
        // this block.
        GetResInterface()->MakeParentWindow(parent);
        const XiRect p = parent->GetPixelRect();
        // Type and caption decide the frame offsets, so they count here only if the definition
        // gave them before this side.
        const int32_t type = itf.GetWindowType();
        const bool caption = GetResInterface()->GetWindowOption(kKwCaption) != 0;
        switch (keyword) {
        case kKwTopPercent:
            // Top and bottom are set together, so a bottom must be read after the top to last.
            // With a parent top of 0 and height of 800, 25 percent gives 200 plus the frame offset
            // for both.
            r.top = r.bottom = p.top + FrameTop(type, caption) + PercentOf(value, p.bottom - p.top);
            break;
        case kKwLeftPercent:
            r.left = r.right = p.left + FrameSide(type) + PercentOf(value, p.right - p.left);
            break;
        case kKwBottomPercent:
            r.bottom = PercentOf(value, p.bottom - p.top) - FrameBottom(type);
            break;
        default:
            r.right = PercentOf(value, p.right - p.left) - FrameSide(type);
            break;
        }
    } else {
        switch (keyword) {
        case kKwTop:
            // As in the percent form, the opposite side moves along, leaving zero height until a
            // bottom follows; left and right work the same way.
            r.top = r.bottom = value;
            break;
        case kKwLeft:
            r.left = r.right = value;
            break;
        case kKwBottom:
            r.bottom = value;
            break;
        default:
            r.right = value;
            break;
        }
    }
    itf.SetDefinitionRect(r);
}

bool XiResWindowImp::ReadProperty(XiResourceImp& node) {
    XiResInterfaceImp* itf = GetResInterface();
    if (!itf)
        return false;
    const int32_t keyword = node.GetKeywordId();
    switch (keyword) {
    case kKwDisabled:
        // The value is inverted because SetWindowOption copies 1504 straight into the definition's
        // enabled word: a true property stores 0.
        itf->SetWindowOption(kKwDisabled, node.GetBoolean() ? 0 : 1);
        return true;
    case kKwHidden: {
        const bool shown = !node.GetBoolean();
        // The definition's word and the interface's own state are both set so that they agree. The
        // type test guards the cast.
        if (XiObjDef* def = itf->GetDefinition(); def && def->type == XIT_ITF)
            static_cast<XiItfDef*>(def->type_def)->visible = shown;
        itf->SetShown(shown);
        return true;
    }
    case kKwTop:
    case kKwLeft:
    case kKwBottom:
    case kKwRight:
    case kKwTopPercent:
    case kKwLeftPercent:
    case kKwBottomPercent:
    case kKwRightPercent:
        ReadSide(node, keyword);
        return true;
    case kKwOption1570:
    case kKwOption1775:
    case kKwOption1776:
        itf->SetWindowOption(keyword, static_cast<uint32_t>(node.GetInteger()));
        return true;
    case kKwTitle:
        itf->SetTitle(node.GetString());
        return true;
    case kKwWindowType:
        ApplyCode(node, kWindowTypes, [&](int32_t type) { itf->SetWindowType(type); });
        return true;
    case kKwDefinitionFlag: {
        const bool on = node.GetBoolean();
        // Switching the flag off is allowed for every window type; only switching it on needs the
        // check.
        if (!on || CheckWindowType(node))
            itf->SetDefinitionFlag(on);
        return true;
    }
    case kKwOption1584: {
        const bool on = node.GetBoolean();
        // Unlike 1581, this is checked for both values, so even switching the option off is
        // refused outside types 0 and 1.
        if (!CheckWindowType(node))
            return true;
        // 1584 and 1803 exclude each other: once 1803 is on, 1584 cannot be changed until 1803 is
        // turned off.
        if (itf->GetWindowWords().no_min_max)
            ReportMessage(node, kXiMsgNoMinMaxSet);
        else
            itf->SetWindowOption(kKwOption1584, on ? 1 : 0);
        return true;
    }
    case kKwOption1585: {
        const bool on = node.GetBoolean();
        if (CheckWindowType(node))
            itf->SetWindowOption(kKwOption1585, on ? 1 : 0);
        return true;
    }
    case kKwOption1586:
    case kKwOption1743:
    case kKwOption1078:
    case kKwOption1800:
    case kKwCaption:
    case kKwOption1854:
        itf->SetWindowOption(keyword, node.GetBoolean() ? 1 : 0);
        return true;
    case kKwBorder:
        // One keyword sets both options, so a choice that is taken leaves at most one of them on.
        // The separate keywords 1585 and 1586 do not clear each other. A value without a case here
        // is passed over without a report.
        switch (node.GetKeyword()) {
        case kKwNone:
            itf->SetWindowOption(kKwOption1585, 0);
            itf->SetWindowOption(kKwOption1586, 0);
            break;
        case kKwOption1585:
            // On refusal both options keep their earlier values.
            if (CheckWindowType(node)) {
                itf->SetWindowOption(kKwOption1585, 1);
                itf->SetWindowOption(kKwOption1586, 0);
            }
            break;
        case kKwOption1586:
            itf->SetWindowOption(kKwOption1585, 0);
            itf->SetWindowOption(kKwOption1586, 1);
            break;
        default:
            break;
        }
        return true;
    case kKwNoMinMax: {
        const bool on = node.GetBoolean();
        // Switching on needs window type 1 and option 1584 at 0. As the interface's constructor
        // sets 1584 to 1, the definition has to turn 1584 off first. Switching off is taken
        // unconditionally.
        if (on && (itf->GetWindowType() != 1 || itf->GetWindowOption(kKwOption1584) != 0))
            ReportMessage(node, kXiMsgNoMinMaxRefused);
        else
            itf->SetNoMinMaxBoxes(on);
        return true;
    }
    case kKwOwnFlag:
        SetFlag(node.GetBoolean());
        return true;
    case kKwFrameKind:
        ApplyCode(node, kFrameKinds, [&](int32_t kind) { itf->SetFrameKind(kind); });
        return true;
    case kKwNameText: {
        const XiString name = node.GetString();
        const int32_t type = itf->GetWindowType();
        const int32_t frame = itf->GetFrameKind();
        // What passes is window type 0, 1 or 4 with a frame kind other than 1 and 3. The name must
        // then be one that XinToolbarGet finds at this moment, otherwise the value is reported as
        // invalid.
        if (type == 2 || type == 3 || type == 5 || type == 6 || frame == 1 || frame == 3)
            ReportMessage(node, kXiMsgNameTextRefused);
        else if (XinToolbarGet(name.c_str()))
            itf->SetNameText(name);
        else
            node.ReportInvalidValue();
        return true;
    }
    case kKwStyleFlags:
        // Code 0 is a real choice, hence the test for 0 or more; an unlisted keyword changes
        // nothing and is not reported.
        if (const int32_t bits = CodeOf(kStyleFlags, node.GetKeyword()); bits >= 0)
            itf->SetStyleFlags(bits);
        return true;
    case kKwStyleDefault:
        if (const int32_t bits = CodeOf(kStyleDefaults, node.GetKeyword()); bits >= 0)
            itf->SetStyleDefault(bits);
        return true;
    case kKwIconFile:
        itf->SetIconFile(node.GetString());
        return true;
    default:
        // A false result from here means that neither the window nor the interface took the
        // property.
        return itf->ReadProperty(node);
    }
}
