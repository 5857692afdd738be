#pragma once

// Registers the designer's main window as the report's designer maker (the
// Design statement, the report editor's command 1018) and its preview dialog
// as the report's preview (the Preview statement, run by mode 2). Free of
// Qt, for the program's registration routine.
void XiRwRegisterDesigner();
