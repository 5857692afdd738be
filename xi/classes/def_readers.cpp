#include "xi/classes/def_readers.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"
#include "xi/classes/application.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/control.h"

namespace {

// The text of a constant expression property, computed once when the
// definition is read. False when the expression does not bind (it has
// reported that itself) or gives no value.
bool ConstantText(XiResourceImp& node, XiString& out) {
    ActionExpression expression;
    expression.Read(node);
    auto scope = XiMake<XiResVariableContextImp>();
    if (!expression.Bind(XiResScope(scope.Get()), XiHandle<XiExprParserImp>()))
        return false;
    XiValue value;
    expression.Evaluate(value, XiExprContext(), false);
    if (value.IsNull())
        return false;
    out = value.AsString();
    return true;
}

// The alignment of a side keyword: start, end, centre; -1 for any other.
int32_t AlignmentOf(int32_t keyword, int32_t start, int32_t end) {
    if (keyword == start)
        return 0;
    if (keyword == end)
        return 1;
    return keyword == kXiKwCentre ? 2 : -1;
}

bool ReadAlignment(XiResourceImp& node, const XiHandle<XiControlImp>& control, bool vertical) {
    const int32_t alignment = vertical ? AlignmentOf(node.GetKeyword(), kXiKwTop, kXiKwBottom)
                                       : AlignmentOf(node.GetKeyword(), kXiKwLeft, kXiKwRight);
    if (alignment < 0) {
        node.ReportInvalidValue();
        return true;
    }
    if (vertical)
        control->SetVerticalAlignment(alignment);
    else
        control->SetHorizontalAlignment(alignment);
    return true;
}

} // namespace

namespace {

XiResourceImp* propertyBeingRead = nullptr; // GUI thread only, as reading is

// Marks the reader's property as the one being applied, for as long as the
// setters it calls run (readers nest: a control reads its children).
class PropertyBeingRead {
public:
    explicit PropertyBeingRead(XiResourceImp& reader) : outer_(propertyBeingRead) { propertyBeingRead = &reader; }
    ~PropertyBeingRead() { propertyBeingRead = outer_; }
    PropertyBeingRead(const PropertyBeingRead&) = delete;
    PropertyBeingRead& operator=(const PropertyBeingRead&) = delete;

private:
    XiResourceImp* outer_; // the reader marked before this one
};

} // namespace

XiResourceImp* XiPropertyBeingRead() {
    return propertyBeingRead;
}

bool ReadControlProperty(XiResourceImp& node, const XiHandle<XiControlImp>& control) {
    const PropertyBeingRead marked(node);
    XiControlImp& c = *control;
    const XiResKeywordId keyword = node.GetKeywordId();
    switch (keyword) {
    case kXiKwControlId: {
        const int32_t id = node.GetInteger();
        if (id > 0) {
            c.SetId(id);
        } else {
            XiString message;
            LookupString(message, kXiMsgBadControlId);
            node.ReportError(message);
        }
        return true;
    }
    case kXiKwText: {
        XiString text;
        if (ConstantText(node, text))
            c.SetText(text);
        return true;
    }
    case kXiKwDisabled:
        c.SetAttributeBits(kXiAttrEnabled, !node.GetBoolean());
        return true;
    case kXiKwControlHidden:
        c.SetShown(!node.GetBoolean());
        return true;
    case kXiKwNextFocus:
        c.SetNextFocusId(node.GetInteger());
        return true;
    case kXiKwTop:
        c.SetDefTop(node.GetInteger());
        return true;
    case kXiKwLeft:
        c.SetDefLeft(node.GetInteger());
        return true;
    case kXiKwBottom:
        c.SetDefBottom(node.GetInteger());
        return true;
    case kXiKwRight:
        c.SetDefRight(node.GetInteger());
        return true;
    case kXiKwHelpText:
        c.SetHelpText(node.GetString());
        return true;
    case kXiKwPixelTop:
        c.SetPixelTop(node.GetInteger());
        return true;
    case kXiKwPixelLeft:
        c.SetPixelLeft(node.GetInteger());
        return true;
    case kXiKwPixelBottom:
        c.SetPixelBottom(node.GetInteger());
        return true;
    case kXiKwPixelRight:
        c.SetPixelRight(node.GetInteger());
        return true;
    case kXiKwColor8:
        c.SetColor(8, XiColor(static_cast<uint32_t>(node.GetLong())));
        return true;
    case kXiKwToolTip: {
        XiString text;
        if (ConstantText(node, text))
            c.SetToolTip(text);
        return true;
    }
    case kXiKwColor9:
        c.SetColor(9, XiColor(static_cast<uint32_t>(node.GetLong())));
        return true;
    case kXiKwVerticalAlign:
        return ReadAlignment(node, control, true);
    case kXiKwHorizontalAlign:
        return ReadAlignment(node, control, false);
    case kXiKwLayoutReserve:
        c.SetLayoutReserve(node.GetBoolean());
        return true;
    default:
        break;
    }
    if (keyword >= kXiKwControlColorFirst && keyword <= kXiKwControlColorLast) {
        c.SetColor(keyword - kXiKwControlColorFirst, XiColor(static_cast<uint32_t>(node.GetLong())));
        return true;
    }
    return false;
}

namespace {

// What a font composite gave; sizes in points before scaling.
struct FontRead {
    int32_t family = 0;
    int32_t size = 0;
    bool bold = false, boldGiven = false;
    bool italic = false, italicGiven = false;
    bool underline = false, underlineGiven = false;
    bool fromDefault = false;
};

void ReadFamily(XiResourceImp& node, FontRead& font) {
    switch (node.GetKeyword()) {
    case kXiKwFontSystem:
        font.family = 0;
        break;
    case kXiKwFontCourier:
        font.family = 1;
        break;
    case kXiKwFontTimes:
        font.family = 2;
        break;
    case kXiKwFontArial:
        font.family = 3;
        break;
    case kXiKwFontVerdana:
        font.family = 4;
        break;
    case kXiKwFontDefault:
        font.fromDefault = true;
        break;
    default: // an unknown family is ignored without a message
        break;
    }
}

int32_t Scaled(int32_t size) {
    // Definitions are written for the default font before start-up fitted it.
    const XiApplication* app = XiApplication::Get();
    return static_cast<int32_t>(size * (app ? app->GetFontScale() : 1.0));
}

} // namespace

bool ReadFontDefinition(XiResourceImp& node, XiFontHandle& out) {
    FontRead font;
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            switch (node.GetKeywordId()) {
            case kXiKwFontFamily:
                ReadFamily(node, font);
                break;
            case kXiKwFontSize:
                font.size = static_cast<int16_t>(node.GetInteger());
                break;
            case kXiKwFontBold:
                font.bold = node.GetBoolean();
                font.boldGiven = true;
                break;
            case kXiKwFontItalic:
                font.italic = node.GetBoolean();
                font.italicGiven = true;
                break;
            case kXiKwFontUnderline:
                font.underline = node.GetBoolean();
                font.underlineGiven = true;
                break;
            default:
                node.ReportInvalidValue();
                break;
            }
        }
    }
    if (!font.fromDefault) {
        if (font.family != 0 && font.size == 0)
            font.size = 10;
        XiFontGet(out, font.family, Scaled(font.size), font.bold, font.italic, font.underline);
        return true;
    }
    XiFontHandle base;
    XiFontGetDefault(base);
    if (base.IsNull()) {
        XiFontGet(out, 0, Scaled(font.size), font.bold, font.italic, font.underline);
        return true;
    }
    const int32_t size = font.size == 0 ? base->GetSize() : Scaled(font.size);
    XiFontGet(out, base->GetFamily(), size, font.boldGiven ? font.bold : base->IsBold(),
              font.italicGiven ? font.italic : base->IsItalic(),
              font.underlineGiven ? font.underline : base->IsUnderline());
    return true;
}

namespace {

int32_t PlacementOf(int32_t keyword) {
    switch (keyword) {
    case kXiKwPlaceOffset:
        return XiBitmapImp::kXiPlaceOffset;
    case kXiKwPlaceStretch:
        return XiBitmapImp::kXiPlaceStretch;
    case kXiKwPlaceTile:
        return XiBitmapImp::kXiPlaceTile;
    default:
        return -1;
    }
}

// One option of the bitmap composite; the options act only on a bitmap that
// a file name or an expression has made already.
void ReadBitmapOption(XiResourceImp& node, XiBitmapImp* bitmap) {
    switch (node.GetKeywordId()) {
    case kXiKwPlacement: {
        const int32_t placement = PlacementOf(node.GetKeyword());
        if (placement < 0)
            node.ReportInvalidValue();
        else if (bitmap)
            bitmap->SetPlacement(placement);
        return;
    }
    case kXiKwBackground: {
        ActionExpression expression;
        expression.Read(node);
        auto scope = XiMake<XiResVariableContextImp>();
        if (!expression.Bind(XiResScope(scope.Get()), XiHandle<XiExprParserImp>()))
            return;
        XiValue value;
        expression.Evaluate(value, XiExprContext(), false);
        if (value.IsSet() && bitmap)
            bitmap->SetBackgroundColor(XiColor(static_cast<uint32_t>(value.AsLongInt())));
        return;
    }
    case kXiKwTransparent: {
        const auto color = static_cast<uint32_t>(node.GetLong());
        if (bitmap)
            bitmap->SetTransparentColor(color);
        return;
    }
    case kXiKwOffsetX: {
        const auto x = static_cast<int16_t>(node.GetInteger());
        if (bitmap)
            bitmap->SetOffsetX(x);
        return;
    }
    case kXiKwOffsetY: {
        const auto y = static_cast<int16_t>(node.GetInteger());
        if (bitmap)
            bitmap->SetOffsetY(y);
        return;
    }
    case kXiKwCenterHorizontal: {
        const bool flag = node.GetBoolean();
        if (bitmap)
            bitmap->SetCenterHorizontal(flag);
        return;
    }
    case kXiKwCenterVertical: {
        const bool flag = node.GetBoolean();
        if (bitmap)
            bitmap->SetCenterVertical(flag);
        return;
    }
    case kXiKwMap3D: {
        const bool flag = node.GetBoolean();
        if (bitmap)
            bitmap->SetMap3DColors(flag);
        return;
    }
    default:
        node.ReportUnknownProperty();
        return;
    }
}

} // namespace

void ReadBitmapDefinition(XiResourceImp& node, const XiString& directory, XiHandle<XiBitmapImp>& bitmap,
                          bool load) {
    if (!node.ExpectComposite())
        return;
    XiError errorReference;
    while (node.NextInOrder()) {
        switch (node.GetKeywordId()) {
        case kXiKwBitmapFile: {
            const XiString file = node.GetString();
            if (!XiImageFileFound(file, directory)) {
                node.ReportInvalidValue();
                node.SkipRest();
                load = false;
                break;
            }
            bitmap = XiMake<XiBitmapImp>(file, directory, XiBitmapImp::kXiPlaceOffset);
            node.MakeErrorReference(errorReference);
            break;
        }
        case kXiKwBitmapExpression:
            bitmap = XiHandle<XiBitmapImp>(new XiResBitmapImp(node, directory));
            load = false;
            break;
        default:
            ReadBitmapOption(node, bitmap.Get());
            break;
        }
    }
    if (!load || bitmap.IsNull())
        return;
    bitmap->Load();
    if (bitmap->GetImage())
        return;
    XiString message;
    LookupString(message, kXiMsgBitmapNoImage, bitmap->GetFileName().c_str());
    if (errorReference.IsSet())
        (void)errorReference->Report(kXiErrBitmapNoImage, message);
    bitmap.Reset();
}

void ReadApplicationBitmap(XiResourceImp& node, XiHandle<XiBitmapImp>& bitmap) {
    XiString directory;
    if (XiApplication* app = XiApplication::Get())
        directory = app->GetName(0);
    ReadBitmapDefinition(node, directory, bitmap, true);
}
