// Loading a plug-in library by path and finding its ten entry points, as the
// host does before it opens a plug-in. Owns only the handle of each loaded
// library (one per PluginLibrary).
#include "hostkit/PluginLibrary.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hostkit {

// Turns a library path into a table of ten callable entry points, or into one line saying why not.
// Load opens the file, looks up each name in this table, stores the pointers by index and asks
// MissingEntryPoints what is still null before it keeps anything. The order here is therefore
// shared with the cases of AssignSlot and SlotSet: a name moved in one place alone would put a
// function in a slot of another type. The handle and the pointers found through it live and die
// together, across moves as well as Unload.
const char *const EntryPointNames[10] = {
    "PI_Open",  "PI_Close",  "PI_About",          "PI_Work",       "PI_SequenceStart",
    "PI_Start", "PI_Finish", "PI_SequenceFinish", "PI_Parameters", "PI_Msg"};

namespace {

// The slots of PluginEntryPoints in the order of EntryPointNames, as untyped
// function pointers: one table serves both the check and the resolution.
using AnyFunction = void (*)(void);

// Casts the untyped pointer back to the slot's own function type, since it may only be called
// through the type it really has. A null f leaves the slot null, which SlotSet then reports.
void AssignSlot(PluginEntryPoints &entry, int index, AnyFunction f) {
  switch (index) {
  case 0: entry.Open = reinterpret_cast<PI_OpenFunction>(f); break;
  case 1: entry.Close = reinterpret_cast<PI_CloseFunction>(f); break;
  case 2: entry.About = reinterpret_cast<PI_AboutFunction>(f); break;
  case 3: entry.Work = reinterpret_cast<PI_WorkFunction>(f); break;
  case 4: entry.SequenceStart = reinterpret_cast<PI_SequenceStartFunction>(f); break;
  case 5: entry.Start = reinterpret_cast<PI_StartFunction>(f); break;
  case 6: entry.Finish = reinterpret_cast<PI_FinishFunction>(f); break;
  case 7: entry.SequenceFinish = reinterpret_cast<PI_SequenceFinishFunction>(f); break;
  case 8: entry.Parameters = reinterpret_cast<PI_ParametersFunction>(f); break;
  case 9: entry.Msg = reinterpret_cast<PI_MsgFunction>(f); break;
  default: break;
  }
}

bool SlotSet(const PluginEntryPoints &entry, int index) {
  switch (index) {
  case 0: return entry.Open != nullptr;
  case 1: return entry.Close != nullptr;
  case 2: return entry.About != nullptr;
  case 3: return entry.Work != nullptr;
  case 4: return entry.SequenceStart != nullptr;
  case 5: return entry.Start != nullptr;
  case 6: return entry.Finish != nullptr;
  case 7: return entry.SequenceFinish != nullptr;
  case 8: return entry.Parameters != nullptr;
  case 9: return entry.Msg != nullptr;
  default: return false;
  }
}

#if defined(_WIN32)
void *OpenLibrary(const std::string &path, std::string &reason) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    char text[512] = "";
    // The code is read straight after the failure, because later system calls may overwrite it.
    DWORD code = GetLastError();
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    reason = text[0] ? text : "error " + std::to_string(code);
    // System messages end in a line break; stripping it keeps the caller's error on one line.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
      reason.pop_back();
  }
  return reinterpret_cast<void *>(module);
}
AnyFunction FindSymbol(void *handle, const char *name) {
  return reinterpret_cast<AnyFunction>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseLibrary(void *handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void *OpenLibrary(const std::string &path, std::string &reason) {
  // A bare file name would be searched for on the library path; the host
  // means the file it was given.
  std::string where = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW resolves the library's undefined functions here, so a missing dependency fails the
  // load instead of a later call. RTLD_LOCAL keeps its symbols from resolving those of libraries
  // loaded afterwards.
  void *handle = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char *text = dlerror();
    reason = text ? text : "unknown reason";
  }
  return handle;
}
AnyFunction FindSymbol(void *handle, const char *name) {
  return reinterpret_cast<AnyFunction>(dlsym(handle, name));
}
void CloseLibrary(void *handle) { dlclose(handle); }
#endif

} // namespace

// An empty result means the table is complete, which is the test Load relies on.
std::vector<std::string> MissingEntryPoints(const PluginEntryPoints &entry) {
  std::vector<std::string> missing;
  for (int i = 0; i < 10; ++i)
    if (!SlotSet(entry, i)) missing.push_back(EntryPointNames[i]);
  return missing;
}

PluginLibrary::~PluginLibrary() { Unload(); }

PluginLibrary::PluginLibrary(PluginLibrary &&other) noexcept
    : Handle(other.Handle), EntryPoints(other.EntryPoints),
      LibraryPath(std::move(other.LibraryPath)) {
  // Without this both objects would close the same handle on destruction.
  other.Handle = nullptr;
  other.EntryPoints = {};
}

PluginLibrary &PluginLibrary::operator=(PluginLibrary &&other) noexcept {
  if (this != &other) {
    // Releases the library held so far before its handle is overwritten; the self-check above
    // keeps an object from unloading what it is about to keep.
    Unload();
    Handle = other.Handle;
    EntryPoints = other.EntryPoints;
    LibraryPath = std::move(other.LibraryPath);
    other.Handle = nullptr;
    other.EntryPoints = {};
  }
  return *this;
}

bool PluginLibrary::Load(const std::string &path, std::string &error) {
  // The previous library goes first, so a failed Load leaves the object empty, not with its old
  // plug-in.
  Unload();
  std::string reason;
  void *handle = OpenLibrary(path, reason);
  if (handle == nullptr) {
    error = "cannot load plug-in library " + path + ": " + reason;
    return false;
  }
  // Resolved into a local, so the members stay empty until all ten are known to be there.
  PluginEntryPoints entry;
  for (int i = 0; i < 10; ++i)
    AssignSlot(entry, i, FindSymbol(handle, EntryPointNames[i]));
  std::vector<std::string> missing = MissingEntryPoints(entry);
  if (!missing.empty()) {
    error = path + " lacks ";
    for (size_t i = 0; i < missing.size(); ++i)
      error += (i ? ", " : "") + missing[i];
    // The object does not own this handle yet, so Unload would not close it.
    CloseLibrary(handle);
    return false;
  }
  Handle = handle;
  EntryPoints = entry;
  LibraryPath = path;
  return true;
}

// Pointers copied from Entry() earlier are dangling after this. Calling it again, or with nothing
// loaded, does nothing.
void PluginLibrary::Unload() {
  if (Handle != nullptr) CloseLibrary(Handle);
  Handle = nullptr;
  EntryPoints = {};
  LibraryPath.clear();
}

std::string DefaultPluginPath() {
#if defined(_WIN32)
  char path[MAX_PATH] = "";
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::filesystem::path self(std::string(path, length));
  return (self.parent_path() / "Solvane.dll").string();
#else
  std::error_code code;
  // The error_code form reports failure without throwing and returns an empty path, which leaves
  // just the bare file name below.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
  return (self.parent_path() / "libSolvane.so").string();
#endif
}

} // namespace hostkit
