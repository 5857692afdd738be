#pragma once

#include "platform/ui/mfc_wnd.h"

// Private to the framework classes' own files: the steps their Create
// functions share.
namespace plat::detail {

// Sets cs's size from rect (CW_USEDEFAULT in rect.left leaves position and
// size to the system) and offers cs to the window's PreCreateWindow. A
// refusal ends the object as a failed creation does (PostNcDestroy) and
// answers FALSE; the window is then not to be created.
BOOL PrepareCreate(CWnd& wnd, CREATESTRUCT& cs, const RECT& rect);

} // namespace plat::detail
