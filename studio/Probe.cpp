// The probe file's text, its writing, and the watcher that gathers it from
// the window each frame. State: the ProbeFile's members.
#include "studio/Probe.h"

#include "studio/StudioWindow.h"

#include <cstdio>
#include <sstream>

namespace studio {

// Gathers what the window shows into one plain text each frame, and replaces the file on disk only
// when that text has changed. While a frame is drawn, ItemPlaced and ControlPlaced collect
// rectangles in two maps. FrameDrawn then joins them with the host's view and the window's own
// state in a ProbeState, which FormatProbe turns into lines and WriteProbeFile puts on disk. The
// maps are emptied at the end of FrameDrawn, so the placing calls for a frame must come before it.
std::string FormatProbe(const ProbeState &s) {
  std::ostringstream out;
  out << "version " << s.Version << "\n";
  out << "idle " << s.Idle << "\nrendering " << s.Rendering << "\nrenders " << s.Renders << "\n";
  out << "picking " << s.Picking << "\npanel " << s.PanelOpen << "\nlive " << s.Live << "\n";
  // Four fixed decimals: 0.12341 and 0.12344 both give 0.1234, so a smaller move of the light
  // leaves the text unchanged.
  char light[96];
  std::snprintf(light, sizeof light, "light %.4f %.4f\n", s.LightX, s.LightY);
  out << light << "falloff " << s.Falloff << "\n";
  out << "ghosts " << s.Ghosts.size() << "\n";
  for (const hostkit::GhostSegment &g : s.Ghosts)
    out << "ghost " << g.X1 << " " << g.Y1 << " " << g.X2 << " " << g.Y2 << "\n";
  out << "canvas " << s.CanvasX << " " << s.CanvasY << " " << s.Zoom << "\n";
  out << "split " << s.SplitX << "\n";
  out << "frames " << s.Frames << " " << s.CurrentFrame << " " << s.LitFrames << " "
      << s.FreshFrames << "\n";
  out << "image " << s.ImageWidth << " " << s.ImageHeight << "\n";
  out << "livemessage " << s.LiveMessage << "\n";
  for (const std::string &note : s.Notes)
    out << "note " << note << "\n";
  out << "stroke " << s.StrokePoints << "\n";
  out << "window " << s.WindowWidth << " " << s.WindowHeight << "\n";
  out << "modal " << (s.Modal.empty() ? "-" : s.Modal) << "\n";
  // A line break inside the message would begin a new line that reads as another key, so a copy is
  // flattened to spaces; the state itself is const.
  std::string modalText = s.ModalText;
  for (char &c : modalText)
    if (c == '\n') c = ' ';
  out << "modaltext " << modalText << "\n";
  // The numbers come first and the free text last, as in "item 3 10 20 200 18 0 |0.5|Height"; the
  // bars keep an empty value visible as "||".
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
  // fclose runs first in the condition, so the file is closed even after a short write. It also
  // flushes the buffer and can fail there; on any failure the rename is skipped and the earlier
  // file stays in place.
  if (std::fclose(file) == 0 && written) std::rename(temporary.c_str(), path.c_str());
}

// Corners become position and size here: (10, 20) to (110, 50) is kept as 10, 20, 100, 30. An item
// placed twice in one frame keeps its last rectangle.
void ProbeFile::ItemPlaced(int32_t item, ImVec2 min, ImVec2 max) {
  ItemRects[item] = ImVec4(min.x, min.y, max.x - min.x, max.y - min.y);
}

void ProbeFile::ControlPlaced(const char *name, ImVec2 min, ImVec2 max) {
  ControlRects[name] = ImVec4(min.x, min.y, max.x - min.x, max.y - min.y);
}

void ProbeFile::FrameDrawn(const StudioWindow &window, const HostView &view) {
  const Canvas &canvas = window.View;
  ProbeState state;
  state.Version = view.Version;
  state.Rendering = view.Rendering;
  state.Renders = view.Renders;
  state.Picking = view.Picking;
  state.LightX = view.LightX;
  state.LightY = view.LightY;
  state.Falloff = view.Falloff;
  state.Ghosts = view.Ghosts;
  // The offset counts from the canvas area's corner; adding that corner gives window coordinates,
  // the same space as the item rectangles.
  state.CanvasX = canvas.AreaMin.x + canvas.Offset.x;
  state.CanvasY = canvas.AreaMin.y + canvas.Offset.y;
  state.Zoom = canvas.Zoom;
  // SplitAt is a fraction of the area's width: an area starting at 100 and 800 wide, split at 0.5,
  // gives 500. Without a split the default of -1 stays.
  if (canvas.Split) state.SplitX = canvas.AreaMin.x + canvas.SplitAt * canvas.AreaSize.x;
  state.Frames = int32_t(view.Frames.size());
  state.CurrentFrame = view.CurrentFrame;
  state.StrokePoints = int32_t(view.Stroke.size());
  for (const ImagePointer &lit : view.Lit)
    state.LitFrames += lit ? 1 : 0;
  for (bool fresh : view.Fresh)
    state.FreshFrames += fresh ? 1 : 0;
  if (const ImagePointer &shown = window.ShownImage(view, false)) {
    state.ImageWidth = shown->Width;
    state.ImageHeight = shown->Height;
  }
  state.LiveMessage = view.LiveMessage;
  state.Notes = view.Notes;
  const std::vector<Modal> &modals = window.Modals;
  // The dialog on the screen, chosen as the window chooses which to draw.
  const bool fileShown =
      window.Files.For != FileDialog::None && (window.Files.OnScreen || modals.empty());
  // A file dialog that is not yet on the screen gives way to a waiting modal; only the front modal
  // is reported, since the others are queued behind it.
  state.Modal = fileShown                                    ? "file"
                : modals.empty()                             ? ""
                : modals.front().Which == Modal::Message     ? "message"
                : modals.front().Which == Modal::QuitUnsaved ? "quit"
                                                             : "confirm";
  state.ModalText = fileShown || modals.empty() ? window.Files.Title : modals.front().Text;
  state.PanelOpen = view.Panel.Open;
  state.Live = view.Live;
  // A host waiting for an answer does not count as idle, even with no work left.
  state.Idle = window.Host.Idle() && !window.Host.Question();
  int w = 0, h = 0;
  SDL_GetWindowSize(window.Window, &w, &h);
  state.WindowWidth = w;
  state.WindowHeight = h;
  auto probeRect = [](const ImVec4 &rect, ProbeItem &probe) {
    probe.X = rect.x;
    probe.Y = rect.y;
    probe.Width = rect.z;
    probe.Height = rect.w;
  };
  for (const ItemView &item : view.Panel.Items) {
    ProbeItem probe;
    probe.Item = item.Item;
    probe.Flags = item.Flags;
    probe.Value = item.ValueText;
    probe.Label = item.Label.empty() ? item.Text : item.Label;
    // An item with no rectangle this frame is still listed, with the defaults -1 -1 0 0, so a
    // reader can tell that it exists but was not placed.
    auto rect = ItemRects.find(item.Item);
    if (rect != ItemRects.end()) probeRect(rect->second, probe);
    state.Items.push_back(probe);
  }
  // Negative numbers are places reported through ItemPlaced besides the panel's items; they get a
  // rectangle only, with flags 0 and empty value and label. The map's sorted order keeps their
  // lines in a steady order from frame to frame.
  for (const auto &[number, rect] : ItemRects)
    if (number < 0) {
      ProbeItem entry;
      entry.Item = number;
      probeRect(rect, entry);
      state.Items.push_back(entry);
    }
  for (const auto &[name, rect] : ControlRects) {
    ProbeItem control;
    probeRect(rect, control);
    state.Controls.emplace_back(name, control);
  }
  for (const PanelTextView &text : view.Panel.Texts)
    state.Texts.push_back(text.Text);
  state.Extra.emplace_back("title", SDL_GetWindowTitle(window.Window));
  state.Extra.emplace_back("folder", window.Files.Directory);
  char rendered[32];
  std::snprintf(rendered, sizeof rendered, "%.1f", view.LastRenderMs);
  state.Extra.emplace_back("rendertime", rendered);
  state.Extra.emplace_back("unsaved", view.Unsaved ? "1" : "0");
  // The number of entries, then the frames in each: a single image followed by a sequence of 24
  // gives "recent 2 1 24".
  std::string recent;
  for (const std::vector<std::string> &entry : view.Recent)
    recent += (recent.empty() ? "" : " ") + std::to_string(entry.size());
  state.Extra.emplace_back("recent", std::to_string(view.Recent.size()) + " " + recent);
  const auto [rowsDone, rowsTotal] = window.Host.RowProgress();
  state.Extra.emplace_back("rows", std::to_string(rowsDone) + " " + std::to_string(rowsTotal));
  char scale[96];
  std::snprintf(scale, sizeof scale, "%.2f %.2f", double(window.Scale), double(window.UserScale));
  state.Extra.emplace_back("scale", scale);
  // The font as made (its atlas's size) and as shown: equal when sharp.
  std::snprintf(scale, sizeof scale, "%.1f %.1f", double(ImGui::GetFont()->FontSize),
                double(ImGui::GetFontSize()));
  state.Extra.emplace_back("font", scale);
  state.Extra.emplace_back("shortcuts", window.ShortcutsOpen ? "1" : "0");
  // Three flags: onion skin switched on, then whether the texture before and the one after exist.
  // The first can be 1 while the others are 0.
  state.Extra.emplace_back("onion", std::string(canvas.Onion ? "1" : "0") + " " +
                                        (window.OnionBefore.Id != 0 ? "1" : "0") + " " +
                                        (window.OnionAfter.Id != 0 ? "1" : "0"));
  state.Extra.emplace_back("fps", std::to_string(window.Play.Rate));
  // This line is left out altogether when the stroke has no light, unlike the lines that write "-"
  // for nothing.
  if (view.HasStrokeLight) {
    char at[96];
    std::snprintf(at, sizeof at, "%.4f %.4f", view.StrokeLightX, view.StrokeLightY);
    state.Extra.emplace_back("strokelight", at);
  }
  state.Extra.emplace_back("undo", std::string(view.CanUndo ? "1" : "0") + " " +
                                       (view.CanRedo ? "1" : "0"));
  state.Extra.emplace_back("gradient", view.Gradient.empty() ? "-" : view.Gradient);
  state.Extra.emplace_back("gradienteditor", window.Gradient.Open ? "1" : "0");
  state.Extra.emplace_back("command", std::to_string(view.CommandVersion) + " " + view.Command);
  state.Extra.emplace_back("notice", window.NoticeShown() ? window.Notice : "-");
  // Without this a button no longer drawn would keep its old rectangle in the file.
  ItemRects.clear();
  ControlRects.clear();
  std::string text = FormatProbe(state);
  // Comparing the whole text keeps unchanged frames from touching the disk.
  if (text != Written) {
    WriteProbeFile(Path, text);
    Written = std::move(text);
  }
}

} // namespace studio
