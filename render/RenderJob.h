// One frame's render as the render core sees it: the pixels it reads and
// writes, the settings, the alpha byte, the calls it makes around each row and
// the fast pass's planes. Whoever hosts the render builds one a frame; the
// core keeps nothing of its own between calls. Written by its owner before
// the bands start; while they run only Stopped changes (any band sets it).
#pragma once

#include <atomic>
#include <cstdint>

#include "settings/RenderSettings.h"

struct FastScratch;

// Asked before each row of every band; true stops this band and, through
// Stopped, every other band of the job at its next row.
using RenderStopTest = bool (*)(void *context);
// Told after each row is lit: the row and its last column (the width less
// one, which is -1 for a row of no pixels).
using RenderRowDone = void (*)(void *context, int32_t row, int32_t lastColumn);

struct RenderJob {
  ImageBlock Snapshot{};        // the frame's pixels before lighting; only read
  ImageBlock *Target = nullptr; // the pixels lit, the snapshot's size
  RenderSettings Settings{};
  int32_t AlphaIndex = 0;                 // the alpha byte of a pixel, 0 … 3
  RenderStopTest StopRequested = nullptr; // null: nothing stops the render
  RenderRowDone RowDone = nullptr;        // null: nobody is told
  void *Context = nullptr;                // handed to both calls
  FastScratch *Fast = nullptr;            // the fast pass's planes; null: the plain pass
  std::atomic<int32_t> Stopped{0};        // set by the band that stopped
};
