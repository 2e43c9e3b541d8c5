// The probe file's text and its writing. No state.
#include "studio/Probe.h"

#include <cstdio>
#include <sstream>

namespace studio {

std::string FormatProbe(const ProbeState &s) {
  std::ostringstream out;
  out << "version " << s.Version << "\n";
  out << "idle " << s.Idle << "\nrendering " << s.Rendering << "\nrenders " << s.Renders << "\n";
  out << "picking " << s.Picking << "\npanel " << s.PanelOpen << "\nlive " << s.Live << "\n";
  char light[96];
  std::snprintf(light, sizeof light, "light %.4f %.4f\n", s.LightX, s.LightY);
  out << light << "falloff " << s.Falloff << "\n";
  out << "ghosts " << s.Ghosts.size() << "\n";
  for (const standin::GhostSegment &g : s.Ghosts)
    out << "ghost " << g.X1 << " " << g.Y1 << " " << g.X2 << " " << g.Y2 << "\n";
  out << "canvas " << s.CanvasX << " " << s.CanvasY << " " << s.Zoom << "\n";
  out << "split " << s.SplitX << "\n";
  out << "frames " << s.Frames << " " << s.CurrentFrame << " " << s.LitFrames << "\n";
  out << "stroke " << s.StrokePoints << "\n";
  out << "window " << s.WindowWidth << " " << s.WindowHeight << "\n";
  out << "modal " << (s.Modal.empty() ? "-" : s.Modal) << "\n";
  std::string modalText = s.ModalText;
  for (char &c : modalText)
    if (c == '\n') c = ' ';
  out << "modaltext " << modalText << "\n";
  for (const ProbeItem &item : s.Items)
    out << "item " << item.Item << " " << item.X << " " << item.Y << " " << item.Width << " "
        << item.Height << " " << item.Flags << " |" << item.Value << "|" << item.Label << "\n";
  for (const auto &[name, rect] : s.Controls)
    out << "control " << name << " " << rect.X << " " << rect.Y << " " << rect.Width << " "
        << rect.Height << "\n";
  for (const std::string &text : s.Texts)
    out << "text " << text << "\n";
  for (const auto &[key, value] : s.Extra) {
    std::string line = value;
    for (char &c : line)
      if (c == '\n') c = ' ';
    out << key << " " << line << "\n";
  }
  return out.str();
}

void WriteProbeFile(const std::string &path, const std::string &text) {
  const std::string temporary = path + ".tmp";
  FILE *file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) == 0 && written) std::rename(temporary.c_str(), path.c_str());
}

} // namespace studio
