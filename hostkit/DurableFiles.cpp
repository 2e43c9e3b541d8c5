// Whole files under their final names (see the header): exclusive creation,
// complete writes, flushes of the file and its folder, and a put-in-place
// that can refuse to replace. POSIX natively, the C runtime's and the
// system's calls on Windows. No state but a counter that keeps the names
// of one process's temporaries apart.
#include "hostkit/DurableFiles.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace hostkit {
namespace {

std::atomic<uint64_t> NameCounter{0};

// A temporary this young may still be between its creation and its
// writer's lock; it is left alone.
constexpr auto StaleAfter = std::chrono::seconds(10);

uint64_t Mixed(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

uint64_t FreshNumber() {
  static const uint64_t seed = [] {
    std::random_device device;
    return (uint64_t(device()) << 32) ^ uint64_t(device());
  }();
  const uint64_t now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  return Mixed(seed ^ Mixed(NameCounter.fetch_add(1) ^ (now << 20)));
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether name is target's file name followed by the infix and 16 digits.
bool IsTemporaryOf(const std::string &name, const std::string &targetName) {
  const std::string prefix = targetName + TemporaryInfix;
  if (name.size() != prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (!IsHexDigit(name[i])) return false;
  return true;
}

#if defined(_WIN32)

int OpenExclusive(const std::string &path) {
  return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
}
bool SyncDescriptor(int descriptor) { return _commit(descriptor) == 0; }
int CloseDescriptor(int descriptor) { return _close(descriptor); }
// A file another process has open cannot be removed here: only a stale
// temporary goes.
bool TakeStale(const std::string &) { return true; }

#else

int OpenExclusive(const std::string &path) {
  const int descriptor =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  // Held until the descriptor closes, by which time the file is in place or gone.
  if (descriptor >= 0) flock(descriptor, LOCK_EX | LOCK_NB);
  return descriptor;
}
bool SyncDescriptor(int descriptor) {
  while (fsync(descriptor) != 0)
    if (errno != EINTR) return false;
  return true;
}
int CloseDescriptor(int descriptor) { return close(descriptor); }
// True when no process holds the temporary's lock.
bool TakeStale(const std::string &path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return false;
  const bool free = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  close(descriptor);
  return free;
}

// rename() that fails with EEXIST instead of replacing; where the file
// system knows no such rename, a hard link, which never replaces either.
bool RenameWithoutReplacing(const char *from, const char *to) {
#if defined(SYS_renameat2)
  constexpr unsigned NoReplace = 1; // RENAME_NOREPLACE
  if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, NoReplace) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  if (link(from, to) != 0) return false;
  unlink(from);
  return true;
}

#endif

} // namespace

std::string TemporaryNameBeside(const std::string &target) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(FreshNumber()));
  return target + TemporaryInfix + digits;
}

bool CreateTemporaryNamed(const std::string &path, DurableTemporary &temporary) {
  temporary = DurableTemporary{};
  const int descriptor = OpenExclusive(path);
  if (descriptor < 0) return false;
  temporary.Descriptor = descriptor;
  temporary.Path = path;
  return true;
}

bool CreateTemporaryBeside(const std::string &target, DurableTemporary &temporary) {
  // A name taken by chance is met only when another writer's number equals
  // this one's; a few tries put that out of reach.
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (CreateTemporaryNamed(TemporaryNameBeside(target), temporary)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

bool WriteAll(int descriptor, const void *bytes, size_t size) {
  const char *at = static_cast<const char *>(bytes);
  while (size > 0) {
    // Pieces of at most 1 GiB, which every system's write takes whole.
    const size_t piece = size < (size_t(1) << 30) ? size : (size_t(1) << 30);
#if defined(_WIN32)
    const int wrote = _write(descriptor, at, unsigned(piece));
#else
    const ssize_t wrote = write(descriptor, at, piece);
#endif
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (wrote == 0) {
      errno = ENOSPC;
      return false;
    }
    at += wrote;
    size -= size_t(wrote);
  }
  return true;
}

bool SyncAndClose(DurableTemporary &temporary) {
  if (temporary.Descriptor < 0) return false;
  bool good = SyncDescriptor(temporary.Descriptor);
  const int reason = errno;
  good = CloseDescriptor(temporary.Descriptor) == 0 && good;
  if (!good && errno == 0) errno = reason;
  temporary.Descriptor = -1;
  return good;
}

void DiscardTemporary(DurableTemporary &temporary) {
  const int reason = errno;
  if (temporary.Descriptor >= 0) CloseDescriptor(temporary.Descriptor);
  temporary.Descriptor = -1;
  if (!temporary.Path.empty()) std::remove(temporary.Path.c_str());
  errno = reason;
}

bool SyncFolderOf(const std::string &path) {
#if defined(_WIN32)
  // The system keeps a folder's entries with the file written through.
  (void)path;
  return true;
#else
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool good = SyncDescriptor(descriptor);
  close(descriptor);
  return good;
#endif
}

PlaceOutcome PlaceTemporary(const std::string &temporaryPath, const std::string &target,
                            bool mayReplace) {
#if defined(_WIN32)
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (mayReplace ? MOVEFILE_REPLACE_EXISTING : 0);
  const bool moved = MoveFileExA(temporaryPath.c_str(), target.c_str(), flags) != 0;
  if (!moved) {
    const DWORD why = GetLastError();
    std::remove(temporaryPath.c_str());
    if (why == ERROR_ALREADY_EXISTS || why == ERROR_FILE_EXISTS) return PlaceOutcome::Occupied;
    errno = why == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return PlaceOutcome::Failed;
  }
  return PlaceOutcome::Placed;
#else
  const bool moved = mayReplace ? rename(temporaryPath.c_str(), target.c_str()) == 0
                                : RenameWithoutReplacing(temporaryPath.c_str(), target.c_str());
  if (!moved) {
    const int reason = errno;
    unlink(temporaryPath.c_str());
    errno = reason;
    return reason == EEXIST ? PlaceOutcome::Occupied : PlaceOutcome::Failed;
  }
  if (!SyncFolderOf(target)) return PlaceOutcome::Failed;
  return PlaceOutcome::Placed;
#endif
}

PlaceOutcome WriteFileDurably(const std::string &target, const void *bytes, size_t size,
                              bool mayReplace) {
  DurableTemporary temporary;
  if (!CreateTemporaryBeside(target, temporary)) return PlaceOutcome::Failed;
  if (!WriteAll(temporary.Descriptor, bytes, size) || !SyncAndClose(temporary)) {
    DiscardTemporary(temporary);
    return PlaceOutcome::Failed;
  }
  return PlaceTemporary(temporary.Path, target, mayReplace);
}

int32_t RemoveStaleTemporaries(const std::string &target) {
  fs::path folder = fs::path(target).parent_path();
  if (folder.empty()) folder = ".";
  const std::string targetName = fs::path(target).filename().string();
  std::error_code code;
  fs::directory_iterator entries(folder, code);
  if (code) return 0;
  const auto now = fs::file_time_type::clock::now();
  int32_t removed = 0;
  for (const fs::directory_entry &entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!IsTemporaryOf(name, targetName)) continue;
    if (!entry.is_regular_file(code) || entry.is_symlink(code)) continue;
    const auto changed = fs::last_write_time(entry.path(), code);
    if (code || now - changed < StaleAfter) continue;
    if (!TakeStale(entry.path().string())) continue;
    if (std::remove(entry.path().string().c_str()) == 0) ++removed;
  }
  return removed;
}

} // namespace hostkit
