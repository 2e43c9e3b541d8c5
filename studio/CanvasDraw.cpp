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

} // namespace

void StudioWindow::DrawCanvas(const HostView &view) {
  ImGuiIO &io = ImGui::GetIO();
  ImDrawList *draw = ImGui::GetWindowDrawList();
  View.AreaMin = ImGui::GetCursorScreenPos();
  View.AreaSize = ImGui::GetContentRegionAvail();
  const ImVec2 areaMax(View.AreaMin.x + View.AreaSize.x, View.AreaMin.y + View.AreaSize.y);
  const ImagePointer &original = ShownImage(view, false);
  View.Pointer = ImVec2(-1, -1);
  if (!original) {
    const char *hint = "Open an image (Ctrl+O) or drop frames on the command line";
    const ImVec2 size = ImGui::CalcTextSize(hint);
    draw->AddText(ImVec2(View.AreaMin.x + (View.AreaSize.x - size.x) / 2,
                         View.AreaMin.y + (View.AreaSize.y - size.y) / 2),
                  ImGui::GetColorU32(ImGuiCol_TextDisabled), hint);
    ImGui::SetCursorScreenPos(ImVec2(View.AreaMin.x + (View.AreaSize.x - 120) / 2,
                                     View.AreaMin.y + View.AreaSize.y / 2 + 24));
    if (ImGui::Button("Open...", ImVec2(120, 0))) OpenFileDialog(FileDialog::OpenImages, "");
    return;
  }
  const float w = float(original->Width), h = float(original->Height);
  // Fitting and zooming leave the panel's side free when the panel stands at
  // the right.
  float room = View.AreaSize.x;
  if (view.Panel.Open && PanelWindowPos.x > View.AreaMin.x + View.AreaSize.x / 2)
    room = std::max(room / 2, PanelWindowPos.x - View.AreaMin.x);
  if (View.ZoomTo > 0 && !View.Fit) {
    const ImVec2 middle(room / 2, View.AreaSize.y / 2);
    const float ix = (middle.x - View.Offset.x) / View.Zoom;
    const float iy = (middle.y - View.Offset.y) / View.Zoom;
    View.Zoom = View.ZoomTo;
    View.Offset =
        ImVec2(std::floor(middle.x - ix * View.Zoom), std::floor(middle.y - iy * View.Zoom));
  }
  View.ZoomTo = 0;
  if (View.Fit) {
    const float margin = 24;
    View.Zoom = std::min((room - 2 * margin) / w, (View.AreaSize.y - 2 * margin) / h);
    View.Zoom = std::max(0.02f, std::min(View.Zoom, 8.0f));
    View.Offset = ImVec2(std::floor((room - w * View.Zoom) / 2),
                         std::floor((View.AreaSize.y - h * View.Zoom) / 2));
  }

  ImGui::SetCursorScreenPos(View.AreaMin);
  ImGui::InvisibleButton("##canvasinput", View.AreaSize,
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
  const bool hovered = ImGui::IsItemHovered();
  const bool active = ImGui::IsItemActive();
  const ImVec2 mouse = io.MousePos;
  const double ix = (mouse.x - View.AreaMin.x - View.Offset.x) / View.Zoom;
  const double iy = (mouse.y - View.AreaMin.y - View.Offset.y) / View.Zoom;
  const bool overImage = hovered && ix >= 0 && iy >= 0 && ix < w && iy < h;
  if (overImage) View.Pointer = ImVec2(float(std::floor(ix)), float(std::floor(iy)));

  // Zoom around the pointer.
  if (hovered && io.MouseWheel != 0) {
    const float factor = io.MouseWheel > 0 ? 1.25f : 0.8f;
    const float zoom = std::max(0.02f, std::min(View.Zoom * factor, 32.0f));
    View.Offset.x = float(mouse.x - View.AreaMin.x - ix * zoom);
    View.Offset.y = float(mouse.y - View.AreaMin.y - iy * zoom);
    View.Zoom = zoom;
    View.Fit = false;
  }

  const ImVec2 a = ImageToScreen(0, 0), b = ImageToScreen(w, h);
  draw->PushClipRect(View.AreaMin, areaMax, true);
  // The checkerboard is one quad of a tiled 2 × 2 texture, 12-pixel cells:
  // every layer over the whole canvas costs a software renderer dearly.
  {
    const ImVec2 ca(std::max(a.x, View.AreaMin.x), std::max(a.y, View.AreaMin.y));
    const ImVec2 cb(std::min(b.x, areaMax.x), std::min(b.y, areaMax.y));
    const float cell = 24;
    draw->AddImage(CheckerTexture.Handle(), ca, cb,
                   ImVec2((ca.x - a.x) / cell, (ca.y - a.y) / cell),
                   ImVec2((cb.x - a.x) / cell, (cb.y - a.y) / cell));
  }
  const bool haveLit = ShownImage(view, true) != nullptr && LitTexture.Id != 0;
  if (View.Split && View.SplitFromMiddle && View.AreaSize.x > 0) {
    View.SplitAt =
        std::max(0.0f, std::min(1.0f, ((a.x + b.x) / 2 - View.AreaMin.x) / View.AreaSize.x));
    View.SplitFromMiddle = false;
  }
  const bool before = View.HoldBefore || !haveLit;
  if (View.Split && haveLit) {
    const float line = View.AreaMin.x + View.SplitAt * View.AreaSize.x;
    const float cut = std::max(a.x, std::min(b.x, line));
    const float u = (cut - a.x) / (b.x - a.x);
    draw->AddImage(OriginalTexture.Handle(), a, ImVec2(cut, b.y), ImVec2(0, 0), ImVec2(u, 1));
    draw->AddImage(LitTexture.Handle(), ImVec2(cut, a.y), b, ImVec2(u, 0), ImVec2(1, 1));
    draw->AddLine(ImVec2(line, View.AreaMin.y), ImVec2(line, areaMax.y),
                  IM_COL32(255, 255, 255, 180), 2);
    draw->AddCircleFilled(ImVec2(line, View.AreaMin.y + View.AreaSize.y / 2), 7,
                          IM_COL32(255, 255, 255, 220));
    draw->AddText(ImVec2(line - 58, View.AreaMin.y + 8), IM_COL32(255, 255, 255, 160), "before");
    draw->AddText(ImVec2(line + 10, View.AreaMin.y + 8), IM_COL32(255, 255, 255, 160), "after");
  } else {
    draw->AddImage(before ? OriginalTexture.Handle() : LitTexture.Handle(), a, b);
  }
  draw->AddRect(ImVec2(a.x - 1, a.y - 1), ImVec2(b.x + 1, b.y + 1), IM_COL32(0, 0, 0, 120));

  // The stroke the light follows, and the one being drawn.
  auto polyline = [&](const std::vector<standin::StrokePoint> &points, ImU32 colour) {
    for (size_t k = 1; k < points.size(); ++k)
      draw->AddLine(ImageToScreen(points[k - 1].X + 0.5, points[k - 1].Y + 0.5),
                    ImageToScreen(points[k].X + 0.5, points[k].Y + 0.5), colour, 2);
    if (!points.empty())
      draw->AddCircleFilled(ImageToScreen(points[0].X + 0.5, points[0].Y + 0.5), 4, colour);
  };
  polyline(view.Stroke, StrokeColour);
  polyline(View.Drawing, IM_COL32(255, 255, 255, 200));

  // The marker exactly as the plug-in drew it: its ghost lines, pixel (x, y)
  // at the centre of the pixel's square.
  for (const standin::GhostSegment &g : view.Ghosts)
    draw->AddLine(ImageToScreen(g.X1 + 0.5, g.Y1 + 0.5), ImageToScreen(g.X2 + 0.5, g.Y2 + 0.5),
                  MarkerColour, 1.5f);
  // Outside picking the plug-in draws nothing; a small handle shows where the
  // light is and can be dragged.
  const ImVec2 light = ImageToScreen(view.LightX + 0.5, view.LightY + 0.5);
  if (!view.Picking && view.PositionSource != 1) {
    draw->AddCircle(light, 7, IM_COL32(0, 0, 0, 160), 20, 3.5f);
    draw->AddCircle(light, 7, HandleColour, 20, 1.5f);
    draw->AddCircleFilled(light, 2, HandleColour);
  }
  draw->PopClipRect();

  // Pointer actions.
  const float nearLight = std::hypot(mouse.x - light.x, mouse.y - light.y);
  const bool onSplit = View.Split && haveLit &&
                       std::fabs(mouse.x - (View.AreaMin.x + View.SplitAt * View.AreaSize.x)) < 8;
  if (ImGui::IsItemActivated() && ImGui::IsMouseClicked(0)) {
    View.DraggingLight =
        !view.Picking && !View.RecordStroke && view.PositionSource != 1 && nearLight < 12;
    // A drag of the light is one undo step.
    if (View.DraggingLight) Post([](HostSide &side) { side.BeginGesture(); });
    View.DraggingSplit = !View.DraggingLight && onSplit && !view.Picking;
    View.Panning =
        !View.DraggingLight && !View.DraggingSplit && !view.Picking && !View.RecordStroke;
    if (View.RecordStroke) View.Drawing.clear();
  }
  if (ImGui::IsItemActivated() && (ImGui::IsMouseClicked(1) || ImGui::IsMouseClicked(2)))
    View.Panning = true;
  if (hovered && (nearLight < 12 || onSplit) && !view.Picking)
    ImGui::SetMouseCursor(onSplit ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_Hand);

  // While picking, pointing at the canvas is the host's position message;
  // so is dragging the light. Positions are the pixel under the pointer.
  const int32_t px = int32_t(std::floor(ix)), py = int32_t(std::floor(iy));
  const bool pointing =
      view.Picking && hovered && (px != View.LastPostedX || py != View.LastPostedY);
  const bool dragging =
      View.DraggingLight && active && (px != View.LastPostedX || py != View.LastPostedY);
  if (pointing || dragging || (view.Picking && hovered && ImGui::IsMouseClicked(0))) {
    View.LastPostedX = px;
    View.LastPostedY = py;
    Change([px, py](HostSide &side) { side.CanvasPosition(px, py); });
    ChangeSent = std::chrono::steady_clock::now();
    AwaitingPixels = view.Live;
  }
  if (active && View.Panning) {
    View.Offset.x += io.MouseDelta.x;
    View.Offset.y += io.MouseDelta.y;
    if (io.MouseDelta.x != 0 || io.MouseDelta.y != 0) View.Fit = false;
  }
  if (active && View.DraggingSplit)
    View.SplitAt = std::max(0.0f, std::min(1.0f, (mouse.x - View.AreaMin.x) / View.AreaSize.x));
  if (active && View.RecordStroke && ImGui::IsMouseDown(0)) {
    const double sx = std::round(ix * 100) / 100, sy = std::round(iy * 100) / 100;
    if (View.Drawing.empty() ||
        std::hypot(View.Drawing.back().X - sx, View.Drawing.back().Y - sy) >= 1)
      View.Drawing.push_back(standin::StrokePoint{sx, sy, 0, 0});
  }
  if (ImGui::IsItemDeactivated()) {
    if (View.RecordStroke && !View.Drawing.empty()) {
      std::vector<standin::StrokePoint> points = View.Drawing;
      View.Drawing.clear();
      Change([points](HostSide &side) { side.SetStroke(points); });
    }
    if (View.DraggingLight) Change([](HostSide &side) { side.EndGesture(); });
    View.DraggingLight = View.DraggingSplit = View.Panning = false;
  }
  if (!hovered && !View.DraggingLight) View.LastPostedX = View.LastPostedY = INT32_MIN;
}

} // namespace studio
