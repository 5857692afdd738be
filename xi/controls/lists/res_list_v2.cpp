#include "xi/controls/lists/res_list_v2.h"

#include "core/defs/resource_reader.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/interface.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/lists/list_readers.h"

namespace {

// The list settings that one property sets as it stands.
struct ListFlag {
    XiResKeywordId id;
    bool XiListV2Imp::*member;
};
constexpr ListFlag kListFlags[] = {
    {1600, &XiListV2Imp::flag1600},
    {1601, &XiListV2Imp::flag1601},
    {1602, &XiListV2Imp::noHeading},
    {1603, &XiListV2Imp::oneRow},
    {1604, &XiListV2Imp::verticalScrollBar},
    {1605, &XiListV2Imp::flag1605},
    {1606, &XiListV2Imp::flag1606},
    {1607, &XiListV2Imp::flag1607},
    {1608, &XiListV2Imp::flag1608},
    {1609, &XiListV2Imp::flag1609},
    {1610, &XiListV2Imp::flag1610},
    {1640, &XiListV2Imp::flag1640},
    {1665, &XiListV2Imp::flag1665},
    {1690, &XiListV2Imp::stretchToBottom},
    {1691, &XiListV2Imp::stretchToRight},
    {1726, &XiListV2Imp::flag1726},
    {1738, &XiListV2Imp::noSelectionInversion},
    {1739, &XiListV2Imp::flag1739},
    {1778, &XiListV2Imp::flag1778},
    {1784, &XiListV2Imp::markCurrentRow},
    {1796, &XiListV2Imp::flag1796},
    {1827, &XiListV2Imp::flag1827},
    {1831, &XiListV2Imp::fitHeightOnce},
};
struct ListNumber {
    XiResKeywordId id;
    int32_t XiListV2Imp::*member;
};
constexpr ListNumber kListNumbers[] = {
    {1555, &XiListV2Imp::width},
    {1556, &XiListV2Imp::height},
    {1611, &XiListV2Imp::fixedColumnCount},
    {1612, &XiListV2Imp::minRowHeight},
    {1613, &XiListV2Imp::headingHeight},
    {1737, &XiListV2Imp::linesPerCell},
    {1795, &XiListV2Imp::aliasId},
};
struct ListColour {
    XiResKeywordId id;
    XiColor XiListV2Imp::*member;
};
constexpr ListColour kListColours[] = {
    {1641, &XiListV2Imp::colour1641},
    {1750, &XiListV2Imp::colour1750},
    {1779, &XiListV2Imp::colour1779},
    {1785, &XiListV2Imp::selectedTextColour},
};

struct ColumnFlag {
    XiResKeywordId id;
    bool XiCellSourceImp::*member;
};
constexpr ColumnFlag kColumnFlags[] = {
    {1504, &XiCellSourceImp::plainHeading}, {1510, &XiCellSourceImp::shown},
    {1545, &XiCellSourceImp::selectOnEdit}, {1547, &XiCellSourceImp::flag1547},
    {1549, &XiCellSourceImp::flag1549},     {1568, &XiCellSourceImp::flag1568},
    {1616, &XiCellSourceImp::flag1616},     {1617, &XiCellSourceImp::flag1617},
    {1618, &XiCellSourceImp::flag1618},     {1619, &XiCellSourceImp::centredHeading},
    {1657, &XiCellSourceImp::flag1657},     {1666, &XiCellSourceImp::multiLine},
    {1740, &XiCellSourceImp::buttonFlag},   {1741, &XiCellSourceImp::flag1741},
};
struct ColumnNumber {
    XiResKeywordId id;
    int32_t XiCellSourceImp::*member;
};
constexpr ColumnNumber kColumnNumbers[] = {
    {1050, &XiCellSourceImp::id},       {1554, &XiCellSourceImp::maxCharacters},
    {1731, &XiCellSourceImp::width},    {1857, &XiCellSourceImp::maxWidth},
    {1858, &XiCellSourceImp::minWidth},
};
struct ColumnKeyword {
    XiResKeywordId id;
    int32_t XiCellSourceImp::*member;
    XiListKeywordMap (*keywords)();
};
constexpr ColumnKeyword kColumnKeywords[] = {
    {1551, &XiCellSourceImp::cellStyle, XiListStyleKeywords},
    {1622, &XiCellSourceImp::headingStyle, XiListStyleKeywords},
    {1693, &XiCellSourceImp::headingBitmapPlacement, XiListPlacementKeywords},
    {1742, &XiCellSourceImp::valueAlignment, XiListAlignmentKeywords},
    {1852, &XiCellSourceImp::kind1852, XiListPlacementKeywords},
};

// A placeholder row's number; 0 for a row of another kind.
int32_t NumberOf(const XiRowV2Imp& row) {
    return row.IsKindOf(XiResTestRowImp::StaticTypeId()) ? static_cast<const XiResTestRowImp&>(row).number
                                                         : 0;
}

} // namespace

XiResListV2Imp::XiResListV2Imp(XiResourceImp& node, const XiHandleBase& first,
                               const XiHandle<XiResInterfaceImp>& second)
    : XiResListV2Imp() {
    XiListReadEach(*this, node, [&] { return ReadProperty(node, first, second); });
}

bool XiResListV2Imp::ReadProperty(XiResourceImp& node, const XiHandleBase& first,
                                  const XiHandle<XiResInterfaceImp>& second) {
    const XiResKeywordId id = node.GetKeywordId();
    if (XiListFromTable(kListFlags, id, [&](const ListFlag& f) { this->*f.member = node.GetBoolean(); }) ||
        XiListFromTable(kListNumbers, id,
                        [&](const ListNumber& n) { this->*n.member = node.GetInteger(); }) ||
        XiListFromTable(kListColours, id, [&](const ListColour& c) {
            this->*c.member = XiColor(static_cast<uint32_t>(node.GetLong()));
        }))
        return true;
    switch (id) {
    case 1557: {
        XiFontHandle font;
        if (XiListReadFont(node, font))
            SetFont(font);
        return true;
    }
    case 1615:
        stretchToBottom = stretchToRight = node.GetBoolean();
        return true;
    case kXiTypeListV2Column:
        AddColumn(XiMake<XiResColumnV2Imp>(node, first, second));
        return true;
    case 1731:
        SetPixelWidth(node.GetInteger());
        return true;
    case 1732:
        SetPixelHeight(node.GetInteger());
        return true;
    case 1786: {
        int32_t colour = 0;
        if (XiListExpressionNumber(node, colour))
            selectedBackColour = XiColor(static_cast<uint32_t>(colour));
        return true;
    }
    default:
        return ReadControlProperty(node, Self());
    }
}

XiResColumnV2Imp::XiResColumnV2Imp(XiResourceImp& node, const XiHandleBase& first,
                                   const XiHandle<XiResInterfaceImp>& second)
    : XiResColumnV2Imp() {
    XiListReadEach(*this, node, [&] { return ReadProperty(node, first, second); });
}

bool XiResColumnV2Imp::ReadProperty(XiResourceImp& node, const XiHandleBase& first,
                                    const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    (void)second;
    const XiResKeywordId id = node.GetKeywordId();
    if (XiListFromTable(kColumnFlags, id,
                        [&](const ColumnFlag& f) { this->*f.member = node.GetBoolean(); }) ||
        XiListFromTable(kColumnNumbers, id,
                        [&](const ColumnNumber& n) { this->*n.member = node.GetInteger(); }) ||
        XiListFromTable(kColumnKeywords, id, [&](const ColumnKeyword& k) {
            const int32_t index = XiListKeywordIndex(node, k.keywords());
            if (index >= 0)
                this->*k.member = index;
        }))
        return true;
    switch (id) {
    case 1065:
        XiListExpressionText(node, title);
        return true;
    case 1548:
        XiListExpressionTruth(node, flag1548);
        return true;
    case 1555:
        widthChars = widthChars2 = node.GetInteger();
        return true;
    case 1623: {
        XiFontHandle f;
        if (XiListReadFont(node, f))
            font = f;
        return true;
    }
    case 1653:
    case 1654: {
        int32_t colour = 0;
        if (XiListExpressionNumber(node, colour))
            (id == 1653 ? colour1653 : colour1654) = XiColor(static_cast<uint32_t>(colour));
        return true;
    }
    case 1704: {
        XiHandle<XiBitmapImp> bitmap;
        XiListReadBitmap(node, bitmap);
        if (bitmap.IsSet())
            icon = bitmap;
        return true;
    }
    case 1722:
        text1722 = node.GetString();
        return true;
    case 1754:
        XiListExpressionText(node, text1754);
        return true;
    default:
        return false;
    }
}

void XiResTestRecordSourceImp::GetRow(XiHandle<XiRowV2Imp>& out, int32_t relation,
                                      XiHandle<XiRowV2Imp> reference, int32_t position) {
    (void)position;
    out.Reset();
    if (relation == kFirst) {
        out = XiMake<XiResTestRowImp>(1);
    } else if (relation == kAfter && reference.IsSet()) {
        // One above the reference: rows of the same number would be one
        // record to the cache.
        out = XiMake<XiResTestRowImp>(NumberOf(*reference) + 1);
    }
}

int32_t XiResTestRecordSourceImp::Compare(const XiRowV2Imp& a, const XiRowV2Imp& b) {
    const int32_t x = NumberOf(a), y = NumberOf(b);
    if (x == y)
        return kSame;
    return x < y ? kComesFirst : kComesAfter;
}

XiHandle<XiImp>& XiMakeResListV2(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                 const XiHandle<XiResInterfaceImp>& second) {
    out = XiHandle<XiImp>(new XiResListV2Imp(node, first, second));
    return out;
}

void RegisterResListV2(XiResKeywordId typeCode) {
    RegisterResMakeInfo(typeCode, XiMakeResListV2);
}
