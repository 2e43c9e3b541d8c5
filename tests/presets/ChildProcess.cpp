// Starting this test program again for one test: posix_spawn natively,
// _spawnv on Windows (which also runs under wine without a shell).
#include "tests/presets/ChildProcess.h"

#include <cstdlib>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

// Returns an empty string on failure, which the caller turns into -1.
static std::string OwnProgramPath() {
#if defined(_WIN32)
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A path that was cut gives a length of MAX_PATH, so that counts as a failure.
  return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
#else
  char path[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, size_t(length)) : std::string();
#endif
}

// The child inherits the variable from this process's environment, so it is set just before the
// start and removed afterwards, on a failed start too.
int RunTestInChildProcess(const std::string &testName, const char *name, const std::string &value) {
  const std::string program = OwnProgramPath();
  if (program.empty()) return -1;
  const std::string filter = "--gtest_filter=" + testName;
  // Without this flag a test with the DISABLED_ prefix is left out and the child still exits with
  // 0.
  const std::string disabled = "--gtest_also_run_disabled_tests";
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
  // _spawnv joins the arguments with blanks; a quoted program path survives.
  const std::string quoted = "\"" + program + "\"";
  const char *argv[] = {quoted.c_str(), filter.c_str(), disabled.c_str(), nullptr};
  const intptr_t status = _spawnv(_P_WAIT, program.c_str(), argv);
  _putenv_s(name, "");
  return static_cast<int>(status);
#else
  setenv(name, value.c_str(), 1);
  std::vector<char *> argv = {const_cast<char *>(program.c_str()),
                              const_cast<char *>(filter.c_str()),
                              const_cast<char *>(disabled.c_str()), nullptr};
  pid_t child = 0;
  const int started = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
  unsetenv(name);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}
