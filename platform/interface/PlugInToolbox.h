// The host's toolbox library, PlugInToolbox, as the plug-in imports it by
// name: set-up, the About box, the plug-in's memory, the escape test and the
// control panel with its items. Declarations only; the stand-in library in
// platform/toolbox implements them.
#pragma once

#include "HostInterface.h"

#if defined(_WIN32)
#if defined(PLUGINTOOLBOX_BUILD)
#define TOOLBOX_API __declspec(dllexport)
#else
#define TOOLBOX_API __declspec(dllimport)
#endif
#else
#define TOOLBOX_API __attribute__((visibility("default")))
#endif

extern "C" {

// The head of the toolbox's record of one dialog. The plug-in reads only
// Filter (offset 12 on the product target) and Window (offset 20, 0 while the
// dialog has no window); the rest belongs to the toolbox.
struct TBDialog {
  int32_t ToolboxPrivate0[3];
  FilterRecord *Filter;
  int32_t ToolboxPrivate1;
  int32_t Window;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(offsetof(TBDialog, Filter) == 12);
static_assert(offsetof(TBDialog, Window) == 20);
#endif

// Item callbacks: change callbacks of boxes, check boxes and popups, and click
// callbacks of buttons. The toolbox calls them after writing the new value
// into the bound field, with the item number. They return 1.
typedef int32_t(SOLVANE_CDECL *TBItemCallback)(TBDialog *dialog, int32_t item);
// Face drawing of a button: the second word is unused, then its rectangle.
typedef int32_t(SOLVANE_CDECL *TBDrawCallback)(TBDialog *dialog, int32_t unused, int32_t x,
                                               int32_t y, int32_t width, int32_t height);
// The builder that TBCreateDialog calls to add the items.
typedef int32_t(SOLVANE_CDECL *TBBuilder)(TBDialog *dialog);
// Called when the dialog closes: its position on screen, two unused words and
// the flag the host gave with its close message (nonzero: the panel was open
// when the host itself closed).
typedef int32_t(SOLVANE_CDECL *TBCloseCallback)(TBDialog *dialog, int32_t x, int32_t y,
                                                int32_t unused0, int32_t unused1, int32_t flag);

// Item flags.
constexpr int32_t TBFlagDisabled = 0x20000;
constexpr int32_t TBFlagButtonDisabled = 0x20010;

// Life cycle, About box.
TOOLBOX_API int32_t SOLVANE_CDECL TBInit(FilterRecord *record, double version);
TOOLBOX_API int32_t SOLVANE_CDECL TBExit(FilterRecord *record);
TOOLBOX_API int32_t SOLVANE_CDECL TBAboutBox(FilterRecord *record, const char *text);

// The plug-in's memory, counted per FilterRecord (the record of the last
// TBInit at allocation time).
TOOLBOX_API void *SOLVANE_CDECL alloue_memoire(int32_t size);
TOOLBOX_API void SOLVANE_CDECL libere_memoire(void *block);
// 1 when every block allocated for the record was released exactly once.
TOOLBOX_API int32_t SOLVANE_CDECL verifie_memoire(FilterRecord *record);

// Nonzero while the user asks to stop. Safe from any thread.
TOOLBOX_API int32_t SOLVANE_CDECL TBTestEscape(TBDialog *dialog);

// Dialogs.
TOOLBOX_API int32_t SOLVANE_CDECL TBCreateDialog(FilterRecord *record, TBDialog **dialogAddress,
                                                 int32_t x, int32_t y, int32_t width,
                                                 int32_t height, int32_t flags, const char *title,
                                                 TBBuilder builder, int32_t zero,
                                                 TBCloseCallback closeCallback);
TOOLBOX_API int32_t SOLVANE_CDECL TBDisplayDialog(TBDialog *dialog);
TOOLBOX_API int32_t SOLVANE_CDECL TBDestroyAllDialogs(FilterRecord *record);
TOOLBOX_API TBDialog *SOLVANE_CDECL TBFindDialog(int32_t window, int32_t zero);
TOOLBOX_API int32_t SOLVANE_CDECL TBRedisplayDialog(TBDialog *dialog);
TOOLBOX_API int32_t SOLVANE_CDECL TBRedisplayItem(TBDialog *dialog, int32_t item);
TOOLBOX_API int32_t SOLVANE_CDECL TBSelectButton(TBDialog *dialog, int32_t item);
TOOLBOX_API int32_t SOLVANE_CDECL TBDeselectButton(TBDialog *dialog, int32_t item);
TOOLBOX_API int32_t SOLVANE_CDECL TBChangeBoxFlags(TBDialog *dialog, int32_t item,
                                                   int32_t flagsToSet, int32_t flagsToClear);

// Items.
TOOLBOX_API int32_t SOLVANE_CDECL TBAddFrame(TBDialog *dialog, int32_t item, int32_t x, int32_t y,
                                             int32_t width, int32_t height, int32_t style);
TOOLBOX_API int32_t SOLVANE_CDECL TBAddPopup(TBDialog *dialog, int32_t item, int32_t x, int32_t y,
                                             int32_t width, int32_t height, const char *label,
                                             const char *title, const char *help,
                                             int32_t *value, TBItemCallback onChange);
TOOLBOX_API int32_t SOLVANE_CDECL TBAddPopupItem(TBDialog *dialog, int32_t popupItem,
                                                 const char *text, int32_t value,
                                                 int32_t separator);
TOOLBOX_API int32_t SOLVANE_CDECL TBAddButton(TBDialog *dialog, int32_t item, int32_t x,
                                              int32_t y, int32_t width, int32_t height,
                                              int32_t buttonFlags, const char *label,
                                              const char *text, const char *help,
                                              TBDrawCallback onDraw, int32_t zero0, int32_t zero1,
                                              TBItemCallback onClick);
TOOLBOX_API int32_t SOLVANE_CDECL TBAddIntBox(TBDialog *dialog, int32_t item, int32_t x, int32_t y,
                                              int32_t width, int32_t height, const char *label,
                                              const char *help, const char *format,
                                              const char *unit, int32_t *value, int32_t minimum,
                                              int32_t maximum, int32_t step, int32_t one,
                                              TBItemCallback onChange);
TOOLBOX_API int32_t SOLVANE_CDECL TBAddDoubleBox(TBDialog *dialog, int32_t item, int32_t x,
                                                 int32_t y, int32_t width, int32_t height,
                                                 const char *label, const char *help,
                                                 const char *format, const char *unit,
                                                 double *value, double minimum, double maximum,
                                                 double step, int32_t one,
                                                 TBItemCallback onChange);
TOOLBOX_API int32_t SOLVANE_CDECL TBAddCheckBox(TBDialog *dialog, int32_t item, int32_t x,
                                                int32_t y, const char *label, const char *help,
                                                int32_t *value, int32_t zero,
                                                TBItemCallback onChange);

// The host's window messages, handed on by PI_Msg.
TOOLBOX_API int32_t SOLVANE_CDECL TBManageOpen(TBDialog *dialog, int32_t window, int32_t d0,
                                               int32_t d1, int32_t d2, int32_t d3);
// Closes the dialog: calls its close callback with the dialog's screen
// position, d1, d2 and, as the flag, d0.
TOOLBOX_API int32_t SOLVANE_CDECL TBManageClose(TBDialog *dialog, int32_t d0, int32_t d1,
                                                int32_t d2, int32_t d3, int32_t d4);
TOOLBOX_API int32_t SOLVANE_CDECL TBStoreDialog(TBDialog *dialog, int32_t d0, int32_t d1);
TOOLBOX_API int32_t SOLVANE_CDECL TBManageBoxes(TBDialog *dialog, int32_t window, int32_t d0,
                                                int32_t code, int32_t d1, int32_t d2, int32_t d3);
TOOLBOX_API int32_t SOLVANE_CDECL TBManageMiniSliders(TBDialog *dialog, int32_t window,
                                                      int32_t d0, int32_t code, double value);

} // extern "C"
