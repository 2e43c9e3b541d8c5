// The filter's render threads: one pool for the whole process, made at the
// first frame and reused for every frame of every instance, that lights a
// frame in small bands of rows handed out one at a time, as the host kit
// does for the plug-in. State: the pool's threads and the job in hand.
#pragma once

#include <cstdint>

namespace solvanefrei0r {

// Renders rows first … last of whatever the context holds.
typedef void (*BandFunction)(void *context, int32_t firstRow, int32_t lastRow);

// Processors this process may run on (at least 1).
int32_t AvailableProcessors();

// Rows of each band when rows are shared among threads: sixteen bands per
// thread, so that the rows far from the light, which cost more, do not leave
// threads idle at the end.
int32_t BandRows(int32_t rows, int32_t threads);

// Runs band over rows 0 … rows - 1 on threads threads (0: all processors;
// the calling thread is one of them) and returns when every band is done.
// The pool's threads serve one run at a time: a run that finds them busy, or
// stopping, does all its bands on the calling thread.
void RunBands(int32_t rows, int32_t threads, BandFunction band, void *context);

// Waits for the run in hand, then ends the pool's threads; the next run
// makes them again.
void StopBandPool();

} // namespace solvanefrei0r
