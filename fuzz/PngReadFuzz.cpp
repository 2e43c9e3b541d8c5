// Fuzz target: the tool's PNG reading, the project's own codec on zlib and,
// where the build has them, libpng's and the fast path for plain files. A
// file either decodes to an image of the size its header states or is
// refused with a reason; when two codecs decode it they give the same
// pixels, and the fast path takes no file that libpng refuses. Owns no state.
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzInput.h"
#include "hostkit/png/PngCodec.h"
#include "hostkit/png/PngFile.h"

#include <string>

using fuzzing::Check;

namespace {

// Headers that promise more pixels than this are decoded only as far as the
// header, so that each run stays fast; the size checks themselves are still
// reached through the header.
constexpr int64_t FuzzPixelLimit = int64_t(1) << 20;

void CheckDecoded(bool ok, const hostkit::RgbaImage &image, const std::string &error,
                  const hostkit::PngHeader &header) {
  if (!ok) {
    Check(!error.empty(), "a refused PNG has no reason");
    return;
  }
  Check(image.Width == header.Width && image.Height == header.Height,
        "the decoded size is not the header's");
  Check(image.Pixels.size() == hostkit::RgbaByteCount(image.Width, image.Height),
        "the decoded pixels do not fill the image");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  hostkit::PngHeader header;
  std::string error;
  if (!hostkit::ParsePngHeader(data, size, header, error)) {
    Check(!error.empty(), "a refused header has no reason");
    return 0;
  }
  if (int64_t(header.Width) * int64_t(header.Height) > FuzzPixelLimit) return 0;

  hostkit::RgbaImage own;
  std::string ownError;
  const bool ownOk = hostkit::DecodePngZlib(data, size, own, ownError);
  CheckDecoded(ownOk, own, ownError, header);

#if defined(SOLVANE_HAVE_LIBPNG)
  hostkit::RgbaImage reference;
  std::string referenceError;
  const bool referenceOk = hostkit::DecodePngLibpng(data, size, reference, referenceError);
  CheckDecoded(referenceOk, reference, referenceError, header);
  if (ownOk && referenceOk)
    Check(own.Pixels == reference.Pixels, "the two codecs decode the same file differently");
#if defined(SOLVANE_HAVE_LIBDEFLATE)
  hostkit::RgbaImage fast;
  hostkit::PngReadScratch scratch;
  if (hostkit::DecodePlainPng(data, size, fast, scratch)) {
    Check(referenceOk, "the fast path decodes a file libpng refuses");
    Check(fast.Pixels == reference.Pixels, "the fast path and libpng decode a file differently");
    CheckDecoded(true, fast, "", header);
  }
#endif
#endif

  // The file path the tool takes, on the same bytes.
  const std::string path = fuzzing::ScratchPath("fuzzed.png");
  if (fuzzing::WriteBytes(path, data, size)) {
    hostkit::RgbaImage viaFile;
    std::string fileError;
    const bool fileOk = hostkit::ReadPngFile(path, viaFile, fileError);
    CheckDecoded(fileOk, viaFile, fileError, header);
  }
  return 0;
}
