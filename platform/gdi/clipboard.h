#pragma once

#include <cstddef>

#include "platform/window/win_types.h"

// Global memory blocks and the clipboard.
//
// A block is allocated, locked for access (locks nest), unlocked and freed;
// its address stays put while it lives. The clipboard takes over the blocks
// given to SetClipboardData and frees them when it is emptied.
//
// The clipboard is the desktop's: CF_TEXT is 8-bit Windows-1252 text ending
// in a zero and reaches other programs as Unicode text; CF_DIB is a packed
// DIB (header, colour table, rows) and reaches them as an image; registered
// formats travel as private data under their names. Data other programs put
// there is offered as CF_TEXT and CF_DIB as well. It must be opened to be
// read or changed, and only one opener holds it at a time.
namespace plat {

struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Null when size is negative or memory runs out.
HGLOBAL GlobalAlloc(UINT flags, size_t size);
// Keeps the contents up to the smaller size; null (the block unchanged)
// while it is locked.
HGLOBAL GlobalReAlloc(HGLOBAL block, size_t size, UINT flags);
void* GlobalLock(HGLOBAL block);
// FALSE once the last lock is gone.
BOOL GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
// Null on success, the block when it could not be freed (not a block, or
// held by the clipboard).
HGLOBAL GlobalFree(HGLOBAL block);

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;

// FALSE when another opener holds it.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Requires the clipboard open; the caller becomes its owner.
BOOL EmptyClipboard();
// Requires the clipboard open; the clipboard owns the block from then on.
// Answers the block, or null on failure.
HGLOBAL SetClipboardData(UINT format, HGLOBAL block);
// Requires the clipboard open; the block stays the clipboard's.
HGLOBAL GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The same name (compared without regard to case) gives the same id,
// 0xC000 and up; 0 for an empty name.
UINT RegisterClipboardFormat(const char* name);
HWND GetClipboardOwner();

} // namespace plat
