// The frame and sequence render driver: PI_Work and the sequence entry points.
// Owns the sequence bookkeeping and the render job of the frame, written on
// the host's thread only.
#pragma once

#include "platform/interface/HostInterface.h"
#include "render/RenderJob.h"

// The job of the frame PI_Work renders: filled from the module's settings
// and the record before the bands start; its Target is null outside PI_Work.
extern RenderJob WorkJob;

extern double SequenceFrames;
extern double SequenceElapsed;
extern double SequenceFrame;
extern int32_t StrokeSize;

// The frame clock in milliseconds: a steady clock of better than millisecond
// resolution. Replaceable so that a test can give frames any duration.
extern double (*FrameClockMilliseconds)();
double SteadyClockMilliseconds();

// Every host command of a sequence goes through this buffer, and the host
// writes its answer into the same bytes.
extern char CommandBuffer[HostReplySize];

// Blanks the status strip at the bottom of the open panel; nothing without one.
void ClearStatusLine();

int32_t RunOnAllProcessors(FilterRecord *record, BandWorkerFunction worker, int32_t firstRow,
                           int32_t lastRow, void *userData);
// A band of WorkJob; settings: the module's settings record, as PI_Work
// hands it to service 968.
int32_t SOLVANE_CDECL RenderWorker(int32_t ignored, int32_t firstRow, int32_t lastRow,
                                   void *settings);
