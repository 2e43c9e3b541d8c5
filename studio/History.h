// Undo and redo of the panel's settings and the light: each step is the
// whole state the user can edit (every box, tick and choice of the panel,
// the light's X and Y, the colour range the Colors button last took), and
// moving through the steps is played back as the user's own edits so that
// the plug-in sees every one. State: the steps and the cursor of one History.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace studio {

struct EditState {
  // Panel item → its value as the user would type or choose it: a box's
  // value in full precision, a tick's 0 or 1, a popup's value.
  std::map<int32_t, std::string> Values;
  std::string Gradient; // the colour range given to the Colors button ("" the host's own)
  bool operator==(const EditState &other) const {
    return Values == other.Values && Gradient == other.Gradient;
  }
  bool operator!=(const EditState &other) const { return !(*this == other); }
};

class History {
public:
  // The state after a user's edit: a new step when it differs from the
  // current one (the steps undone before it are dropped).
  void Record(const EditState &state);
  // The step before / after the current one, which becomes current; nullopt
  // at either end.
  std::optional<EditState> Undo();
  std::optional<EditState> Redo();
  bool CanUndo() const { return Cursor > 0; }
  bool CanRedo() const { return Cursor + 1 < Steps.size(); }
  // After playing a step back the panel may hold it a little differently (a
  // box that refused): the current step becomes what it really holds.
  void ReplaceCurrent(const EditState &state);
  size_t Size() const { return Steps.size(); }

  // Steps kept; the oldest go first.
  static constexpr size_t Limit = 500;

private:
  std::vector<EditState> Steps;
  size_t Cursor = 0;
};

} // namespace studio
