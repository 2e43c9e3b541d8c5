// Reading and writing PNG files: file access, the choice of codec, and the
// temporary-name-and-rename discipline of every write. A per-process counter
// keeps the temporary names of concurrent writers apart.
#include "hostkit/png/PngFile.h"

#include "hostkit/png/PngCodec.h"
#include "hostkit/png/TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#define SOLVANE_GETPID _getpid
#else
#include <unistd.h>
#define SOLVANE_GETPID getpid
#endif

namespace solvanetool {
namespace {

std::atomic<uint32_t> TemporaryCounter{0};

std::string SystemReason() { return std::strerror(errno); }

} // namespace

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &bytes, std::string &error) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = path + ": cannot read (" + SystemReason() + ")";
    return false;
  }
  bytes.clear();
  uint8_t buffer[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = path + ": cannot read (read error)";
    return false;
  }
  return true;
}

bool WriteFileAtomically(const std::string &path, const std::vector<uint8_t> &bytes,
                         std::string &error) {
  const std::string temporary = path + ".tmp" + std::to_string(SOLVANE_GETPID()) + "-" +
                                std::to_string(TemporaryCounter.fetch_add(1));
  // Remembered from its creation until it is gone or renamed: a process
  // ended at once removes it, whatever moment it comes.
  int slot = -1;
  FILE *file = CreateTemporary(temporary, slot);
  if (file == nullptr) {
    error = path + ": cannot write (" + SystemReason() + ")";
    return false;
  }
  // An empty vector may have no storage at all, which fwrite must not be given.
  bool good = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  good = std::fflush(file) == 0 && good;
  good = std::fclose(file) == 0 && good;
  if (!good) {
    std::remove(temporary.c_str());
    ForgetTemporary(slot);
    error = path + ": cannot write (disk full or write error)";
    return false;
  }
  std::error_code code;
  std::filesystem::rename(temporary, path, code);
  if (code) std::remove(temporary.c_str());
  ForgetTemporary(slot);
  if (code) {
    error = path + ": cannot write (" + code.message() + ")";
    return false;
  }
  return true;
}

bool ReadPngHeaderFile(const std::string &path, PngHeader &header, std::string &error) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = path + ": cannot read (" + SystemReason() + ")";
    return false;
  }
  uint8_t start[33];
  const size_t got = std::fread(start, 1, sizeof start, file);
  std::fclose(file);
  std::string reason;
  if (!ParsePngHeader(start, got, header, reason)) {
    error = path + ": " + reason;
    return false;
  }
  return true;
}

bool ReadPngFile(const std::string &path, RgbaImage &image, std::string &error,
                 PngReadScratch *scratch) {
  PngReadScratch own;
  PngReadScratch &work = scratch != nullptr ? *scratch : own;
  std::vector<uint8_t> &bytes = work.File;
  if (!ReadWholeFile(path, bytes, error)) return false;
  auto beforePixels = [&work] {
    if (work.BeforePixels) work.BeforePixels();
  };
  std::string reason;
#if defined(SOLVANE_HAVE_LIBPNG)
  bool good = false;
#if defined(SOLVANE_HAVE_LIBDEFLATE)
  good = DecodePlainPng(bytes.data(), bytes.size(), image, work); // calls BeforePixels itself
#endif
  if (!good) {
    // Whatever the fast path refused, libpng decodes or names the fault.
    beforePixels();
    good = DecodePngLibpng(bytes.data(), bytes.size(), image, reason);
  }
#else
  beforePixels();
  const bool good = DecodePngZlib(bytes.data(), bytes.size(), image, reason);
#endif
  if (!good) {
    error = path + ": " +
            (reason == "not a PNG file" ? reason : "corrupt or unsupported PNG (" + reason + ")");
    return false;
  }
  return true;
}

bool WritePngFile(const std::string &path, const RgbaImage &image, std::string &error,
                  const PngWriteOptions &options, PngScratch *scratch) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!EncodePng(image, options, bytes, reason, scratch)) {
    error = path + ": cannot encode (" + reason + ")";
    return false;
  }
  return WriteFileAtomically(path, bytes, error);
}

} // namespace solvanetool
