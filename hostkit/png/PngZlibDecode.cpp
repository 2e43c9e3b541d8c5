// The project's own PNG decoder on zlib: chunks, CRCs, inflate, unfiltering,
// Adam7 and the conversions of PngCodec.h into straight RGBA8. No state.
// It reads files from outside: every length and offset is checked before use.
#include "hostkit/png/PngChunks.h"
#include "hostkit/png/PngCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace hostkit {
namespace {

const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::string ChunkName(uint32_t type) {
  std::string name(4, '?');
  for (int i = 0; i < 4; ++i) {
    char c = char((type >> (24 - 8 * i)) & 0xFF);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) name[size_t(i)] = c;
  }
  return name;
}

// Critical chunks have an upper-case first letter.
bool IsCritical(uint32_t type) { return ((type >> 24) & 0x20) == 0; }

bool ValidDepth(int32_t colourType, int32_t depth) {
  switch (colourType) {
  case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
  case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
  case 2:
  case 4:
  case 6: return depth == 8 || depth == 16;
  default: return false;
  }
}

int32_t ChannelsOf(int32_t colourType) {
  switch (colourType) {
  case 0: return 1;
  case 2: return 3;
  case 3: return 1;
  case 4: return 2;
  default: return 4;
  }
}

bool ParseHeaderChunk(const PngChunk &chunk, PngHeader &header, std::string &error) {
  if (chunk.Type != ChunkType("IHDR") || chunk.Length != 13) {
    error = "missing IHDR";
    return false;
  }
  if (!chunk.CrcGood) {
    error = "bad CRC in IHDR";
    return false;
  }
  const uint8_t *p = chunk.Data;
  uint32_t width = ReadBig32(p), height = ReadBig32(p + 4);
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
    error = "invalid image size in IHDR";
    return false;
  }
  header.Width = int32_t(width);
  header.Height = int32_t(height);
  header.BitDepth = p[8];
  header.ColourType = p[9];
  header.Interlace = p[12];
  if (!ValidDepth(header.ColourType, header.BitDepth)) {
    error = "invalid bit depth or colour type in IHDR";
    return false;
  }
  if (p[10] != 0 || p[11] != 0 || p[12] > 1) {
    error = "invalid compression, filter or interlace method in IHDR";
    return false;
  }
  return true;
}

// Size checks shared with the libpng path, so both refuse the same images.
bool CheckSize(const PngHeader &header, std::string &error) {
  if (RgbaByteCount(header.Width, header.Height) == 0) {
    error = "unsupported image size " + std::to_string(header.Width) + "x" +
            std::to_string(header.Height) + " (at most 32767 a side and 67108864 pixels)";
    return false;
  }
  return true;
}

struct Palette {
  uint8_t Rgba[256][4];
  int32_t Count = 0;
};

// The tRNS key of a grey or RGB image, masked to the bit depth as libpng
// does; Present false when the image has none.
struct ColourKey {
  bool Present = false;
  uint32_t Sample[3] = {0, 0, 0};
};

// One pass of the image (the whole image when not interlaced): where its
// pixels go and how many there are.
struct Pass {
  int32_t X0, Y0, DX, DY;
  int32_t Width, Height;
};

void PassesOf(const PngHeader &header, Pass passes[7], int32_t &count) {
  if (header.Interlace == 0) {
    passes[0] = Pass{0, 0, 1, 1, header.Width, header.Height};
    count = 1;
    return;
  }
  static const int32_t Start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  static const int32_t Step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
  count = 7;
  for (int i = 0; i < 7; ++i) {
    Pass &p = passes[i];
    p.X0 = Start[i][0];
    p.Y0 = Start[i][1];
    p.DX = Step[i][0];
    p.DY = Step[i][1];
    p.Width = header.Width > p.X0 ? (header.Width - p.X0 + p.DX - 1) / p.DX : 0;
    p.Height = header.Height > p.Y0 ? (header.Height - p.Y0 + p.DY - 1) / p.DY : 0;
  }
}

// Sample i of an unfiltered row at the image's bit depth.
uint32_t SampleAt(const uint8_t *row, size_t i, int32_t depth) {
  switch (depth) {
  case 16: return uint32_t(row[2 * i]) << 8 | row[2 * i + 1];
  case 8: return row[i];
  default: {
    size_t bit = i * size_t(depth);
    uint32_t shift = uint32_t(8 - depth) - uint32_t(bit & 7);
    return (uint32_t(row[bit >> 3]) >> shift) & ((1u << depth) - 1);
  }
  }
}

uint8_t To8(uint32_t sample, int32_t depth) {
  switch (depth) {
  case 1: return uint8_t(sample * 0xFF);
  case 2: return uint8_t(sample * 0x55);
  case 4: return uint8_t(sample * 0x11);
  case 8: return uint8_t(sample);
  default: return Scale16To8(sample);
  }
}

// Converts one unfiltered row of a pass into RGBA pixels of the image.
void ConvertRow(const PngHeader &header, const Palette &palette, const ColourKey &key,
                const uint8_t *row, const Pass &pass, int32_t passRow, RgbaImage &image) {
  const int32_t depth = header.BitDepth;
  const int32_t y = pass.Y0 + passRow * pass.DY;
  uint8_t *q = image.Pixels.data() + (size_t(y) * size_t(image.Width) + size_t(pass.X0)) * 4;
  const size_t stride = size_t(pass.DX) * 4;
  for (int32_t i = 0; i < pass.Width; ++i, q += stride) {
    const size_t s = size_t(i);
    switch (header.ColourType) {
    case 0: {
      uint32_t g = SampleAt(row, s, depth);
      q[0] = q[1] = q[2] = To8(g, depth);
      q[3] = key.Present && g == key.Sample[0] ? 0 : 255;
      break;
    }
    case 2: {
      uint32_t r = SampleAt(row, 3 * s, depth), g = SampleAt(row, 3 * s + 1, depth),
               b = SampleAt(row, 3 * s + 2, depth);
      q[0] = To8(r, depth);
      q[1] = To8(g, depth);
      q[2] = To8(b, depth);
      q[3] =
          key.Present && r == key.Sample[0] && g == key.Sample[1] && b == key.Sample[2] ? 0 : 255;
      break;
    }
    case 3: {
      // Indices past the palette read as opaque black, as libpng gives them.
      std::memcpy(q, palette.Rgba[SampleAt(row, s, depth)], 4);
      break;
    }
    case 4:
      q[0] = q[1] = q[2] = To8(SampleAt(row, 2 * s, depth), depth);
      q[3] = To8(SampleAt(row, 2 * s + 1, depth), depth);
      break;
    default:
      for (size_t k = 0; k < 4; ++k)
        q[k] = To8(SampleAt(row, 4 * s + k, depth), depth);
      break;
    }
  }
}

} // namespace

bool ParsePngHeader(const uint8_t *data, size_t size, PngHeader &header, std::string &error) {
  if (size < 8 || std::memcmp(data, Signature, 8) != 0) {
    error = "not a PNG file";
    return false;
  }
  size_t offset = 8;
  PngChunk chunk;
  if (!NextChunk(data, size, offset, chunk)) {
    error = "truncated file";
    return false;
  }
  return ParseHeaderChunk(chunk, header, error);
}

namespace {

// What the chunks before IEND say beside the header: the palette, the
// transparency and the image data, still compressed.
struct ImageChunks {
  Palette Colours;
  ColourKey Key;
  bool HavePalette = false, HaveTransparency = false;
  bool SeenData = false, DataEnded = false;
  std::vector<uint8_t> Compressed;

  ImageChunks() {
    std::memset(Colours.Rgba, 0, sizeof Colours.Rgba);
    for (auto &entry : Colours.Rgba)
      entry[3] = 255;
  }
};

bool ReadPalette(const PngChunk &chunk, const PngHeader &header, ImageChunks &found,
                 std::string &error) {
  if (found.SeenData || found.HavePalette) {
    error = "misplaced PLTE";
    return false;
  }
  if (chunk.Length % 3 != 0 || chunk.Length > 768) {
    if (header.ColourType != 3) return true;
    error = "invalid PLTE";
    return false;
  }
  int32_t count = int32_t(chunk.Length / 3);
  if (header.ColourType == 3) {
    if (count == 0) {
      error = "empty PLTE";
      return false;
    }
    // Entries beyond what the bit depth can index are dropped.
    count = std::min(count, int32_t(1) << header.BitDepth);
    for (int32_t i = 0; i < count; ++i)
      std::memcpy(found.Colours.Rgba[i], chunk.Data + 3 * i, 3);
    found.Colours.Count = count;
  }
  found.HavePalette = true;
  return true;
}

// An unusable tRNS is ignored (libpng only warns).
void ReadTransparency(const PngChunk &chunk, const PngHeader &header, ImageChunks &found) {
  if (found.HaveTransparency || found.SeenData) return;
  if (header.ColourType == 3) {
    if (!found.HavePalette || chunk.Length == 0 || int32_t(chunk.Length) > found.Colours.Count)
      return;
    for (uint32_t i = 0; i < chunk.Length; ++i)
      found.Colours.Rgba[i][3] = chunk.Data[i];
    found.HaveTransparency = true;
  } else if (header.ColourType == 0 || header.ColourType == 2) {
    const uint32_t samples = header.ColourType == 0 ? 1 : 3;
    if (chunk.Length != 2 * samples) return;
    const uint32_t mask = header.BitDepth == 16 ? 0xFFFFu : (1u << header.BitDepth) - 1;
    for (uint32_t i = 0; i < samples; ++i)
      found.Key.Sample[i] = (uint32_t(chunk.Data[2 * i]) << 8 | chunk.Data[2 * i + 1]) & mask;
    found.Key.Present = true;
    found.HaveTransparency = true;
  }
}

bool ReadImageData(const PngChunk &chunk, const PngHeader &header, ImageChunks &found,
                   std::string &error) {
  if (found.DataEnded) return true; // image data already complete
  if (header.ColourType == 3 && !found.HavePalette) {
    error = "missing PLTE before IDAT";
    return false;
  }
  found.SeenData = true;
  found.Compressed.insert(found.Compressed.end(), chunk.Data, chunk.Data + chunk.Length);
  return true;
}

// One chunk after the header; false with the reason when it ends the decode.
bool ReadChunk(const PngChunk &chunk, const PngHeader &header, ImageChunks &found,
               std::string &error) {
  if (found.SeenData && chunk.Type != ChunkType("IDAT")) found.DataEnded = true;
  if (chunk.Type == ChunkType("IHDR")) {
    error = "second IHDR";
    return false;
  }
  if (chunk.Type == ChunkType("PLTE")) return ReadPalette(chunk, header, found, error);
  if (chunk.Type == ChunkType("tRNS")) {
    ReadTransparency(chunk, header, found);
    return true;
  }
  if (chunk.Type == ChunkType("IDAT")) return ReadImageData(chunk, header, found, error);
  if (IsCritical(chunk.Type)) {
    error = std::string("unknown critical chunk ").append(ChunkName(chunk.Type));
    return false;
  }
  return true;
}

// The chunks from the one after IHDR up to IEND.
bool ReadChunks(const uint8_t *data, size_t size, const PngHeader &header, ImageChunks &found,
                std::string &error) {
  size_t offset = 8 + 25;
  PngChunk chunk;
  for (;;) {
    if (!NextChunk(data, size, offset, chunk)) {
      error = found.SeenData ? "truncated file after the image data" : "truncated file";
      return false;
    }
    if (!chunk.CrcGood) {
      if (IsCritical(chunk.Type)) {
        error = std::string("bad CRC in ").append(ChunkName(chunk.Type));
        return false;
      }
      continue; // a damaged ancillary chunk is only dropped
    }
    if (chunk.Type == ChunkType("IEND")) break;
    if (!ReadChunk(chunk, header, found, error)) return false;
  }
  if (!found.SeenData) {
    error = "no image data";
    return false;
  }
  return true;
}

// Bytes of one filtered row of a pass, its filter byte not counted.
size_t RowBytes(const Pass &pass, size_t bitsPerPixel) {
  return (size_t(pass.Width) * bitsPerPixel + 7) / 8;
}

// The filtered rows of all passes, one filter byte before each row.
size_t FilteredSize(const Pass passes[7], int32_t passCount, size_t bitsPerPixel) {
  size_t size = 0;
  for (int32_t i = 0; i < passCount; ++i) {
    if (passes[i].Width == 0 || passes[i].Height == 0) continue;
    size += (1 + RowBytes(passes[i], bitsPerPixel)) * size_t(passes[i].Height);
  }
  return size;
}

// Inflates exactly raw.size() bytes. Damage after the last row (a bad
// checksum, trailing bytes) only costs what libpng also ignores.
bool Inflate(const std::vector<uint8_t> &compressed, std::vector<uint8_t> &raw,
             std::string &error) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    error = "cannot start zlib";
    return false;
  }
  stream.next_in = const_cast<uint8_t *>(compressed.data());
  stream.avail_in = uInt(compressed.size());
  stream.next_out = raw.data();
  stream.avail_out = uInt(raw.size());
  int status = Z_OK;
  while (stream.avail_out > 0 && status == Z_OK)
    status = inflate(&stream, Z_NO_FLUSH);
  const size_t produced = raw.size() - stream.avail_out;
  inflateEnd(&stream);
  if (produced < raw.size()) {
    error = status == Z_DATA_ERROR || status == Z_NEED_DICT ? "corrupt image data"
                                                            : "not enough image data";
    return false;
  }
  return true;
}

// Unfilters every row of every pass and puts its pixels into the image.
bool UnfilterPasses(const PngHeader &header, const ImageChunks &found, const Pass passes[7],
                    int32_t passCount, size_t bitsPerPixel, std::vector<uint8_t> &raw,
                    RgbaImage &image, std::string &error) {
  const size_t bpp = bitsPerPixel >= 8 ? bitsPerPixel / 8 : 1;
  uint8_t *p = raw.data();
  std::vector<uint8_t> prior;
  for (int32_t i = 0; i < passCount; ++i) {
    const Pass &pass = passes[i];
    if (pass.Width == 0 || pass.Height == 0) continue;
    const size_t length = RowBytes(pass, bitsPerPixel);
    prior.assign(length, 0);
    for (int32_t y = 0; y < pass.Height; ++y) {
      const uint8_t filter = p[0];
      uint8_t *row = p + 1;
      if (!Unfilter(filter, row, prior.data(), length, bpp)) {
        error = std::string("bad filter type ").append(std::to_string(filter));
        return false;
      }
      ConvertRow(header, found.Colours, found.Key, row, pass, y, image);
      std::memcpy(prior.data(), row, length);
      p += 1 + length;
    }
  }
  return true;
}

} // namespace

bool DecodePngZlib(const uint8_t *data, size_t size, RgbaImage &image, std::string &error) {
  PngHeader header;
  if (!ParsePngHeader(data, size, header, error) || !CheckSize(header, error)) return false;
  ImageChunks found;
  if (!ReadChunks(data, size, header, found, error)) return false;

  Pass passes[7];
  int32_t passCount = 0;
  PassesOf(header, passes, passCount);
  const size_t bitsPerPixel = size_t(ChannelsOf(header.ColourType)) * size_t(header.BitDepth);
  std::vector<uint8_t> raw(FilteredSize(passes, passCount, bitsPerPixel));
  if (!Inflate(found.Compressed, raw, error)) return false;

  image.Width = header.Width;
  image.Height = header.Height;
  image.Pixels.assign(RgbaByteCount(header.Width, header.Height), 0);
  return UnfilterPasses(header, found, passes, passCount, bitsPerPixel, raw, image, error);
}

} // namespace hostkit
