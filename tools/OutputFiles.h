// The files a command is about to write: whether an output is one of the
// inputs (the same file by identity, whatever its name), which outputs
// already exist and may be replaced, and why a file cannot be written.
// No state.
#pragma once

#include <string>
#include <vector>

namespace solvanetool {

// The input that path is, by device and file number (links, other spellings
// of the name and hard links included); -1 when it is none of them.
class InputFiles {
public:
  explicit InputFiles(const std::vector<std::string> &paths);
  int32_t IndexOf(const std::string &path) const;

private:
  struct Identity {
    unsigned long long Device = 0, Index = 0;
    bool operator<(const Identity &other) const {
      return Device != other.Device ? Device < other.Device : Index < other.Index;
    }
  };
  static bool IdentityOf(const std::string &path, Identity &identity);
  std::vector<std::pair<Identity, int32_t>> Known; // sorted
};

// The paths that name an existing file (not a folder).
std::vector<std::string> ExistingFiles(const std::vector<std::string> &paths);

// Whether the existing outputs may be replaced: with yes at once; else the
// user is asked on a terminal; without one the run is refused. -1 to go on,
// else the exit status, the line said.
int AgreeToReplace(const std::vector<std::string> &existing, bool yes);

// Why path cannot be written, as a parenthesised reason ("(the folder d does
// not exist)"), or "" when nothing is found in its way.
std::string WhyCannotWrite(const std::string &path);

} // namespace solvanetool
