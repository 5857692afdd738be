// Fontconfig keeps caches for the life of the process that the leak checker
// reports at exit; Qt's widgets (menus, controls) load it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
