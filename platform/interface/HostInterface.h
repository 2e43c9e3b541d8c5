// The records and calling conventions shared by the host, the plug-in and the
// toolbox: FilterRecord, ImageBlock, the service dispatch and its numbers.
// Owns no state. On the 32-bit Windows product target every offset below is
// the host's and is checked at compile time; natively the pointer fields and
// the service block's words widen to pointer size and keep their order.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define SOLVANE_CDECL __cdecl
#else
#define SOLVANE_CDECL
#endif

extern "C" {

// One word of a service argument block: 32 bits on the product target,
// pointer-sized natively so that text and buffer pointers fit.
typedef intptr_t HostWord;

struct FilterRecord;

typedef int32_t(SOLVANE_CDECL *ServiceCallFunction)(FilterRecord *record, int32_t service,
                                                     HostWord *block);

// The worker that service 968 calls once per band.
typedef int32_t(SOLVANE_CDECL *BandWorkerFunction)(int32_t ignored, int32_t firstRow,
                                                   int32_t lastRow, void *userData);

struct ImageBlock {
  int32_t Width;
  int32_t Height;
  int32_t HostReserved;
  uint8_t *Pixels;
};

struct FilterRecord {
  int32_t HostVersionMajor;
  int32_t HostVersionMinor;
  uint8_t HostReserved0[128];
  int32_t PluginVersionMajor;
  int32_t PluginVersionMinor;
  char PluginName[128];
  void *PluginData;
  int32_t PluginDataSize;
  ServiceCallFunction ServiceCall;
  uint8_t HostReserved1[40];
  int8_t RedIndex;
  int8_t GreenIndex;
  int8_t BlueIndex;
  int8_t AlphaIndex;
  ImageBlock *Image;
};

} // extern "C"

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(void *) == 4, "the product target is 32-bit");
static_assert(offsetof(FilterRecord, HostVersionMajor) == 0);
static_assert(offsetof(FilterRecord, HostVersionMinor) == 4);
static_assert(offsetof(FilterRecord, PluginVersionMajor) == 136);
static_assert(offsetof(FilterRecord, PluginVersionMinor) == 140);
static_assert(offsetof(FilterRecord, PluginName) == 144);
static_assert(offsetof(FilterRecord, PluginData) == 272);
static_assert(offsetof(FilterRecord, PluginDataSize) == 276);
static_assert(offsetof(FilterRecord, ServiceCall) == 280);
static_assert(offsetof(FilterRecord, RedIndex) == 324);
static_assert(offsetof(FilterRecord, GreenIndex) == 325);
static_assert(offsetof(FilterRecord, BlueIndex) == 326);
static_assert(offsetof(FilterRecord, AlphaIndex) == 327);
static_assert(offsetof(FilterRecord, Image) == 328);
static_assert(offsetof(ImageBlock, Width) == 0);
static_assert(offsetof(ImageBlock, Height) == 4);
static_assert(offsetof(ImageBlock, Pixels) == 12);
static_assert(sizeof(HostWord) == 4);
#endif

// The plug-in data block hung on FilterRecord::PluginData. Its first word is
// the language of every shown text (1 English, 2 French, 0 before any choice).
constexpr int32_t PluginDataBlockSize = 4100;
struct PluginDataBlock {
  int32_t CurrentLanguage;
  uint8_t Unused[4096];
};
static_assert(sizeof(PluginDataBlock) == PluginDataBlockSize);
static_assert(offsetof(PluginDataBlock, CurrentLanguage) == 0);

// Service numbers of FilterRecord::ServiceCall.
enum HostService : int32_t {
  ServiceApplyFilter = 130,
  ServiceShowMessage = 134,
  ServiceConfirm = 135,
  ServiceRedrawArea = 138,
  ServiceHostCommand = 139,
  ServicePanelDrawing = 230,
  ServiceStartPicking = 328,
  ServiceStopPicking = 329,
  ServiceWritePreference = 728,
  ServiceReadPreference = 729,
  ServiceOpenKeyFile = 738,
  ServiceCloseKeyFile = 739,
  ServiceReadFileKey = 740,
  ServiceWriteFileKey = 741,
  ServicePrepareRequester = 928,
  ServiceReleaseRequester = 929,
  ServiceRunRequester = 930,
  ServiceRunOnAllProcessors = 968,
};

// Sub-codes of service 230.
enum PanelDrawingCode : int32_t {
  PanelRaiseWindow = 3,
  PanelDrawText = 20,
  PanelFillRectangle = 21,
};

// Every reply buffer of service 139 is this long.
constexpr int32_t HostReplySize = 256;

// The record of the file requester services 928, 929 and 930.
constexpr size_t FileRequesterRecordSize = 12368;
constexpr size_t FileRequesterFilterOffset = 8;
constexpr size_t FileRequesterFilterRoom = 4104 - 8;
constexpr size_t FileRequesterPathOffset = 4104;
constexpr size_t FileRequesterPathRoom = 12296 - 4104;
constexpr size_t FileRequesterTitleOffset = 4;

// Codes the host sends to PI_Msg.
enum PanelMessageCode : int32_t {
  MessageOpen = 100,
  MessageClose = 101,
  MessageStore = 102,
  MessageBoxes = 106,
  MessageUpdateMarker = 110,
  MessageBoxes200 = 200,
  MessageBoxes201 = 201,
  MessageBoxes202 = 202,
  MessageIgnored211 = 211,
  MessageMiniSlider = 212,
  MessagePickingEnded = 1000,
  MessageCanvasPosition = 1002,
};

// The exported entry points, as the host sees them.
extern "C" {
typedef int32_t(SOLVANE_CDECL *PI_OpenFunction)(FilterRecord *);
typedef int32_t(SOLVANE_CDECL *PI_CloseFunction)(FilterRecord *);
typedef int32_t(SOLVANE_CDECL *PI_AboutFunction)(FilterRecord *);
typedef int32_t(SOLVANE_CDECL *PI_WorkFunction)(FilterRecord *);
typedef int32_t(SOLVANE_CDECL *PI_SequenceStartFunction)(FilterRecord *, int32_t frames);
// The position is followed by 8 bytes of arguments that the plug-in ignores.
typedef int32_t(SOLVANE_CDECL *PI_StartFunction)(FilterRecord *, double position,
                                                 int32_t unused0, int32_t unused1);
typedef void(SOLVANE_CDECL *PI_FinishFunction)(FilterRecord *);
typedef void(SOLVANE_CDECL *PI_SequenceFinishFunction)(FilterRecord *);
typedef int32_t(SOLVANE_CDECL *PI_ParametersFunction)(FilterRecord *, int32_t unused);
typedef int32_t(SOLVANE_CDECL *PI_MsgFunction)(FilterRecord *, int32_t code, int32_t window,
                                               int32_t *data);
}
