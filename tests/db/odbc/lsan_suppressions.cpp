// The ODBC drivers keep what they allocate while connecting (their settings
// read through the installer's cache) for the life of the process; the leak
// checker reports it at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsqlite3odbc\nleak:psqlodbc\nleak:libmaodbc\nleak:libodbcinst\n";
}

// The drivers are built without frame pointers: only the slow unwinder
// reaches the driver's frame that the suppressions name.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
