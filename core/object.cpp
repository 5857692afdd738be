#include "core/object.h"

namespace {
// Touched only during static initialisation and first use of a class's
// identifier, which happen on the GUI thread.
uint32_t g_nextTypeId = 0;
}  // namespace

XiTypeId XiNextTypeId() noexcept { return XiTypeId{++g_nextTypeId}; }
