#pragma once

#include <cstdint>

// Conditional-compilation states of the script reader (the stream's
// conditional state). States 0 to 3 deliver tokens, 4 to 8 skip them.
enum XiCondState : int32_t {
    kXiCondOutside = 0,     // outside any conditional group
    kXiCondIfdefTrue = 1,   // an #ifdef / #ifndef group whose test held
    kXiCondIfTrue = 2,      // an #if / #elif group whose condition was true
    kXiCondElseTaken = 3,   // the #else part after a false test
    kXiCondIfdefFalse = 4,  // an #ifdef / #ifndef group whose test failed
    kXiCondIfFalse = 5,     // an #if / #elif group whose condition was false
    kXiCondElseSkipped = 6, // the #else part after a group that was taken
    kXiCondDone = 7,        // after an #elif that follows a taken group
    kXiCondInSkipped = 8,   // a group that began in skipped text
};
