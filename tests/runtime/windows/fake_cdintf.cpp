// A PDF driver's control library for the tests: it records every call as a
// line of text. Built three times: complete, without one entry point
// (QN_FAKE_WITHOUT_CONFIG), and with a DriverInit that answers 0
// (QN_FAKE_INIT_FAILS).

#include <cstdint>
#include <string>

namespace {
std::string g_log;
}

extern "C" {

__attribute__((visibility("default"))) const char* FakeCdintfLog() {
    return g_log.c_str();
}
__attribute__((visibility("default"))) void FakeCdintfClear() {
    g_log.clear();
}

__attribute__((visibility("default"))) int32_t DriverInit(const char* printer) {
    g_log += std::string("init ") + printer + "\n";
#ifdef QN_FAKE_INIT_FAILS
    return 0;
#else
    return 77;
#endif
}
__attribute__((visibility("default"))) void DriverEnd(int32_t driver) {
    g_log += "end " + std::to_string(driver) + "\n";
}
__attribute__((visibility("default"))) void SetDefaultDirectory() {
    g_log += "directory\n";
}
__attribute__((visibility("default"))) void SetDefaultFileName(int32_t driver, const char* path) {
    g_log += "file " + std::to_string(driver) + " " + path + "\n";
}
__attribute__((visibility("default"))) void SetFileNameOptions(int32_t driver, int32_t options) {
    g_log += "options " + std::to_string(driver) + " " + std::to_string(options) + "\n";
}
__attribute__((visibility("default"))) void SetOrientation(int32_t driver, int16_t orientation) {
    g_log += "orientation " + std::to_string(driver) + " " + std::to_string(orientation) + "\n";
}
#ifndef QN_FAKE_WITHOUT_CONFIG
__attribute__((visibility("default"))) void SetDefaultConfig(int32_t driver) {
    g_log += "config " + std::to_string(driver) + "\n";
}
#endif
}
