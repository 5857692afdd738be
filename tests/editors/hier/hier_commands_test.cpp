#include "tests/editors/hier/hier_fixture.h"
