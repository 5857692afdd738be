/*
 * Turns properties of a list definition into plain values while the definition is being read.
 * Expressions are read, bound and evaluated on the spot, then converted to a number, a truth or a
 * text. Fonts and bitmaps go through the shared definition readers, and keywords become their
 * position in one of the small tables below.
 */
#include "xi/controls/lists/list_readers.h"

#include "core/defs/resource_reader.h"
#include "script/model/action_expression.h"
#include "script/model/variable_context.h"
#include "xi/classes/application.h"
#include "xi/classes/bitmap.h"
#include "xi/classes/def_readers.h"

namespace {

bool Evaluate(XiResourceImp& node, XiValue& value) {
    ActionExpression expression;
    expression.Read(node);
    auto scope = XiMake<XiResVariableContextImp>();
    // The expression binds against a fresh variable context and an empty parser handle; one that
    // cannot bind with just these gives no value.
    if (!expression.Bind(XiResScope(scope.Get()), XiHandle<XiExprParserImp>()))
        return false;
    expression.Evaluate(value, XiExprContext(), false);
    return !value.IsNull();
}

constexpr int32_t kStyles[] = {1558, 1559, 1621};
// The position in the table is the result, so the order counts: 1695 stands third and gives 2,
// although 1696 comes before it.
constexpr int32_t kPlacements[] = {1694, 1696, 1695, 1715};
constexpr int32_t kAlignments[] = {1513, 1515, 1743};

} // namespace

bool XiListExpressionNumber(XiResourceImp& node, int32_t& out) {
    XiValue value;
    if (!Evaluate(node, value))
        return false;
    out = value.AsLongInt();
    return true;
}

bool XiListExpressionTruth(XiResourceImp& node, bool& out) {
    XiValue value;
    if (!Evaluate(node, value))
        return false;
    out = value.AsBoolean();
    return true;
}

bool XiListExpressionText(XiResourceImp& node, XiString& out) {
    XiValue value;
    if (!Evaluate(node, value))
        return false;
    out = value.AsString();
    return true;
}

bool XiListReadFont(XiResourceImp& node, XiFontHandle& out) {
    // Read into a local handle, so that a failed read leaves the caller's font as it was.
    XiFontHandle font;
    XiFontGetDefault(font);
    if (!ReadFontDefinition(node, font) || font.IsEmpty())
        return false;
    out = font;
    return true;
}

void XiListReadBitmap(XiResourceImp& node, XiHandle<XiBitmapImp>& out) {
    XiString directory;
    if (XiApplication* app = XiApplication::Get())
        directory = app->GetName(1);
    // Emptied first, so that a bitmap the handle held before cannot pass for one that was read.
    out.Reset();
    ReadBitmapDefinition(node, directory, out, true);
}

int32_t XiListKeywordIndex(XiResourceImp& node, XiListKeywordMap map) {
    const int32_t value = node.GetKeyword();
    for (int32_t i = 0; i < map.count; ++i) {
        if (map.keywords[i] == value)
            return i;
    }
    node.ReportInvalidValue();
    return -1;
}

XiListKeywordMap XiListStyleKeywords() {
    return {kStyles, 3};
}
XiListKeywordMap XiListPlacementKeywords() {
    return {kPlacements, 4};
}
XiListKeywordMap XiListAlignmentKeywords() {
    return {kAlignments, 3};
}
