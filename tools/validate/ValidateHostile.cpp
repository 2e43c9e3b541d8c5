// The hostile host's own settings: floating-point traps unmasked the way
// some hosts' runtimes leave them, a process locale with a comma as decimal
// separator, and the process's memory as the system counts it. Owns no
// state; every function acts on the calling thread or the process.
#include "tools/validate/Validate.h"

#include <cfenv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define VALIDATE_X86 1
#endif

#if defined(_WIN32)
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>
#else
#include <unistd.h>
#endif

namespace solvanetool::validate {

namespace {

#if defined(VALIDATE_X86)
// Trap masks: x87 control word bits 0 (invalid), 2 (zero divide), 3
// (overflow); the SSE unit's MXCSR bits 7, 9 and 10.
constexpr uint16_t X87Traps = 0x01 | 0x04 | 0x08;
constexpr uint32_t SseTraps = (1u << 7) | (1u << 9) | (1u << 10);
constexpr uint32_t SseFlags = 0x3F;

uint16_t X87Control() {
  uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

void SetX87Control(uint16_t word) {
  // Pending flags would trap at the next x87 instruction once unmasked.
  __asm__ volatile("fnclex");
  __asm__ volatile("fldcw %0" : : "m"(word));
}
#endif

} // namespace

std::string FloatingPointControl::Text() const {
  char text[64];
  std::snprintf(text, sizeof text, "x87 control 0x%04X, MXCSR control 0x%04X", unsigned(X87),
                unsigned(Sse));
  return text;
}

FloatingPointControl CurrentFloatingPointControl() {
  FloatingPointControl control;
#if defined(VALIDATE_X86)
  control.X87 = X87Control();
  control.Sse = _mm_getcsr() & ~SseFlags;
#else
  std::fenv_t environment;
  std::fegetenv(&environment);
  control.X87 = uint32_t(std::fegetround());
#endif
  return control;
}

void UnmaskFloatingPointTraps() {
#if defined(VALIDATE_X86)
  SetX87Control(uint16_t(X87Control() & ~X87Traps));
  _mm_setcsr((_mm_getcsr() & ~SseFlags) & ~SseTraps);
#else
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

void MaskFloatingPointTraps() {
#if defined(VALIDATE_X86)
  SetX87Control(uint16_t(X87Control() | 0x3F));
  _mm_setcsr((_mm_getcsr() & ~SseFlags) | 0x1F80u);
#endif
}

std::string UseCommaDecimalLocale() {
#if defined(_WIN32)
  const char *const names[] = {"French_France.1252",  "French", "fr-FR",
                               "German_Germany.1252", "German", "de-DE"};
#else
  // LOCPATH may name a folder of locales built with localedef.
  const char *const names[] = {"fr_FR.UTF-8", "fr_FR.utf8", "de_DE.UTF-8", "de_DE.utf8",
                               "fr_FR",       "de_DE",      "fr_FR@euro",  "de_DE@euro"};
#endif
  for (const char *name : names) {
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    const lconv *conv = std::localeconv();
    if (conv != nullptr && conv->decimal_point != nullptr && conv->decimal_point[0] == ',')
      return name;
  }
  std::setlocale(LC_ALL, "C");
  return "";
}

#if defined(_WIN32)

std::string BuildCommaDecimalLocale(std::string &problem) {
  problem = "the Windows C runtime offers no French or German locale here";
  return "";
}

#else

namespace {

// The first executable of that name on PATH, or empty.
std::string FindOnPath(const char *program) {
  const char *path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

} // namespace

std::string BuildCommaDecimalLocale(std::string &problem) {
  const std::string localedef = FindOnPath("localedef");
  if (localedef.empty()) {
    problem = "localedef is not on PATH";
    return "";
  }
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    problem = "no temporary directory";
    return "";
  }
  std::string pattern = (base / "solvane-locales-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    problem = "cannot make a folder under " + base.string();
    return "";
  }
  const std::string folder = pattern;
  // localedef ends with status 1 for mere warnings: the locale it wrote is
  // what counts, tried below.
  const ChildResult built =
      RunChild(localedef, {"-i", "fr_FR", "-f", "UTF-8", folder + "/fr_FR.UTF-8"}, 120);
  const char *kept = std::getenv("LOCPATH");
  const std::string keptPath = kept != nullptr ? kept : "";
  setenv("LOCPATH", folder.c_str(), 1);
  const std::string was = std::setlocale(LC_ALL, nullptr);
  const bool works = !UseCommaDecimalLocale().empty();
  std::setlocale(LC_ALL, was.c_str());
  if (works) return folder;
  if (kept != nullptr)
    setenv("LOCPATH", keptPath.c_str(), 1);
  else
    unsetenv("LOCPATH");
  RemoveLocaleFolder(folder);
  problem = !built.Started ? "localedef could not be started"
            : built.TimedOut ? "localedef did not finish"
                             : "localedef -i fr_FR -f UTF-8 made no usable locale (are the "
                               "locale sources, Debian's package locales, installed?)";
  return "";
}

#endif

void RemoveLocaleFolder(const std::string &folder) {
  if (folder.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

std::string CurrentLocaleText() {
  const char *name = std::setlocale(LC_ALL, nullptr);
  const lconv *conv = std::localeconv();
  std::string text = name != nullptr ? name : "(none)";
  text += " with decimal separator \"";
  text += conv != nullptr && conv->decimal_point != nullptr ? conv->decimal_point : "";
  return text + "\"";
}

uint64_t ProcessMemoryBytes() {
#if defined(_WIN32)
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(),
                            reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&counters),
                            sizeof counters))
    return 0;
  // Not every system fills in the private bytes; the committed and then the
  // resident bytes stand in for them.
  if (counters.PrivateUsage != 0) return counters.PrivateUsage;
  if (counters.PagefileUsage != 0) return counters.PagefileUsage;
  return counters.WorkingSetSize;
#else
  FILE *statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long long size = 0, resident = 0;
  const int got = std::fscanf(statm, "%llu %llu", &size, &resident);
  std::fclose(statm);
  if (got != 2) return 0;
  return uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE));
#endif
}

} // namespace solvanetool::validate
