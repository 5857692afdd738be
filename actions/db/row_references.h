#pragma once

// The references of the database statements to rows and views live with
// the windows, whose fields name them too.
#include "runtime/windows/row_references.h"
