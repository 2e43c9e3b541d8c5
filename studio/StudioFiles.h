// Files the studio makes: where the frames of a saved sequence go, and the
// stroke file. No state.
#pragma once

#include "hostkit/HostSession.h"

#include <cstdint>
#include <string>
#include <vector>

namespace studio {

// Where each frame of a saved sequence goes: folder/NAME.png, NAME being the
// input frame's own name (frameNNNN without one). Names never collide: a
// name an earlier frame took (in any letter case) gets the frame's number,
// NAME-NNNN.png.
std::vector<std::string> SequenceFramePaths(const std::string &folder,
                                            const std::vector<std::string> &inputs);

// The files that saving would replace: path itself, or each frame's path.
std::vector<std::string> ExistingTargets(const std::vector<std::string> &paths);

// The stroke in the format solvane --stroke reads ("x y" a line, each number
// in its shortest form that reads back the same), written under a temporary
// name and renamed; false with a message when it cannot be.
bool WriteStrokeFile(const std::string &path, const std::vector<standin::StrokePoint> &points,
                     std::string &error);

} // namespace studio
