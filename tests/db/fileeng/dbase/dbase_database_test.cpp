#include "tests/db/fileeng/dbase/dbase_test_support.h"
