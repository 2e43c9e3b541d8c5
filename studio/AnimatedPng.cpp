// The animated PNG's chunks (IHDR, acTL, then fcTL with IDAT for the first
// frame and fcTL with fdAT for the others, IEND), each frame's rows
// unfiltered and compressed with zlib; and the sprite sheet's grid. No state.
#include "studio/AnimatedPng.h"

#include "hostkit/DurableFiles.h"

#include <zlib.h>

#include <cstring>

namespace studio {
namespace {

// Most significant byte first, the order PNG uses for its numbers: 258 becomes 0, 0, 1, 2.
void Big32(std::vector<uint8_t> &out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(uint8_t(value >> shift));
}

void Big16(std::vector<uint8_t> &out, uint16_t value) {
  out.push_back(uint8_t(value >> 8));
  out.push_back(uint8_t(value));
}

// The length counts the data alone, while the CRC covers the type and the data. That is why start
// is taken after the length is written. The type array has five chars for the literal's closing
// null, which is not copied.
void Chunk(std::vector<uint8_t> &file, const char (&type)[5], const std::vector<uint8_t> &data) {
  Big32(file, uint32_t(data.size()));
  const size_t start = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data.begin(), data.end());
  Big32(file, uint32_t(crc32(0L, file.data() + start, uInt(file.size() - start))));
}

// Every row with filter byte 0, compressed as one zlib stream.
bool Compressed(const hostkit::RgbaImage &image, std::vector<uint8_t> &out) {
  // Rows must lie in Pixels without padding, four bytes to a pixel.
  const size_t stride = size_t(image.Width) * 4;
  std::vector<uint8_t> raw;
  raw.reserve((stride + 1) * size_t(image.Height));
  for (int32_t y = 0; y < image.Height; ++y) {
    raw.push_back(0);
    const uint8_t *row = image.Pixels.data() + size_t(y) * stride;
    raw.insert(raw.end(), row, row + stride);
  }
  // compressBound gives the worst-case size. compress2 takes size as the room available and sets
  // it to the bytes used, so the second resize cuts off the unused tail.
  uLongf size = compressBound(uLong(raw.size()));
  out.resize(size);
  if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6) != Z_OK) return false;
  out.resize(size);
  return true;
}

} // namespace

// The file is built whole in memory and written once at the end, so a frame refused halfway leaves
// nothing written at path.
bool WriteAnimatedPng(const std::string &path,
                      const std::vector<const hostkit::RgbaImage *> &frames,
                      int32_t framesPerSecond, std::string &error) {
  if (frames.empty()) {
    error = path + ": no frames to animate";
    return false;
  }
  const int32_t width = frames[0]->Width, height = frames[0]->Height;
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  Big32(header, uint32_t(width));
  Big32(header, uint32_t(height));
  header.insert(header.end(),
                {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filters, no interlace
  Chunk(file, "IHDR", header);
  std::vector<uint8_t> animation;
  Big32(animation, uint32_t(frames.size()));
  Big32(animation, 0); // plays for ever
  Chunk(file, "acTL", animation);
  // One counter serves fcTL and fdAT together, while IDAT carries no number. Three frames give
  // fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4. A gap or a repeat makes the animation invalid.
  uint32_t sequence = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const hostkit::RgbaImage &frame = *frames[i];
    if (frame.Width != width || frame.Height != height) {
      error = path + ": the frames differ in size";
      return false;
    }
    std::vector<uint8_t> control;
    Big32(control, sequence++);
    Big32(control, uint32_t(width));
    Big32(control, uint32_t(height));
    Big32(control, 0); // x offset
    Big32(control, 0); // y offset
    Big16(control, 1); // delay 1 / rate of a second
    // Held to 1 to 60, so the delay's denominator is never zero: 24 gives 1/24 second, 0 gives a
    // full second.
    Big16(control, uint16_t(framesPerSecond < 1 ? 1 : framesPerSecond > 60 ? 60 : framesPerSecond));
    control.push_back(0); // dispose: none (the next frame replaces it whole)
    control.push_back(0); // blend: source, the frame's own alpha kept
    Chunk(file, "fcTL", control);
    std::vector<uint8_t> data;
    if (!Compressed(frame, data)) {
      error = path + ": the frames could not be compressed";
      return false;
    }
    // The first frame goes into IDAT, so a viewer that knows no animation still shows it as a
    // plain PNG.
    if (i == 0) {
      Chunk(file, "IDAT", data);
    } else {
      std::vector<uint8_t> numbered;
      Big32(numbered, sequence++);
      numbered.insert(numbered.end(), data.begin(), data.end());
      Chunk(file, "fdAT", numbered);
    }
  }
  Chunk(file, "IEND", {});
  if (hostkit::WriteFileDurably(path, file.data(), file.size()) != hostkit::PlaceOutcome::Placed) {
    error = "Cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

hostkit::RgbaImage SpriteSheet(const std::vector<const hostkit::RgbaImage *> &frames,
                               int32_t columns) {
  hostkit::RgbaImage sheet;
  // Returns the sheet as constructed, before frames[0] is read or columns divides.
  if (frames.empty() || columns < 1) return sheet;
  const int32_t width = frames[0]->Width, height = frames[0]->Height;
  const int32_t count = int32_t(frames.size());
  // No empty columns: 3 frames in 8 columns make a sheet 3 wide.
  if (columns > count) columns = count;
  // Rounded up: 7 frames in 3 columns take 3 rows, the last holding one frame.
  const int32_t rows = (count + columns - 1) / columns;
  sheet.Width = width * columns;
  sheet.Height = height * rows;
  // Zeroed pixels have alpha 0, so cells left over in the last row stay clear.
  sheet.Pixels.assign(size_t(sheet.Width) * size_t(sheet.Height) * 4, 0);
  for (int32_t i = 0; i < count; ++i) {
    // With 3 columns, frame 5 goes to column 2, row 1. The copy below takes the first frame's size
    // for every frame, so all must share it.
    const int32_t left = (i % columns) * width, top = (i / columns) * height;
    for (int32_t y = 0; y < height; ++y)
      std::memcpy(&sheet.Pixels[(size_t(top + y) * size_t(sheet.Width) + size_t(left)) * 4],
                  &frames[size_t(i)]->Pixels[size_t(y) * size_t(width) * 4], size_t(width) * 4);
  }
  return sheet;
}

} // namespace studio
