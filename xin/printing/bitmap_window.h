#pragma once

#include <cstdint>

#include "core/geometry.h"

struct XinWindow;

// Drawing into bitmaps and snapshots of windows.
//
// A bitmap window is a hidden popup titled "Print Window" whose drawing
// state draws into a white bitmap of the asked size, so that every XIN
// drawing call on it draws into the bitmap; the bitmap can then be saved as
// a file. GUI thread only.

// Null when the window or its record cannot be made.
XinWindow* XinBitmapWindowCreate(int32_t width, int32_t height);
// The bitmap save's answer (1 written); 0 without native window or bitmap.
uint16_t XinBitmapWindowSave(XinWindow* window, const char* path, int32_t format);
// Frees the bitmap and its context and closes the window (its record is freed).
void XinBitmapWindowDestroy(XinWindow* window);
// How a window snapshot is written: in the format its name ends with (a
// graph saved as "graph.png"), or always as a 24-bit uncompressed bottom-up
// bitmap whatever the name (the test recorder's ".tmp" screen images).
enum class XinSnapshotFormat { kByName, kBitmap24 };
// Copies the source rectangle of the window's client area, stretched to the
// size of dest, into the file. The rectangles are (top, left, bottom,
// right); dest is moved to the origin first. 0 for a missing argument or a
// window without native window, else the bitmap save's answer.
uint16_t XinWindowSnapshotSave(XinWindow* window, const char* path, const XiRect* source, XiRect* dest,
                               XinSnapshotFormat format = XinSnapshotFormat::kByName);
