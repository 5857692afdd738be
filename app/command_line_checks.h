#pragma once

#include <string>
#include <vector>

// The checks an executable makes of its command line and its surroundings
// before it starts the runtime, so that a fault a user can mend is named in
// one message instead of a file chooser, a dialog chain or Qt's abort.

// Whether Qt can open windows here: a display server is named (DISPLAY or
// WAYLAND_DISPLAY), or QT_QPA_PLATFORM lists a platform that needs none
// (offscreen, vnc, linuxfb ...). Without one Qt would abort the process.
bool HasDisplay();

// The files the project open tries for a name, in its order: a name without
// extension as NAME.qnb, then NAME.qnp when script projects are allowed,
// then NAME itself; a name with one, itself. Without script projects a
// ".qnp" name stands for its binary project: NAME.qnb, then NAME.
std::vector<std::string> ProjectCandidates(const std::string& name, bool scriptProjects);

// The first candidate that is a regular file (its letter case resolved as
// the project open resolves it); empty when none is.
std::string FirstExistingFile(const std::vector<std::string>& candidates);

// The message for a project named on the command line of which no
// candidate is there (without the program's name in front).
std::string MissingProjectMessage(const std::string& name, const std::vector<std::string>& candidates,
                                  bool scriptProjects);

// When the binary project is older than the script project of the same
// stem beside it, the warning that names both; empty otherwise.
std::string StaleBinaryWarning(const std::string& binaryPath);

// The test-suite project that test mode opens from the program's folder:
// its candidates, as ProjectCandidates gives them for "<folder>/testsuite".
std::vector<std::string> TestSuiteCandidates(const std::string& programFolder);
