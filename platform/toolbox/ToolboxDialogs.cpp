// Dialogs: creation with the plug-in's builder, display, lookup by window,
// destruction, and the host's window messages handed on by the plug-in.
// State: ToolboxState.Dialogs, .NextWindow, .FailDialogCreations.
#include "platform/toolbox/ToolboxState.h"

// Under ToolboxLock the live dialog gets change and its button faces are
// taken; they are drawn once the lock is released. 0 for a dead dialog.
template <typename Change> static int32_t ChangeThenDrawFaces(TBDialog *dialog, Change change) {
  std::vector<ToolboxPendingDraw> faces;
  {
    std::lock_guard<std::mutex> lock(ToolboxLock);
    ToolboxDialog *d = FindLiveDialog(dialog);
    if (d == nullptr) return 0;
    // change runs while ToolboxLock is held, so it must not call a toolbox function that takes the
    // lock. The faces are gathered after it, from the dialog as changed.
    change(*d);
    faces = ButtonFacesOf(d);
  }
  DrawButtonFaces(dialog, faces);
  return 1;
}

// Moves only the screen position; X and Y keep the values given at creation. TBManageClose later
// hands this position to the close callback.
int32_t PlaceLiveDialog(const TBDialog *dialog, int32_t x, int32_t y) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  if (d == nullptr) return 0;
  d->ScreenX = x;
  d->ScreenY = y;
  return 1;
}

extern "C" {

int32_t SOLVANE_CDECL TBCreateDialog(FilterRecord *record, TBDialog **dialogAddress, int32_t x,
                                     int32_t y, int32_t width, int32_t height, int32_t flags,
                                     const char *title, TBBuilder builder, int32_t zero,
                                     TBCloseCallback closeCallback) {
  JournalCall("TBCreateDialog", {x, y, width, height, flags, zero});
  TBDialog *head = nullptr;
  {
    std::lock_guard<std::mutex> lock(ToolboxLock);
    // A forced failure uses up one count and leaves *dialogAddress untouched. With a count of 2,
    // the next two creations return 0 and the third succeeds.
    if (ToolboxState.FailDialogCreations > 0) {
      --ToolboxState.FailDialogCreations;
      return 0;
    }
    std::unique_ptr<ToolboxDialog> dialog = std::make_unique<ToolboxDialog>();
    dialog->Head.Filter = record;
    dialog->Head.Window = 0;
    dialog->Title = title != nullptr ? title : "";
    // The screen position starts at the creation position, so a dialog closed before any
    // TBStoreDialog still reports a sensible place.
    dialog->X = dialog->ScreenX = x;
    dialog->Y = dialog->ScreenY = y;
    dialog->Width = width;
    dialog->Height = height;
    dialog->Flags = flags;
    dialog->Builder = builder;
    dialog->OnClose = closeCallback;
    // Moving the unique_ptr into Dialogs does not move the dialog itself, so head stays valid
    // until the dialog is removed.
    head = &dialog->Head;
    ToolboxState.Dialogs.push_back(std::move(dialog));
  }
  // The builder's callbacks may already look at the plug-in's pointer to the
  // dialog, so it is set before the builder runs.
  if (dialogAddress != nullptr) *dialogAddress = head;
  // The builder runs without ToolboxLock because it calls back into the toolbox, and a std::mutex
  // cannot be locked twice by one thread. Its result is ignored.
  if (builder != nullptr) builder(head);
  return 1;
}

int32_t SOLVANE_CDECL TBDisplayDialog(TBDialog *dialog) {
  JournalCall("TBDisplayDialog", {});
  return ChangeThenDrawFaces(dialog, [](ToolboxDialog &d) {
    // A dialog that already has a window, from an earlier display or from TBManageOpen, keeps its
    // number. The lock held by ChangeThenDrawFaces also guards the counter.
    if (d.Head.Window == 0) d.Head.Window = ++ToolboxState.NextWindow;
    d.Shown = 1;
  });
}

int32_t SOLVANE_CDECL TBDestroyAllDialogs(FilterRecord *record) {
  JournalCall("TBDestroyAllDialogs", {});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  DestroyDialogsOf(record);
  return 1;
}

TBDialog *SOLVANE_CDECL TBFindDialog(int32_t window, int32_t zero) {
  JournalCall("TBFindDialog", {window, zero});
  // 0 marks a dialog without a window; searching for it would return the first dialog not yet
  // displayed.
  if (window == 0) return nullptr;
  std::lock_guard<std::mutex> lock(ToolboxLock);
  for (const std::unique_ptr<ToolboxDialog> &d : ToolboxState.Dialogs)
    if (d->Head.Window == window) return &d->Head;
  return nullptr;
}

int32_t SOLVANE_CDECL TBRedisplayDialog(TBDialog *dialog) {
  JournalCall("TBRedisplayDialog", {});
  return ChangeThenDrawFaces(dialog, [](ToolboxDialog &d) { ++d.RedisplayCount; });
}

int32_t SOLVANE_CDECL TBManageOpen(TBDialog *dialog, int32_t window, int32_t d0, int32_t d1,
                                   int32_t d2, int32_t d3) {
  JournalCall("TBManageOpen", {window, d0, d1, d2, d3});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  if (d == nullptr) return 0;
  // The host's number replaces one given by TBDisplayDialog, so TBFindDialog no longer finds the
  // dialog under the old number.
  d->Head.Window = window;
  d->Shown = 1;
  return 1;
}

int32_t SOLVANE_CDECL TBManageClose(TBDialog *dialog, int32_t d0, int32_t d1, int32_t d2,
                                    int32_t d3, int32_t d4) {
  JournalCall("TBManageClose", {d0, d1, d2, d3, d4});
  // Copies taken under the lock for use after it is released. The callback may call
  // TBDestroyAllDialogs, which takes ToolboxLock itself and would deadlock if it were still held
  // here.
  TBCloseCallback onClose = nullptr;
  int32_t x = 0, y = 0;
  {
    std::lock_guard<std::mutex> lock(ToolboxLock);
    ToolboxDialog *d = FindLiveDialog(dialog);
    if (d == nullptr) return 0;
    onClose = d->OnClose;
    x = d->ScreenX;
    y = d->ScreenY;
    // Without a close callback nobody else will remove the dialog.
    if (onClose == nullptr) {
      // Erasing the owning pointer frees the dialog, so d and the caller's pointer are dead from
      // here on.
      std::erase_if(ToolboxState.Dialogs,
                    [d](const std::unique_ptr<ToolboxDialog> &live) { return live.get() == d; });
      return 1;
    }
  }
  // The callback normally destroys the dialog (TBDestroyAllDialogs), so
  // nothing of it is touched once the callback has returned.
  onClose(dialog, x, y, d1, d2, d0);
  // Says that the dialog was live; the callback's own result is dropped.
  return 1;
}

int32_t SOLVANE_CDECL TBStoreDialog(TBDialog *dialog, int32_t d0, int32_t d1) {
  JournalCall("TBStoreDialog", {d0, d1});
  return PlaceLiveDialog(dialog, d0, d1);
}

int32_t SOLVANE_CDECL TBManageBoxes(TBDialog *dialog, int32_t window, int32_t d0, int32_t code,
                                    int32_t d1, int32_t d2, int32_t d3) {
  JournalCall("TBManageBoxes", {window, d0, code, d1, d2, d3});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  if (d == nullptr) return 0;
  // The message changes no item or value: its arguments go to the journal and the dialog only
  // counts it.
  ++d->ManageBoxesCount;
  return 1;
}

int32_t SOLVANE_CDECL TBManageMiniSliders(TBDialog *dialog, int32_t window, int32_t d0,
                                          int32_t code, double value) {
  JournalCall("TBManageMiniSliders", {window, d0, code});
  std::lock_guard<std::mutex> lock(ToolboxLock);
  ToolboxDialog *d = FindLiveDialog(dialog);
  if (d == nullptr) return 0;
  ++d->ManageMiniSlidersCount;
  // Tells a received value of 0.0 from none received yet. The journal takes only int32_t
  // arguments, so the double is kept on the dialog instead.
  d->HasMiniSliderValue = 1;
  d->LastMiniSliderValue = value;
  return 1;
}

void SOLVANE_CDECL TBUFailDialogCreation(int32_t count) {
  std::lock_guard<std::mutex> lock(ToolboxLock);
  // Replaces what is left of an earlier count rather than adding to it; zero or a negative count
  // ends the forced failures.
  ToolboxState.FailDialogCreations = count > 0 ? count : 0;
}

} // extern "C"
