// The stand-in toolbox's shared state: the lock, the registry of live dialogs
// and memory blocks, the escape key, and the helpers that look dialogs up.
// Owns ToolboxState, ToolboxLock and the escape atomics.
#include "platform/toolbox/ToolboxState.h"

#include <cstdlib>

std::mutex ToolboxLock;
ToolboxStateRecord ToolboxState;
std::atomic<int32_t> EscapePressed{0};
std::atomic<int32_t> EscapeTestCount{0};

ToolboxDialog *FindLiveDialog(const TBDialog *dialog) {
  if (dialog == nullptr) return nullptr;
  for (const std::unique_ptr<ToolboxDialog> &d : ToolboxState.Dialogs)
    if (&d->Head == dialog) return d.get();
  return nullptr;
}

ToolboxItem *FindDialogItem(ToolboxDialog *dialog, int32_t item) {
  if (dialog == nullptr) return nullptr;
  for (ToolboxItem &i : dialog->Items)
    if (i.Item == item) return &i;
  return nullptr;
}

void DestroyDialogsOf(const FilterRecord *record) {
  std::erase_if(ToolboxState.Dialogs, [record](const std::unique_ptr<ToolboxDialog> &d) {
    return d->Head.Filter == record;
  });
}

void ForgetToolboxState() {
  ToolboxState.Dialogs.clear();
  for (const std::pair<const void *const, ToolboxBlock> &block : ToolboxState.Blocks)
    std::free(const_cast<void *>(block.first));
  ToolboxState.Blocks.clear();
  ToolboxState.Records.clear();
  ToolboxState.CurrentRecord = nullptr;
  ToolboxState.FailAllocations = 0;
  ToolboxState.FailDialogCreations = 0;
  ToolboxState.AboutText.clear();
  // NextWindow keeps counting, so a window number from before a reset never
  // names a dialog made after it.
}

std::vector<ToolboxPendingDraw> ButtonFacesOf(const ToolboxDialog *dialog) {
  std::vector<ToolboxPendingDraw> faces;
  for (const ToolboxItem &i : dialog->Items)
    if (i.Kind == TBUKindButton && i.OnDraw != nullptr)
      faces.push_back({i.OnDraw, i.X, i.Y, i.Width, i.Height});
  return faces;
}

void DrawButtonFaces(TBDialog *dialog, const std::vector<ToolboxPendingDraw> &faces) {
  for (const ToolboxPendingDraw &face : faces) {
    {
      // A face callback may close the panel; the rest is then not drawn.
      std::lock_guard<std::mutex> lock(ToolboxLock);
      if (FindLiveDialog(dialog) == nullptr) return;
    }
    face.OnDraw(dialog, 0, face.X, face.Y, face.Width, face.Height);
  }
}
