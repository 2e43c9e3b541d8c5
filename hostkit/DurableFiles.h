// Files that count only once they are whole on the disk: a temporary made
// beside its target under a name of its own, written in full, flushed to the
// disk with its folder, and only then put under the target's name, replacing
// a file there or never doing so. Temporaries left by a killed process are
// found and removed by the next writer of the same target. No state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hostkit {

// A temporary being written. While it is open, its writer holds a lock on
// it, by which another process tells a live temporary from a stale one.
struct DurableTemporary {
  int Descriptor = -1;
  std::string Path;
};

// The name a temporary of target takes: target's path followed by this and
// sixteen hexadecimal digits.
inline constexpr const char TemporaryInfix[] = ".tmp-";

// A fresh temporary beside target, created exclusively (never through a
// link, never over a file that is there). False with errno set when the
// folder takes no new file.
bool CreateTemporaryBeside(const std::string &target, DurableTemporary &temporary);
// The name such a temporary would take, for a caller that must remember it
// (a signal handler's table) before it exists.
std::string TemporaryNameBeside(const std::string &target);
// Creates exactly that name; false with errno (EEXIST: pick another name).
bool CreateTemporaryNamed(const std::string &path, DurableTemporary &temporary);

// Every byte, or false with errno (ENOSPC on a full disk).
bool WriteAll(int descriptor, const void *bytes, size_t size);
// The file's bytes on the disk, then the descriptor closed; false, with the
// descriptor closed all the same, when either fails.
bool SyncAndClose(DurableTemporary &temporary);
// Closes and removes a temporary that is not to be kept.
void DiscardTemporary(DurableTemporary &temporary);

enum class PlaceOutcome {
  Placed,   // the temporary is now the target, flushed with its folder
  Occupied, // a file appeared under the target's name and was left alone
  Failed,   // errno says why; the temporary is removed
};
// Puts a closed temporary under target's name. mayReplace false: only where
// no file is, checked by the file system at that very moment.
PlaceOutcome PlaceTemporary(const std::string &temporaryPath, const std::string &target,
                            bool mayReplace);

// Writes bytes to target through a temporary as above: Failed leaves both
// names as they were.
PlaceOutcome WriteFileDurably(const std::string &target, const void *bytes, size_t size,
                              bool mayReplace = true);

// Flushes the folder that holds path, so that a name just made in it stays.
bool SyncFolderOf(const std::string &path);

// Removes target's temporaries whose writer is gone (no lock held, last
// changed some seconds ago): what a killed process left. Returns how many.
int32_t RemoveStaleTemporaries(const std::string &target);

} // namespace hostkit
