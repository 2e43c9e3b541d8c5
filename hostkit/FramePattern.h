// Output names of a sequence's frames from a pattern such as
// "out/frame%04d.png", the same for the tool's -o and the studio's export.
// No state.
#pragma once

#include <cstdint>
#include <string>

namespace hostkit {

// Whether the pattern holds exactly one integer conversion, of at most three
// width digits ('%%' stands for '%').
bool IsFramePattern(const std::string &pattern);
// The pattern with the frame's number (its place in the whole sequence, from 0).
std::string FramePatternPath(const std::string &pattern, int32_t frame);

} // namespace hostkit
