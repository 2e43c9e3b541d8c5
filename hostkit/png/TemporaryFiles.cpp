// The table of temporary files being written (see the header). A slot's path
// is written before its flag is set and the flag cleared before the slot is
// reused, so the handler never reads a path being written.
#include "hostkit/png/TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#define SOLVANE_UNLINK _unlink
#else
#include <unistd.h>
#define SOLVANE_UNLINK unlink
#endif

namespace hostkit {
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

bool CreateTemporary(const std::string &target, hostkit::DurableTemporary &file, int &slot) {
  slot = -1;
  Creating.fetch_add(1);
  bool made = false;
  int reason = EINTR;
  // The name is remembered before the file exists, so that the handler
  // removes it whatever moment it comes; a name that another writer took
  // is forgotten and another tried.
  for (int attempt = 0; attempt < 8 && !Closing.load(); ++attempt) {
    const std::string path = hostkit::TemporaryNameBeside(target);
    slot = RememberTemporary(path);
    made = hostkit::CreateTemporaryNamed(path, file);
    reason = errno;
    if (made) break;
    ForgetTemporary(slot);
    slot = -1;
    if (reason != EEXIST) break;
  }
  Creating.fetch_sub(1);
  errno = reason;
  return made;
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

} // namespace hostkit
