// Reading and writing PNG files: file access, the choice of codec, and the
// temporary-name-and-rename discipline of every write. Owns no state.
#include "hostkit/png/PngFile.h"

#include "hostkit/png/PngCodec.h"
#include "hostkit/png/TemporaryFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hostkit {
namespace {

// Moves PNG files between disk and memory. A read loads the whole file into a vector and hands it
// to a decoder; a write encodes the image into a vector first, so an image that cannot be encoded
// touches no file. The writers all end in PutFileInPlace, which gives the temporary its final name
// only after its bytes are written and synced. The probing functions open the file themselves and
// look at a few bytes, except PngIsWhole, which decodes everything. Codecs answer bare reasons,
// and the path is put in front here.
std::string SystemReason() { return std::strerror(errno); }

} // namespace

bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &bytes, std::string &error) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = path + ": cannot read (" + SystemReason() + ")";
    return false;
  }
  // Clearing keeps the vector's capacity, so a scratch buffer passed in for file after file grows
  // only when a larger file comes. A file that could not be opened leaves the old bytes in place.
  bytes.clear();
  uint8_t buffer[1 << 16];
  size_t got = 0;
  // A file of 150000 bytes arrives as 65536, 65536 and 18928. A count of 0 means the end or an
  // error alike, so ferror has to tell them apart, before fclose takes the stream away.
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = path + ": cannot read (read error)";
    return false;
  }
  return true;
}

hostkit::PlaceOutcome PutFileInPlace(const std::string &path, const std::vector<uint8_t> &bytes,
                                     bool mayReplace, std::string &error) {
  // Remembered from its creation until it is gone or in place: a process
  // ended at once removes it, whatever moment it comes.
  int slot = -1;
  hostkit::DurableTemporary file;
  if (!CreateTemporary(path, file, slot)) {
    error = path + ": cannot write (" + SystemReason() + ")";
    return hostkit::PlaceOutcome::Failed;
  }
  // An empty vector may have no storage at all, which write must not be given.
  const bool good = (bytes.empty() || hostkit::WriteAll(file.Descriptor, bytes.data(), bytes.size())) &&
                    hostkit::SyncAndClose(file);
  if (!good) {
    // The reason is taken from errno before the discard below, whose own system calls could
    // overwrite it.
    error = path + ": cannot write (" + SystemReason() + ")";
    hostkit::DiscardTemporary(file);
    ForgetTemporary(slot);
    return hostkit::PlaceOutcome::Failed;
  }
  const hostkit::PlaceOutcome placed = hostkit::PlaceTemporary(file.Path, path, mayReplace);
  ForgetTemporary(slot);
  if (placed == hostkit::PlaceOutcome::Occupied)
    error = path + ": appeared while this run was writing it; left as it is";
  else if (placed == hostkit::PlaceOutcome::Failed)
    error = path + ": cannot write (" + SystemReason() + ")";
  return placed;
}

bool WriteFileAtomically(const std::string &path, const std::vector<uint8_t> &bytes,
                         std::string &error) {
  return PutFileInPlace(path, bytes, true, error) == hostkit::PlaceOutcome::Placed;
}

bool ReadPngHeaderFile(const std::string &path, PngHeader &header, std::string &error) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = path + ": cannot read (" + SystemReason() + ")";
    return false;
  }
  // 33 bytes reach to the end of IHDR: signature 8, length 4, type 4, data 13, CRC 4. A shorter
  // file is passed on with the count it gave, and the parser decides.
  uint8_t start[33];
  const size_t got = std::fread(start, 1, sizeof start, file);
  std::fclose(file);
  std::string reason;
  if (!ParsePngHeader(start, got, header, reason)) {
    error = path + ": " + reason;
    return false;
  }
  return true;
}

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A zero-length IEND chunk with its CRC: the last twelve bytes of every PNG.
constexpr uint8_t PngClosing[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

} // namespace

bool PngLooksWhole(const std::string &path, int32_t width, int32_t height) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t start[33], end[12];
  // The chain stops at the first failure. The cast comes before the minus because sizeof is
  // unsigned, and negating it directly would give a huge positive number.
  bool whole = std::fread(start, 1, sizeof start, file) == sizeof start &&
               std::fseek(file, -long(sizeof end), SEEK_END) == 0 &&
               std::fread(end, 1, sizeof end, file) == sizeof end;
  std::fclose(file);
  PngHeader header;
  std::string reason;
  // whole must stay first in this chain: after a short read, start and end hold uninitialised
  // bytes.
  whole = whole && std::memcmp(end, PngClosing, sizeof end) == 0 &&
          ParsePngHeader(start, sizeof start, header, reason);
  return whole && int32_t(header.Width) == width && int32_t(header.Height) == height;
}

// The cheap check runs first and spares a full decode for a file that is cut short or of another
// size. The file is opened anew for the decode, so the decoded size is compared too.
bool PngIsWhole(const std::string &path, int32_t width, int32_t height) {
  RgbaImage image;
  std::string error;
  return PngLooksWhole(path, width, height) && ReadPngFile(path, image, error) &&
         image.Width == width && image.Height == height;
}

// Compares only as many bytes as were read: an empty file passes, and so does one holding just the
// first three signature bytes. A file that cannot be opened does not.
bool StartsAsPng(const std::string &path) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t start[8];
  const size_t got = std::fread(start, 1, sizeof start, file);
  std::fclose(file);
  // Any start of the signature counts: a write may have ended at any byte.
  return std::memcmp(start, PngSignature, got) == 0;
}

bool IsAnimatedPngFile(const std::string &path) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bool animated = false;
  uint8_t head[8];
  // Past the signature, chunk by chunk by their lengths, up to the image data.
  if (std::fread(head, 1, 8, file) == 8) {
    // The bound ends the walk in a file made of endless small chunks. Seeking past the end can
    // succeed, but the next read then comes up short and stops the loop.
    for (int chunk = 0; chunk < 1000; ++chunk) {
      if (std::fread(head, 1, 8, file) != 8) break;
      const uint32_t length = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 |
                              uint32_t(head[2]) << 8 | uint32_t(head[3]);
      if (std::memcmp(head + 4, "acTL", 4) == 0) animated = true;
      if (animated || std::memcmp(head + 4, "IDAT", 4) == 0 || length > 0x7FFFFFFFu) break;
      // Length and type are already read, so the data and its 4 CRC bytes remain: after IHDR's
      // type at offset 16, skipping 13 + 4 lands on 33, the next chunk.
      if (std::fseek(file, long(length) + 4, SEEK_CUR) != 0) break;
    }
  }
  std::fclose(file);
  return animated;
}

bool ReadPngFile(const std::string &path, RgbaImage &image, std::string &error,
                 PngReadScratch *scratch) {
  PngReadScratch own;
  PngReadScratch &work = scratch != nullptr ? *scratch : own;
  std::vector<uint8_t> &bytes = work.File;
  if (!ReadWholeFile(path, bytes, error)) return false;
  // An empty std::function throws when called, so it is tested first.
  auto beforePixels = [&work] {
    if (work.BeforePixels) work.BeforePixels();
  };
  std::string reason;
#if defined(SOLVANE_HAVE_LIBPNG)
  bool good = false;
#if defined(SOLVANE_HAVE_LIBDEFLATE)
  good = DecodePlainPng(bytes.data(), bytes.size(), image, work); // calls BeforePixels itself
#endif
  if (!good) {
    // Whatever the fast path refused, libpng decodes or names the fault.
    beforePixels();
    good = DecodePngLibpng(bytes.data(), bytes.size(), image, reason);
  }
#else
  beforePixels();
  const bool good = DecodePngZlib(bytes.data(), bytes.size(), image, reason);
#endif
  if (!good) {
    // A file of another kind keeps its plain reason; all else is wrapped, as in "in.png: corrupt
    // or unsupported PNG (truncated file)". The test matches the codec's exact wording, so the two
    // must change together.
    error = path + ": " +
            (reason == "not a PNG file" ? reason : "corrupt or unsupported PNG (" + reason + ")");
    return false;
  }
  return true;
}

hostkit::PlaceOutcome PutPngFile(const std::string &path, const RgbaImage &image, bool mayReplace,
                                 std::string &error, const PngWriteOptions &options,
                                 PngScratch *scratch) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!EncodePng(image, options, bytes, reason, scratch)) {
    error = path + ": cannot encode (" + reason + ")";
    return hostkit::PlaceOutcome::Failed;
  }
  return PutFileInPlace(path, bytes, mayReplace, error);
}

bool WritePngFile(const std::string &path, const RgbaImage &image, std::string &error,
                  const PngWriteOptions &options, PngScratch *scratch) {
  // Replacing is allowed here, and any outcome but Placed becomes false, with the reason left in
  // error.
  return PutPngFile(path, image, true, error, options, scratch) == hostkit::PlaceOutcome::Placed;
}

} // namespace hostkit
