// Fontconfig keeps caches for the life of the process that the leak checker
// reports at exit; Qt's widgets (menus, controls) load it. Under a real X
// server Qt's platform also opens a D-Bus connection that libdbus keeps
// until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libdbus-1\n";
}
