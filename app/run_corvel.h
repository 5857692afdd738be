#pragma once

class DemoApplication;

// Makes the concrete application that the start of RegisterRuntimeTypes
// runs; the shipped one without a maker.
using CorvelApplicationMaker = DemoApplication* (*)();

// What tells the executables over the runtime apart.
struct CorvelProgram {
    const char* name = "qncorvel";          // names the program in its messages and its usage
    CorvelApplicationMaker maker = nullptr; // null: the shipped application
    bool scriptProjects = false;            // opens script projects and takes test mode
};

// The whole run of an executable over the runtime: the command line, the
// registrations, the start with the program's application, the event loop
// and the teardown. Answers the exit code: 0 after --help; 1 when the
// project or the test suite named is not there, or the start was refused;
// 2 when the program cannot open windows at all; else the event loop's.
int RunCorvel(int argc, char** argv, const CorvelProgram& program);
