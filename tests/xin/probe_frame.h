#pragma once

// The Xvfb probes' main frame lives with the native layer's tests, so that
// probes of every layer above it can start one.
#include "tests/xin/probe_frame.h"
