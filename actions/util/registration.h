#pragma once

// Registers the file, folder, zip and e-mail statements under their type
// codes; false when a code was taken already.
[[nodiscard]] bool RegisterUtilityActions();
