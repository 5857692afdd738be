// What stays allocated for the life of the process and the leak checker
// reports at exit: fontconfig's caches and libdbus's connection (Qt loads
// them), and what the ODBC drivers keep from connecting (their settings read
// through the installer's cache).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libdbus-1\nleak:libsqlite3odbc\nleak:libodbcinst\n";
}

// The drivers are built without frame pointers: only the slow unwinder
// reaches the driver's frame that the suppressions name.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
