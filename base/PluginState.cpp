// The module-level state several subsystems share: the open panel, the
// current record, the processor count and the marker's sine and cosine
// tables. Written and read on the host's thread only (PanelDialog is also
// read by the render bands, while nothing can change it).
#include "base/PluginState.h"

TBDialog *PanelDialog = nullptr;
FilterRecord *CurrentFilterRecord = nullptr;
int32_t ProcessorCount = 1;
double SineTable[360] = {};
double CosineTable[360] = {};

namespace {

PluginDataBlock *DataBlock(const FilterRecord *record) {
  if (record == nullptr) return nullptr;
  return static_cast<PluginDataBlock *>(record->PluginData);
}

} // namespace

int32_t CurrentLanguage(const FilterRecord *record) {
  PluginDataBlock *block = DataBlock(record);
  return block != nullptr ? block->CurrentLanguage : 0;
}

void SetCurrentLanguage(FilterRecord *record, int32_t language) {
  PluginDataBlock *block = DataBlock(record);
  if (block != nullptr) block->CurrentLanguage = language;
}

FilterRecord *DialogRecord(const TBDialog *dialog) {
  return dialog != nullptr ? dialog->Filter : nullptr;
}

FilterRecord *PanelFilterRecord() { return DialogRecord(PanelDialog); }
