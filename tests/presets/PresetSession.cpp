// File-system helpers of the preset tests, on both targets.
#include "tests/presets/PresetSession.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <direct.h>
#include <process.h>
#define SOLVANE_TEST_PID _getpid
#else
#include <unistd.h>
#define SOLVANE_TEST_PID getpid
#endif

namespace presettest {

// Returns an empty string on failure, which includes a path too long for the buffer.
std::string WorkingDirectory() {
  char buffer[4096];
#if defined(_WIN32)
  if (_getcwd(buffer, sizeof buffer) == nullptr) return "";
#else
  if (getcwd(buffer, sizeof buffer) == nullptr) return "";
#endif
  return buffer;
}

static bool ChangeDirectory(const std::string &path) {
#if defined(_WIN32)
  return _chdir(path.c_str()) == 0;
#else
  return chdir(path.c_str()) == 0;
#endif
}

// Returns a newly created directory, or an empty string on failure. The process id and attempt
// number form the name; one that already exists makes create_directory return false, so the next
// number is tried.
std::string MakeTemporaryDirectory() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return "";
  for (int32_t attempt = 0; attempt < 1000; ++attempt) {
    const std::filesystem::path candidate =
        base /
        ("solvane-presets-" + std::to_string(SOLVANE_TEST_PID()) + "-" + std::to_string(attempt));
    if (!std::filesystem::create_directory(candidate, error)) continue;
    // Read back through the working directory: that spelling is the one the
    // plug-in compares against.
    const std::string kept = WorkingDirectory();
    if (!ChangeDirectory(candidate.string())) return "";
    const std::string spelled = WorkingDirectory();
    // The working directory belongs to the whole process, and tests compare it before and after a
    // call, so it is put back here.
    ChangeDirectory(kept);
    return spelled;
  }
  return "";
}

// An empty path, as MakeTemporaryDirectory returns on failure, is ignored. Removal errors are not
// reported.
void RemoveTree(const std::string &path) {
  if (path.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(path, error);
}

// False also when the directory already exists; the parent must exist.
bool MakeDirectory(const std::string &path) {
  std::error_code error;
  return std::filesystem::create_directory(path, error);
}

std::vector<std::string> ListDirectory(const std::string &path) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(path, error))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order, so sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

void WriteWholeFile(const std::string &path, const std::string &bytes) {
  // Binary mode keeps line endings unconverted on Windows; existing content is replaced.
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

} // namespace presettest
