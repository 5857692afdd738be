#include "tests/report/wizard/wizard_fixture.h"
