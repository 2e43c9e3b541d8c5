// The stand-in toolbox's own records: live dialogs with their items, the
// plug-in's memory blocks per FilterRecord, the escape key and the journal of
// calls. Shared by the toolbox's source files only; nothing here is exported.
#pragma once

#include "platform/toolbox/ToolboxUser.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One item of a dialog. Texts are the toolbox's own copies; an item never
// moves once added (items live in a deque), so pointers into it stay valid
// while its dialog lives.
struct ToolboxItem {
  int32_t Item = 0;
  int32_t Kind = 0;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  int32_t Style = 0;
  int32_t ButtonFlags = 0;
  int32_t Flags = 0;
  std::string Label, Title, Text, Help, Format, Unit;
  int32_t *IntValue = nullptr;
  double *DoubleValue = nullptr;
  int32_t IntMinimum = 0, IntMaximum = 0, IntStep = 0;
  double DoubleMinimum = 0, DoubleMaximum = 0, DoubleStep = 0;
  int32_t One = 0;
  TBItemCallback OnChange = nullptr;
  TBItemCallback OnClick = nullptr;
  TBDrawCallback OnDraw = nullptr;
  std::deque<std::string> EntryTexts;
  std::vector<TBUPopupEntry> Entries;
  int32_t CreationIndex = 0;
  int32_t RedisplayCount = 0;
  int32_t Selected = 0;
};

// One dialog. Head is the record the plug-in holds and reads (Filter,
// Window); its address is the dialog's identity for every call.
struct ToolboxDialog {
  TBDialog Head{};
  std::string Title;
  int32_t X = 0, Y = 0, Width = 0, Height = 0, Flags = 0;
  int32_t ScreenX = 0, ScreenY = 0;
  TBBuilder Builder = nullptr;
  TBCloseCallback OnClose = nullptr;
  int32_t Shown = 0;
  int32_t RedisplayCount = 0;
  int32_t ManageBoxesCount = 0;
  int32_t ManageMiniSlidersCount = 0;
  int32_t HasMiniSliderValue = 0;
  double LastMiniSliderValue = 0;
  std::deque<ToolboxItem> Items;
};

// A live block of the plug-in's memory and the record it was counted for.
struct ToolboxBlock {
  const FilterRecord *Record = nullptr;
  int32_t Size = 0;
};

// What the memory check of one FilterRecord needs.
struct ToolboxRecordCount {
  int32_t Live = 0;
  int32_t Faults = 0;
};

// Everything below ToolboxLock. Written and read from any thread that calls
// into the toolbox, always with ToolboxLock held; the lock is never held while
// a plug-in callback runs, so callbacks may call back into the toolbox and
// render threads never wait on a callback.
struct ToolboxStateRecord {
  std::vector<std::unique_ptr<ToolboxDialog>> Dialogs; // creation order
  int32_t NextWindow = 0x1000;
  std::map<const void *, ToolboxBlock> Blocks;
  std::map<const FilterRecord *, ToolboxRecordCount> Records;
  FilterRecord *CurrentRecord = nullptr; // the record of the last TBInit
  int32_t FailAllocations = 0;
  int32_t FailDialogCreations = 0;
  std::string AboutText;
};

extern std::mutex ToolboxLock;
extern ToolboxStateRecord ToolboxState;

// The escape key and how often TBTestEscape looked at it. Atomics, so the
// render bands can poll from any thread without the lock.
extern std::atomic<int32_t> EscapePressed;
extern std::atomic<int32_t> EscapeTestCount;

// With ToolboxLock held: the live dialog whose head is dialog, or null.
ToolboxDialog *FindLiveDialog(const TBDialog *dialog);
// Takes ToolboxLock: the live dialog's place on the screen set; 0 for a dead one.
int32_t PlaceLiveDialog(const TBDialog *dialog, int32_t x, int32_t y);
// With ToolboxLock held: the first item numbered item, or null.
ToolboxItem *FindDialogItem(ToolboxDialog *dialog, int32_t item);
// With ToolboxLock held: removes every dialog whose record is record.
void DestroyDialogsOf(const FilterRecord *record);
// With ToolboxLock held: every dialog, block and count is forgotten.
void ForgetToolboxState();

// Appends "name a b c" to the journal. Takes its own lock; callable with or
// without ToolboxLock held.
void JournalCall(const char *name, std::initializer_list<int32_t> arguments);
void ClearJournal();

// A button face to draw once the lock is released.
struct ToolboxPendingDraw {
  TBDrawCallback OnDraw;
  int32_t X, Y, Width, Height;
};

// With ToolboxLock held: the faces of every button of dialog with a draw callback.
std::vector<ToolboxPendingDraw> ButtonFacesOf(const ToolboxDialog *dialog);
// Without ToolboxLock: calls each face's callback while dialog stays alive.
void DrawButtonFaces(TBDialog *dialog, const std::vector<ToolboxPendingDraw> &faces);
