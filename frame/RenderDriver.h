// The frame and sequence render driver: PI_Work and the sequence entry points.
// Owns the sequence bookkeeping, written on the host's thread only.
#pragma once

#include "platform/interface/HostInterface.h"

extern double SequenceFrames;
extern double SequenceElapsed;
extern double SequenceFrame;
extern int32_t StrokeSize;

int32_t RunOnAllProcessors(FilterRecord *record, BandWorkerFunction worker, int32_t firstRow,
                           int32_t lastRow, void *userData);
int32_t SOLVANE_CDECL RenderWorker(int32_t ignored, int32_t firstRow, int32_t lastRow,
                                   void *settings);
