// The plug-in's panel, drawn from the toolbox's records of the items the
// plug-in built, at the layout's own coordinates scaled to the screen: boxes
// with their units, check boxes, popups, buttons (the Colors face as the
// plug-in painted it), group frames, the status strip, tooltips from each
// item's help. Every edit goes to the host thread as a toolbox user action.
// State: the StudioWindow's edit texts and the panel's place.
#include "studio/HostSide.h"
#include "studio/StudioWindow.h"

#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace studio {
namespace {

// A box's text one step up or down, as the user would type it; a text that
// is no number steps from the box's value.
std::string Stepped(const ItemView &item, int direction, const char *text) {
  const double step = item.Step > 0 ? item.Step : 1;
  char *end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text) value = item.Kind == TBUKindIntBox ? double(item.IntValue) : item.DoubleValue;
  value += direction * step;
  if (value < item.Minimum) value = item.Minimum;
  if (value > item.Maximum) value = item.Maximum;
  char stepped[64];
  if (item.Kind == TBUKindIntBox)
    std::snprintf(stepped, sizeof stepped, "%d", int(value));
  else
    std::snprintf(stepped, sizeof stepped, "%.6g", value);
  return stepped;
}

// The plug-in's help for the item, with the studio's key for it.
void Tooltip(const ItemView &item) {
  if (item.Help.empty() || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  const char *key = item.Item == ItemSet ? "P" : item.Item == ItemApply ? "F5, Ctrl+Enter" : nullptr;
  if (key != nullptr)
    ImGui::SetTooltip("%s (%s)", item.Help.c_str(), key);
  else
    ImGui::SetTooltip("%s", item.Help.c_str());
}

// Draws one frame's panel: its place on the screen, then each item at the
// layout's coordinates scaled by Scale from the panel's origin.
class PanelPainter {
public:
  PanelPainter(StudioWindow &window, const HostView &view)
      : Window(window), View(view), Scale(window.PanelScale()) {}
  void Draw();

private:
  // Places the panel's window and begins it; false when ImGui hides it.
  bool BeginPanel(float titleHeight);
  void PostPlaceAfterDrag(ImVec2 where);
  void DrawBackground();
  void DrawItem(const ItemView &item);
  void DrawButton(const ItemView &item, ImVec2 box);
  void DrawCheckBox(const ItemView &item);
  void DrawNumberBox(const ItemView &item, ImVec2 box, ImVec2 corner, float height);
  void DrawPopup(const ItemView &item, ImVec2 box, float height);
  ImVec2 At(float x, float y) const {
    return ImVec2(Window.PanelOrigin.x + x * Scale, Window.PanelOrigin.y + y * Scale);
  }

  StudioWindow &Window;
  const HostView &View;
  const float Scale; // panel pixels to window pixels
  ImDrawList *DrawList = nullptr;
  ImU32 TextColour = 0, DimColour = 0;
  bool Open = true; // false once the title bar's close button is clicked
};

bool PanelPainter::BeginPanel(float titleHeight) {
  const PanelView &panel = View.Panel;
  const ImVec2 content(hostkit::PanelPixelWidth * Scale, hostkit::PanelPixelHeight * Scale);
  const ImVec2 outer(content.x, content.y + titleHeight);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  bool place = false;
  if (!Window.PanelPlaced) {
    Window.PanelWindowPos = View.PanelPlaceStored
                                ? ImVec2(float(panel.ScreenX), float(panel.ScreenY))
                                : ImVec2(display.x - outer.x - 16, Window.ToolbarBottom() + 12);
    Window.PanelPlaced = true;
    place = true;
  }
  // The panel stays inside the window when the window shrinks, and below the
  // toolbar, whose controls it would hide.
  const ImVec2 inside =
      KeptInside(Window.PanelWindowPos, outer, ImVec2(0, Window.ToolbarBottom()), display);
  if (inside.x != Window.PanelWindowPos.x || inside.y != Window.PanelWindowPos.y) place = true;
  Window.PanelWindowPos = inside;
  if (place) ImGui::SetNextWindowPos(Window.PanelWindowPos, ImGuiCond_Always);
  ImGui::SetNextWindowSize(outer);
  const std::string title = panel.Title + "###panel";
  return ImGui::Begin(title.c_str(), &Open,
                      ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings |
                          ImGuiWindowFlags_NoScrollWithMouse);
}

// The toolbox hears of the panel's new place once the drag ends, as the
// host tells it of a moved window.
void PanelPainter::PostPlaceAfterDrag(ImVec2 where) {
  if (ImGui::IsMouseDown(0) || (where.x == Window.PanelPosted.x && where.y == Window.PanelPosted.y))
    return;
  Window.PanelPosted = where;
  const int32_t x = int32_t(where.x), y = int32_t(where.y);
  Window.Post([x, y](HostSide &side) { side.MovePanel(x, y); });
}

void PanelPainter::Draw() {
  const float titleHeight = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 2));
  const bool shown = BeginPanel(titleHeight);
  const ImVec2 where = ImGui::GetWindowPos();
  Window.PanelWindowPos = where;
  if (Window.Watcher) {
    // ImGui's close button sits at the title bar's right end.
    const ImRect bar = ImGui::GetCurrentWindow()->TitleBarRect();
    const ImGuiStyle &style = ImGui::GetStyle();
    const float size = ImGui::GetFontSize();
    const ImVec2 corner(bar.Max.x - style.FramePadding.x - size, bar.Min.y + style.FramePadding.y);
    Window.Watcher->ControlPlaced("panelclose", corner, ImVec2(corner.x + size, corner.y + size));
    Window.Watcher->ControlPlaced(
        "panel", where,
        ImVec2(where.x + ImGui::GetWindowWidth(), where.y + ImGui::GetWindowHeight()));
  }
  PostPlaceAfterDrag(where);
  if (shown) {
    Window.PanelOrigin = ImVec2(where.x, where.y + titleHeight);
    DrawList = ImGui::GetWindowDrawList();
    TextColour = ImGui::GetColorU32(ImGuiCol_Text);
    DimColour = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    DrawBackground();
    for (const ItemView &item : View.Panel.Items)
      if (item.Kind != TBUKindFrame) DrawItem(item);
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  if (!Open) Window.Change([](HostSide &side) { side.ClosePanel(); });
}

// The group frames, then what the plug-in painted through the host (the
// status strip's fills) and the texts it drew.
void PanelPainter::DrawBackground() {
  const ImU32 border = ImGui::GetColorU32(ImGuiCol_Border);
  for (const ItemView &item : View.Panel.Items) {
    if (item.Kind != TBUKindFrame) continue;
    const ImVec2 a = At(float(item.X), float(item.Y));
    const ImVec2 b = At(float(item.X + item.Width), float(item.Y + item.Height));
    if (item.Style == 0)
      DrawList->AddRectFilled(a, b, ImGui::GetColorU32(ImGuiCol_TitleBg), 3);
    else
      DrawList->AddRect(a, b, border, 4);
    if (Window.Watcher) Window.Watcher->ItemPlaced(item.Item, a, b);
  }
  const ImVec2 content(hostkit::PanelPixelWidth * Scale, hostkit::PanelPixelHeight * Scale);
  const ImVec2 origin = Window.PanelOrigin;
  if (Window.PanelTexture.Id != 0)
    DrawList->AddImage(Window.PanelTexture.Handle(), origin,
                       ImVec2(origin.x + content.x, origin.y + content.y));
  for (const PanelTextView &shownText : View.Panel.Texts)
    DrawList->AddText(At(float(shownText.X), float(shownText.Y) - 2), TextColour,
                      shownText.Text.c_str());
}

void PanelPainter::DrawItem(const ItemView &item) {
  ImGui::PushID(item.Item);
  const bool disabled = item.Disabled();
  const float height = float(item.Height > 0 ? item.Height : 16) * Scale;
  const ImVec2 corner = At(float(item.X), float(item.Y));
  // Labels stand left of their item, right-aligned, as the toolbox draws them.
  if (!item.Label.empty()) {
    const ImVec2 size = ImGui::CalcTextSize(item.Label.c_str());
    DrawList->AddText(ImVec2(corner.x - size.x - 6, corner.y + (height - size.y) / 2),
                      disabled ? DimColour : TextColour, item.Label.c_str());
  }
  ImGui::SetCursorScreenPos(corner);
  ImGui::BeginDisabled(disabled);
  const ImVec2 box(float(item.Width) * Scale, height);
  switch (item.Kind) {
  case TBUKindButton: DrawButton(item, box); break;
  case TBUKindCheckBox: DrawCheckBox(item); break;
  case TBUKindIntBox:
  case TBUKindDoubleBox: DrawNumberBox(item, box, corner, height); break;
  case TBUKindPopup: DrawPopup(item, box, height); break;
  default: break;
  }
  ImGui::EndDisabled();
  Tooltip(item);
  Window.NoteItem(item.Item);
  ImGui::PopID();
}

void PanelPainter::DrawButton(const ItemView &item, ImVec2 box) {
  const bool selected = item.Selected;
  if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.62f, 0.42f, 0.16f, 1));
  bool clicked;
  if (item.HasFace) {
    clicked = ImGui::Button("##face", box);
    // The face the plug-in painted, inside the button's frame.
    const ImVec2 a = At(float(item.X + 2), float(item.Y + 2));
    const ImVec2 b = At(float(item.X + item.Width - 1), float(item.Y + item.Height - 1));
    const float u0 = float(item.X + 2) / hostkit::PanelPixelWidth,
                v0 = float(item.Y + 2) / hostkit::PanelPixelHeight;
    const float u1 = float(item.X + item.Width - 1) / hostkit::PanelPixelWidth,
                v1 = float(item.Y + item.Height - 1) / hostkit::PanelPixelHeight;
    DrawList->AddImage(Window.PanelTexture.Handle(), a, b, ImVec2(u0, v0), ImVec2(u1, v1));
  } else {
    const std::string face = item.Text + "##button";
    clicked = ImGui::Button(face.c_str(), box);
  }
  if (selected) ImGui::PopStyleColor();
  if (clicked) {
    const int32_t number = item.Item;
    Window.Change([number](HostSide &side) { side.Click(number); });
  }
}

void PanelPainter::DrawCheckBox(const ItemView &item) {
  bool checked = item.IntValue != 0;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(2, std::max(0.0f, (16 * Scale - ImGui::GetFontSize()) / 2 - 1)));
  if (ImGui::Checkbox("##check", &checked)) {
    const int32_t number = item.Item, value = checked ? 1 : 0;
    Window.Change([number, value](HostSide &side) { side.Check(number, value); });
  }
  ImGui::PopStyleVar();
}

// A box keeps what is typed until it loses the keyboard; Up and Down step
// it and keep the keyboard in it (each step reaches the plug-in at once), the
// wheel steps it under the pointer.
void PanelPainter::DrawNumberBox(const ItemView &item, ImVec2 box, ImVec2 corner, float height) {
  std::map<int32_t, std::string> &editText = Window.EditText;
  auto edit = editText.find(item.Item);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s",
                edit != editText.end() ? edit->second.c_str() : item.ValueText.c_str());
  ImGui::SetNextItemWidth(box.x);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(4, std::max(0.0f, (height - ImGui::GetFontSize()) / 2)));
  // Up and Down come to the box as history keys: the step replaces the text
  // being typed, from which it counts.
  struct Step {
    const ItemView *Item;
    std::string Value;
  } step{&item, {}};
  ImGui::InputText(
      "##box", buffer, sizeof buffer,
      ImGuiInputTextFlags_CharsScientific | ImGuiInputTextFlags_AutoSelectAll |
          ImGuiInputTextFlags_CallbackHistory,
      [](ImGuiInputTextCallbackData *data) {
        Step &asked = *static_cast<Step *>(data->UserData);
        const int direction = data->EventKey == ImGuiKey_UpArrow ? 1 : -1;
        asked.Value = Stepped(*asked.Item, direction, data->Buf);
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, asked.Value.c_str());
        return 0;
      },
      &step);
  ImGui::PopStyleVar();
  const int32_t number = item.Item;
  if (ImGui::IsItemActive()) {
    editText[number] = buffer;
    if (!step.Value.empty()) {
      const std::string value = step.Value;
      Window.Change([number, value](HostSide &side) { side.Type(number, value); });
    }
  }
  if (ImGui::IsItemDeactivated() && editText.count(number) != 0) {
    const std::string value = editText[number];
    editText.erase(number);
    if (value != item.ValueText)
      Window.Change([number, value](HostSide &side) { side.Type(number, value); });
  }
  const ImGuiIO &io = ImGui::GetIO();
  if (ImGui::IsItemHovered() && !item.Disabled() && io.MouseWheel != 0 && !ImGui::IsItemActive()) {
    const std::string value = Stepped(item, io.MouseWheel > 0 ? 1 : -1, item.ValueText.c_str());
    Window.Change([number, value](HostSide &side) { side.Type(number, value); });
  }
  if (!item.Unit.empty())
    DrawList->AddText(ImVec2(corner.x + box.x + 4, corner.y + (height - ImGui::GetFontSize()) / 2),
                      item.Disabled() ? DimColour : TextColour, item.Unit.c_str());
}

// A popup with a title is a menu (the File popup): its face is the title.
void PanelPainter::DrawPopup(const ItemView &item, ImVec2 box, float height) {
  const std::string face = item.Title.empty() ? item.ValueText : item.Title;
  ImGui::SetNextItemWidth(box.x);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(6, std::max(0.0f, (height - ImGui::GetFontSize()) / 2)));
  const bool opened = ImGui::BeginCombo("##combo", face.c_str(),
                                        item.Title.empty() ? 0 : ImGuiComboFlags_NoArrowButton);
  ImGui::PopStyleVar();
  if (!opened) return;
  for (size_t k = 0; k < item.Entries.size(); ++k) {
    const PopupEntryView &entry = item.Entries[k];
    if (entry.Separator) {
      ImGui::Separator();
      continue;
    }
    const bool current = item.Title.empty() && entry.Value == item.IntValue;
    const bool chosen = ImGui::Selectable(entry.Text.c_str(), current);
    Window.NoteItem(-(100 * item.Item + int32_t(k)));
    if (chosen) {
      const int32_t number = item.Item, index = int32_t(k);
      Window.Change([number, index](HostSide &side) { side.Choose(number, index); });
    }
  }
  ImGui::EndCombo();
}

} // namespace

void StudioWindow::DrawPanel(const HostView &view) {
  if (!view.Panel.Open) return;
  PanelPainter(*this, view).Draw();
}

} // namespace studio
