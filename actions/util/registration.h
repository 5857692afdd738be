#pragma once

// Registers the utility statements under their type codes; false when a code was taken already.
[[nodiscard]] bool RegisterUtilityActions();
