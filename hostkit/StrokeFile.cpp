// Reading a stroke file. No state.
#include "hostkit/StrokeFile.h"

#include "hostkit/HostText.h"

#include <fstream>

namespace hostkit {

bool ReadStrokeFile(const std::string &path, std::vector<StrokePoint> &stroke, std::string &error) {
  std::ifstream in;
  if (!OpenOptionFile(path, "the stroke", LargestStrokeFile, in, error)) return false;
  stroke.clear();
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    StrokePoint point;
    if (words.size() != 2 || !RealText(words[0], point.X) || !RealText(words[1], point.Y)) {
      error = path + ":" + std::to_string(lineNumber) + ": a stroke line is \"x y\", two numbers";
      return false;
    }
    stroke.push_back(point);
  }
  if (stroke.empty()) {
    error = path + ": the stroke has no point";
    return false;
  }
  return true;
}

} // namespace hostkit
