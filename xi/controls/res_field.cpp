#include "xi/controls/res_field.h"

#include <cctype>

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "script/model/variable_context.h"
#include "xi/classes/application.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/button.h"
#include "xi/controls/layout_box.h"
#include "xi/lib/preferences.h"

namespace {

bool g_promptsEnabled = true;

enum : int32_t {
    kKwBit4 = 1545,
    kKwRightAligned = 1547,
    kKwBit256 = 1548,
    kKwBit800 = 1549,
    kKwBit32 = 1550,
    kKwFrameStyle = 1551,
    kKwButtonKind = 1552,
    kKwButtonIcon = 1553,
    kKwBufferLength = 1554,
    kKwWidth = 1555,
    kKwLines = 1556,
    kKwFont = 1557,
    kKwPrompt = 1562,
    kKwBit128 = 1568,
    kKwScrollBar = 1604,
    kKwOption1657 = 1657,
    kKwButtonBitmap = 1714,
    kKwButtonWidth = 1721,
    kKwPixelWidth = 1731,
    kKwPixelHeight = 1732,
    kKwButtonGap = 1734,
    kKwButtonInside = 1736,
    kKwOption1737 = 1737,
    kKwOption1741 = 1741,
    kKwInnerId = 1795,
    kKwMaxWidth = 1857,
    kKwMinWidth = 1858,
    kKwMinLines = 1890,
    kKwMaxLines = 1891,
    kKwMinPixelWidth = 1892,
    kKwMaxPixelWidth = 1893,
    // The prompt's own properties.
    kKwPromptId = 1050,
    kKwPromptText = 1065,
    kKwPromptGap = 1595,
    kKwPromptColor = 1751,
};

constexpr int32_t kFrameStyles[][2] = {{1558, 0}, {1559, 1}, {1560, 2}};
constexpr int32_t kButtonKinds[][2] = {{1561, 0}, {1514, 1}, {1516, 2}};

// The code of the keyword in the table; -1 when it is not there.
template <size_t N> int32_t CodeOf(const int32_t (&table)[N][2], int32_t keyword) {
    for (const auto& row : table)
        if (row[0] == keyword)
            return row[1];
    return -1;
}

void ReportMessage(XiResourceImp& node, int32_t id) {
    XiString message;
    LookupString(message, id);
    node.ReportError(message);
}

// The prompt-enabling flag of the application; as at start without one.
bool PromptFlag() {
    const XiApplication* app = XiApplication::Get();
    return !app || app->GetAppFlag();
}

} // namespace

FieldPromptDef::FieldPromptDef() {
    XiFontGetDefault(font);
}

void FieldPromptDef::SetText(const XiString& value) {
    text = value;
    if (!width_given)
        width = XiPromptWidthEstimate(value);
}

int32_t XiPromptWidthEstimate(const XiString& text) {
    int32_t width = 0;
    for (const char* p = text.c_str(); *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        width += std::isupper(c) ? 18 : std::isdigit(c) ? 14 : 10;
    }
    return width;
}

void SetFieldPromptsEnabled(bool on) noexcept {
    g_promptsEnabled = on;
}

bool XiFieldPromptsEnabled() noexcept {
    return g_promptsEnabled;
}

XiResFieldImp::XiResFieldImp() : XiFieldImp(0, XiPoint{}, 1, 1) {}

bool XiResFieldImp::ReadFieldProperty(XiResourceImp& node) {
    XiFieldLimits& l = Limits();
    switch (node.GetKeywordId()) {
    case kKwBit4:
        SetAttributeBits(4, node.GetBoolean());
        return true;
    case kKwRightAligned:
        SetAttributeBits(16, node.GetBoolean());
        return true;
    case kKwBit256: {
        ActionExpression expression;
        expression.Read(node);
        if (expression.IsEmpty() && expression.Defined.IsEmpty())
            return true;
        auto scope = XiMake<XiResVariableContextImp>();
        if (!expression.Bind(XiResScope(scope.Get()), XiHandle<XiExprParserImp>()))
            return true;
        XiValue value;
        expression.Evaluate(value, XiExprContext(), false);
        if (value.IsSet())
            SetAttributeBit256(value.AsBoolean());
        return true;
    }
    case kKwBit800:
        SetAttributeBits(0x800, node.GetBoolean());
        return true;
    case kKwBit32: {
        const bool on = node.GetBoolean();
        if (!on && xi_get_pref(kXiPref3DLook) == 0)
            ReportMessage(node, kXiMsgFlatFieldNo3D);
        SetAttributeBits(32, on);
        return true;
    }
    case kKwFrameStyle:
        if (const int32_t style = CodeOf(kFrameStyles, node.GetKeyword()); style >= 0)
            SetFrameStyle(style);
        else
            node.ReportInvalidValue();
        return true;
    case kKwButtonKind:
        if (const int32_t kind = CodeOf(kButtonKinds, node.GetKeyword()); kind >= 0)
            SetButtonKind(kind);
        else
            node.ReportInvalidValue();
        return true;
    case kKwButtonIcon:
        SetButtonIcon(node.GetInteger());
        return true;
    case kKwBufferLength:
        SetBufferLength(node.GetInteger());
        return true;
    case kKwWidth: {
        const int32_t width = node.GetInteger();
        SetDefinedWidth(width);
        DefaultWidthLimits(width);
        l.minimum_width = l.maximum_width = width;
        return true;
    }
    case kKwLines: {
        const int32_t lines = node.GetInteger();
        SetLines(lines);
        l.minimum_lines = l.maximum_lines = lines;
        return true;
    }
    case kKwFont: {
        XiFontHandle font;
        if (ReadFontDefinition(node, font) && font.IsSet())
            SetFont(font);
        return true;
    }
    case kKwPrompt:
        ReadPrompt(node);
        return true;
    case kKwBit128:
        SetAttributeBits(128, node.GetBoolean());
        return true;
    case kKwScrollBar:
        SetScrollBarFlag(node.GetBoolean());
        return true;
    case kKwOption1657:
        SetOption1657(node.GetBoolean());
        return true;
    case kKwButtonBitmap: {
        XiHandle<XiBitmapImp> bitmap;
        ReadApplicationBitmap(node, bitmap);
        if (bitmap.IsSet())
            SetButtonBitmap(bitmap);
        return true;
    }
    case kKwButtonWidth:
        SetButtonWidth(node.GetInteger());
        return true;
    case kKwPixelWidth: {
        const int32_t width = node.GetInteger();
        SetPixelWidth(width);
        l.minimum_pixel_width = l.maximum_pixel_width = width;
        return true;
    }
    case kKwPixelHeight:
        SetPixelHeight(static_cast<int16_t>(node.GetInteger()));
        return true;
    case kKwButtonGap:
        SetButtonGap(static_cast<int16_t>(node.GetInteger()));
        return true;
    case kKwButtonInside:
        SetButtonInside(node.GetBoolean());
        return true;
    case kKwOption1737:
        SetOption1737(node.GetInteger());
        return true;
    case kKwOption1741:
        SetOption1741(true);
        return true;
    case kKwInnerId:
        SetInnerId(node.GetInteger());
        return true;
    case kKwMaxWidth:
        l.maximum_width = node.GetInteger();
        return true;
    case kKwMinWidth:
        l.minimum_width = node.GetInteger();
        return true;
    case kKwMinLines:
        l.minimum_lines = node.GetInteger();
        return true;
    case kKwMaxLines:
        l.maximum_lines = node.GetInteger();
        return true;
    case kKwMinPixelWidth:
        l.minimum_pixel_width = node.GetInteger();
        return true;
    case kKwMaxPixelWidth:
        l.maximum_pixel_width = node.GetInteger();
        return true;
    default:
        return ReadControlProperty(node, Self());
    }
}

void XiResFieldImp::ReadPrompt(XiResourceImp& node) {
    const XiFieldDef* d = Def();
    if (d && (d->pix_top != 0 || d->pix_left != 0)) {
        // A field placed in pixels has no form-unit place to put a prompt.
        ReportMessage(node, kXiMsgPromptWithPixelOrigin);
        if (node.ExpectComposite() && node.NextInOrder()) {
            node.SkipRest();
            node.NextInOrder();
        }
        return;
    }
    if (!node.ExpectComposite())
        return;
    hasPrompt_ = true;
    while (node.NextInOrder()) {
        if (!ReadPromptProperty(node))
            node.ReportUnknownProperty();
    }
}

bool XiResFieldImp::ReadPromptProperty(XiResourceImp& node) {
    if (!prompt_)
        prompt_ = std::make_unique<FieldPromptDef>();
    FieldPromptDef& p = *prompt_;
    switch (node.GetKeywordId()) {
    case kKwPromptId:
        p.id = node.GetInteger();
        return true;
    case kKwPromptText: {
        promptExpression_.Read(node);
        if (promptExpression_.Defined.IsSet() && promptExpression_.Defined->IsConstant()) {
            auto scope = XiMake<XiResVariableContextImp>();
            if (promptExpression_.Bind(XiResScope(scope.Get()), XiHandle<XiExprParserImp>())) {
                XiValue value;
                promptExpression_.Evaluate(value, XiExprContext(), false);
                if (value.IsSet())
                    p.SetText(value.AsString());
            }
        }
        return true;
    }
    case kKwRightAligned:
        p.right_aligned = node.GetBoolean();
        return true;
    case kKwWidth:
        p.width = node.GetInteger();
        p.width_given = true;
        return true;
    case kKwFont: {
        XiFontHandle font;
        if (ReadFontDefinition(node, font) && font.IsSet()) {
            p.font = font;
            p.font_given = 1;
        }
        return true;
    }
    case kKwPromptGap:
        p.gap = node.GetInteger();
        return true;
    case kKwPromptColor:
        p.color = XiColor(static_cast<uint32_t>(node.GetLong()));
        return true;
    default:
        return false;
    }
}

void XiResFieldImp::BuildPrompt(const XiHandle<XiControlImp>& parent) {
    if (!XiFieldPromptsEnabled())
        return;
    const bool noPrompt =
        !prompt_ || !hasPrompt_ || (prompt_->text.IsEmpty() && promptExpression_.Defined.IsEmpty());
    if (promptBuilt_ || noPrompt) {
        if (prompt_ && noPrompt)
            prompt_.reset();
        return;
    }
    FieldPromptDef& p = *prompt_;
    XiString text = p.text;
    if (GetInnerId() != -1) {
        XiString id;
        id.Format("%d", GetInnerId());
        const XiApplication* app = XiApplication::Get();
        const int32_t display = app ? app->GetIdDisplay() : 2;
        if (display == 0) {
            XiString decorated = id;
            decorated += ") ";
            decorated += text;
            text = decorated;
        } else if (display == 1) {
            text += " (";
            text += id;
            text += ")";
        }
        p.SetText(text);
    }
    if (label_.IsEmpty()) {
        XiRect r{};
        if (!IsCreated())
            GetDefinedRect(r);
        label_ =
            XiMake<XiTextImp>(p.id, XiRect{r.top, r.left - p.width - p.gap, r.top + 8, r.left - p.gap}, text);
        if (p.right_aligned)
            label_->SetAttributeBits(16, true);
    }
    label_->EnableMnemonic();
    label_->SetText(text);
    if (p.color.Get() != 0)
        label_->SetColor(0, p.color);
    if (p.font_given)
        label_->SetFont(p.font);
    if (!IsShownItself())
        label_->SetShown(false);
    if (!IsContainerShown())
        label_->SetContainerShown(false);
    if (!IsEnabled() && PromptFlag())
        label_->SetEnabled(false);
    XiString copy = text;
    uint8_t character = 0;
    int32_t instance = 0;
    if (XiMnemonicSplit(copy, character, instance))
        SetMnemonicChar(character);
    if (parent.IsSet())
        parent->AddChild(label_);
    prompt_.reset();
    promptBuilt_ = true;
}

void XiResFieldImp::SetShown(bool shown) {
    XiFieldImp::SetShown(shown);
    if (label_.IsSet())
        label_->SetShown(shown);
    if (spacer_.IsSet())
        spacer_->SetShown(shown);
}

void XiResFieldImp::SetContainerShown(bool shown) {
    XiFieldImp::SetContainerShown(shown);
    if (label_.IsSet())
        label_->SetContainerShown(shown);
    if (spacer_.IsSet())
        spacer_->SetContainerShown(shown);
}

void XiResFieldImp::SetEnabled(bool on) {
    XiFieldImp::SetEnabled(on);
    if (label_.IsSet() && PromptFlag())
        label_->SetEnabled(on);
}

void XiResFieldImp::SetRect(const XiRect& rect, bool redraw) {
    XiRect before{};
    if (hasPrompt_)
        GetRect(before);
    XiFieldImp::SetRect(rect, redraw);
    if (!promptBuilt_ || IsInLayoutBox() || label_.IsEmpty())
        return;
    XiRect after{};
    GetRect(after);
    const int32_t dv = after.top - before.top, dh = after.left - before.left;
    XiRect r{};
    label_->GetRect(r);
    label_->SetRect(XiRect{r.top + dv, r.left + dh, r.bottom + dv, r.right + dh}, true);
}

void XiResFieldImp::GetFocusTarget(XiHandle<XiControlImp>& out, const XiHandle<XiControlImp>& parent) {
    if (!hasPrompt_ || !prompt_ || parent.IsEmpty()) {
        out.FromPointer(this);
        return;
    }
    const FieldPromptDef& p = *prompt_;
    auto box = XiMake<XiBoxImp>(0, true);
    box->SetLabelFirst(true);
    box->SetMargin(0);
    box->SetMinMargin(0);
    box->SetMaxMargin(0);
    label_ = XiMake<XiTextImp>(p.id, XiRect{}, p.text);
    if (p.right_aligned)
        label_->SetHorizontalAlignment(1);
    label_->SetVerticalAlignment(2);
    box->AddChild(label_);
    spacer_ = XiMake<XiSpaceHolderImp>(0);
    XiLayoutSizes& s = spacer_->GetLayoutSizes();
    s.preferred_width = s.minimum_width = s.maximum_width = p.gap;
    parent->AddChild(spacer_);
    box->AddChild(spacer_);
    box->AddChild(Self());
    parent->AddChild(box);
    out = box;
}

XiHandle<XiImp>& XiMakeResField(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    (void)second;
    auto field = XiMake<XiResFieldImp>();
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            if (!field->ReadFieldProperty(node))
                node.ReportUnknownProperty();
        }
    }
    out = field;
    return out;
}

void RegisterResField(XiResKeywordId typeCode) {
    RegisterResMakeInfo(typeCode, XiMakeResField);
}
