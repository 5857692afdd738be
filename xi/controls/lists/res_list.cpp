#include "xi/controls/lists/res_list.h"

#include "core/defs/resource_reader.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"
#include "xi/classes/interface.h"
#include "xi/classes/res_registry.h"
#include "xi/controls/lists/list_readers.h"

namespace {

using ListFlagSetter = void (XiListImp::*)(bool);
struct ListFlag {
    XiResKeywordId id;
    ListFlagSetter set;
};
constexpr ListFlag kListFlags[] = {
    {1602, &XiListImp::SetNoHeading},         {1603, &XiListImp::SetOneRow},
    {1604, &XiListImp::SetVerticalScrollBar}, {1605, &XiListImp::SetFlag1605},
    {1606, &XiListImp::SetFlag1606},          {1607, &XiListImp::SetFlag1607},
    {1608, &XiListImp::SetFlag1608},          {1609, &XiListImp::SetFlag1609},
    {1610, &XiListImp::SetFlag1610},          {1615, &XiListImp::SetFlag1615},
    {1640, &XiListImp::SetFlag1640},          {1665, &XiListImp::SetFlag1665},
    {1726, &XiListImp::SetFlag1726},          {1738, &XiListImp::SetFlag1738},
    {1739, &XiListImp::SetFlag1739},          {1778, &XiListImp::SetFlag1778},
    {1784, &XiListImp::SetMarkCurrentRow},    {1796, &XiListImp::SetFlag1796},
    {1827, &XiListImp::SetFlag1827},          {1831, &XiListImp::SetFitHeightOnce},
};
using ListNumberSetter = void (XiListImp::*)(int32_t);
struct ListNumber {
    XiResKeywordId id;
    ListNumberSetter set;
};
constexpr ListNumber kListNumbers[] = {
    {1554, &XiListImp::SetMaxCharactersAll}, {1555, &XiListImp::SetWidth},
    {1556, &XiListImp::SetHeight},           {1611, &XiListImp::SetFixedColumnCount},
    {1612, &XiListImp::SetMinRowHeight},     {1613, &XiListImp::SetHeadingHeight},
    {1731, &XiListImp::SetPixelWidth},       {1732, &XiListImp::SetPixelHeight},
    {1737, &XiListImp::SetLinesPerCell},
};
using ListColourSetter = void (XiListImp::*)(XiColor);
struct ListColour {
    XiResKeywordId id;
    ListColourSetter set;
};
constexpr ListColour kListColours[] = {
    {1641, &XiListImp::SetColour1641},
    {1750, &XiListImp::SetColour1750},
    {1779, &XiListImp::SetColour1779},
    {1785, &XiListImp::SetColour1785},
};
struct AttributeBit {
    XiResKeywordId id;
    uint32_t bit;
};
constexpr AttributeBit kListBits[] = {{1600, 0x200}, {1601, 0x400}};
constexpr AttributeBit kColumnBits[] = {{1545, 4},   {1546, 8},      {1547, 16},    {1549, 0x800},
                                        {1568, 128}, {1616, 0x1000}, {1617, 0x8000}};

using ColumnFlagSetter = void (XiColumnImp::*)(bool);
struct ColumnFlag {
    XiResKeywordId id;
    ColumnFlagSetter set;
};
constexpr ColumnFlag kColumnFlags[] = {
    {1619, &XiColumnImp::SetFlag1619},   {1620, &XiColumnImp::SetFlag1620},
    {1657, &XiColumnImp::SetFlag1657},   {1666, &XiColumnImp::SetMultiLine},
    {1740, &XiColumnImp::SetButtonFlag}, {1741, &XiColumnImp::SetFlag1741},
};
using ColumnNumberSetter = void (XiColumnImp::*)(int32_t);
struct ColumnNumber {
    XiResKeywordId id;
    ColumnNumberSetter set;
};
constexpr ColumnNumber kColumnNumbers[] = {
    {1538, &XiColumnImp::SetValue1538},     {1539, &XiColumnImp::SetValue1539},
    {1554, &XiColumnImp::SetMaxCharacters}, {1570, &XiColumnImp::SetBitmapId},
    {1731, &XiColumnImp::SetPixelWidth},    {1857, &XiColumnImp::SetMaxWidth},
    {1858, &XiColumnImp::SetMinWidth},
};
struct ColumnKeyword {
    XiResKeywordId id;
    ColumnNumberSetter set;
    XiListKeywordMap (*keywords)();
};
constexpr ColumnKeyword kColumnKeywords[] = {
    {1551, &XiColumnImp::SetCellStyle, XiListStyleKeywords},
    {1622, &XiColumnImp::SetHeadingStyle, XiListStyleKeywords},
    {1693, &XiColumnImp::SetHeadingBitmapPlacement, XiListPlacementKeywords},
    {1742, &XiColumnImp::SetValueAlignment, XiListAlignmentKeywords},
    {1852, &XiColumnImp::SetKind1852, XiListPlacementKeywords},
};

} // namespace

bool XiResListImp::ReadProperty(XiResourceImp& node, const XiHandleBase& second,
                                const XiHandle<XiResInterfaceImp>& context) {
    (void)second;
    const XiResKeywordId id = node.GetKeywordId();
    if (XiListFromTable(kListFlags, id, [&](const ListFlag& f) { (this->*f.set)(node.GetBoolean()); }) ||
        XiListFromTable(kListNumbers, id, [&](const ListNumber& n) { (this->*n.set)(node.GetInteger()); }) ||
        XiListFromTable(
            kListColours, id,
            [&](const ListColour& c) { (this->*c.set)(XiColor(static_cast<uint32_t>(node.GetLong()))); }) ||
        XiListFromTable(kListBits, id,
                        [&](const AttributeBit& b) { SetAttributeBits(b.bit, node.GetBoolean()); }))
        return true;
    switch (id) {
    case 1557: {
        XiFontHandle font;
        if (XiListReadFont(node, font))
            SetFont(font);
        return true;
    }
    case 1786: {
        int32_t colour = 0;
        if (XiListExpressionNumber(node, colour))
            SetColour1786(XiColor(static_cast<uint32_t>(colour)));
        return true;
    }
    case 1795:
        SetItemNumber(node.GetInteger());
        return true;
    case 1918: {
        XiHandle<XiBitmapImp> bitmap;
        XiListReadBitmap(node, bitmap);
        if (bitmap.IsSet())
            SetListBitmap(bitmap);
        return true;
    }
    default:
        break;
    }
    XiHandle<XiImp> made;
    XiResObjectRegistry().Create(made, id, node, Self(), context);
    if (auto* child = dynamic_cast<XiControlImp*>(made.Get())) {
        AddChild(XiHandle<XiControlImp>(child));
        // A search column given by number becomes the id of that column
        // once the list has it.
        const int32_t n = GetSearchColumn();
        if (!Mirrors().IsSearchColumnResolved() && n != 0 && n - 1 < GetChildCount()) {
            XiHandle<XiControlImp> column;
            GetChild(column, n - 1);
            if (column.IsSet())
                SetSearchColumn(column->GetId(), true);
        }
        return true;
    }
    return ReadControlProperty(node, Self());
}

void XiResListImp::ReadAll(XiResourceImp& node, const XiHandle<XiResInterfaceImp>& context) {
    XiListReadEach(*this, node, [&] { return ReadProperty(node, XiHandleBase(), context); });
}

bool XiResColumnImp::ReadProperty(XiResourceImp& node) {
    const XiResKeywordId id = node.GetKeywordId();
    if (XiListFromTable(kColumnFlags, id, [&](const ColumnFlag& f) { (this->*f.set)(node.GetBoolean()); }) ||
        XiListFromTable(kColumnNumbers, id,
                        [&](const ColumnNumber& n) { (this->*n.set)(node.GetInteger()); }) ||
        XiListFromTable(kColumnBits, id,
                        [&](const AttributeBit& b) { SetAttributeBits(b.bit, node.GetBoolean()); }) ||
        XiListFromTable(kColumnKeywords, id, [&](const ColumnKeyword& k) {
            const int32_t index = XiListKeywordIndex(node, k.keywords());
            if (index >= 0)
                (this->*k.set)(index);
        }))
        return true;
    switch (id) {
    case 1548: {
        bool on = false;
        if (XiListExpressionTruth(node, on))
            SetAttribute256(on);
        return true;
    }
    case 1555: {
        const int32_t width = node.GetInteger();
        SetWidth(width);
        SetCharacterWidths(width);
        return true;
    }
    case 1618: {
        const bool on = node.GetBoolean();
        if (!IsCreated())
            SetAttributeBits(0x4000, on);
        return true;
    }
    case 1623: {
        XiFontHandle font;
        if (XiListReadFont(node, font))
            SetFont(font);
        return true;
    }
    case 1653:
    case 1654: {
        int32_t colour = 0;
        if (XiListExpressionNumber(node, colour)) {
            if (id == 1653)
                SetColour1653(XiColor(static_cast<uint32_t>(colour)));
            else
                SetColour1654(XiColor(static_cast<uint32_t>(colour)));
        }
        return true;
    }
    case 1704: {
        XiHandle<XiBitmapImp> bitmap;
        XiListReadBitmap(node, bitmap);
        if (bitmap.IsSet())
            SetIcon(bitmap);
        return true;
    }
    default:
        return ReadControlProperty(node, Self());
    }
}

void XiResColumnImp::ReadAll(XiResourceImp& node) {
    IncRef();
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            if (!ReadProperty(node))
                node.ReportUnknownProperty();
        }
    }
    DecRef();
}

XiHandle<XiImp>& XiMakeResList(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                               const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    auto list = XiMake<XiResListImp>();
    list->ReadAll(node, second);
    out = list;
    return out;
}

XiHandle<XiImp>& XiMakeResColumn(XiHandle<XiImp>& out, XiResourceImp& node, const XiHandleBase& first,
                                 const XiHandle<XiResInterfaceImp>& second) {
    (void)first;
    (void)second;
    auto column = XiMake<XiResColumnImp>();
    column->ReadAll(node);
    out = column;
    return out;
}

void RegisterResList(XiResKeywordId typeCode) {
    RegisterResMakeInfo(typeCode, XiMakeResList);
}

void RegisterResListColumn(XiResKeywordId typeCode) {
    RegisterResMakeInfo(typeCode, XiMakeResColumn);
}
