// The canvas: the frame over a checkerboard, zoom (wheel, fit, 1:1) and pan,
// before and after (hold B, or the split line), the light marker as the
// plug-in draws it with ghost lines, placing the light by pointing (the
// host's position messages), dragging the light, and drawing a stroke.
// State: the StudioWindow's Canvas record.
#include "studio/HostSide.h"
#include "studio/StudioWindow.h"

#include <cmath>

namespace studio {
namespace {

const ImU32 MarkerColour = IM_COL32(255, 176, 64, 255);
const ImU32 HandleColour = IM_COL32(255, 255, 255, 200);
const ImU32 StrokeColour = IM_COL32(96, 200, 255, 230);

// One frame of the canvas: the image placed in the free area, its layers,
// what is drawn over it, and the pointer's actions.
class CanvasPainter {
public:
  CanvasPainter(StudioWindow &window, const HostView &view)
      : Window(window), View(view), C(window.View) {}
  void Draw();

private:
  void DrawEmptyHint();
  // Zoom and offset for the image: fitted, zoomed to a ratio, or about the
  // pointer by the wheel.
  void PlaceImage(float w, float h);
  void ZoomAboutPointer();
  void DrawLayers(ImVec2 a, ImVec2 b);
  void DrawStrokesAndMarker();
  void HandlePointer();

  StudioWindow &Window;
  const HostView &View;
  Canvas &C;
  ImDrawList *DrawList = nullptr;
  ImVec2 AreaMax{0, 0};
  ImVec2 Mouse{0, 0};
  double PointerX = 0, PointerY = 0; // image coordinates under the pointer
  bool Hovered = false, Active = false, HaveLit = false;
};

void CanvasPainter::DrawEmptyHint() {
  // What the studio takes: PNG images opened or dropped. The hint wraps to
  // the canvas beside the panel, however narrow.
  const char *hint =
      Window.Text("Open a PNG image or a sequence of frames (Ctrl+O), or drop them here");
  float room = C.AreaSize.x;
  if (View.Panel.Open && Window.PanelWindowPos.x > C.AreaMin.x)
    room = std::min(room, Window.PanelWindowPos.x - C.AreaMin.x);
  const float wrap = std::max(Window.Ui(120), room - Window.Ui(40));
  const ImVec2 size = ImGui::CalcTextSize(hint, nullptr, false, wrap);
  const ImVec2 at(C.AreaMin.x + (room - size.x) / 2, C.AreaMin.y + (C.AreaSize.y - size.y) / 2);
  DrawList->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at,
                    ImGui::GetColorU32(ImGuiCol_TextDisabled), hint, nullptr, wrap);
  if (Window.Watcher)
    Window.Watcher->ControlPlaced("hint", at, ImVec2(at.x + size.x, at.y + size.y));
  ImGui::SetCursorScreenPos(
      ImVec2(C.AreaMin.x + (room - Window.Ui(120)) / 2, at.y + size.y + Window.Ui(12)));
  if (ImGui::Button(Window.Text("Open..."), ImVec2(Window.Ui(120), 0)))
    Window.OpenFileDialog(FileDialog::OpenImages, "");
}

void CanvasPainter::PlaceImage(float w, float h) {
  // Fitting and zooming leave the panel's side free when the panel stands
  // right of some room for the image, in a small window too.
  float room = C.AreaSize.x;
  if (View.Panel.Open && Window.PanelWindowPos.x > C.AreaMin.x + 160)
    room = std::min(room, Window.PanelWindowPos.x - C.AreaMin.x);
  if (C.ZoomTo > 0 && !C.Fit) {
    const ImVec2 middle(room / 2, C.AreaSize.y / 2);
    const float ix = (middle.x - C.Offset.x) / C.Zoom;
    const float iy = (middle.y - C.Offset.y) / C.Zoom;
    C.Zoom = C.ZoomTo;
    C.Offset = ImVec2(std::floor(middle.x - ix * C.Zoom), std::floor(middle.y - iy * C.Zoom));
  }
  C.ZoomTo = 0;
  if (C.Fit) {
    const float margin = 24;
    C.Zoom = std::min((room - 2 * margin) / w, (C.AreaSize.y - 2 * margin) / h);
    C.Zoom = std::max(0.02f, std::min(C.Zoom, 8.0f));
    C.Offset =
        ImVec2(std::floor((room - w * C.Zoom) / 2), std::floor((C.AreaSize.y - h * C.Zoom) / 2));
  }
}

void CanvasPainter::ZoomAboutPointer() {
  const ImGuiIO &io = ImGui::GetIO();
  if (!Hovered || io.MouseWheel == 0) return;
  const float factor = io.MouseWheel > 0 ? 1.25f : 0.8f;
  const float zoom = std::max(0.02f, std::min(C.Zoom * factor, 32.0f));
  C.Offset.x = float(Mouse.x - C.AreaMin.x - PointerX * zoom);
  C.Offset.y = float(Mouse.y - C.AreaMin.y - PointerY * zoom);
  C.Zoom = zoom;
  C.Fit = false;
}

// The checkerboard, then the frame before or after, or both beside the
// split line.
void CanvasPainter::DrawLayers(ImVec2 a, ImVec2 b) {
  // The checkerboard is one quad of a tiled 2 × 2 texture, 12-pixel cells:
  // every layer over the whole canvas costs a software renderer dearly.
  {
    const ImVec2 ca(std::max(a.x, C.AreaMin.x), std::max(a.y, C.AreaMin.y));
    const ImVec2 cb(std::min(b.x, AreaMax.x), std::min(b.y, AreaMax.y));
    const float cell = 24;
    DrawList->AddImage(Window.CheckerTexture.Handle(), ca, cb,
                       ImVec2((ca.x - a.x) / cell, (ca.y - a.y) / cell),
                       ImVec2((cb.x - a.x) / cell, (cb.y - a.y) / cell));
  }
  if (C.Split && C.SplitFromMiddle && C.AreaSize.x > 0) {
    C.SplitAt = std::max(0.0f, std::min(1.0f, ((a.x + b.x) / 2 - C.AreaMin.x) / C.AreaSize.x));
    C.SplitFromMiddle = false;
  }
  const bool before = C.HoldBefore || !HaveLit;
  if (C.Split && HaveLit) {
    const float line = C.AreaMin.x + C.SplitAt * C.AreaSize.x;
    const float cut = std::max(a.x, std::min(b.x, line));
    const float u = (cut - a.x) / (b.x - a.x);
    DrawList->AddImage(Window.OriginalTexture.Handle(), a, ImVec2(cut, b.y), ImVec2(0, 0),
                       ImVec2(u, 1));
    DrawList->AddImage(Window.LitTexture.Handle(), ImVec2(cut, a.y), b, ImVec2(u, 0), ImVec2(1, 1));
    DrawList->AddLine(ImVec2(line, C.AreaMin.y), ImVec2(line, AreaMax.y),
                      IM_COL32(255, 255, 255, 180), 2);
    DrawList->AddCircleFilled(ImVec2(line, C.AreaMin.y + C.AreaSize.y / 2), 7,
                              IM_COL32(255, 255, 255, 220));
    DrawList->AddText(ImVec2(line - 58, C.AreaMin.y + 8), IM_COL32(255, 255, 255, 160),
                      Window.Text("before"));
    DrawList->AddText(ImVec2(line + 10, C.AreaMin.y + 8), IM_COL32(255, 255, 255, 160),
                      Window.Text("after"));
  } else {
    DrawList->AddImage(before ? Window.OriginalTexture.Handle() : Window.LitTexture.Handle(), a, b);
  }
  // Onion skin: the frames before and after, faint, over the shown one.
  if (C.Onion)
    for (const Texture *neighbour : {&Window.OnionBefore, &Window.OnionAfter})
      if (neighbour->Id != 0)
        DrawList->AddImage(neighbour->Handle(), a, b, ImVec2(0, 0), ImVec2(1, 1),
                           IM_COL32(255, 255, 255, 72));
  DrawList->AddRect(ImVec2(a.x - 1, a.y - 1), ImVec2(b.x + 1, b.y + 1), IM_COL32(0, 0, 0, 120));
}

void CanvasPainter::DrawStrokesAndMarker() {
  // The stroke the light follows, and the one being drawn.
  auto polyline = [&](const std::vector<hostkit::StrokePoint> &points, ImU32 colour) {
    for (size_t k = 1; k < points.size(); ++k)
      DrawList->AddLine(Window.ImageToScreen(points[k - 1].X + 0.5, points[k - 1].Y + 0.5),
                        Window.ImageToScreen(points[k].X + 0.5, points[k].Y + 0.5), colour, 2);
    if (!points.empty())
      DrawList->AddCircleFilled(Window.ImageToScreen(points[0].X + 0.5, points[0].Y + 0.5), 4,
                                colour);
  };
  polyline(View.Stroke, StrokeColour);
  polyline(C.Drawing, IM_COL32(255, 255, 255, 200));

  // The marker exactly as the plug-in drew it: its ghost lines, pixel (x, y)
  // at the centre of the pixel's square.
  for (const hostkit::GhostSegment &g : View.Ghosts)
    DrawList->AddLine(Window.ImageToScreen(g.X1 + 0.5, g.Y1 + 0.5),
                      Window.ImageToScreen(g.X2 + 0.5, g.Y2 + 0.5), MarkerColour, 1.5f);
  // Outside picking the plug-in draws nothing; a small handle shows where the
  // light is and can be dragged. Its ring stays outside the light's pixel
  // however large the zoom makes it, and its dot is left out once the pixel
  // itself is large enough to see: the handle never hides the pixel.
  const ImVec2 light = Window.ImageToScreen(View.LightX + 0.5, View.LightY + 0.5);
  if (!View.Picking && View.PositionSource != 1) {
    const float ring = std::max(7.0f, C.Zoom * 0.71f + 3.0f);
    DrawList->AddCircle(light, ring, IM_COL32(0, 0, 0, 160), 24, 3.5f);
    DrawList->AddCircle(light, ring, HandleColour, 24, 1.5f);
    if (C.Zoom < 4) DrawList->AddCircleFilled(light, 2, HandleColour);
  }
  // Following the stroke, the light of the shown frame sits where the
  // stroke puts it; it is not dragged (the stroke is the path).
  if (View.PositionSource == 1 && View.HasStrokeLight) {
    const ImVec2 onStroke = Window.ImageToScreen(View.StrokeLightX + 0.5, View.StrokeLightY + 0.5);
    DrawList->AddCircle(onStroke, 7, IM_COL32(0, 0, 0, 160), 20, 3.5f);
    DrawList->AddCircle(onStroke, 7, StrokeColour, 20, 2.0f);
    DrawList->AddCircleFilled(onStroke, 2, HandleColour);
  }
}

void CanvasPainter::HandlePointer() {
  const ImGuiIO &io = ImGui::GetIO();
  const ImVec2 light = Window.ImageToScreen(View.LightX + 0.5, View.LightY + 0.5);
  const float nearLight = std::hypot(Mouse.x - light.x, Mouse.y - light.y);
  const float grab = std::max(12.0f, C.Zoom * 0.71f + 8.0f); // the handle's ring and a margin
  const bool onSplit =
      C.Split && HaveLit && std::fabs(Mouse.x - (C.AreaMin.x + C.SplitAt * C.AreaSize.x)) < 8;
  if (ImGui::IsItemActivated() && ImGui::IsMouseClicked(0)) {
    C.DraggingLight =
        !View.Picking && !C.RecordStroke && View.PositionSource != 1 && nearLight < grab;
    // A drag of the light is one undo step.
    if (C.DraggingLight) Window.Post([](HostSide &side) { side.BeginGesture(); });
    C.DraggingSplit = !C.DraggingLight && onSplit && !View.Picking;
    C.Panning = !C.DraggingLight && !C.DraggingSplit && !View.Picking && !C.RecordStroke;
    if (C.RecordStroke) C.Drawing.clear();
  }
  if (ImGui::IsItemActivated() && (ImGui::IsMouseClicked(1) || ImGui::IsMouseClicked(2)))
    C.Panning = true;
  if (Hovered && (nearLight < grab || onSplit) && !View.Picking)
    ImGui::SetMouseCursor(onSplit ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_Hand);

  // While picking, pointing at the canvas is the host's position message and
  // a click places the light there and ends the picking; dragging the light
  // sends positions too. Positions are the pixel under the pointer.
  const int32_t px = int32_t(std::floor(PointerX)), py = int32_t(std::floor(PointerY));
  const bool moved = px != C.LastPostedX || py != C.LastPostedY;
  if (View.Picking && Hovered && ImGui::IsMouseClicked(0)) {
    C.LastPostedX = px;
    C.LastPostedY = py;
    Window.Change([px, py](HostSide &side) { side.PlaceLight(px, py); });
  } else if (View.Picking && Hovered && moved) {
    C.LastPostedX = px;
    C.LastPostedY = py;
    Window.Change([px, py](HostSide &side) { side.PointAt(px, py); });
  } else if (C.DraggingLight && Active && moved) {
    C.LastPostedX = px;
    C.LastPostedY = py;
    Window.Change([px, py](HostSide &side) { side.DragLight(px, py); });
  }
  if (Active && C.Panning) {
    C.Offset.x += io.MouseDelta.x;
    C.Offset.y += io.MouseDelta.y;
    if (io.MouseDelta.x != 0 || io.MouseDelta.y != 0) C.Fit = false;
  }
  if (Active && C.DraggingSplit)
    C.SplitAt = std::max(0.0f, std::min(1.0f, (Mouse.x - C.AreaMin.x) / C.AreaSize.x));
  if (Active && C.RecordStroke && ImGui::IsMouseDown(0)) {
    const double sx = std::round(PointerX * 100) / 100, sy = std::round(PointerY * 100) / 100;
    if (C.Drawing.empty() || std::hypot(C.Drawing.back().X - sx, C.Drawing.back().Y - sy) >= 1)
      C.Drawing.push_back(hostkit::StrokePoint{sx, sy, 0, 0});
  }
  if (ImGui::IsItemDeactivated()) {
    if (C.RecordStroke && !C.Drawing.empty()) {
      std::vector<hostkit::StrokePoint> points = C.Drawing;
      C.Drawing.clear();
      Window.Change([points](HostSide &side) { side.SetStroke(points); });
    }
    if (C.DraggingLight) Window.Change([](HostSide &side) { side.EndGesture(); });
    C.DraggingLight = C.DraggingSplit = C.Panning = false;
  }
  if (!Hovered && !C.DraggingLight) C.LastPostedX = C.LastPostedY = INT32_MIN;
}

void CanvasPainter::Draw() {
  DrawList = ImGui::GetWindowDrawList();
  C.AreaMin = ImGui::GetCursorScreenPos();
  C.AreaSize = ImGui::GetContentRegionAvail();
  AreaMax = ImVec2(C.AreaMin.x + C.AreaSize.x, C.AreaMin.y + C.AreaSize.y);
  C.Pointer = ImVec2(-1, -1);
  const ImagePointer &original = Window.ShownImage(View, false);
  if (!original) {
    DrawEmptyHint();
    return;
  }
  const float w = float(original->Width), h = float(original->Height);
  PlaceImage(w, h);

  ImGui::SetCursorScreenPos(C.AreaMin);
  ImGui::InvisibleButton("##canvasinput", C.AreaSize,
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  Hovered = ImGui::IsItemHovered();
  Active = ImGui::IsItemActive();
  Mouse = ImGui::GetIO().MousePos;
  PointerX = (Mouse.x - C.AreaMin.x - C.Offset.x) / C.Zoom;
  PointerY = (Mouse.y - C.AreaMin.y - C.Offset.y) / C.Zoom;
  if (Hovered && PointerX >= 0 && PointerY >= 0 && PointerX < w && PointerY < h)
    C.Pointer = ImVec2(float(std::floor(PointerX)), float(std::floor(PointerY)));
  ZoomAboutPointer();

  HaveLit = Window.ShownImage(View, true) != nullptr && Window.LitTexture.Id != 0;
  DrawList->PushClipRect(C.AreaMin, AreaMax, true);
  DrawLayers(Window.ImageToScreen(0, 0), Window.ImageToScreen(w, h));
  DrawStrokesAndMarker();
  DrawList->PopClipRect();
  HandlePointer();
}

} // namespace

void StudioWindow::DrawCanvas(const HostView &view) { CanvasPainter(*this, view).Draw(); }

} // namespace studio
