// Path rules of the preset files and the few operating-system calls they
// need: the nearest existing directory, the ".light" extension, splitting a
// chosen path, and testing, moving and removing a file. No state.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr const char PresetExtension[] = ".light";

// Cuts directory (a zero-terminated text) back until it names a directory
// that exists and that the system spells exactly so, or is empty. The
// process's working directory is the same afterwards as before.
void CutToNearestExistingDirectory(char *directory);

// True when the last six characters are ".light", ignoring letter case.
bool HasPresetExtension(const char *path);

// Splits path at its last '\' or '/' into directory and name (without a
// separator the directory is empty). False, and both outputs untouched, when
// either part does not fit its buffer with its terminating zero.
bool SplitPresetPath(const char *path, char *directory, size_t directorySize, char *name,
                     size_t nameSize);

bool PresetFileExists(const char *path);

// What a path names, following symbolic links.
enum class PresetPathKind { Missing, RegularFile, Other };
PresetPathKind KindOfPresetPath(const char *path);

// A whole file's bytes, from the general heap; released with ReleasePresetBytes.
struct PresetBytes {
  char *Bytes = nullptr;
  size_t Size = 0;
};
// False, with nothing held, when the file cannot be read whole or is larger
// than any preset (16 MiB).
bool ReadPresetBytes(const char *path, PresetBytes *bytes);
void ReleasePresetBytes(PresetBytes *bytes);
// Writes the bytes over the file in place, keeping the file itself (its
// owner and permissions): for directories in which it cannot be replaced.
bool WritePresetBytesInPlace(const char *path, const PresetBytes &bytes);
bool RemovePresetFile(const char *path);
// Creates an empty file at path, never over one that is there nor through
// a link; false when the name is taken or the folder takes no new file.
bool CreateFreshPresetFile(const char *path);
// Whether the file was last changed more than `seconds` ago.
bool PresetFileOlderThan(const char *path, int32_t seconds);
// The file's bytes on the disk; false when they cannot be flushed.
bool FlushPresetFile(const char *path);
// Puts from under the name to, replacing the file there in one step, and
// flushes the folder: the name holds the old file or the new one, never
// neither, whenever the process ends.
bool ReplacePresetFile(const char *from, const char *to);
