// The plug-in's panel, drawn from the toolbox's records of the items the
// plug-in built, at the layout's own coordinates scaled to the screen: boxes
// with their units, check boxes, popups, buttons (the Colors face as the
// plug-in painted it), group frames, the status strip, tooltips from each
// item's help. Every edit goes to the host thread as a toolbox user action.
// State: the StudioWindow's edit texts and item rectangles.
#include "studio/HostSide.h"
#include "studio/StudioWindow.h"

#include <imgui_internal.h>

#include <cmath>
#include <cstdio>

namespace studio {
namespace {

constexpr float S = StudioWindow::PanelScale;

// A box's value one step up or down, as the user would type it.
std::string Stepped(const ItemView &item, int direction) {
  const double step = item.Step > 0 ? item.Step : 1;
  double value =
      (item.Kind == TBUKindIntBox ? double(item.IntValue) : item.DoubleValue) + direction * step;
  if (value < item.Minimum) value = item.Minimum;
  if (value > item.Maximum) value = item.Maximum;
  char text[64];
  if (item.Kind == TBUKindIntBox)
    std::snprintf(text, sizeof text, "%d", int(value));
  else
    std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

void Tooltip(const ItemView &item) {
  if (!item.Help.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("%s", item.Help.c_str());
}

} // namespace

void StudioWindow::DrawPanel(const HostView &view) {
  const PanelView &panel = view.Panel;
  if (!panel.Open) return;
  ImGuiIO &io = ImGui::GetIO();
  const ImVec2 content(hostkit::PanelPixelWidth * S, hostkit::PanelPixelHeight * S);
  const float titleHeight = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2;
  const ImVec2 outer(content.x, content.y + titleHeight);
  const ImVec2 display = io.DisplaySize;
  bool place = false;
  if (!PanelPlaced) {
    PanelWindowPos = view.PanelPlaceStored ? ImVec2(float(panel.ScreenX), float(panel.ScreenY))
                                           : ImVec2(display.x - outer.x - 16, 54);
    PanelPlaced = true;
    place = true;
  }
  // The panel stays inside the window when the window shrinks.
  const ImVec2 inside(std::max(0.0f, std::min(PanelWindowPos.x, display.x - outer.x)),
                      std::max(0.0f, std::min(PanelWindowPos.y, display.y - outer.y)));
  if (inside.x != PanelWindowPos.x || inside.y != PanelWindowPos.y) place = true;
  PanelWindowPos = inside;
  if (place) ImGui::SetNextWindowPos(PanelWindowPos, ImGuiCond_Always);
  ImGui::SetNextWindowSize(outer);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 2));
  bool open = true;
  const std::string title = panel.Title + "###panel";
  const bool shown = ImGui::Begin(
      title.c_str(), &open,
      ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar |
          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse);
  const ImVec2 where = ImGui::GetWindowPos();
  PanelWindowPos = where;
  {
    // ImGui's close button sits at the title bar's right end.
    const ImRect bar = ImGui::GetCurrentWindow()->TitleBarRect();
    const ImGuiStyle &style = ImGui::GetStyle();
    const float size = ImGui::GetFontSize();
    ControlRects["panelclose"] = ImVec4(bar.Max.x - style.FramePadding.x - size,
                                        bar.Min.y + style.FramePadding.y, size, size);
  }
  // The toolbox hears of the panel's new place once the drag ends, as the
  // host tells it of a moved window.
  if (!ImGui::IsMouseDown(0) && (where.x != PanelPosted.x || where.y != PanelPosted.y)) {
    PanelPosted = where;
    const int32_t x = int32_t(where.x), y = int32_t(where.y);
    Post([x, y](HostSide &side) { side.MovePanel(x, y); });
  }
  if (!shown) {
    ImGui::End();
    ImGui::PopStyleVar(2);
    return;
  }
  PanelOrigin = ImVec2(where.x, where.y + titleHeight);
  ImDrawList *draw = ImGui::GetWindowDrawList();
  auto at = [&](float x, float y) { return ImVec2(PanelOrigin.x + x * S, PanelOrigin.y + y * S); };
  const ImU32 border = ImGui::GetColorU32(ImGuiCol_Border);
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  const ImU32 dim = ImGui::GetColorU32(ImGuiCol_TextDisabled);
  ItemRects.clear();

  // Frames first: they are the panel's background.
  for (const ItemView &item : panel.Items) {
    if (item.Kind != TBUKindFrame) continue;
    const ImVec2 a = at(float(item.X), float(item.Y));
    const ImVec2 b = at(float(item.X + item.Width), float(item.Y + item.Height));
    if (item.Style == 0)
      draw->AddRectFilled(a, b, ImGui::GetColorU32(ImGuiCol_TitleBg), 3);
    else
      draw->AddRect(a, b, border, 4);
    ItemRects[item.Item] = ImVec4(a.x, a.y, b.x - a.x, b.y - a.y);
  }
  // What the plug-in painted through the host: the status strip's fills.
  if (PanelTexture.Id != 0)
    draw->AddImage(PanelTexture.Handle(), PanelOrigin,
                   ImVec2(PanelOrigin.x + content.x, PanelOrigin.y + content.y));
  for (const PanelTextView &shownText : panel.Texts)
    draw->AddText(at(float(shownText.X), float(shownText.Y) - 2), text, shownText.Text.c_str());

  for (const ItemView &item : panel.Items) {
    if (item.Kind == TBUKindFrame) continue;
    ImGui::PushID(item.Item);
    const bool disabled = item.Disabled();
    const float height = float(item.Height > 0 ? item.Height : 16) * S;
    const ImVec2 corner = at(float(item.X), float(item.Y));
    // Labels stand left of their item, right-aligned, as the toolbox draws them.
    if (!item.Label.empty()) {
      const ImVec2 size = ImGui::CalcTextSize(item.Label.c_str());
      draw->AddText(ImVec2(corner.x - size.x - 6, corner.y + (height - size.y) / 2),
                    disabled ? dim : text, item.Label.c_str());
    }
    ImGui::SetCursorScreenPos(corner);
    ImGui::BeginDisabled(disabled);
    const ImVec2 box(float(item.Width) * S, height);
    switch (item.Kind) {
    case TBUKindButton: {
      const bool selected = item.Selected;
      if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.62f, 0.42f, 0.16f, 1));
      bool clicked;
      if (item.HasFace) {
        clicked = ImGui::Button("##face", box);
        // The face the plug-in painted, inside the button's frame.
        const ImVec2 a = at(float(item.X + 2), float(item.Y + 2));
        const ImVec2 b = at(float(item.X + item.Width - 1), float(item.Y + item.Height - 1));
        const float u0 = float(item.X + 2) / hostkit::PanelPixelWidth,
                    v0 = float(item.Y + 2) / hostkit::PanelPixelHeight;
        const float u1 = float(item.X + item.Width - 1) / hostkit::PanelPixelWidth,
                    v1 = float(item.Y + item.Height - 1) / hostkit::PanelPixelHeight;
        draw->AddImage(PanelTexture.Handle(), a, b, ImVec2(u0, v0), ImVec2(u1, v1));
      } else {
        const std::string face = item.Text + "##button";
        clicked = ImGui::Button(face.c_str(), box);
      }
      if (selected) ImGui::PopStyleColor();
      if (clicked) {
        const int32_t number = item.Item;
        Change([number](HostSide &side) { side.Click(number); });
        if (number == ApplyItem) {
          ChangeSent = std::chrono::steady_clock::now();
          AwaitingPixels = true;
        }
      }
      break;
    }
    case TBUKindCheckBox: {
      bool checked = item.IntValue != 0;
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                          ImVec2(2, std::max(0.0f, (16 * S - ImGui::GetFontSize()) / 2 - 1)));
      if (ImGui::Checkbox("##check", &checked)) {
        const int32_t number = item.Item, value = checked ? 1 : 0;
        Change([number, value](HostSide &side) { side.Check(number, value); });
        ChangeSent = std::chrono::steady_clock::now();
        AwaitingPixels = view.Live;
      }
      ImGui::PopStyleVar();
      break;
    }
    case TBUKindIntBox:
    case TBUKindDoubleBox: {
      auto edit = EditText.find(item.Item);
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%s",
                    edit != EditText.end() ? edit->second.c_str() : item.ValueText.c_str());
      ImGui::SetNextItemWidth(box.x);
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                          ImVec2(4, std::max(0.0f, (height - ImGui::GetFontSize()) / 2)));
      ImGui::InputText("##box", buffer, sizeof buffer,
                       ImGuiInputTextFlags_CharsScientific | ImGuiInputTextFlags_AutoSelectAll);
      ImGui::PopStyleVar();
      const int32_t number = item.Item;
      if (ImGui::IsItemActive()) {
        EditText[number] = buffer;
        int direction = 0;
        if (ImGui::IsKeyPressed(SDL_SCANCODE_UP)) direction = 1;
        if (ImGui::IsKeyPressed(SDL_SCANCODE_DOWN)) direction = -1;
        if (direction != 0) {
          const std::string value = Stepped(item, direction);
          EditText.erase(number);
          ImGui::ClearActiveID();
          Change([number, value](HostSide &side) { side.Type(number, value); });
        }
      }
      if (ImGui::IsItemDeactivated() && EditText.count(number) != 0) {
        const std::string value = EditText[number];
        EditText.erase(number);
        if (value != item.ValueText) {
          Change([number, value](HostSide &side) { side.Type(number, value); });
          ChangeSent = std::chrono::steady_clock::now();
          AwaitingPixels = view.Live;
        }
      }
      if (ImGui::IsItemHovered() && !disabled && io.MouseWheel != 0 && !ImGui::IsItemActive()) {
        const std::string value = Stepped(item, io.MouseWheel > 0 ? 1 : -1);
        Change([number, value](HostSide &side) { side.Type(number, value); });
      }
      if (!item.Unit.empty())
        draw->AddText(ImVec2(corner.x + box.x + 4, corner.y + (height - ImGui::GetFontSize()) / 2),
                      disabled ? dim : text, item.Unit.c_str());
      break;
    }
    case TBUKindPopup: {
      // A popup with a title is a menu (the File popup): its face is the title.
      const std::string face = (item.Title.empty() ? item.ValueText : item.Title) + "##popup";
      ImGui::SetNextItemWidth(box.x);
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                          ImVec2(6, std::max(0.0f, (height - ImGui::GetFontSize()) / 2)));
      const bool opened = ImGui::BeginCombo("##combo", face.substr(0, face.size() - 7).c_str(),
                                            item.Title.empty() ? 0 : ImGuiComboFlags_NoArrowButton);
      ImGui::PopStyleVar();
      if (opened) {
        for (size_t k = 0; k < item.Entries.size(); ++k) {
          const PopupEntryView &entry = item.Entries[k];
          if (entry.Separator) {
            ImGui::Separator();
            continue;
          }
          const bool current = item.Title.empty() && entry.Value == item.IntValue;
          const bool chosen = ImGui::Selectable(entry.Text.c_str(), current);
          // An open popup's entries are in the probe as items -(100 × item + index).
          const ImVec2 ea = ImGui::GetItemRectMin(), eb = ImGui::GetItemRectMax();
          ItemRects[-(100 * item.Item + int32_t(k))] = ImVec4(ea.x, ea.y, eb.x - ea.x, eb.y - ea.y);
          if (chosen) {
            const int32_t number = item.Item, index = int32_t(k);
            Change([number, index](HostSide &side) { side.Choose(number, index); });
          }
        }
        ImGui::EndCombo();
      }
      break;
    }
    default: break;
    }
    ImGui::EndDisabled();
    Tooltip(item);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ItemRects[item.Item] = ImVec4(a.x, a.y, b.x - a.x, b.y - a.y);
    ImGui::PopID();
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  if (!open) Change([](HostSide &side) { side.ClosePanel(); });
}

} // namespace studio
