#pragma once

// Hands the report module's shutdown the editor's steps: the help file path
// is emptied and the editor's shared menu with its field commands released.
void XiRwRegisterEditorShutdown();
