// The host thread's export for sprite work: the chosen frames lit with the
// current settings, then written under a name pattern, as a sprite sheet and
// as an animated PNG. State: the HostSide's frames, host thread only.
#include "studio/HostSide.h"

#include "studio/AnimatedPng.h"
#include "studio/StudioFiles.h"

#include "hostkit/FramePattern.h"

#include <cmath>
#include <filesystem>

namespace studio {
namespace {

bool FolderFor(const std::string &path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code code;
  if (!folder.empty()) std::filesystem::create_directories(folder, code);
  return !code;
}

} // namespace

void HostSide::Export(const ExportRequest &request) {
  if (!Host || Frames.empty()) return;
  const int32_t n = int32_t(Frames.size());
  if (request.First < 0 || request.Last >= n || request.First > request.Last) {
    Tell("Export: the frames " + std::to_string(request.First) + " to " +
         std::to_string(request.Last) + " are not in the sequence of " + std::to_string(n));
    return;
  }
  if (request.Frames && !hostkit::IsFramePattern(request.Pattern)) {
    Tell("Export: the name " + request.Pattern +
         " needs one frame number such as %04d (frame0000.png, frame0001.png, ...)");
    return;
  }
  if (!request.Frames && !request.Sheet && !request.Animated) return;
  // Every exported frame is lit now, with the settings now, as solvane
  // render --frames lights them.
  const int64_t before = Renders;
  Render(request.First, request.Last, RenderKind::ForSave);
  std::vector<const hostkit::RgbaImage *> lit;
  for (int32_t i = request.First; i <= request.Last; ++i)
    if (Lit[size_t(i)]) lit.push_back(Lit[size_t(i)].get());
  if (Renders == before || int32_t(lit.size()) != request.Last - request.First + 1) {
    Tell("Export: the frames were not all lit (stopped, or no option is ticked); nothing written");
    return;
  }
  std::string error, first;
  if (request.Frames)
    for (int32_t i = request.First; i <= request.Last; ++i) {
      const std::string path = hostkit::FramePatternPath(request.Pattern, i);
      if (!FolderFor(path) || !WriteLitPng(path, *Lit[size_t(i)], error)) {
        Tell(error.empty() ? "Cannot write " + path : error);
        return;
      }
      if (first.empty()) first = path;
    }
  if (request.Sheet) {
    const int32_t count = int32_t(lit.size());
    const int32_t columns =
        request.Columns > 0 ? request.Columns : int32_t(std::ceil(std::sqrt(double(count))));
    if (!FolderFor(request.SheetPath) ||
        !WriteLitPng(request.SheetPath, SpriteSheet(lit, columns), error)) {
      Tell(error.empty() ? "Cannot write " + request.SheetPath : error);
      return;
    }
    if (first.empty()) first = request.SheetPath;
  }
  if (request.Animated) {
    if (!FolderFor(request.AnimatedPath) ||
        !WriteAnimatedPng(request.AnimatedPath, lit, request.Rate, error)) {
      Tell(error.empty() ? "Cannot write " + request.AnimatedPath : error);
      return;
    }
    if (first.empty()) first = request.AnimatedPath;
  }
  Saved(first);
}

} // namespace studio
