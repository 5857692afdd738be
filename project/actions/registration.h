#pragma once

// Registers the statements that reach projects under their type codes:
// opening and creating projects, resources, writing definitions, the file
// search and the error log. False when a code was taken.
[[nodiscard]] bool RegisterProjectStatements();
