#pragma once

#include "platform/gdi/image.h"

// The program's own pictures, made by this layer (no image files ship with
// the program): what LoadImage, LoadBitmap and LoadIcon answer for names
// without LR_LOADFROMFILE, unless SetImageResourceLoader installs another
// loader. Names compare without regard to case.
//
//   "COMBO.BMP"      16 x 16: the drop-down button's black arrow on light grey
//   "TREEUP.BMP"     16 x 16: an upward arrow on light grey (0xC0C0C0)
//   "TREEDOWN.BMP"   16 x 16: a downward arrow on light grey
//   "GRAYING_BMP"    8 x 8: white and black checks; OR-ed onto pixels, it
//                    whitens every other one
//   "GRAYING2_BMP"   8 x 8: light grey where the first is white, white
//                    elsewhere; AND-ed after it, the whitened pixels turn grey
//   2002             348 x 100: the About box's banner
//   icon 128         32 x 32: the program's icon
//   icons IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK
//                    32 x 32: the message boxes' stop, question,
//                    exclamation and information signs
//
// Bitmaps are 24-bit DIB sections. LR_LOADMAP3DCOLORS maps the greys
// 0x808080, 0xC0C0C0 and 0xDFDFDF to COLOR_BTNSHADOW, COLOR_BTNFACE and
// COLOR_3DLIGHT (for files as well). Each call makes a new object that the
// caller deletes.
namespace plat {

constexpr uintptr_t kIdAboutBanner = 2002;
constexpr uintptr_t kIdAppIcon = 128;
constexpr uintptr_t IDI_HAND = 32513;
constexpr uintptr_t IDI_QUESTION = 32514;
constexpr uintptr_t IDI_EXCLAMATION = 32515;
constexpr uintptr_t IDI_ASTERISK = 32516;

// The built-in loader; null for a name the program has no picture of.
HANDLE LoadProgramImage(HINSTANCE instance, const char* name, UINT type, UINT flags);
HBITMAP LoadBitmap(HINSTANCE instance, const char* name);
HICON LoadIcon(HINSTANCE instance, const char* name);
// The 3-D colour mapping of LR_LOADMAP3DCOLORS, in place.
void MapSystemGreys(HBITMAP bitmap);

} // namespace plat
