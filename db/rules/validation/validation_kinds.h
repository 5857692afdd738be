#pragma once

// Registers the validation kinds under their codes (2065 characters, 2190
// case conversion, 2066 range, 2067 template, 2068 picture, 2112 allowed
// texts, in that order) and installs what domains need of them: the reader
// of their validation properties, the formatting of their values and the
// lookup of a domain's rules. ClearValidationMakers empties the registry.
void XiDbRegisterValidationKinds();
