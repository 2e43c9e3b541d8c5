// A private scratch folder for the fuzz targets that need files on disk, one
// per process so that parallel fuzzing jobs never share a file. Owns the
// folder's path, made on first use.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#define FUZZ_PROCESS_ID _getpid()
#else
#include <unistd.h>
#define FUZZ_PROCESS_ID getpid()
#endif

namespace fuzzing {

inline const std::filesystem::path &ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = ".";
    std::filesystem::path made = base / ("solvane-fuzz-" + std::to_string(FUZZ_PROCESS_ID));
    std::filesystem::create_directories(made, error);
    return made;
  }();
  return folder;
}

inline std::string ScratchPath(const char *name) { return (ScratchFolder() / name).string(); }

inline bool WriteBytes(const std::string &path, const void *data, size_t size) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

inline void RemoveFile(const std::string &path) {
  std::error_code error;
  std::filesystem::remove(path, error);
}

} // namespace fuzzing
