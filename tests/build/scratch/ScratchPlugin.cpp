// A stand-in for the product DLL that the table check must accept or refuse:
// the ten entry points, and on request one of the faults the check exists to
// catch. Holds no state.
#include <cstdint>

#if !defined(SCRATCH_NO_TOOLBOX)
extern "C" __declspec(dllimport) int32_t TBInit(void *record, double version);
#endif
#if defined(SCRATCH_STAND_IN_CALL)
extern "C" __declspec(dllimport) void TBUReset();
#endif
#if defined(SCRATCH_RUNTIME)
#include <stdexcept>
#include <string>
#endif

extern "C" {
int32_t PI_Open(void *record) {
#if defined(SCRATCH_STAND_IN_CALL)
  TBUReset();
#endif
#if defined(SCRATCH_NO_TOOLBOX)
  return record != nullptr;
#else
  return TBInit(record, 1.0);
#endif
}
int32_t PI_Close(void *) { return 1; }
int32_t PI_About(void *) { return 1; }
int32_t PI_Work(void *record) {
#if defined(SCRATCH_RUNTIME)
  // Exceptions and std::string pull in libgcc's and libstdc++'s DLLs when
  // they are not linked statically.
  try {
    if (record == nullptr) throw std::runtime_error(std::string("no record"));
  } catch (const std::exception &e) {
    return static_cast<int32_t>(e.what()[0]);
  }
#endif
  return record != nullptr;
}
int32_t PI_SequenceStart(void *) { return 1; }
int32_t PI_Start(void *) { return 1; }
void PI_Finish(void *) {}
void PI_SequenceFinish(void *) {}
int32_t PI_Parameters(void *) { return 1; }
int32_t PI_Msg(void *) { return 1; }
int32_t PI_Extra(void *) { return 1; }
}
