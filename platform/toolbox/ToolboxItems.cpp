// A dialog's items: frames, buttons, check boxes, integer and real boxes,
// popups and their entries, and what the plug-in does to them afterwards
// (flags, redisplay, selection). State: the items of ToolboxState.Dialogs.
#include "platform/toolbox/ToolboxState.h"

// With ToolboxLock held: a new item at the end of dialog's creation order.
static ToolboxItem *AddItem(ToolboxDialog *dialog, int32_t item, int32_t kind, int32_t x, int32_t y,
                            int32_t width, int32_t height) {
  // Fields that a kind doesn't use keep their defaults, so each adder sets only its own. The item
  // number isn't checked for duplicates: FindDialogItem returns the first match, so a second item
  // with the same number is reached only by walking Items.
  ToolboxItem &added = dialog->Items.emplace_back();
  added.Item = item;
  added.Kind = kind;
  added.X = x;
  added.Y = y;
  added.Width = width;
  added.Height = height;
  // Taken after the append, so the first item gets 1 - 1 = 0.
  added.CreationIndex = static_cast<int32_t>(dialog->Items.size() - 1);
  return &added;
}

// Building a std::string from a null pointer is undefined, so a null text is stored as "".
static std::string TextOrEmpty(const char *text) { return text != nullptr ? text : ""; }

extern "C" {

int32_t SOLVANE_CDECL TBAddFrame(TBDialog *dialog, int32_t item, int32_t x, int32_t y,
                                 int32_t width, int32_t height, int32_t style) {
  // Journaled before the lock and the liveness check, so a refused call leaves an entry too. The
  // other calls here keep the same order.
  JournalCall("TBAddFrame", {item, x, y, width, height, style});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  if (d == nullptr) return 0;
  AddItem(d, item, TBUKindFrame, x, y, width, height)->Style = style;
  return 1;
}

int32_t SOLVANE_CDECL TBAddPopup(TBDialog *dialog, int32_t item, int32_t x, int32_t y,
                                 int32_t width, int32_t height, const char *label,
                                 const char *title, const char *help, int32_t *value,
                                 TBItemCallback onChange) {
  JournalCall("TBAddPopup", {item, x, y, width, height});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  if (d == nullptr) return 0;
  ToolboxItem *added = AddItem(d, item, TBUKindPopup, x, y, width, height);
  added->Label = TextOrEmpty(label);
  added->Title = TextOrEmpty(title);
  added->Help = TextOrEmpty(help);
  // Only the pointer is kept, and nothing is read through it here. TBUChoosePopupEntry writes the
  // chosen entry's value to it later, so a non-null target must outlive the dialog's use; null
  // just skips that write.
  added->IntValue = value;
  added->OnChange = onChange;
  return 1;
}

int32_t SOLVANE_CDECL TBAddPopupItem(TBDialog *dialog, int32_t popupItem, const char *text,
                                     int32_t value, int32_t separator) {
  JournalCall("TBAddPopupItem", {popupItem, value, separator});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  // FindDialogItem accepts a null dialog, so the check below covers a dead dialog and a missing
  // item alike.
  ToolboxItem *popup = FindDialogItem(FindLiveDialog(dialog), popupItem);
  if (popup == nullptr || popup->Kind != TBUKindPopup) return 0;
  // The text goes in first because the entry points into it. EntryTexts must stay a deque:
  // appending leaves earlier strings in place, while a growing vector would move them and could
  // leave the Text pointers of earlier entries dangling.
  popup->EntryTexts.push_back(TextOrEmpty(text));
  popup->Entries.push_back({popup->EntryTexts.back().c_str(), value, separator});
  return 1;
}

int32_t SOLVANE_CDECL TBAddButton(TBDialog *dialog, int32_t item, int32_t x, int32_t y,
                                  int32_t width, int32_t height, int32_t buttonFlags,
                                  const char *label, const char *text, const char *help,
                                  TBDrawCallback onDraw, int32_t zero0, int32_t zero1,
                                  TBItemCallback onClick) {
  // zero0 and zero1 are recorded here and not stored in the item.
  JournalCall("TBAddButton", {item, x, y, width, height, buttonFlags, zero0, zero1});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  if (d == nullptr) return 0;
  ToolboxItem *added = AddItem(d, item, TBUKindButton, x, y, width, height);
  added->ButtonFlags = buttonFlags;
  added->Label = TextOrEmpty(label);
  added->Text = TextOrEmpty(text);
  added->Help = TextOrEmpty(help);
  // Adding the button doesn't draw it. The callback is picked up later by ButtonFacesOf or
  // TBRedisplayItem.
  added->OnDraw = onDraw;
  added->OnClick = onClick;
  return 1;
}

int32_t SOLVANE_CDECL TBAddIntBox(TBDialog *dialog, int32_t item, int32_t x, int32_t y,
                                  int32_t width, int32_t height, const char *label,
                                  const char *help, const char *format, const char *unit,
                                  int32_t *value, int32_t minimum, int32_t maximum, int32_t step,
                                  int32_t one, TBItemCallback onChange) {
  JournalCall("TBAddIntBox", {item, x, y, width, height, minimum, maximum, step, one});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  if (d == nullptr) return 0;
  ToolboxItem *added = AddItem(d, item, TBUKindIntBox, x, y, width, height);
  added->Label = TextOrEmpty(label);
  added->Help = TextOrEmpty(help);
  added->Format = TextOrEmpty(format);
  added->Unit = TextOrEmpty(unit);
  added->IntValue = value;
  // The limits aren't applied to the current value; TBUTypeValue clamps to them when text is
  // typed. With 0 to 100, typing 150 writes 100. The maximum is applied last, so it wins if the
  // two are reversed.
  added->IntMinimum = minimum;
  added->IntMaximum = maximum;
  added->IntStep = step;
  added->One = one;
  added->OnChange = onChange;
  return 1;
}

int32_t SOLVANE_CDECL TBAddDoubleBox(TBDialog *dialog, int32_t item, int32_t x, int32_t y,
                                     int32_t width, int32_t height, const char *label,
                                     const char *help, const char *format, const char *unit,
                                     double *value, double minimum, double maximum, double step,
                                     int32_t one, TBItemCallback onChange) {
  JournalCall("TBAddDoubleBox", {item, x, y, width, height, one});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  if (d == nullptr) return 0;
  ToolboxItem *added = AddItem(d, item, TBUKindDoubleBox, x, y, width, height);
  added->Label = TextOrEmpty(label);
  added->Help = TextOrEmpty(help);
  added->Format = TextOrEmpty(format);
  added->Unit = TextOrEmpty(unit);
  added->DoubleValue = value;
  added->DoubleMinimum = minimum;
  added->DoubleMaximum = maximum;
  added->DoubleStep = step;
  added->One = one;
  added->OnChange = onChange;
  return 1;
}

int32_t SOLVANE_CDECL TBAddCheckBox(TBDialog *dialog, int32_t item, int32_t x, int32_t y,
                                    const char *label, const char *help, int32_t *value,
                                    int32_t zero, TBItemCallback onChange) {
  JournalCall("TBAddCheckBox", {item, x, y, zero});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  if (d == nullptr) return 0;
  // A check box is given no size, so its width and height are stored as 0.
  ToolboxItem *added = AddItem(d, item, TBUKindCheckBox, x, y, 0, 0);
  added->Label = TextOrEmpty(label);
  added->Help = TextOrEmpty(help);
  added->IntValue = value;
  added->OnChange = onChange;
  return 1;
}

int32_t SOLVANE_CDECL TBChangeBoxFlags(TBDialog *dialog, int32_t item, int32_t flagsToSet,
                                       int32_t flagsToClear) {
  JournalCall("TBChangeBoxFlags", {item, flagsToSet, flagsToClear});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxItem *i = FindDialogItem(FindLiveDialog(dialog), item);
  if (i == nullptr) return 0;
  // Setting comes before clearing, so a bit in both masks ends up clear: from 0, setting 6 and
  // clearing 2 leaves 4. TBFlagDisabled in the result makes the user actions on this item return
  // 0.
  i->Flags = (i->Flags | flagsToSet) & ~flagsToClear;
  return 1;
}

int32_t SOLVANE_CDECL TBRedisplayItem(TBDialog *dialog, int32_t item) {
  JournalCall("TBRedisplayItem", {item});
  // A copy of what the callback needs, filled under the lock and used after it. ToolboxLock isn't
  // recursive, so a callback run under it would deadlock on calling back into the toolbox.
  ToolboxPendingDraw face{};
  {
    std::lock_guard<std::mutex> lock(ToolboxLock);
    ToolboxItem *i = FindDialogItem(FindLiveDialog(dialog), item);
    if (i == nullptr) return 0;
    // Counted before the kind is checked, so items with nothing to draw are counted as well and
    // still return 1.
    ++i->RedisplayCount;
    if (i->Kind != TBUKindButton || i->OnDraw == nullptr) return 1;
    face = {i->OnDraw, i->X, i->Y, i->Width, i->Height};
  }
  // The item pointer isn't used from here on, since the dialog may be closed once the lock is
  // released.
  face.OnDraw(dialog, 0, face.X, face.Y, face.Width, face.Height);
  return 1;
}

int32_t SOLVANE_CDECL TBSelectButton(TBDialog *dialog, int32_t item) {
  JournalCall("TBSelectButton", {item});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxItem *i = FindDialogItem(FindLiveDialog(dialog), item);
  if (i == nullptr) return 0;
  // Works on an item of any kind and leaves other items' selection alone, so an exclusive group
  // needs a TBDeselectButton call for the previous choice. Nothing is redrawn and no callback
  // runs.
  i->Selected = 1;
  return 1;
}

int32_t SOLVANE_CDECL TBDeselectButton(TBDialog *dialog, int32_t item) {
  JournalCall("TBDeselectButton", {item});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxItem *i = FindDialogItem(FindLiveDialog(dialog), item);
  if (i == nullptr) return 0;
  // Deselecting an item that isn't selected changes nothing and still returns 1.
  i->Selected = 0;
  return 1;
}

} // extern "C"
