#pragma once

class DemoApplication;

// Makes the concrete application that the start of RegisterRuntimeTypes
// runs; the shipped one without a maker.
using CorvelApplicationMaker = DemoApplication* (*)();

// The whole run of an executable over the runtime: the command line, the
// registrations, the start with the application the maker makes (null:
// the shipped application), the event loop and the teardown. Answers the
// exit code; messages name the program.
int RunCorvel(int argc, char** argv, const char* program, CorvelApplicationMaker maker);
