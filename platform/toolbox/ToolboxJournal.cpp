// The journal of every call the plug-in makes into the toolbox (but the
// escape test), as "name arg arg ...", for tests and the host kit.
// Owns the journal and its lock; callable from any thread.
#include "platform/toolbox/ToolboxState.h"

// Entries never move once appended (a deque), so TBUCallAt's pointers stay
// valid until the journal is cleared.
static std::mutex JournalLock;
static std::deque<std::string> Journal;

void JournalCall(const char *name, std::initializer_list<int32_t> arguments) {
  std::string line = name;
  for (int32_t a : arguments) {
    line += ' ';
    line += std::to_string(a);
  }
  std::lock_guard<std::mutex> lock(JournalLock);
  Journal.push_back(std::move(line));
}

void ClearJournal() {
  std::lock_guard<std::mutex> lock(JournalLock);
  Journal.clear();
}

extern "C" {

int32_t SOLVANE_CDECL TBUCallCount(void) {
  std::lock_guard<std::mutex> lock(JournalLock);
  return static_cast<int32_t>(Journal.size());
}

const char *SOLVANE_CDECL TBUCallAt(int32_t index) {
  std::lock_guard<std::mutex> lock(JournalLock);
  if (index < 0 || static_cast<size_t>(index) >= Journal.size()) return nullptr;
  return Journal[static_cast<size_t>(index)].c_str();
}

void SOLVANE_CDECL TBUClearCalls(void) { ClearJournal(); }

} // extern "C"
