// A plug-in with one deliberate fault, for showing that "solvane validate"
// catches it: every entry point forwards to the real Solvane library beside
// this one, and the fault chosen at build time (BROKEN_...) is added around
// one of them. Owns the handle of the real library and its entry points,
// loaded on first use on the host's thread.
#include "platform/interface/HostInterface.h"
#include "platform/interface/PlugInToolbox.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#if defined(_WIN32)
#include <windows.h>
#define BROKEN_EXPORT extern "C" __declspec(dllexport)
#else
#include <dlfcn.h>
#define BROKEN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

struct RealPlugin {
  PI_OpenFunction Open;
  PI_CloseFunction Close;
  PI_AboutFunction About;
  PI_WorkFunction Work;
  PI_SequenceStartFunction SequenceStart;
  PI_StartFunction Start;
  PI_FinishFunction Finish;
  PI_SequenceFinishFunction SequenceFinish;
  PI_ParametersFunction Parameters;
  PI_MsgFunction Msg;
};

// The folder of this library, with its separator.
std::string OwnFolder() {
#if defined(_WIN32)
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&OwnFolder), &self);
  char path[MAX_PATH] = "";
  GetModuleFileNameA(self, path, MAX_PATH);
#else
  Dl_info info{};
  dladdr(reinterpret_cast<void *>(&OwnFolder), &info);
  const char *path = info.dli_fname != nullptr ? info.dli_fname : "";
#endif
  std::string text = path;
  const size_t cut = text.find_last_of("/\\");
  return cut == std::string::npos ? "./" : text.substr(0, cut + 1);
}

template <typename T> void Resolve(void *library, const char *name, T &out) {
#if defined(_WIN32)
  out = reinterpret_cast<T>(
      reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name)));
#else
  out = reinterpret_cast<T>(dlsym(library, name));
#endif
  if (out == nullptr) std::abort();
}

const RealPlugin &Real() {
  static RealPlugin real = [] {
    RealPlugin r{};
    const std::string path = OwnFolder() + REAL_PLUGIN_FILE;
#if defined(_WIN32)
    void *library = LoadLibraryA(path.c_str());
#else
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (library == nullptr) std::abort();
    Resolve(library, "PI_Open", r.Open);
    Resolve(library, "PI_Close", r.Close);
    Resolve(library, "PI_About", r.About);
    Resolve(library, "PI_Work", r.Work);
    Resolve(library, "PI_SequenceStart", r.SequenceStart);
    Resolve(library, "PI_Start", r.Start);
    Resolve(library, "PI_Finish", r.Finish);
    Resolve(library, "PI_SequenceFinish", r.SequenceFinish);
    Resolve(library, "PI_Parameters", r.Parameters);
    Resolve(library, "PI_Msg", r.Msg);
    return r;
  }();
  return real;
}

} // namespace

// Only the last leaked block is remembered, through a volatile pointer of
// external linkage, so that the optimiser cannot drop the allocation.
void *volatile BrokenLastLost = nullptr;

BROKEN_EXPORT int32_t SOLVANE_CDECL PI_Open(FilterRecord *record) {
  const int32_t result = Real().Open(record);
#if defined(BROKEN_TOOLBOX_LEAK)
  // A toolbox block that is never released.
  alloue_memoire(16);
#elif defined(BROKEN_HEAP_LEAK)
  // Heap memory that is never released, touched so that it is resident.
  void *lost = std::malloc(64 * 1024);
  if (lost != nullptr) std::memset(lost, 1, 64 * 1024);
  BrokenLastLost = lost;
#endif
  return result;
}

#if defined(BROKEN_BAND_ROWS)
int32_t SOLVANE_CDECL NoBand(int32_t, int32_t, int32_t, void *) { return 1; }
#endif

BROKEN_EXPORT int32_t SOLVANE_CDECL PI_Work(FilterRecord *record) {
  const int32_t result = Real().Work(record);
#if defined(BROKEN_FP_TRAP)
  volatile double zero = 0.0;
  volatile double quotient = 1.0 / zero;
  (void)quotient;
#elif defined(BROKEN_FP_SETTINGS)
  // Masks every trap and leaves it so.
  _mm_setcsr(_mm_getcsr() | 0x1F80u);
#elif defined(BROKEN_BAND_ROWS)
  // One more call of service 968 that passes a row beyond the image.
  static int32_t data = 0;
  ImageBlock *image = record->Image;
  if (image != nullptr && record->ServiceCall != nullptr) {
    HostWord block[8] = {reinterpret_cast<HostWord>(&NoBand), 0,
                         static_cast<HostWord>(image->Height)};
    block[3] = reinterpret_cast<HostWord>(&data);
    record->ServiceCall(record, ServiceRunOnAllProcessors, block);
  }
#elif defined(BROKEN_OUTSIDE_BAND)
  ImageBlock *image = record->Image;
  if (image != nullptr && image->Pixels != nullptr && image->Width > 0 && image->Height > 2)
    image->Pixels[0] ^= 0x40;
#elif defined(BROKEN_HANG)
  ImageBlock *image = record->Image;
  if (image != nullptr && image->Width == 9 && image->Height == 1)
    for (;;) {
      // The asm keeps the loop from being optimised away.
      __asm__ volatile("" ::: "memory");
    }
#endif
  return result;
}

BROKEN_EXPORT int32_t SOLVANE_CDECL PI_Parameters(FilterRecord *record, int32_t unused) {
  const int32_t result = Real().Parameters(record, unused);
#if defined(BROKEN_LOCALE)
  std::setlocale(LC_NUMERIC, "C");
#endif
  return result;
}

BROKEN_EXPORT int32_t SOLVANE_CDECL PI_Close(FilterRecord *record) { return Real().Close(record); }
BROKEN_EXPORT int32_t SOLVANE_CDECL PI_About(FilterRecord *record) { return Real().About(record); }
BROKEN_EXPORT int32_t SOLVANE_CDECL PI_SequenceStart(FilterRecord *record, int32_t frames) {
  return Real().SequenceStart(record, frames);
}
BROKEN_EXPORT int32_t SOLVANE_CDECL PI_Start(FilterRecord *record, double position, int32_t a,
                                             int32_t b) {
  return Real().Start(record, position, a, b);
}
BROKEN_EXPORT void SOLVANE_CDECL PI_Finish(FilterRecord *record) { Real().Finish(record); }
BROKEN_EXPORT void SOLVANE_CDECL PI_SequenceFinish(FilterRecord *record) {
  Real().SequenceFinish(record);
}
BROKEN_EXPORT int32_t SOLVANE_CDECL PI_Msg(FilterRecord *record, int32_t code, int32_t window,
                                           int32_t *data) {
  return Real().Msg(record, code, window, data);
}
