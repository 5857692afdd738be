#pragma once

#include <cstdint>

#include "core/defs/keyword.h"
#include "core/defs/resource_reader.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"

class XiBitmapImp;

// What the definition readers of both list kinds share: expression
// properties computed once when the definition is read, fonts and bitmaps,
// and the keyword properties that map a keyword onto a small number.

// The value of the expression at the reader's current property as a
// number, a truth or a text; false (out unchanged) when the expression is
// empty, does not bind or gives no value.
bool XiListExpressionNumber(XiResourceImp& node, int32_t& out);
bool XiListExpressionTruth(XiResourceImp& node, bool& out);
bool XiListExpressionText(XiResourceImp& node, XiString& out);
// A font read from the font composite, started from the library's default
// font; false when none was read.
bool XiListReadFont(XiResourceImp& node, XiFontHandle& out);
// A bitmap read from the bitmap composite in the application's folder;
// empty when none was read.
void XiListReadBitmap(XiResourceImp& node, XiHandle<XiBitmapImp>& out);
// The index of the keyword value among the given keywords; reported as an
// invalid value and -1 when it is none of them.
struct XiListKeywordMap {
    const int32_t* keywords;
    int32_t count;
};
int32_t XiListKeywordIndex(XiResourceImp& node, XiListKeywordMap map);
// The keyword sets of the list properties: cell and heading styles (1558,
// 1559, 1621), heading bitmap placement (1694, 1696, 1695, 1715) and value
// alignment (1513, 1515, 1743).
XiListKeywordMap XiListStyleKeywords();
XiListKeywordMap XiListPlacementKeywords();
XiListKeywordMap XiListAlignmentKeywords();

// Reads each property of the node with read (a callable answering whether
// it took the property); those it does not take are reported. The object
// holds itself while it reads, as the handles made while reading must not
// end it.
template <class Read> void XiListReadEach(XiImp& object, XiResourceImp& node, Read read) {
    object.IncRef();
    if (node.ExpectComposite()) {
        while (node.NextInOrder()) {
            if (!read())
                node.ReportUnknownProperty();
        }
    }
    object.DecRef();
}

// Applies the entry of the table (rows with an id) whose id is the
// property's; false when no entry has it.
template <class Table, class Apply> bool XiListFromTable(const Table& table, XiResKeywordId id, Apply apply) {
    for (const auto& entry : table) {
        if (entry.id == id) {
            apply(entry);
            return true;
        }
    }
    return false;
}
