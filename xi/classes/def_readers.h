#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/object.h"
#include "core/string.h"
#include "xi/base/font.h"

class XiBitmapImp;
class XiControlImp;
class XiResourceImp;

// Keyword ids of the common control properties, the font and the bitmap
// composites, and the keyword values they take.
enum XiControlKeyword : int32_t {
    kXiKwControlId = 1050,
    kXiKwText = 1065,
    kXiKwDisabled = 1504,
    kXiKwControlHidden = 1510,
    kXiKwNextFocus = 1512,
    kXiKwTop = 1513,  // also the value "top" (vertical start)
    kXiKwLeft = 1514, // also the value "left" (horizontal start)
    kXiKwBottom = 1515,
    kXiKwRight = 1516,
    kXiKwControlColorFirst = 1525, // 1525 to 1532: colour parts 0 to 7
    kXiKwControlColorLast = 1532,
    kXiKwHelpText = 1722,
    kXiKwPixelTop = 1727,
    kXiKwPixelLeft = 1728,
    kXiKwPixelBottom = 1729,
    kXiKwPixelRight = 1730,
    kXiKwColor8 = 1752,
    kXiKwToolTip = 1754,
    kXiKwColor9 = 1798,
    kXiKwVerticalAlign = 1888,
    kXiKwHorizontalAlign = 1889,
    kXiKwLayoutReserve = 1903,
    kXiKwCentre = 1743, // the value "centre" of both alignments

    kXiKwFontFamily = 1517,
    kXiKwFontSize = 1518,
    kXiKwFontSystem = 1519,
    kXiKwFontCourier = 1520,
    kXiKwFontTimes = 1521,
    kXiKwFontArial = 1522,
    kXiKwFontVerdana = 1536,
    kXiKwFontDefault = 1543, // start from the default font
    kXiKwFontBold = 1523,
    kXiKwFontItalic = 1524,
    kXiKwFontUnderline = 1797,

    kXiKwBitmapFile = 1697,
    kXiKwBitmapExpression = 1813,
    kXiKwPlacement = 1064,
    kXiKwPlaceOffset = 1558,
    kXiKwPlaceStretch = 1699,
    kXiKwPlaceTile = 1700,
    kXiKwBackground = 1701,
    kXiKwTransparent = 1836,
    kXiKwOffsetX = 1702,
    kXiKwOffsetY = 1703,
    kXiKwCenterHorizontal = 1667,
    kXiKwCenterVertical = 1668,
    kXiKwMap3D = 1787,
};

// Message ids of the readers.
constexpr int32_t kXiMsgBadControlId = 673;
constexpr int32_t kXiMsgBitmapNoImage = 719;
constexpr int32_t kXiErrBitmapNoImage = 101;

// Applies one common control property at the reader's current property.
// True when its keyword id is a common one (also when its value was
// refused and reported); false otherwise, for the caller to try other
// readers or report the property.
bool ReadControlProperty(XiResourceImp& node, const XiHandle<XiControlImp>& control);
// The reader whose property ReadControlProperty applies now, null outside
// it: a numbered error that a setter raises meanwhile can name the place
// the property was read from.
XiResourceImp* XiPropertyBeingRead();

// Builds a font from the font composite at the reader's current property;
// always true. A value that is not a composite is reported and the font is
// built from the defaults.
bool ReadFontDefinition(XiResourceImp& node, XiFontHandle& out);

// Builds a bitmap from the bitmap composite at the reader's current
// property, looking for its file in the directory. The bitmap handle is
// replaced by the bitmap built, or left null (a missing file, a bitmap that
// loads without image, or a composite without file name or expression). An
// expression file name is not loaded here; with load false nothing is.
void ReadBitmapDefinition(XiResourceImp& node, const XiString& directory, XiHandle<XiBitmapImp>& bitmap,
                          bool load);
// The same, loaded, with the file looked for in the application's directory
// (its name 0; none without an application).
void ReadApplicationBitmap(XiResourceImp& node, XiHandle<XiBitmapImp>& bitmap);
