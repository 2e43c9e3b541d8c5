// What the user does in a panel, for the host kit and the tests: typing
// into a box, ticking, choosing a popup entry, clicking, moving the panel.
// Each writes the bound field as a real panel does and then calls the item's
// callback, with the lock released. State: the items of ToolboxState.Dialogs.
#include "platform/toolbox/ToolboxState.h"

#include "base/TextFormat.h"

#include <cmath>

// With ToolboxLock held: the enabled item of the given kind, or null when the
// dialog is not alive, the item is missing, of another kind or disabled.
static ToolboxItem *UsableItem(const TBDialog *dialog, int32_t item, int32_t kind) {
  ToolboxItem *i = FindDialogItem(FindLiveDialog(dialog), item);
  if (i == nullptr || i->Kind != kind) return nullptr;
  if ((i->Flags & TBFlagDisabled) != 0) return nullptr;
  return i;
}

static bool OnlyBlanksLeft(const char *end) {
  while (*end == ' ' || *end == '\t')
    ++end;
  return *end == '\0';
}

// Runs the callback picked up under the lock, once the lock is released.
static int32_t CallAfterWrite(TBItemCallback callback, TBDialog *dialog, int32_t item) {
  if (callback != nullptr) callback(dialog, item);
  return 1;
}

// Under ToolboxLock the usable item of the kind gets write (false: refused,
// and nothing is called); then, the lock released, its callback runs.
template <typename Write>
static int32_t WriteThenCall(TBDialog *dialog, int32_t item, int32_t kind,
                             TBItemCallback ToolboxItem::*callbackOf, Write write) {
  TBItemCallback callback = nullptr;
  {
    std::lock_guard<std::mutex> lock(ToolboxLock);
    ToolboxItem *i = UsableItem(dialog, item, kind);
    if (i == nullptr || !write(*i)) return 0;
    callback = i->*callbackOf;
  }
  return CallAfterWrite(callback, dialog, item);
}

extern "C" {

int32_t SOLVANE_CDECL TBUTypeValue(TBDialog *dialog, int32_t item, const char *text) {
  if (text == nullptr) return 0;
  TBItemCallback callback = nullptr;
  {
    std::lock_guard<std::mutex> lock(ToolboxLock);
    ToolboxItem *i = FindDialogItem(FindLiveDialog(dialog), item);
    if (i == nullptr || (i->Flags & TBFlagDisabled) != 0) return 0;
    const char *end = nullptr;
    if (i->Kind == TBUKindIntBox) {
      int32_t value = 0;
      if (!ScanIntegerField(text, &value, &end) || !OnlyBlanksLeft(end)) return 0;
      if (value < i->IntMinimum) value = i->IntMinimum;
      if (value > i->IntMaximum) value = i->IntMaximum;
      if (i->IntValue != nullptr) *i->IntValue = value;
    } else if (i->Kind == TBUKindDoubleBox) {
      double value = 0;
      if (!ScanRealField(text, &value, &end) || !OnlyBlanksLeft(end)) return 0;
      // No panel can show "nan" inside a range.
      if (std::isnan(value)) return 0;
      if (value < i->DoubleMinimum) value = i->DoubleMinimum;
      if (value > i->DoubleMaximum) value = i->DoubleMaximum;
      if (i->DoubleValue != nullptr) *i->DoubleValue = value;
    } else {
      return 0;
    }
    callback = i->OnChange;
  }
  return CallAfterWrite(callback, dialog, item);
}

int32_t SOLVANE_CDECL TBUSetCheck(TBDialog *dialog, int32_t item, int32_t checked) {
  return WriteThenCall(dialog, item, TBUKindCheckBox, &ToolboxItem::OnChange,
                       [checked](ToolboxItem &i) {
                         if (i.IntValue != nullptr) *i.IntValue = checked != 0 ? 1 : 0;
                         return true;
                       });
}

int32_t SOLVANE_CDECL TBUChoosePopupEntry(TBDialog *dialog, int32_t item, int32_t entryIndex) {
  return WriteThenCall(dialog, item, TBUKindPopup, &ToolboxItem::OnChange,
                       [entryIndex](ToolboxItem &i) {
                         if (entryIndex < 0 || static_cast<size_t>(entryIndex) >= i.Entries.size())
                           return false;
                         if (i.IntValue != nullptr)
                           *i.IntValue = i.Entries[static_cast<size_t>(entryIndex)].Value;
                         return true;
                       });
}

int32_t SOLVANE_CDECL TBUChoosePopupValue(TBDialog *dialog, int32_t item, int32_t value) {
  int32_t index = -1;
  {
    std::lock_guard<std::mutex> lock(ToolboxLock);
    ToolboxItem *i = UsableItem(dialog, item, TBUKindPopup);
    if (i == nullptr) return 0;
    for (size_t k = 0; k < i->Entries.size() && index < 0; ++k)
      if (i->Entries[k].Value == value) index = static_cast<int32_t>(k);
  }
  if (index < 0) return 0;
  return TBUChoosePopupEntry(dialog, item, index);
}

int32_t SOLVANE_CDECL TBUClick(TBDialog *dialog, int32_t item) {
  return WriteThenCall(dialog, item, TBUKindButton, &ToolboxItem::OnClick,
                       [](ToolboxItem &) { return true; });
}

int32_t SOLVANE_CDECL TBUMoveDialog(TBDialog *dialog, int32_t x, int32_t y) {
  return PlaceLiveDialog(dialog, x, y);
}

} // extern "C"
