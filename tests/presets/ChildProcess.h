// Runs one test of this same program in a new process, so that what it
// checks starts from the plug-in's module state as a fresh load has it.
#pragma once

#include <string>

// Runs the test named testName ("Suite.Name", disabled ones included) of
// this program with the environment variable name set to value; returns the
// child's exit status, or -1 when it could not be started.
int RunTestInChildProcess(const std::string &testName, const char *name, const std::string &value);
