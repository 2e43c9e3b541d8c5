// PI_Work and the band workers: snapshots the host image into the frame's
// render job, runs the light render pass on this thread or on all
// processors, redraws, and writes the frame time and time left into the
// panel's status line. Owns the sequence bookkeeping, the frame's job and the
// status buffer, all on the host's thread.
#include "plugin/RenderDriver.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/HostServices.h"
#include "base/MessageCatalogue.h"
#include "base/PluginState.h"
#include "base/TextFormat.h"
#include "plugin/EntryPoints.h"
#include "plugin/FrameMemory.h"
#include "plugin/HostRenderCalls.h"
#include "render/FastRenderPass.h"
#include "render/FloatingPointHold.h"
#include "render/RenderPass.h"

double SequenceFrames = 1.0;
double SequenceElapsed = 0.0;
double SequenceFrame = 0.0;
int32_t StrokeSize = 0;
char CommandBuffer[HostReplySize] = {};
RenderJob WorkJob;

double SteadyClockMilliseconds() {
  using Milliseconds = std::chrono::duration<double, std::milli>;
  return Milliseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double (*FrameClockMilliseconds)() = SteadyClockMilliseconds;

namespace {

constexpr int32_t MessageFrameTime = 67;
constexpr int32_t MessageTimeLeft = 68;

char StatusBuffer[256] = {};

// The status strip at the bottom of the panel, as the panel's layout leaves it.
constexpr int32_t StatusLeft = 1, StatusTop = 256, StatusRight = 296, StatusBottom = 271;
constexpr int32_t FrameTimeX = 5, TimeLeftX = 150, StatusTextY = 260;
constexpr int32_t StatusMode = 2;

// Bytes of a width × height image of 4-byte pixels; false when the size is
// negative or its byte count does not fit in memory.
bool ImageBytes(int32_t width, int32_t height, size_t *bytes) {
  if (width < 0 || height < 0) return false;
  uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (count > UINT64_MAX / 4) return false;
  count *= 4;
  if (count > static_cast<uint64_t>(PTRDIFF_MAX)) return false;
  *bytes = static_cast<size_t>(count);
  return true;
}

// Whole seconds of the time-left estimate. Truncates toward zero; a time the
// host's frame positions make negative (or not a number) counts as none left.
int32_t SecondsLeft(double estimate) {
  if (!(estimate > 0.0)) return 0;
  if (estimate >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(estimate);
}

void DrawStatusText(const char *text, int32_t x) {
  if (PanelDialog == nullptr) return;
  DrawPanelText(PanelDialog->Filter, PanelDialog->Window, text, x, StatusTextY, StatusMode);
}

// Frame time, and within a sequence the estimate of the time left.
void WriteStatusLine(FilterRecord *record, double frameTime) {
  ClearStatusLine();
  FormatText(StatusBuffer, sizeof StatusBuffer, RecordMessage(record, MessageFrameTime), frameTime);
  DrawStatusText(StatusBuffer, FrameTimeX);
  if (!(SequenceFrames > 1.0)) return;
  SequenceElapsed = SequenceElapsed + frameTime;
  double done = SequenceFrame + 1.0;
  int32_t seconds = SecondsLeft(SequenceElapsed / done * (SequenceFrames - done) + 0.5);
  const int32_t hours = seconds / 3600;
  const int32_t minutes = seconds / 60 % 60;
  const int32_t rest = seconds % 60;
  FormatText(StatusBuffer, sizeof StatusBuffer, RecordMessage(record, MessageTimeLeft), hours,
             minutes, rest);
  DrawStatusText(StatusBuffer, TimeLeftX);
}

// The preparation's call that the bands of service 968 are running: set on
// the host's thread before the service is called, only read by its bands.
struct PreparationCall {
  BandWorkerFunction Worker;
  void *Data;
};
PreparationCall RunningPreparation = {};

// A band of the preparation, called as the host calls every worker: with its
// rows and the settings record PI_Work hands the service.
int32_t SOLVANE_CDECL PreparationWorker(int32_t, int32_t firstRow, int32_t lastRow,
                                        void *settings) {
  if (settings == nullptr || RunningPreparation.Worker == nullptr) return 0;
  return RunningPreparation.Worker(0, firstRow, lastRow, RunningPreparation.Data);
}

// The frame's preparation through service 968 where the host offers it. The
// host may split, check or log the rows and hands every band the user data it
// was given, so each call is made as the render's own: the image's rows, the
// settings record.
int32_t RunPreparationBands(void *record, BandWorkerFunction worker, int32_t first, int32_t last,
                            void *data) {
  RunningPreparation = PreparationCall{worker, data};
  const int32_t result = RunOnAllProcessors(static_cast<FilterRecord *>(record), PreparationWorker,
                                            first, last, &Settings);
  RunningPreparation = PreparationCall{};
  return result;
}

// Below this size the service's own cost outweighs what the bands save
// (driver_bench --preparation measures both sides).
constexpr int64_t PixelsWorthBands = int64_t{1} << 19;

} // namespace

void ClearStatusLine() {
  if (PanelDialog == nullptr) return;
  FillPanelRectangle(PanelDialog->Filter, PanelDialog->Window, StatusLeft, StatusTop, StatusRight,
                     StatusBottom, StatusMode, 0);
}

int32_t RunOnAllProcessors(FilterRecord *record, BandWorkerFunction worker, int32_t firstRow,
                           int32_t lastRow, void *userData) {
  if (worker == nullptr) return 0;
  bool hostRunsBands =
      record != nullptr && (record->HostVersionMajor > 5 ||
                            (record->HostVersionMajor == 5 && record->HostVersionMinor > 0));
  if (hostRunsBands) return RunOnAllProcessorsService(record, worker, firstRow, lastRow, userData);
  return worker(0, firstRow, lastRow, userData);
}

int32_t SOLVANE_CDECL RenderWorker(int32_t, int32_t firstRow, int32_t lastRow, void *settings) {
  // The host hands back the settings PI_Work gave it; the band reads the
  // frame's job, whose settings are the copy PI_Work took of them when the
  // frame began and which nothing changes while the bands run.
  if (settings == nullptr) return 0;
  // A band lights only the image of the frame being rendered, whose snapshot
  // it reads: nothing once PI_Work has returned.
  if (WorkJob.Target == nullptr) return 0;
  // The host's worker threads may run with floating-point traps enabled.
  FloatingPointHold hold;
  HoldFloatingPointTraps(hold);
  const int32_t result = RenderBandFast(WorkJob, firstRow, lastRow);
  ReleaseFloatingPointTraps(hold);
  return result;
}

extern "C" int32_t SOLVANE_CDECL PI_Work(FilterRecord *record) {
  if (record == nullptr) return 0;
  // Hosts may call with floating-point traps enabled; none may fire inside
  // the frame, and the host gets its own settings back.
  FloatingPointHold hold;
  HoldFloatingPointTraps(hold);
  CurrentFilterRecord = record;
  double start = FrameClockMilliseconds();

  int32_t result = 1;
  ImageBlock *image = record->Image;
  size_t bytes = 0;
  RenderJob &job = WorkJob;
  job.Snapshot.Width = image != nullptr ? image->Width : 0;
  job.Snapshot.Height = image != nullptr ? image->Height : 0;
  job.Snapshot.Pixels = nullptr;
  // An empty image still takes a snapshot of one byte, so that every size
  // that fits goes the same way. The block is kept for the next frame.
  if (image != nullptr && ImageBytes(image->Width, image->Height, &bytes))
    job.Snapshot.Pixels = KeptSnapshotPixels(bytes > 0 ? bytes : 1);

  if (job.Snapshot.Pixels != nullptr) {
    job.Settings = Settings;
    job.AlphaIndex = record->AlphaIndex;
    job.Fast = &FrameFastScratch;
    UseHostRenderCalls(job, record);
    job.Stopped.store(0, std::memory_order_relaxed);
    // The snapshot's copy and the data the fast pass derives once a frame,
    // in bands on all processors where they pay; when that data cannot be
    // made, the render's bands go the plain way.
    const PreparationRunner runner{RunPreparationBands, record, ProcessorCount, PixelsWorthBands,
                                   0};
    // Nothing but the bands reads the snapshot: it holds the rows they read.
    PrepareFastFrame(*job.Fast, job.Snapshot, job.AlphaIndex, job.Settings,
                     bytes > 0 ? image->Pixels : nullptr, ProcessorCount > 1 ? &runner : nullptr,
                     SnapshotCopy::RowsRead);
    int32_t lastRow = image->Height - 1;
    job.Target = image;
    if (ProcessorCount <= 1)
      result = RenderBandFast(job, 0, lastRow);
    else
      result = RunOnAllProcessors(record, RenderWorker, 0, lastRow, &Settings);
    job.Target = nullptr;
    ReleaseFastFrame(*job.Fast);
    job.Snapshot.Pixels = nullptr;
    RedrawImageArea(record, 0, 0, image->Width, image->Height);
  }

  FreeFrameMemoryUnlessInUse();

  double end = FrameClockMilliseconds();
  WriteStatusLine(record, (end - start) * 0.001);
  ReleaseFloatingPointTraps(hold);
  return result;
}
