// The stand-in toolbox's side that a real toolbox hides: what the user does
// in a panel (typing, ticking, choosing, clicking, escape, moving), what the
// tests and the host kit may look at (items, flags, texts, the About
// text, live allocations), and failures to inject. Every call checks that the
// dialog it is given is alive; a stale or null dialog is refused (returns 0).
#pragma once

#include "platform/interface/PlugInToolbox.h"

extern "C" {

enum TBUItemKind : int32_t {
  TBUKindFrame = 1,
  TBUKindButton = 2,
  TBUKindCheckBox = 3,
  TBUKindIntBox = 4,
  TBUKindDoubleBox = 5,
  TBUKindPopup = 6,
};

struct TBUPopupEntry {
  const char *Text;
  int32_t Value;
  int32_t Separator;
};

// A view of one item as the toolbox keeps it. Texts point into the toolbox's
// own copies and stay valid while the dialog lives.
struct TBUItemInfo {
  int32_t Item;
  int32_t Kind;
  int32_t X, Y, Width, Height;
  int32_t Style;       // frames
  int32_t ButtonFlags; // buttons
  int32_t Flags;       // TBChangeBoxFlags state
  const char *Label;
  const char *Title; // popups
  const char *Text;  // buttons
  const char *Help;
  const char *Format;  // boxes
  const char *Unit;    // boxes
  int32_t *IntValue;   // int boxes, check boxes, popups
  double *DoubleValue; // real boxes
  int32_t IntMinimum, IntMaximum, IntStep;
  double DoubleMinimum, DoubleMaximum, DoubleStep;
  int32_t One; // the number passed after a box's step
  TBItemCallback OnChange;
  TBItemCallback OnClick;
  TBDrawCallback OnDraw;
  int32_t PopupEntryCount;
  const TBUPopupEntry *PopupEntries;
  int32_t CreationIndex; // order of creation, from 0
  int32_t RedisplayCount;
  int32_t Selected; // buttons: TBSelectButton / TBDeselectButton state
};

// Dialogs.
TOOLBOX_API int32_t SOLVANE_CDECL TBUDialogCount(void);
TOOLBOX_API TBDialog *SOLVANE_CDECL TBUDialogAt(int32_t index);
TOOLBOX_API int32_t SOLVANE_CDECL TBUIsDialogAlive(const TBDialog *dialog);
TOOLBOX_API const char *SOLVANE_CDECL TBUDialogTitle(const TBDialog *dialog);
// Geometry and flags given to TBCreateDialog, and the current screen position
// (x and y: the creation position until TBUMoveDialog or TBStoreDialog moves it).
TOOLBOX_API int32_t SOLVANE_CDECL TBUDialogGeometry(const TBDialog *dialog, int32_t *x, int32_t *y,
                                                    int32_t *width, int32_t *height,
                                                    int32_t *flags);
TOOLBOX_API int32_t SOLVANE_CDECL TBUDialogShown(const TBDialog *dialog);
TOOLBOX_API int32_t SOLVANE_CDECL TBUDialogRedisplayCount(const TBDialog *dialog);
// The real value of the last TBManageMiniSliders call on the dialog; 0 when
// there was none.
TOOLBOX_API int32_t SOLVANE_CDECL TBULastMiniSliderValue(const TBDialog *dialog, double *value);

// Items, in creation order.
TOOLBOX_API int32_t SOLVANE_CDECL TBUItemCount(const TBDialog *dialog);
TOOLBOX_API int32_t SOLVANE_CDECL TBUItemAt(const TBDialog *dialog, int32_t index,
                                            TBUItemInfo *out);
TOOLBOX_API int32_t SOLVANE_CDECL TBUFindItem(const TBDialog *dialog, int32_t item,
                                              TBUItemInfo *out);
// The item's value as the panel shows it, with its display format ("%d" for
// check boxes, the chosen entry's text for popups; "" when none matches).
TOOLBOX_API int32_t SOLVANE_CDECL TBUItemValueText(const TBDialog *dialog, int32_t item, char *out,
                                                   int32_t size);

// User actions. Each refuses (returns 0) a disabled item, an item of another
// kind or a value text that is not a number; otherwise it writes the bound
// field (boxes clamp to their range) and then calls the item's callback.
TOOLBOX_API int32_t SOLVANE_CDECL TBUTypeValue(TBDialog *dialog, int32_t item, const char *text);
TOOLBOX_API int32_t SOLVANE_CDECL TBUSetCheck(TBDialog *dialog, int32_t item, int32_t checked);
// Chooses the popup entry at entryIndex (separators included).
TOOLBOX_API int32_t SOLVANE_CDECL TBUChoosePopupEntry(TBDialog *dialog, int32_t item,
                                                      int32_t entryIndex);
// Chooses the first popup entry whose value is value.
TOOLBOX_API int32_t SOLVANE_CDECL TBUChoosePopupValue(TBDialog *dialog, int32_t item,
                                                      int32_t value);
TOOLBOX_API int32_t SOLVANE_CDECL TBUClick(TBDialog *dialog, int32_t item);
TOOLBOX_API int32_t SOLVANE_CDECL TBUMoveDialog(TBDialog *dialog, int32_t x, int32_t y);

// Escape: pressed until released. Safe from any thread.
TOOLBOX_API void SOLVANE_CDECL TBUSetEscape(int32_t pressed);
// How often TBTestEscape was called since the last reset (it is not journaled:
// the render bands poll it once a row from several threads).
TOOLBOX_API int32_t SOLVANE_CDECL TBUEscapeTestCount(void);

// The text of the last TBAboutBox, "" before any.
TOOLBOX_API const char *SOLVANE_CDECL TBULastAboutText(void);

// Memory bookkeeping.
TOOLBOX_API int32_t SOLVANE_CDECL TBULiveAllocations(const FilterRecord *record);
// The next count calls of alloue_memoire answer null.
TOOLBOX_API void SOLVANE_CDECL TBUFailAllocations(int32_t count);
// The next count calls of TBCreateDialog create nothing.
TOOLBOX_API void SOLVANE_CDECL TBUFailDialogCreation(int32_t count);

// Every call the plug-in made into the toolbox, in order, as its function
// name followed by its integer arguments: "TBChangeBoxFlags 8 131088 0".
// Pointers, texts and reals are left out; TBTestEscape is not journaled.
// TBUCallAt answers null past the end; its text stays valid until the journal
// is cleared.
TOOLBOX_API int32_t SOLVANE_CDECL TBUCallCount(void);
TOOLBOX_API const char *SOLVANE_CDECL TBUCallAt(int32_t index);
TOOLBOX_API void SOLVANE_CDECL TBUClearCalls(void);

// Forgets every dialog, allocation record and journal entry (between tests).
TOOLBOX_API void SOLVANE_CDECL TBUReset(void);
}
