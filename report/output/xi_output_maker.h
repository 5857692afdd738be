#pragma once

// Registers the XI print consumer (print and Write PDF) and the XI preview
// window as the report's outputs. Free of Qt, for the program's
// registration routine.
void XiRwRegisterXiOutputs();
