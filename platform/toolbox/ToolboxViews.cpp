// Views of the toolbox's dialogs and items for the host kit and the
// tests, and the texts a panel would show for an item's value. Reads
// ToolboxState.Dialogs under the lock; owns no state.
#include "platform/toolbox/ToolboxState.h"

#include "base/TextFormat.h"

#include <cstring>

// What a display format takes: no value, one integer, one real, or something
// the item's field cannot be formatted with (so nothing is formatted).
enum FormatArgument { FormatTakesNothing, FormatTakesInteger, FormatTakesReal, FormatUnusable };

// Walks the format as printf would, skipping flags, width, precision and an optional l to reach
// the conversion letter. "%5.2f" gives FormatTakesReal, "%d %%" FormatTakesInteger, plain text
// FormatTakesNothing, and "%d/%d" FormatUnusable. Callers check the result before passing an
// item's value to a format that is only known at run time.
static FormatArgument ArgumentOfFormat(const std::string &format) {
  FormatArgument found = FormatTakesNothing;
  const size_t n = format.size();
  for (size_t k = 0; k < n; ++k) {
    if (format[k] != '%') continue;
    ++k;
    // "%%" prints a percent sign and takes no value; k rests on the second sign, so the loop's own
    // step moves past the pair.
    if (k < n && format[k] == '%') continue;
    // Only these flags are skipped. A "*" width, which would take an integer of its own, stops
    // here and is refused as an unknown conversion letter.
    while (k < n && std::strchr("-+ 0", format[k]) != nullptr)
      ++k;
    while (k < n && format[k] >= '0' && format[k] <= '9')
      ++k;
    if (k < n && format[k] == '.') {
      ++k;
      while (k < n && format[k] >= '0' && format[k] <= '9')
        ++k;
    }
    bool isLong = false;
    if (k < n && format[k] == 'l') {
      isLong = true;
      ++k;
    }
    // The text ended inside a conversion, as in "50%".
    if (k >= n) return FormatUnusable;
    FormatArgument this_one = FormatUnusable;
    // An l is refused for integers because the bound field is 32 bits wide, while "%ld" may read a
    // wider argument.
    if (std::strchr("diuxc", format[k]) != nullptr && !isLong) this_one = FormatTakesInteger;
    // For reals the l changes nothing: "%lf" and "%f" both take a double.
    if (std::strchr("feg", format[k]) != nullptr) this_one = FormatTakesReal;
    // A second conversion would read a value that is not there.
    if (this_one == FormatUnusable || found != FormatTakesNothing) return FormatUnusable;
    found = this_one;
  }
  return found;
}

// Call with ToolboxLock held. Numbers are copied as they stand now, but the texts and popup
// entries are borrowed from the item, and IntValue and DoubleValue point at the live bound fields.
static void FillInfo(const ToolboxItem &i, TBUItemInfo *out) {
  out->Item = i.Item;
  out->Kind = i.Kind;
  out->X = i.X;
  out->Y = i.Y;
  out->Width = i.Width;
  out->Height = i.Height;
  out->Style = i.Style;
  out->ButtonFlags = i.ButtonFlags;
  out->Flags = i.Flags;
  out->Label = i.Label.c_str();
  out->Title = i.Title.c_str();
  out->Text = i.Text.c_str();
  out->Help = i.Help.c_str();
  out->Format = i.Format.c_str();
  out->Unit = i.Unit.c_str();
  out->IntValue = i.IntValue;
  out->DoubleValue = i.DoubleValue;
  out->IntMinimum = i.IntMinimum;
  out->IntMaximum = i.IntMaximum;
  out->IntStep = i.IntStep;
  out->DoubleMinimum = i.DoubleMinimum;
  out->DoubleMaximum = i.DoubleMaximum;
  out->DoubleStep = i.DoubleStep;
  out->One = i.One;
  out->OnChange = i.OnChange;
  out->OnClick = i.OnClick;
  out->OnDraw = i.OnDraw;
  out->PopupEntryCount = static_cast<int32_t>(i.Entries.size());
  // An item without entries gives null, so callers should go by PopupEntryCount.
  out->PopupEntries = i.Entries.empty() ? nullptr : i.Entries.data();
  out->CreationIndex = i.CreationIndex;
  out->RedisplayCount = i.RedisplayCount;
  out->Selected = i.Selected;
}

extern "C" {

int32_t SOLVANE_CDECL TBUDialogCount(void) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  return static_cast<int32_t>(ToolboxState.Dialogs.size());
}

// Indexes follow creation order and shift down when an earlier dialog is destroyed, so keep the
// returned pointer rather than the index. Any index out of range, negative ones included, gives
// null.
TBDialog *SOLVANE_CDECL TBUDialogAt(int32_t index) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  if (index < 0 || static_cast<size_t>(index) >= ToolboxState.Dialogs.size()) return nullptr;
  return &ToolboxState.Dialogs[static_cast<size_t>(index)]->Head;
}

int32_t SOLVANE_CDECL TBUIsDialogAlive(const TBDialog *dialog) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  return FindLiveDialog(dialog) != nullptr ? 1 : 0;
}

// The text belongs to the dialog and must not be used after the dialog is destroyed; null means
// the dialog is not alive.
const char *SOLVANE_CDECL TBUDialogTitle(const TBDialog *dialog) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  return d != nullptr ? d->Title.c_str() : nullptr;
}

// Any output may be null when the caller doesn't need it. For a dead dialog nothing is written.
int32_t SOLVANE_CDECL TBUDialogGeometry(const TBDialog *dialog, int32_t *x, int32_t *y,
                                        int32_t *width, int32_t *height, int32_t *flags) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  if (d == nullptr) return 0;
  if (x != nullptr) *x = d->ScreenX;
  if (y != nullptr) *y = d->ScreenY;
  if (width != nullptr) *width = d->Width;
  if (height != nullptr) *height = d->Height;
  if (flags != nullptr) *flags = d->Flags;
  return 1;
}

// 0 also stands for a dead dialog; TBUIsDialogAlive tells the two apart.
int32_t SOLVANE_CDECL TBUDialogShown(const TBDialog *dialog) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  return d != nullptr ? d->Shown : 0;
}

int32_t SOLVANE_CDECL TBUDialogRedisplayCount(const TBDialog *dialog) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  return d != nullptr ? d->RedisplayCount : 0;
}

int32_t SOLVANE_CDECL TBULastMiniSliderValue(const TBDialog *dialog, double *value) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  // The separate flag lets a stored value of 0 be told from no value at all.
  if (d == nullptr || d->HasMiniSliderValue == 0) return 0;
  if (value != nullptr) *value = d->LastMiniSliderValue;
  return 1;
}

int32_t SOLVANE_CDECL TBUItemCount(const TBDialog *dialog) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  return d != nullptr ? static_cast<int32_t>(d->Items.size()) : 0;
}

// The index is a position in creation order, not the item's number; TBUFindItem looks up by
// number.
int32_t SOLVANE_CDECL TBUItemAt(const TBDialog *dialog, int32_t index, TBUItemInfo *out) {
  if (out == nullptr) return 0;
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  if (d == nullptr || index < 0 || static_cast<size_t>(index) >= d->Items.size()) return 0;
  FillInfo(d->Items[static_cast<size_t>(index)], out);
  return 1;
}

// When several items share a number, the first one created is returned.
int32_t SOLVANE_CDECL TBUFindItem(const TBDialog *dialog, int32_t item, TBUItemInfo *out) {
  if (out == nullptr) return 0;
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxItem *i = FindDialogItem(FindLiveDialog(dialog), item);
  if (i == nullptr) return 0;
  FillInfo(*i, out);
  return 1;
}

// Returns 0 for a missing item, an item with no bound field, a kind that shows no value, or a
// format that doesn't fit the field.
int32_t SOLVANE_CDECL TBUItemValueText(const TBDialog *dialog, int32_t item, char *out,
                                       int32_t size) {
  if (out == nullptr || size <= 0) return 0;
  // Emptied before any check that can fail, so a refused call leaves "" rather than old text.
  out[0] = '\0';
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxItem *i = FindDialogItem(FindLiveDialog(dialog), item);
  if (i == nullptr) return 0;
  const size_t room = static_cast<size_t>(size);
  switch (i->Kind) {
  case TBUKindCheckBox:
    if (i->IntValue == nullptr) return 0;
    FormatText(out, room, "%d", *i->IntValue);
    return 1;
  case TBUKindPopup:
    if (i->IntValue == nullptr) return 0;
    // The first entry with the bound value wins. When none matches, the text stays empty but the
    // call still succeeds.
    for (const TBUPopupEntry &entry : i->Entries)
      if (entry.Value == *i->IntValue) {
        CopyText(out, room, entry.Text);
        break;
      }
    return 1;
  case TBUKindIntBox:
    if (i->IntValue == nullptr) return 0;
    // An int passed to a real conversion such as "%.2f" would be read as the wrong type, so it is
    // refused. A format with no conversion is let through.
    if (ArgumentOfFormat(i->Format) == FormatTakesReal ||
        ArgumentOfFormat(i->Format) == FormatUnusable)
      return 0;
    FormatText(out, room, i->Format.c_str(), *i->IntValue);
    return 1;
  case TBUKindDoubleBox:
    if (i->DoubleValue == nullptr) return 0;
    // The mirror of the int box: "%d" is refused here because the argument is a double.
    if (ArgumentOfFormat(i->Format) == FormatTakesInteger ||
        ArgumentOfFormat(i->Format) == FormatUnusable)
      return 0;
    FormatText(out, room, i->Format.c_str(), *i->DoubleValue);
    return 1;
  // Frames and buttons have no value to show.
  default: return 0;
  }
}

} // extern "C"
