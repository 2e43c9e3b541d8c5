// Files the studio makes: where the frames of a saved sequence go, and the
// stroke file. No state.
#pragma once

#include "hostkit/HostSession.h"
#include "hostkit/png/PngImage.h"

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

// Where a copied command writes: NAME-lit.png beside a single image, the
// folder "lit/" beside the first frame of a sequence (the slash makes it a
// folder for solvane render).
std::string SingleOutputPath(const std::string &input);
std::string SequenceOutputFolder(const std::string &firstFrame);

// The solvane tool beside the running studio, or "solvane" (found on PATH).
std::string ToolBesideStudio();

// A lit image written while the user waits and the render is over: filtered
// and compressed on every processor (the same bytes as on one).
bool WriteLitPng(const std::string &path, const hostkit::RgbaImage &image, std::string &error);

// The files that saving would replace: path itself, or each frame's path.
std::vector<std::string> ExistingTargets(const std::vector<std::string> &paths);

// The stroke in the format solvane --stroke reads ("x y" a line, each number
// in its shortest form that reads back the same), written under a temporary
// name and renamed; false with a message when it cannot be.
bool WriteStrokeFile(const std::string &path, const std::vector<hostkit::StrokePoint> &points,
                     std::string &error);

} // namespace studio
