// The qncorvel executable: runs the project the command line names (a
// binary project; without one the project of the current folder, or the one
// the user chooses). It does not run tests: test mode is refused.
//
//   qncorvel [options] [PROJECT]
//   qncorvel --help          (or -?: the options)
//   qncorvel -Automation     (or /Embedding: waits for a client of "QN.Corvel" on the session bus)
//
// The exit code is the event loop's; 0 after the usage; 1 when the project
// named is not there or the start was refused; 2 when the program cannot
// open windows at all (no display).

#include "app/run_corvel.h"

int main(int argc, char** argv) {
    return RunCorvel(argc, argv, CorvelProgram{"qncorvel", nullptr, false});
}
