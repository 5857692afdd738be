/*
 * Registers the shared ODBC environment with gtest during static initialization, before any test
 * runs.
 */
#include "tests/db/odbc/odbc_test_support.h"

namespace {

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new odbctest::OdbcEnvironment);

} // namespace
