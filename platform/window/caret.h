#pragma once

#include "platform/window/win_types.h"

// The caret: one per thread, owned by one window. It is created hidden;
// ShowCaret and HideCaret nest (it shows when every hide was matched).
// A width of 0 makes it one pixel wide. Destroying the owner destroys it.
// The drawing layer draws it from GetCaretInfo.
namespace plat {

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
// hwnd null or the caret's owner; FALSE otherwise or without a caret.
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* out);
UINT GetCaretBlinkTime();

struct CaretInfo {
    HWND hwnd = nullptr; // the owner
    RECT rect;           // in the owner's client coordinates
    bool visible = false;
};
// FALSE when there is no caret.
BOOL GetCaretInfo(CaretInfo* out);

} // namespace plat
