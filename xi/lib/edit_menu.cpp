#include "xi/lib/edit_menu.h"

// The edit menu's items and commands come with the clipboard work of fields
// and cells; until then the menu keeps what the application set.

void XiEditMenuUpdate() {}

void XiEditMenuCommand(XiObj*, XinEvent*) {}
