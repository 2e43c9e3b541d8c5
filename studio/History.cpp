// The undo steps and their cursor. State: the History's steps.
#include "studio/History.h"

namespace studio {

// With steps A, B, C and the cursor on B, recording D leaves A, B, D.
void History::Record(const EditState &state) {
  if (!Steps.empty() && Steps[Cursor] == state) return;
  if (!Steps.empty()) Steps.resize(Cursor + 1);
  Steps.push_back(state);
  // Dropping the oldest step shifts the indices, so the cursor is set afterwards.
  if (Steps.size() > Limit) Steps.erase(Steps.begin());
  Cursor = Steps.size() - 1;
}

std::optional<EditState> History::Undo() {
  if (!CanUndo()) return std::nullopt;
  // The cursor moves first, so the returned step is already current.
  return Steps[--Cursor];
}

std::optional<EditState> History::Redo() {
  if (!CanRedo()) return std::nullopt;
  return Steps[++Cursor];
}

void History::ReplaceCurrent(const EditState &state) {
  if (Steps.empty())
    Steps.push_back(state);
  else
    Steps[Cursor] = state;
}

} // namespace studio
