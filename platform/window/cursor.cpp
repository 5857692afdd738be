/*
 * Maps cursor ids to Qt shapes and keeps the current cursor. A handle is the address of a row in
 * the constant table kCursors, so it stays valid for the whole run, needs no freeing, and is the
 * same for each load of the same cursor. SetCursor stores the handle and applies the row's shape
 * to the window under the mouse.
 */
#include "platform/window/cursor.h"

#include <Qt>

#include "platform/window/win_constants.h"
#include "platform/window/window_system.h"

namespace plat {
namespace {

struct CursorRecord {
    uintptr_t id;
    bool resource; // a cursor resource of the program, not a standard one
    Qt::CursorShape shape;
};

const CursorRecord kCursors[] = {
    {IDC_ARROW, false, Qt::ArrowCursor},        {IDC_IBEAM, false, Qt::IBeamCursor},
    {IDC_WAIT, false, Qt::WaitCursor},          {IDC_CROSS, false, Qt::CrossCursor},
    {IDC_UPARROW, false, Qt::UpArrowCursor},    {IDC_SIZENWSE, false, Qt::SizeFDiagCursor},
    {IDC_SIZENESW, false, Qt::SizeBDiagCursor}, {IDC_SIZEWE, false, Qt::SizeHorCursor},
    {IDC_SIZENS, false, Qt::SizeVerCursor},     {IDC_SIZEALL, false, Qt::SizeAllCursor},
    {IDC_NO, false, Qt::ForbiddenCursor},       {IDC_HAND, false, Qt::PointingHandCursor},
    {IDC_APPSTARTING, false, Qt::BusyCursor},   {IDC_HELP, false, Qt::WhatsThisCursor},
    {8001, true, Qt::PointingHandCursor},       {8002, true, Qt::DragMoveCursor},
    {8003, true, Qt::ForbiddenCursor},          {8004, true, Qt::DragCopyCursor},
};

HCURSOR current = nullptr;

HCURSOR HandleOf(const CursorRecord& r) {
    return reinterpret_cast<HCURSOR>(const_cast<CursorRecord*>(&r));
}

// Takes only handles made by HandleOf, as it reads the memory behind them; callers test for null
// first.
const CursorRecord* RecordOf(HCURSOR h) {
    return reinterpret_cast<const CursorRecord*>(h);
}

} // namespace

HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
    if (name == nullptr || !IS_INTRESOURCE(name)) {
        return nullptr; // the program has no named cursor resources
    }
    auto id = reinterpret_cast<uintptr_t>(name);
    // The instance only selects the group of rows: 8001 without an instance is not found, nor is
    // IDC_ARROW with one.
    bool resource = instance != nullptr;
    for (const CursorRecord& r : kCursors) {
        if (r.id == id && r.resource == resource) {
            return HandleOf(r);
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = current;
    // Stored even when the mouse is over no window; then no surface is changed.
    current = cursor;
    detail::WindowSystem& s = detail::State();
    if (IsWindow(s.mouse_window)) {
        detail::SetSurfaceCursor(s.mouse_window, cursor ? RecordOf(cursor)->shape : Qt::BlankCursor);
    }
    return old;
}

HCURSOR GetCursor() {
    return current;
}

uintptr_t CursorId(HCURSOR cursor) {
    return cursor ? RecordOf(cursor)->id : 0;
}

namespace detail {
// Clears only the record; the shape a surface shows is left alone.
void ResetCursor() {
    current = nullptr;
}
} // namespace detail

} // namespace plat
