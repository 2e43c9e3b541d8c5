// One wrapper per host service (and per sub-code of service 230). Each fills
// a fresh block of words, zero words included, and hands back the host's
// result. A null record or a record without a dispatch function answers 0
// and calls nothing. Buffers the host fills are terminated at their last byte
// after the call, so a reply without a terminating zero cannot be read past.
#pragma once

#include "platform/interface/HostInterface.h"

int32_t ApplyFilterNow(FilterRecord *record);                                   // 130
int32_t ShowMessage(FilterRecord *record, const char *text);                    // 134
int32_t ConfirmChoice(FilterRecord *record, const char *question, const char *firstButton,
                      const char *secondButton);                                // 135
int32_t RedrawImageArea(FilterRecord *record, int32_t x1, int32_t y1, int32_t x2,
                        int32_t y2);                                            // 138
// reply: null when no answer is wanted, otherwise HostReplySize bytes.
int32_t SendHostCommand(FilterRecord *record, const char *command, char *reply); // 139
int32_t RaisePanelWindow(FilterRecord *record, int32_t window);                 // 230, 3
int32_t DrawPanelText(FilterRecord *record, int32_t window, const char *text, int32_t x,
                      int32_t y, int32_t mode);                                 // 230, 20
int32_t FillPanelRectangle(FilterRecord *record, int32_t window, int32_t x1, int32_t y1,
                           int32_t x2, int32_t y2, int32_t mode, uint32_t colour); // 230, 21
int32_t StartPositionPicking(FilterRecord *record);                             // 328
int32_t StopPositionPicking(FilterRecord *record);                              // 329
int32_t WritePreference(FilterRecord *record, const char *section, const char *key,
                        const char *value);                                     // 728
// buffer holds size + 1 bytes.
int32_t ReadPreference(FilterRecord *record, const char *section, const char *key,
                       char *buffer, const char *defaultText, int32_t size);   // 729
int32_t OpenKeyFile(FilterRecord *record, const char *path, int32_t mode);      // 738
int32_t CloseKeyFile(FilterRecord *record, int32_t handle);                     // 739
int32_t ReadFileKey(FilterRecord *record, int32_t handle, const char *section, const char *key,
                    char *buffer, const char *defaultText, int32_t size);      // 740
int32_t WriteFileKey(FilterRecord *record, int32_t handle, const char *section,
                     const char *key, const char *value);                      // 741
int32_t PrepareFileRequester(FilterRecord *record, void *requesterRecord);      // 928
int32_t RunFileRequester(FilterRecord *record, void *requesterRecord);          // 930
int32_t ReleaseFileRequester(FilterRecord *record, void *requesterRecord);      // 929
int32_t RunOnAllProcessorsService(FilterRecord *record, BandWorkerFunction worker,
                                  int32_t firstRow, int32_t lastRow, void *userData); // 968
