// How far apart the host's rows lie. frei0r has no row stride: frames are
// meant to be packed, but ffmpeg's frei0r filter before 6.1 hands frames whose
// rows are padded when width × 4 is not a multiple of 64. No state.
#pragma once

#include <cstdint>
#include <string>

namespace solvanefrei0r {

// The library that called the filter, as far as the row layout goes.
struct CallingHost {
  bool IsLibavfilter = false;
  uint32_t Version = 0; // avfilter_version(): major << 16 | minor << 8 | micro
};

// Finds the library that holds the code at address (the filter's caller).
CallingHost HostAt(const void *address);

// The bytes from one row to the next of the host's frames of this width, or
// 0 when they cannot be known; reason then says what to do. in and out are
// the host's frames (their alignment is part of the layout).
int64_t HostRowStride(const CallingHost &host, int32_t width, const void *in, const void *out,
                      std::string &reason);

} // namespace solvanefrei0r
