// Output files: identity of inputs, replacing existing outputs, reasons a
// write fails (see the header). No state.
#include "tools/OutputFiles.h"

#include "tools/Confirm.h"
#include "tools/ToolOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace solvanetool {

// False means the path names nothing that can be opened or queried. On both branches a link is
// followed to its target, so a link and the file behind it get one identity.
bool InputFiles::IdentityOf(const std::string &path, Identity &identity) {
#if defined(_WIN32)
  // An access of 0 asks for attributes only, and backup semantics let a directory be opened too.
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!known) return false;
  identity.Device = info.dwVolumeSerialNumber;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  identity.Index =
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
#else
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  identity.Device = static_cast<unsigned long long>(status.st_dev);
  identity.Index = static_cast<unsigned long long>(status.st_ino);
  return true;
#endif
}

InputFiles::InputFiles(const std::vector<std::string> &paths) {
  for (size_t i = 0; i < paths.size(); ++i) {
    Identity identity;
    // An input without an identity is skipped, so the stored number is the place in paths, not in
    // Known.
    if (IdentityOf(paths[i], identity)) Known.emplace_back(identity, int32_t(i));
  }
  std::sort(Known.begin(), Known.end());
}

int32_t InputFiles::IndexOf(const std::string &path) const {
  Identity identity;
  if (Known.empty() || !IdentityOf(path, identity)) return -1;
  // The -1 sorts before every stored index, so the search lands on the first entry of this
  // identity: a file given as inputs 2 and 5 yields 2.
  auto at = std::lower_bound(Known.begin(), Known.end(), std::make_pair(identity, int32_t(-1)));
  // The search may stop at the next larger identity; equality is tested as neither being less, as
  // Identity has only that operator.
  return at != Known.end() && !(identity < at->first) && !(at->first < identity) ? at->second : -1;
}

std::vector<std::string> ExistingFiles(const std::vector<std::string> &paths) {
  std::vector<std::string> existing;
  std::error_code code;
  // With the error code these calls do not throw, and a path whose status cannot be read counts as
  // not existing.
  for (const std::string &path : paths)
    if (fs::exists(path, code) && !fs::is_directory(path, code)) existing.push_back(path);
  return existing;
}

int AgreeToReplace(const std::vector<std::string> &existing, bool yes) {
  if (existing.empty() || yes) return -1;
  const std::string what = existing.size() == 1
                               ? existing[0] + " exists"
                               : std::to_string(existing.size()) + " of the output files exist (" +
                                     existing[0] + ", ...)";
  // Without a terminal nobody could answer, so the run is refused before the question is put.
  if (!StdinIsTerminal())
    return Refuse(what + "; --yes (-y) replaces " + (existing.size() == 1 ? "it" : "them"));
  if (AskYesNo("solvane: " + what + ". Replace " + (existing.size() == 1 ? "it" : "them") + "?",
               "y", "N"))
    return -1;
  std::fprintf(stderr, "solvane: nothing rendered; %s not replaced\n",
               existing.size() == 1 ? existing[0].c_str() : "the output files");
  return ExitStopped;
}

std::string WhyCannotWrite(const std::string &path) {
  std::error_code code;
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (!fs::exists(folder, code)) return "(the folder " + folder.string() + " does not exist)";
  if (!fs::is_directory(folder, code)) return "(" + folder.string() + " is not a folder)";
  if (fs::is_directory(path, code)) return "(it is a directory)";
  FILE *file = nullptr;
  if (fs::exists(path, code)) {
    // This mode opens for writing without truncating, so the existing content survives the test.
    file = std::fopen(path.c_str(), "r+b");
  } else {
    // A new output is tested through a probe in its folder, so no empty output is left behind if
    // the command stops later.
    const fs::path probe = folder / ".solvane-write-probe";
    file = std::fopen(probe.string().c_str(), "wb");
    if (file != nullptr) {
      std::fclose(file);
      fs::remove(probe, code);
      return "";
    }
  }
  // Both failed opens arrive here with no call in between, so errno is still theirs.
  if (file == nullptr) return std::string("(") + std::strerror(errno) + ")";
  std::fclose(file);
  return "";
}

} // namespace solvanetool
