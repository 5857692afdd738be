#pragma once

#include <cstdint>

#include "core/defs/node_builder.h"
#include "core/string.h"
#include "core/values/value.h"

// Keyword ids of the Detail line's and its columns' nodes in the text form
// of a report, and the writing steps both use.
enum : int32_t {
    kRwKwDetail = 5013,
    kRwKwPageHeader = 5024,
    kRwKwPageFooter = 5025,
    kRwKwFont = 5026,
    kRwKwColumn = 5027,
    kRwKwFontFace = 5028,
    kRwKwFaceNone = 5029,
    kRwKwFaceDefault = 5030,
    kRwKwFaceCourier = 5031,
    kRwKwFaceTimes = 5032,
    kRwKwFaceHelvetica = 5033,
    kRwKwFontBold = 5034,
    kRwKwFontItalic = 5035,
    kRwKwFontUnderline = 5036,
    kRwKwFontSize = 5037,
    kRwKwColumnTemplate = 5038,
    kRwKwColumnWidth = 5039,
    kRwKwColumnAlignment = 5040,
    kRwKwAlignRight = 5041,
    kRwKwAlignLeft = 5042,
    kRwKwAlignCentre = 5043,
    kRwKwAlignWrapped = 5044,
    kRwKwFaceVerdana = 5056,
    kRwKwTextColor = 5059,
    kRwKwPreviewName = 5060,
    kRwKwPreviewFooter = 5061,
    kRwKwFontFamily = 5062,
    kRwKwBrush = 5064,
    kRwKwBrushColor = 5065,
    kRwKwBrushStyle = 5066,
};

// A node of the id from the schema of the composite being filled, or an
// anonymous one of the kind when the schema has none.
inline bool XiRwOpenNode(XiResNodeBuilder& builder, int32_t id, XiResPropertyKind kind) {
    return builder.BeginNode(id) || builder.AddProperty(id, kind);
}

inline bool XiRwPutValue(XiResNodeBuilder& builder, int32_t id, XiResPropertyKind kind,
                         const XiValue& value) {
    return XiRwOpenNode(builder, id, kind) && builder.SetValue(value);
}

inline bool XiRwPutString(XiResNodeBuilder& builder, int32_t id, const XiString& text) {
    return XiRwPutValue(builder, id, kXiKindString, XiValue(text));
}
