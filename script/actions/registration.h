#pragma once

// Registers every built-in statement of this folder under its type code:
// control flow, Return, property reading, builder hints, text, number and
// date functions, conversions and assignment. The statement group is not
// among them: the runtime registers its own. False when a code was taken.
[[nodiscard]] bool RegisterScriptStatements();
