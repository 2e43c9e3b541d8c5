// The host's row stride, from the library that calls the filter: dladdr on
// the caller's address, and avfilter_version() from that library when it is
// ffmpeg's. No state.
#include "frei0r/HostRows.h"

#include <cstring>
#include <dlfcn.h>

namespace solvanefrei0r {

namespace {

constexpr uint32_t Version(uint32_t major, uint32_t minor, uint32_t micro) {
  return major << 16 | minor << 8 | micro;
}

// ffmpeg 6.1 (libavfilter 9.12.100) copies a padded frame into a packed one
// before it calls a frei0r filter, and the filter's output back.
constexpr uint32_t PackedFrom = Version(9, 12, 100);
// ffmpeg 5.x (libavfilter 8): frames come from its frame pools, whose rows
// this build's x86-64 code aligns to 64 bytes, checked on Debian 12's 5.1 for
// decoded, converted and cropped frames; whether the CPU has AVX-512 or not.
constexpr uint32_t PaddedFrom = Version(8, 0, 0);
constexpr uint32_t PaddedUntil = Version(9, 0, 0);
constexpr int64_t PoolAlignment = 64;

bool Aligned(const void *p) { return reinterpret_cast<uintptr_t>(p) % PoolAlignment == 0; }

} // namespace

CallingHost HostAt(const void *address) {
  CallingHost host;
  Dl_info info;
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return host;
  const char *name = std::strrchr(info.dli_fname, '/');
  name = name != nullptr ? name + 1 : info.dli_fname;
  if (std::strncmp(name, "libavfilter.so", 14) != 0) return host;
  host.IsLibavfilter = true;
  // The library is loaded (it called us): opening it again only counts it.
  void *library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return host;
  using VersionFunction = unsigned (*)();
  auto version = reinterpret_cast<VersionFunction>(dlsym(library, "avfilter_version"));
  if (version != nullptr) host.Version = version();
  dlclose(library);
  return host;
}

int64_t HostRowStride(const CallingHost &host, int32_t width, const void *in, const void *out,
                      std::string &reason) {
  const int64_t packed = int64_t(width) * 4;
  if (!host.IsLibavfilter || host.Version >= PackedFrom || packed % PoolAlignment == 0)
    return packed;
#if defined(__x86_64__)
  if (host.Version >= PaddedFrom && host.Version < PaddedUntil && Aligned(in) && Aligned(out))
    return (packed + PoolAlignment - 1) / PoolAlignment * PoolAlignment;
#else
  (void)in;
  (void)out;
#endif
  reason = "ffmpeg before 6.1 pads the rows of frames " + std::to_string(width) +
           " pixels wide, and their layout cannot be known here: frames pass through unlit. "
           "Use ffmpeg 6.1 or later, or a width that is a multiple of 16 pixels.";
  return 0;
}

} // namespace solvanefrei0r
