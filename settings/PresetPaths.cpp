// Path rules of the preset files, and the operating-system calls behind them
// (working directory, file status, exclusive creation, flushing, removal,
// replacing in one step) on both targets.
// Owns no state; the working directory is changed only inside
// CutToNearestExistingDirectory and always put back.
#include "settings/PresetPaths.h"

#include "base/TextFormat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include <ctime>

#if defined(_WIN32)
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#define SOLVANE_GETCWD _getcwd
#define SOLVANE_CHDIR _chdir
#else
#include <fcntl.h>
#include <unistd.h>
#define SOLVANE_GETCWD getcwd
#define SOLVANE_CHDIR chdir
#endif

namespace {

// The working directory is read back with this much room, as the host's
// own requester code does; a longer directory does not count as found.
constexpr int32_t ReadBackSize = 256;
// Room for keeping the working directory to return to: far more than any
// system's path limit, so that it can always be restored.
constexpr int32_t KeptDirectorySize = 4096;
// No preset comes near this; a larger file is not held in memory.
constexpr size_t LargestHeldFile = 16u << 20;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The working directory as text, or "" when it does not fit.
void ReadWorkingDirectory(char *out, int32_t size) {
  if (SOLVANE_GETCWD(out, size) == nullptr) out[0] = '\0';
}

// Cuts at the last separator at index 1 or later; without one, empties.
void CutLastComponent(char *directory) {
  for (size_t k = std::strlen(directory); k > 1; --k) {
    if (IsSeparator(directory[k - 1])) {
      directory[k - 1] = '\0';
      return;
    }
  }
  directory[0] = '\0';
}

} // namespace

void CutToNearestExistingDirectory(char *directory) {
  char kept[KeptDirectorySize];
  // Without a way back, the working directory is not touched at all.
  if (SOLVANE_GETCWD(kept, KeptDirectorySize) == nullptr) return;
  char readBack[ReadBackSize];
  for (;;) {
    if (SOLVANE_CHDIR(directory) == 0)
      ReadWorkingDirectory(readBack, ReadBackSize);
    else
      readBack[0] = '\0';
    if (directory[0] == '\0' || std::strcmp(readBack, directory) == 0) break;
    CutLastComponent(directory);
  }
  SOLVANE_CHDIR(kept);
}

bool HasPresetExtension(const char *path) {
  const size_t length = std::strlen(path);
  const size_t extension = sizeof PresetExtension - 1;
  return length >= extension && EqualIgnoringAsciiCase(path + length - extension, PresetExtension);
}

bool SplitPresetPath(const char *path, char *directory, size_t directorySize, char *name,
                     size_t nameSize) {
  const size_t length = std::strlen(path);
  size_t separator = length;
  for (size_t k = length; k > 0; --k) {
    if (IsSeparator(path[k - 1])) {
      separator = k - 1;
      break;
    }
  }
  const size_t directoryLength = separator == length ? 0 : separator;
  const char *nameStart = separator == length ? path : path + separator + 1;
  const size_t nameLength = std::strlen(nameStart);
  if (directoryLength + 1 > directorySize || nameLength + 1 > nameSize) return false;
  std::memcpy(directory, path, directoryLength);
  directory[directoryLength] = '\0';
  std::memcpy(name, nameStart, nameLength + 1);
  return true;
}

bool PresetFileExists(const char *path) {
  struct stat status;
  return stat(path, &status) == 0;
}

PresetPathKind KindOfPresetPath(const char *path) {
  struct stat status;
  if (stat(path, &status) != 0) return PresetPathKind::Missing;
  return S_ISREG(status.st_mode) ? PresetPathKind::RegularFile : PresetPathKind::Other;
}

bool ReadPresetBytes(const char *path, PresetBytes *bytes) {
  *bytes = PresetBytes{};
  FILE *file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  size_t room = 4096;
  char *held = static_cast<char *>(std::malloc(room));
  size_t size = 0;
  bool ok = held != nullptr;
  while (ok) {
    if (size == room) {
      char *larger =
          room < LargestHeldFile ? static_cast<char *>(std::realloc(held, room * 2)) : nullptr;
      if (larger == nullptr) {
        ok = false;
        break;
      }
      held = larger;
      room *= 2;
    }
    const size_t got = std::fread(held + size, 1, room - size, file);
    size += got;
    if (got == 0) {
      ok = std::ferror(file) == 0;
      break;
    }
  }
  std::fclose(file);
  if (!ok) {
    std::free(held);
    return false;
  }
  bytes->Bytes = held;
  bytes->Size = size;
  return true;
}

void ReleasePresetBytes(PresetBytes *bytes) {
  std::free(bytes->Bytes);
  *bytes = PresetBytes{};
}

bool WritePresetBytesInPlace(const char *path, const PresetBytes &bytes) {
  // Written over the old bytes and cut to length last, so that a write the
  // disk refuses fails before the file has lost anything it held.
  FILE *file = std::fopen(path, "r+b");
  if (file == nullptr) return false;
  bool ok = bytes.Size == 0 || std::fwrite(bytes.Bytes, 1, bytes.Size, file) == bytes.Size;
  ok = std::fflush(file) == 0 && ok;
#if defined(_WIN32)
  ok = ok && _chsize(_fileno(file), long(bytes.Size)) == 0;
#else
  ok = ok && ftruncate(fileno(file), off_t(bytes.Size)) == 0;
#endif
  return (std::fclose(file) == 0) && ok;
}

bool RemovePresetFile(const char *path) { return std::remove(path) == 0; }

bool CreateFreshPresetFile(const char *path) {
#if defined(_WIN32)
  const int file = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (file < 0) return false;
  _close(file);
#else
  const int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (file < 0) return false;
  close(file);
#endif
  return true;
}

bool PresetFileOlderThan(const char *path, int32_t seconds) {
  struct stat status;
  if (stat(path, &status) != 0) return false;
  const time_t now = time(nullptr);
  return now - status.st_mtime > seconds;
}

bool FlushPresetFile(const char *path) {
#if defined(_WIN32)
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool flushed = FlushFileBuffers(file) != 0;
  CloseHandle(file);
  return flushed;
#else
  const int file = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return false;
  const bool flushed = fsync(file) == 0;
  close(file);
  return flushed;
#endif
}

bool ReplacePresetFile(const char *from, const char *to) {
#if defined(_WIN32)
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  if (std::rename(from, to) != 0) return false;
  // The new name reaches the disk with the folder's entries.
  char folder[8192];
  const char *slash = std::strrchr(to, '/');
  if (slash == nullptr) {
    std::strcpy(folder, ".");
  } else {
    const size_t length = slash == to ? 1 : size_t(slash - to);
    if (length >= sizeof folder) return true;
    std::memcpy(folder, to, length);
    folder[length] = '\0';
  }
  const int directory = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
  return true;
#endif
}
