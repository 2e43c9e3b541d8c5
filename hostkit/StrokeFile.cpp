// Reading a stroke file. No state.
#include "hostkit/StrokeFile.h"

#include "hostkit/HostText.h"

namespace hostkit {

// The stroke is emptied first and filled as lines are accepted, so a failed read can leave earlier
// points in it.
bool ReadStrokeFile(const std::string &path, std::vector<StrokePoint> &stroke, std::string &error) {
  stroke.clear();
  const auto point = [&stroke](const std::vector<std::string> &words, std::string &why) {
    StrokePoint p;
    if (words.size() != 2 || !RealText(words[0], p.X) || !RealText(words[1], p.Y)) {
      why = "a stroke line is \"x y\", two numbers";
      return false;
    }
    // Pressure and Time stay 0, as a line gives only x and y.
    stroke.push_back(p);
    return true;
  };
  if (!ReadWordLines(path, "the stroke", LargestStrokeFile, point, error)) return false;
  // Success therefore promises at least one point.
  if (stroke.empty()) {
    error = path + ": the stroke has no point";
    return false;
  }
  return true;
}

} // namespace hostkit
