// Fontconfig keeps caches for the life of the process, which Qt's widgets
// load; the SQLite ODBC driver and the installer library keep what they
// read while connecting. The leak checker reports both at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libdbus-1\nleak:libsqlite3odbc\nleak:libodbcinst\n";
}

// The driver is built without frame pointers: only the slow unwinder
// reaches the driver's frame that the suppressions name.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
