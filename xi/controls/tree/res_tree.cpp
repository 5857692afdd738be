#include "xi/controls/tree/res_tree.h"

#include "core/defs/resource_reader.h"
#include "core/message_text.h"
#include "xi/classes/def_readers.h"

namespace {

enum XiTreeKeyword : XiResKeywordId {
    kKwBackColor = 1526,
    kKwHorizontalPage = 1555,
    kKwVerticalPage = 1556,
    kKwFont = 1557,
    kKwLineColor = 1685,
    kKwMarginTop = 1686,
    kKwMarginLeft = 1687,
    kKwMarginBottom = 1688,
    kKwMarginRight = 1689,
    kKwFitHeight = 1690,
    kKwFitWidth = 1691,
    kKwClickReplaces = 1761,
    kKwClickExpands = 1826,
};

} // namespace

XiResHierControlImp::XiResHierControlImp(XiResourceImp& node) : XiHierControlImp(0, XiRect{}) {
    IncRef();
    if (node.ExpectComposite())
        while (node.Next())
            if (!ReadProperty(node))
                node.ReportUnknownProperty();
    DecRef();
}

bool XiResHierControlImp::ReadMargin(XiResourceImp& node, int32_t& margin) {
    const int32_t value = node.GetInteger();
    if (value < 0) {
        XiString message;
        LookupString(message, kXiMsgNegativeTreeMargin);
        node.ReportError(message);
        return true;
    }
    margin = value;
    return true;
}

bool XiResHierControlImp::ReadProperty(XiResourceImp& node) {
    int32_t top = Settings().GetMarginTop(), left = Settings().GetMarginLeft(),
            bottom = Settings().GetMarginBottom(), right = Settings().GetMarginRight();
    bool margins = false;
    switch (node.GetKeywordId()) {
    case kKwBackColor:
        SetBackColor(XiColor(static_cast<uint32_t>(node.GetLong())));
        return true;
    case kKwHorizontalPage:
        SetPages(Settings().GetPageLines(), node.GetInteger());
        return true;
    case kKwVerticalPage:
        SetPages(node.GetInteger(), Settings().GetPageCharacters());
        return true;
    case kKwFont: {
        XiFontHandle font;
        XiFontGetDefault(font);
        if (ReadFontDefinition(node, font))
            SetFont(font);
        return true;
    }
    case kKwLineColor:
        Settings().SetLineColor(XiColor(static_cast<uint32_t>(node.GetLong())));
        return true;
    case kKwMarginTop:
        margins = ReadMargin(node, top);
        break;
    case kKwMarginLeft:
        margins = ReadMargin(node, left);
        break;
    case kKwMarginBottom:
        margins = ReadMargin(node, bottom);
        break;
    case kKwMarginRight:
        margins = ReadMargin(node, right);
        break;
    case kKwFitHeight:
        Settings().SetFitHeight(node.GetBoolean());
        return true;
    case kKwFitWidth:
        Settings().SetFitWidth(node.GetBoolean());
        return true;
    case kKwClickReplaces:
        Settings().SetClickReplacesSelection(node.GetBoolean());
        return true;
    case kKwClickExpands:
        Settings().SetClickExpands(node.GetBoolean());
        return true;
    default:
        return ReadControlProperty(node, XiHandle<XiControlImp>(this));
    }
    Settings().SetMargins(top, left, bottom, right);
    return margins;
}
