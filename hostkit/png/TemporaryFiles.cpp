// The table of temporary files being written (see the header). A slot's path
// is written before its flag is set and the flag cleared before the slot is
// reused, so the handler never reads a path being written.
#include "hostkit/png/TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#define SOLVANE_UNLINK _unlink
#else
#include <unistd.h>
#define SOLVANE_UNLINK unlink
#endif

namespace solvanetool {
namespace {

constexpr int Slots = 64;
constexpr size_t PathRoom = 4096;

// 0 free, 1 claimed by a writer, 2 holding a path the handler may remove.
std::atomic<int> SlotState[Slots];
char SlotPath[Slots][PathRoom];
// Creations under way, and whether the handler has begun removing: a file
// made between the handler's removal and the process's end would stay.
std::atomic<int> Creating{0};
std::atomic<bool> Closing{false};

} // namespace

int RememberTemporary(const std::string &path) {
  if (path.size() >= PathRoom) return -1;
  for (int i = 0; i < Slots; ++i) {
    int expected = 0;
    if (!SlotState[i].compare_exchange_strong(expected, 1)) continue;
    std::memcpy(SlotPath[i], path.c_str(), path.size() + 1);
    SlotState[i].store(2, std::memory_order_release);
    return i;
  }
  return -1;
}

void ForgetTemporary(int slot) {
  if (slot >= 0 && slot < Slots) SlotState[slot].store(0, std::memory_order_release);
}

FILE *CreateTemporary(const std::string &path, int &slot) {
  slot = -1;
  Creating.fetch_add(1);
  if (Closing.load()) {
    Creating.fetch_sub(1);
    errno = EINTR;
    return nullptr;
  }
  slot = RememberTemporary(path);
  FILE *file = std::fopen(path.c_str(), "wb");
  Creating.fetch_sub(1);
  if (file == nullptr) {
    const int reason = errno;
    ForgetTemporary(slot);
    slot = -1;
    errno = reason;
  }
  return file;
}

void RemoveTemporariesNow() {
  Closing.store(true);
  // A creation on another thread ends within moments; on this thread (the
  // handler interrupted it) it cannot go on, and its file, made or not, is
  // already in the table. The bound keeps a stuck file system from holding
  // the end for ever.
  for (long spins = 0; Creating.load() != 0 && spins < 200000000L; ++spins) {
  }
  for (int i = 0; i < Slots; ++i)
    if (SlotState[i].load(std::memory_order_acquire) == 2) SOLVANE_UNLINK(SlotPath[i]);
}

} // namespace solvanetool
