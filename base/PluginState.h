// Module-level state of the plug-in that several subsystems share: the open
// panel, the record last given to PI_Parameters or PI_Work, the processor
// count and the marker's sine table. All of it is written and read on the
// host's thread only; the render bands read none of it.
#pragma once

#include "platform/interface/PlugInToolbox.h"

// The toolbox's record of the open control panel; null while none is open.
// Set by TBCreateDialog, cleared by the panel's close callback.
extern TBDialog *PanelDialog;

// The record last given to PI_Parameters or PI_Work.
extern FilterRecord *CurrentFilterRecord;

// Processors the system reports; set by PI_Open.
extern int32_t ProcessorCount;

// Sine and cosine of every whole degree, filled by PI_Open; read by the marker.
extern double SineTable[360];
extern double CosineTable[360];

// The plug-in's name and version, as PI_Open writes them into the record.
inline constexpr const char PluginNameText[] = "Solvane";
constexpr int32_t PluginVersionMajorNumber = 1;
constexpr int32_t PluginVersionMinorNumber = 20;

// Word 0 of the record's plug-in data block; 0 when there is no block.
int32_t CurrentLanguage(const FilterRecord *record);
void SetCurrentLanguage(FilterRecord *record, int32_t language);

// The record a dialog belongs to, or null without a dialog.
FilterRecord *DialogRecord(const TBDialog *dialog);
// The record the open panel belongs to, or null without a panel.
FilterRecord *PanelFilterRecord();
