// File names the studio makes: where the frames of a saved sequence go.
// No state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace studio {

// folder/NAME.png, NAME being the input frame's own file name (or
// frameNNNN.png when it has none).
std::string SequenceFramePath(const std::string &folder, const std::string &input, int32_t frame);

// The files that saving would replace: path itself, or each frame's path.
std::vector<std::string> ExistingTargets(const std::vector<std::string> &paths);

} // namespace studio
