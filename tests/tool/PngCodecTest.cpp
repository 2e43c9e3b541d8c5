// The tool's PNG codecs against each other: files of every colour type,
// bit depth, interlacing and transparency are written with libpng's full
// API, and the project's own decoder must give the same RGBA bytes as
// libpng's; damaged files must be refused by both. The fast path for plain
// files must give libpng's bytes, and leave every other file to libpng, so
// that the tool reads each as it did with libpng alone. Then the encoder's
// files, at every level, with every filter and both compressors, read back
// exactly.
#include "hostkit/png/PngCodec.h"
#include "ToolTestSupport.h"
#include "hostkit/png/PngFile.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using hostkit::RgbaImage;

// What WriteRaw needs to know of a fixture; the defaults give a 23 by 17 RGB file of 8 bits
// without a tRNS chunk. WriteRaw does not check that the fields fit together, so a caller must
// choose a depth that PNG allows for the colour type, and at most one of TransparentEntries and
// ColourKey, since each sets tRNS.
struct RawPng {
  int32_t Width = 23, Height = 17; // odd sizes exercise every Adam7 pass edge
  int BitDepth = 8;
  int ColourType = PNG_COLOR_TYPE_RGB;
  int Interlace = PNG_INTERLACE_NONE;
  int PaletteSize = 0;        // palette images
  int TransparentEntries = 0; // palette tRNS length
  bool ColourKey = false;     // grey / RGB tRNS
  // Samples at the file's own bit depth, not scaled to 8 bits. Grey uses Key[0] alone, RGB all
  // three in order.
  uint16_t Key[3] = {0, 0, 0};
};

// The write callback WriteRaw hands to libpng. The io pointer is the output vector given along
// with it, so the vector must live until the write struct is destroyed.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Samples follow a fixed pseudo-random sequence; the key colour is planted
// on every seventh pixel so that tRNS has something to match.
std::vector<uint8_t> WriteRaw(const RawPng &raw) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a value other than zero. The fixture is then
  // given up: both structs are freed, the test is marked as failed, and the caller gets an empty
  // file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the fixture";
    return {};
  }
  png_set_write_fn(png, &out, AppendBytes, nullptr);
  png_set_check_for_invalid_index(png, 0); // the fixture with a short palette needs it
  png_set_IHDR(png, info, png_uint_32(raw.Width), png_uint_32(raw.Height), raw.BitDepth,
               raw.ColourType, raw.Interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // At least one entry, so that a file without a palette still has a valid buffer. The colours
  // wrap in a byte: entry 2 is (74, 233, 13), while entry 7 has a red of 259, stored as 3.
  std::vector<png_color> palette(size_t(std::max(raw.PaletteSize, 1)));
  for (size_t i = 0; i < palette.size(); ++i)
    palette[i] = png_color{uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5 + 3)};
  if (raw.ColourType == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, palette.data(), raw.PaletteSize);
  // Alphas run 7, 57, 107 and so on, none of them 0 or 255 in the few entries used, so an alpha
  // that is dropped or put on the wrong entry shows in the pixels.
  std::vector<uint8_t> alphas(size_t(std::max(raw.TransparentEntries, 1)));
  for (size_t i = 0; i < alphas.size(); ++i)
    alphas[i] = uint8_t(i * 50 + 7);
  // libpng reads gray for a grey file and the three colours for an RGB one. Filling both lets one
  // key serve either type; it reaches the file only when ColourKey is set.
  png_color_16 key{};
  key.gray = raw.Key[0];
  key.red = raw.Key[0];
  key.green = raw.Key[1];
  key.blue = raw.Key[2];
  if (raw.TransparentEntries > 0)
    png_set_tRNS(png, info, alphas.data(), raw.TransparentEntries, nullptr);
  if (raw.ColourKey) png_set_tRNS(png, info, nullptr, 0, &key);
  // Writes the chunks that come before the image data, so the palette and tRNS must have been set
  // by now. The byte swap for 16 bits acts on the rows handed over later.
  png_write_info(png, info);
  if (raw.BitDepth == 16) png_set_swap(png); // rows below are little-endian samples

  const int channels = raw.ColourType == PNG_COLOR_TYPE_RGB          ? 3
                       : raw.ColourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : raw.ColourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                     : 1;
  // The largest value a sample can hold: 1 at 1 bit, 65535 at 16. For a palette file this follows
  // the depth and not PaletteSize, which is how a short palette gets indices past its end.
  const uint32_t maxSample = raw.ColourType == PNG_COLOR_TYPE_PALETTE
                                 ? uint32_t((1 << raw.BitDepth) - 1)
                                 : uint32_t((1u << raw.BitDepth) - 1);
  // Samples are packed without gaps and the row is rounded up to whole bytes: 23 grey pixels of 1
  // bit take (23 + 7) / 8 = 3 bytes. Rows start as zeros because samples below 8 bits are ORed
  // into place.
  const size_t rowBytes = (size_t(raw.Width) * size_t(channels) * size_t(raw.BitDepth) + 7) / 8;
  std::vector<std::vector<uint8_t>> rows(size_t(raw.Height), std::vector<uint8_t>(rowBytes, 0));
  uint32_t seed = 12345;
  for (int32_t y = 0; y < raw.Height; ++y) {
    for (int32_t x = 0; x < raw.Width; ++x) {
      // Counts pixels across the whole image, so the keyed ones shift from row to row: at 23 wide,
      // row 0 starts with x = 0 and row 1 with x = 5, as 5 + 23 = 28.
      const bool keyed = raw.ColourKey && (x + y * raw.Width) % 7 == 0;
      for (int c = 0; c < channels; ++c) {
        // The sequence moves on for keyed samples too, so the other pixels are the same with and
        // without a key. The low 8 bits are dropped because they repeat soonest in a generator of
        // this form.
        seed = seed * 1103515245u + 12345u;
        uint32_t v = (seed >> 8) % (maxSample + 1);
        // Every channel of a keyed pixel takes its key value, since an RGB pixel matches tRNS only
        // when all three samples do.
        if (keyed) v = raw.Key[c] & maxSample;
        const size_t index = size_t(x) * size_t(channels) + size_t(c);
        uint8_t *row = rows[size_t(y)].data();
        if (raw.BitDepth == 16) {
          row[2 * index] = uint8_t(v & 0xFF);
          row[2 * index + 1] = uint8_t(v >> 8);
        } else if (raw.BitDepth == 8) {
          row[index] = uint8_t(v);
        } else {
          const size_t bit = index * size_t(raw.BitDepth);
          // PNG puts the leftmost sample in the highest bits. At 4 bits, sample 2 starts at bit 8
          // and is shifted up by 4 in byte 1; sample 3 starts at bit 12 and is shifted by 0 in the
          // same byte.
          row[bit / 8] |= uint8_t(v << (8 - raw.BitDepth - int(bit % 8)));
        }
      }
    }
  }
  // png_write_image takes one pointer per row and goes over them several times for Adam7, so rows
  // must neither move nor be freed before it returns.
  std::vector<png_bytep> pointers;
  for (auto &row : rows)
    pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Whether the fast path for plain files decodes file, into image.
bool FastPathDecodes(const std::vector<uint8_t> &file, hostkit::RgbaImage &image) {
#if defined(SOLVANE_HAVE_LIBDEFLATE)
  // New for each call, so no result can depend on a file decoded earlier.
  hostkit::PngReadScratch scratch;
  return hostkit::DecodePlainPng(file.data(), file.size(), image, scratch);
#else
  (void)file;
  (void)image;
  // Without libdeflate every file counts as declined: tests that expect a refusal still pass, and
  // tests that need the fast path have to skip themselves.
  return false;
#endif
}

// For files that must decode: agreeing on a refusal is not enough. The verdicts are compared
// first, so that when only one decoder fails the message shows both reasons. A fatal failure here
// leaves only this function, and the calling test goes on.
void ExpectSameDecoding(const std::vector<uint8_t> &file, const std::string &what) {
  hostkit::RgbaImage mine, theirs;
  std::string myError, theirError;
  const bool myGood = hostkit::DecodePngZlib(file.data(), file.size(), mine, myError);
  const bool theirGood = hostkit::DecodePngLibpng(file.data(), file.size(), theirs, theirError);
  ASSERT_EQ(myGood, theirGood) << what << ": own codec says \"" << myError << "\", libpng \""
                               << theirError << "\"";
  ASSERT_TRUE(myGood) << what << ": " << myError;
  // A fatal failure inside the helper would only end the helper; this passes it on, so the fast
  // path is not compared after the pixels have already differed.
  ASSERT_NO_FATAL_FAILURE(tooltest::ExpectSamePixels(mine, theirs, what));
  hostkit::RgbaImage fast;
  // A file the fast path declines is no failure here. A test that needs the fast path to take the
  // file must assert that itself.
  if (FastPathDecodes(file, fast)) {
    EXPECT_EQ(fast.Pixels, theirs.Pixels) << what << ", fast path";
  }
}

// What the tool makes of a file (ReadPngFile, through a file in dir), against
// libpng alone: the same pixels, or the same message naming libpng's reason.
void ExpectToolReadsAsLibpng(const tooltest::ScratchDir &dir, const std::vector<uint8_t> &file,
                             const std::string &what) {
  // One name for every call: each file replaces the one before it in dir.
  const std::string path = dir / "read.png";
  std::string error;
  ASSERT_TRUE(hostkit::WriteFileAtomically(path, file, error)) << error;
  hostkit::RgbaImage viaTool, viaLibpng;
  std::string toolError, libpngError;
  const bool toolGood = hostkit::ReadPngFile(path, viaTool, toolError);
  const bool libpngGood =
      hostkit::DecodePngLibpng(file.data(), file.size(), viaLibpng, libpngError);
  ASSERT_EQ(toolGood, libpngGood) << what << ": " << toolError << " / " << libpngError;
  if (toolGood) {
    // With four bytes a pixel, an equal width and equal pixel bytes also mean an equal height.
    EXPECT_EQ(viaTool.Width, viaLibpng.Width) << what;
    EXPECT_EQ(viaTool.Pixels, viaLibpng.Pixels) << what;
  } else {
    // A reason R from libpng must come out as the path, then "corrupt or unsupported PNG (R)";
    // only "not a PNG file" stands without that wrapping. A fast path that reported its own reason
    // instead of leaving the file to libpng would fail here.
    EXPECT_EQ(toolError, path + ": " +
                             (libpngError == "not a PNG file"
                                  ? libpngError
                                  : "corrupt or unsupported PNG (" + libpngError + ")"))
        << what;
  }
}

// The 15 pairs of colour type and depth, each with and without interlacing and with and without
// transparency, make 60 combinations. The 8 that would add tRNS to a type with its own alpha are
// skipped, which leaves 52 files.
TEST(PngCodecs, EveryKindOfFileDecodesAlike) {
  struct Kind {
    int ColourType;
    std::vector<int> Depths;
  };
  const Kind kinds[] = {{PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}},
                        {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},
                        {PNG_COLOR_TYPE_RGB, {8, 16}},
                        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
                        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}}};
  tooltest::ScratchDir dir;
  for (const Kind &kind : kinds) {
    for (int depth : kind.Depths) {
      for (int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
        for (int transparency = 0; transparency < 2; ++transparency) {
          RawPng raw;
          raw.ColourType = kind.ColourType;
          raw.BitDepth = depth;
          raw.Interlace = interlace;
          if (kind.ColourType == PNG_COLOR_TYPE_PALETTE) {
            // A full palette, so no index lies past its end. At 1 bit it has only 2 entries, and
            // the minimum keeps tRNS from being longer than the palette.
            raw.PaletteSize = 1 << depth;
            raw.TransparentEntries = transparency ? std::min(raw.PaletteSize, 3) : 0;
          } else if ((kind.ColourType & PNG_COLOR_MASK_ALPHA) == 0) {
            raw.ColourKey = transparency != 0;
            // Three different values, so swapped channels would be noticed: 85, 127 and 1 at 8
            // bits. At 1 bit the grey key is 1 / 3 = 0, still a valid sample.
            raw.Key[0] = uint16_t(((1u << depth) - 1) / 3);
            raw.Key[1] = uint16_t(((1u << depth) - 1) / 2);
            raw.Key[2] = 1;
          } else if (transparency) {
            // PNG allows no tRNS beside an alpha channel, so this round would only repeat the one
            // before it.
            continue;
          }
          const std::string what = "colour type " + std::to_string(raw.ColourType) + ", " +
                                   std::to_string(depth) + " bits, interlace " +
                                   std::to_string(interlace) + ", transparency " +
                                   std::to_string(transparency);
          const std::vector<uint8_t> file = WriteRaw(raw);
          ExpectSameDecoding(file, what);
          // Only 8-bit RGB and RGBA without interlacing or a colour key are
          // plain; every other kind goes through libpng as before.
          const bool plain =
              depth == 8 && interlace == PNG_INTERLACE_NONE && !raw.ColourKey &&
              (raw.ColourType == PNG_COLOR_TYPE_RGB || raw.ColourType == PNG_COLOR_TYPE_RGB_ALPHA);
#if defined(SOLVANE_HAVE_LIBDEFLATE)
          hostkit::RgbaImage fast;
          // Tested both ways: a plain file that is declined fails just as a file of another kind
          // that is accepted.
          EXPECT_EQ(FastPathDecodes(file, fast), plain) << what;
#else
          (void)plain;
#endif
          ExpectToolReadsAsLibpng(dir, file, what);
        }
      }
    }
  }
}

TEST(PngCodecs, PaletteIndicesPastTheEndAndShortTransparencyDecodeAlike) {
  RawPng raw;
  raw.ColourType = PNG_COLOR_TYPE_PALETTE;
  raw.BitDepth = 4;
  raw.PaletteSize = 5; // indices 5..15 lie past the palette
  // Entries 0 and 1 get alphas of their own; entries 2 to 4 have none in tRNS, which PNG takes as
  // opaque. Indices 5 to 15 have no colour at all, and there the project's decoder must follow
  // whatever libpng gives.
  raw.TransparentEntries = 2;
  ExpectSameDecoding(WriteRaw(raw), "short palette");
}

TEST(PngCodecs, SixteenBitSamplesScaleLikeLibpng) {
  // Every 16-bit grey value once: 256 x 256 pixels.
  RawPng raw;
  raw.Width = 256;
  raw.Height = 256;
  raw.ColourType = PNG_COLOR_TYPE_GRAY;
  raw.BitDepth = 16;
  std::vector<uint8_t> file = WriteRaw(raw);
  // The file carries WriteRaw's pseudo-random samples through both decoders; the loops below call
  // the scaling directly and go through the whole range.
  ExpectSameDecoding(file, "16-bit grey");
  // An 8-bit value n widened to 16 bits is n * 257 (0x7F becomes 0x7F7F), so these values must
  // come back exactly.
  for (uint32_t v = 0; v < 65536; v += 257)
    EXPECT_EQ(hostkit::Scale16To8(v), v / 257);
  // The result must be the nearest 8-bit value; the tiny extra only allows for rounding in the
  // doubles. Taking the high byte alone would fail: 255 stands for 0.992, but its high byte is 0.
  for (uint32_t v = 0; v < 65536; ++v) {
    const double exact = v * 255.0 / 65535.0;
    ASSERT_LE(std::abs(hostkit::Scale16To8(v) - exact), 0.5 + 1e-9) << v;
  }
}

// The intact file is 8-bit RGBA without interlacing, a kind the fast path takes, so its refusals
// below come from the damage and not from the kind of file.
TEST(PngCodecs, DamagedFilesAreRefusedByBoth) {
  RawPng raw;
  raw.ColourType = PNG_COLOR_TYPE_RGB_ALPHA;
  const std::vector<uint8_t> good = WriteRaw(raw);
  ExpectSameDecoding(good, "intact");
  // Where the first IDAT's data lies: signature, IHDR (25), then the chunk.
  size_t idat = 8;
  // Steps from chunk to chunk: 4 bytes of length, 4 of type, the data, 4 of CRC. IHDR has 13 bytes
  // of data, so the next chunk starts at 8 + 25 = 33. Afterwards idat is where the chunk's length
  // field starts, and its data begins 8 bytes on.
  while (idat + 8 < good.size() && std::memcmp(&good[idat + 4], "IDAT", 4) != 0) {
    const uint32_t length = uint32_t(good[idat]) << 24 | uint32_t(good[idat + 1]) << 16 |
                            uint32_t(good[idat + 2]) << 8 | good[idat + 3];
    idat += 12 + length;
  }
  // The offsets used below hold only if an IDAT was really found.
  ASSERT_LT(idat + 8, good.size());

  struct Damage {
    const char *What;
    std::vector<uint8_t> File;
  };
  std::vector<Damage> damages;
  damages.push_back({"empty file", {}});
  damages.push_back({"text, not a PNG", {'h', 'e', 'l', 'l', 'o', '\n', 0, 0, 0, 0, 0, 0}});
  // Byte 33 is the end of IHDR, so this cut falls between chunks. The next one keeps the 8 bytes
  // of IDAT's length and type and 12 bytes of its data. An empty IEND is 12 bytes long.
  damages.push_back(
      {"cut after the header", std::vector<uint8_t>(good.begin(), good.begin() + 33)});
  damages.push_back({"cut inside the image data",
                     std::vector<uint8_t>(good.begin(), good.begin() + long(idat) + 20)});
  damages.push_back({"no IEND", std::vector<uint8_t>(good.begin(), good.end() - 12)});
  std::vector<uint8_t> crc = good;
  // Flips a bit in the third data byte, just past the two bytes of zlib header, and leaves the
  // stored CRC as it was.
  crc[idat + 10] ^= 0x40;
  damages.push_back({"bad CRC in IDAT", crc});
  std::vector<uint8_t> header = good;
  // IHDR's data starts at 16, after the signature, length and type; width and height take 8 bytes,
  // then comes the depth. The CRC is not made anew, so it no longer matches either.
  header[16 + 8] = 3; // bit depth 3
  damages.push_back({"bad IHDR", header});
  tooltest::ScratchDir dir;
  for (const Damage &damage : damages) {
    hostkit::RgbaImage mine, theirs;
    std::string myError, theirError;
    EXPECT_FALSE(hostkit::DecodePngZlib(damage.File.data(), damage.File.size(), mine, myError))
        << damage.What;
    EXPECT_FALSE(
        hostkit::DecodePngLibpng(damage.File.data(), damage.File.size(), theirs, theirError))
        << damage.What;
    EXPECT_FALSE(myError.empty()) << damage.What;
    EXPECT_FALSE(FastPathDecodes(damage.File, mine)) << damage.What;
    ExpectToolReadsAsLibpng(dir, damage.File, damage.What);
  }
}

// A PNG made chunk by chunk, each with its right CRC.
struct Chunks {
  std::vector<uint8_t> File{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The type must have four characters. The length counts the data alone, while the CRC covers
  // type and data, hence start after the length and length + 4 below. Returning the object lets
  // calls be chained; File must be copied out before a temporary one ends.
  Chunks &Add(const char *type, const std::vector<uint8_t> &data) {
    const uint32_t length = uint32_t(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
      File.push_back(uint8_t(length >> shift));
    const size_t start = File.size();
    File.insert(File.end(), type, type + 4);
    File.insert(File.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(0L, File.data() + start, uInt(length + 4)));
    for (int shift = 24; shift >= 0; shift -= 8)
      File.push_back(uint8_t(crc >> shift));
    return *this;
  }
};

// The 13 bytes of IHDR, numbers highest byte first: 8 bits a sample, colour type 6 (RGBA), and
// zeros for the compression, filter and interlace methods.
std::vector<uint8_t> HeaderData(uint32_t width, uint32_t height) {
  return {uint8_t(width >> 24),
          uint8_t(width >> 16),
          uint8_t(width >> 8),
          uint8_t(width),
          uint8_t(height >> 24),
          uint8_t(height >> 16),
          uint8_t(height >> 8),
          uint8_t(height),
          8,
          6,
          0,
          0,
          0};
}

// A whole zlib stream, ending in its Adler-32. The rows are not checked, so a test can pass a
// wrong filter byte or a wrong length and still get a sound stream. size holds the room going in
// and the bytes written coming out.
std::vector<uint8_t> Compressed(const std::vector<uint8_t> &rows) {
  std::vector<uint8_t> out(compressBound(uLong(rows.size())));
  uLongf size = out.size();
  EXPECT_EQ(compress2(out.data(), &size, rows.data(), uLong(rows.size()), 6), Z_OK);
  out.resize(size);
  return out;
}

TEST(PngCodecs, PlainFilesOfEveryFilterTakeTheFastPathWithLibpngsPixels) {
#if !defined(SOLVANE_HAVE_LIBDEFLATE)
  GTEST_SKIP() << "built without libdeflate: there is no fast path";
#endif
  // libpng's own writer chooses among all five filters row by row, in
  // IDATs of 8 KB; the project's encoder writes each filter on every row.
  tooltest::ScratchDir dir;
  for (int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
    // At 1 pixel no byte has a left neighbour. At 300 by 200 the samples come to 180000 bytes or
    // more of noise, which hardly shrinks, so the file needs many IDATs.
    for (const int32_t width : {1, 23, 300}) {
      RawPng raw;
      raw.ColourType = colourType;
      raw.Width = width;
      raw.Height = width == 300 ? 200 : 9;
      const std::vector<uint8_t> file = WriteRaw(raw);
      const std::string what = "libpng's, colour type " + std::to_string(colourType) + ", " +
                               std::to_string(width) + " wide";
      hostkit::RgbaImage fast;
      // Asserted first, because ExpectSameDecoding passes over a file the fast path declines.
      ASSERT_TRUE(FastPathDecodes(file, fast)) << what;
      ExpectSameDecoding(file, what);
      ExpectToolReadsAsLibpng(dir, file, what);
    }
  }
  hostkit::RgbaImage image;
  image.Width = 37;
  image.Height = 21;
  // Alternates 150 bytes of a slow ramp with 150 scattered ones. The ramp passes 255 early, 250 +
  // 30 / 5 = 256 being stored as 0, so the filters' differences have to wrap.
  for (int32_t i = 0; i < image.Width * image.Height * 4; ++i)
    image.Pixels.push_back(uint8_t(i % 300 < 150 ? 250 + i / 5 : i * 2654435761u >> 24));
  for (auto filter : {hostkit::PngFilter::None, hostkit::PngFilter::Sub, hostkit::PngFilter::Up,
                      hostkit::PngFilter::Average, hostkit::PngFilter::Paeth}) {
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(hostkit::EncodePng(image, {3, filter}, file, error)) << error;
    hostkit::RgbaImage fast;
    ASSERT_TRUE(FastPathDecodes(file, fast)) << int(filter);
    EXPECT_EQ(fast.Pixels, image.Pixels) << int(filter);
  }
}

TEST(PngCodecs, UnusualAndDamagedPlainFilesAreLeftToLibpng) {
#if !defined(SOLVANE_HAVE_LIBDEFLATE)
  GTEST_SKIP() << "built without libdeflate: there is no fast path";
#endif
  // A row is its filter byte and 5 RGBA pixels, 21 bytes, so the four rows make 84. The filter
  // bytes at 0, 21, 42 and 63 are set to 0, 1, 2 and 3.
  constexpr uint32_t Width = 5, Height = 4, Row = Width * 4 + 1;
  std::vector<uint8_t> rows(Row * Height);
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i] = i % Row == 0 ? uint8_t(i / Row % 5) : uint8_t(i * 37);
  const std::vector<uint8_t> stream = Compressed(rows);
  const std::vector<uint8_t> header = HeaderData(Width, Height);
  // Only the compressed data varies; the chunks and their CRCs are right, so a refusal must come
  // from the stream itself.
  auto plain = [&](const std::vector<uint8_t> &data) {
    return Chunks().Add("IHDR", header).Add("IDAT", data).Add("IEND", {}).File;
  };
  // Without this, the refusals below would prove nothing: the fast path might be declining the
  // unchanged file too.
  ASSERT_TRUE([&] {
    hostkit::RgbaImage fast;
    return FastPathDecodes(plain(stream), fast);
  }()) << "the intact file";

  std::vector<uint8_t> badFilter = rows, shortRows = rows, longRows = rows;
  // Offset 42 is the filter byte of row 2, and 5 is one past Paeth, the last filter PNG defines.
  // The other two streams inflate to 83 and 85 bytes instead of 84.
  badFilter[Row * 2] = 5;
  shortRows.pop_back();
  longRows.push_back(0);
  std::vector<uint8_t> badChecksum = stream, trailing = stream;
  // The last byte belongs to the Adler-32, so the data still inflates whole and only the checksum
  // is wrong.
  badChecksum.back() ^= 1;
  trailing.push_back(0);
  const std::vector<uint8_t> firstHalf(stream.begin(), stream.begin() + long(stream.size() / 2));
  const std::vector<uint8_t> secondHalf(stream.begin() + long(stream.size() / 2), stream.end());
  std::vector<uint8_t> afterEnd = plain(stream);
  afterEnd.push_back(0);
  const std::vector<uint8_t> text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
  struct Case {
    const char *What;
    std::vector<uint8_t> File;
  };
  const Case cases[] = {
      {"a text chunk",
       Chunks().Add("IHDR", header).Add("tEXt", text).Add("IDAT", stream).Add("IEND", {}).File},
      {"IDATs split by another chunk", Chunks()
                                           .Add("IHDR", header)
                                           .Add("IDAT", firstHalf)
                                           .Add("tEXt", text)
                                           .Add("IDAT", secondHalf)
                                           .Add("IEND", {})
                                           .File},
      {"a byte after IEND", afterEnd},
      {"a filter type 5", plain(Compressed(badFilter))},
      {"a row short", plain(Compressed(shortRows))},
      {"a byte too many", plain(Compressed(longRows))},
      {"a bad Adler-32", plain(badChecksum)},
      {"bytes after the zlib stream", plain(trailing)},
      {"no IEND", Chunks().Add("IHDR", header).Add("IDAT", stream).File},
      {"no IDAT", Chunks().Add("IHDR", header).Add("IEND", {}).File},
  };
  tooltest::ScratchDir dir;
  for (const Case &c : cases) {
    hostkit::RgbaImage fast;
    EXPECT_FALSE(FastPathDecodes(c.File, fast)) << c.What;
    // Some of these files may well be readable. Whatever libpng decides, the tool must give the
    // same pixels or the same message.
    ExpectToolReadsAsLibpng(dir, c.File, c.What);
  }
  // The same data split over several IDATs in a row is still plain.
  hostkit::RgbaImage fast, theirs;
  std::string error;
  // The empty IDAT in the middle adds nothing to the stream, and neither half is a whole stream
  // alone, so the reader has to join all three.
  const std::vector<uint8_t> split = Chunks()
                                         .Add("IHDR", header)
                                         .Add("IDAT", firstHalf)
                                         .Add("IDAT", {})
                                         .Add("IDAT", secondHalf)
                                         .Add("IEND", {})
                                         .File;
  ASSERT_TRUE(FastPathDecodes(split, fast));
  ASSERT_TRUE(hostkit::DecodePngLibpng(split.data(), split.size(), theirs, error)) << error;
  EXPECT_EQ(fast.Pixels, theirs.Pixels);
}

TEST(PngCodecs, ImagesBeyondTheSizeLimitAreRefusedBeforeDecoding) {
  RawPng raw;
  // Past the 32767 pixels that are the widest row written elsewhere in these tests. At 1 bit a
  // pixel the row takes only 5000 bytes, so the width alone makes the file too large.
  raw.Width = 40000;
  raw.Height = 1;
  raw.ColourType = PNG_COLOR_TYPE_GRAY;
  raw.BitDepth = 1;
  const std::vector<uint8_t> file = WriteRaw(raw);
  hostkit::RgbaImage mine, theirs;
  std::string myError, theirError;
  EXPECT_FALSE(hostkit::DecodePngZlib(file.data(), file.size(), mine, myError));
  EXPECT_FALSE(hostkit::DecodePngLibpng(file.data(), file.size(), theirs, theirError));
  // The size in the message shows that it was refused for its size and not for some other reason.
  EXPECT_NE(myError.find("40000x1"), std::string::npos) << myError;
}

// The zlib stream of a file's IDAT chunks, inflated: the filtered rows.
std::vector<uint8_t> FilteredRows(const std::vector<uint8_t> &file, size_t expected) {
  std::vector<uint8_t> stream;
  // Expects an intact file: lengths are used as they stand. IDATs are joined in file order, as
  // together they hold one zlib stream.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 |
                            uint32_t(file[at + 2]) << 8 | file[at + 3];
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
      stream.insert(stream.end(), file.begin() + long(at + 8),
                    file.begin() + long(at + 8 + length));
    at += 12 + size_t(length);
  }
  // One byte to spare lets a stream that is one byte too long show in the returned size; a longer
  // one fails in uncompress.
  std::vector<uint8_t> rows(expected + 1);
  uLongf size = rows.size();
  EXPECT_EQ(uncompress(rows.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
  rows.resize(size);
  return rows;
}

TEST(PngCodecs, EveryLevelFilterAndCompressorWritesWhatBothDecodersReadBack) {
  using hostkit::PngDeflater;
  using hostkit::PngFilter;
  struct Size {
    int32_t Width, Height;
  };
  // One pixel wide: the left neighbour is always missing; one row: the one
  // above. libdeflate compresses pieces of about 256 KiB of whole rows apart:
  // 93 rows at 700 pixels, so two whole pieces and one row; rows of 32767
  // pixels, the widest, go two to a piece.
  for (const Size size : {Size{61, 33}, Size{1, 7}, Size{9, 1}, Size{700, 187}, Size{32767, 5}}) {
    hostkit::RgbaImage image;
    image.Width = size.Width;
    image.Height = size.Height;
    uint32_t seed = 99;
    for (int32_t i = 0; i < image.Width * image.Height * 4; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // Smooth runs and noise, with bytes near 0 and 255 where the filters wrap.
      image.Pixels.push_back(uint8_t(i % 512 < 256 ? 250 + i / 7 : seed >> 24));
    }
    // Each row is stored as a filter byte and its RGBA bytes. At 700 pixels that is 2801 bytes,
    // and 93 of them fit in 262144; at 32767 pixels two rows take 262138, just under it.
    const size_t rowsSize = (size_t(size.Width) * 4 + 1) * size_t(size.Height);
    for (hostkit::PngDeflater deflater :
         {hostkit::PngDeflater::Zlib, hostkit::PngDeflater::Libdeflate}) {
      // A build without one of the compressors tests the other alone.
      if (!hostkit::DeflaterAvailable(deflater)) continue;
      for (int32_t level = hostkit::MinPngLevel; level <= hostkit::MaxPngLevel; ++level) {
        for (hostkit::PngFilter filter :
             {hostkit::PngFilter::None, hostkit::PngFilter::Sub, hostkit::PngFilter::Up,
              hostkit::PngFilter::Average, hostkit::PngFilter::Paeth}) {
          const std::string what =
              std::to_string(size.Width) + "x" + std::to_string(size.Height) +
              (deflater == hostkit::PngDeflater::Zlib ? " zlib" : " libdeflate") + " level " +
              std::to_string(level) + " filter " + std::to_string(int(filter));
          std::vector<uint8_t> file;
          std::string error;
          ASSERT_TRUE(hostkit::EncodePng(image, {level, filter, deflater}, file, error))
              << what << ": " << error;
          hostkit::RgbaImage mine, theirs;
          ASSERT_TRUE(hostkit::DecodePngZlib(file.data(), file.size(), mine, error))
              << what << ": " << error;
          ASSERT_TRUE(hostkit::DecodePngLibpng(file.data(), file.size(), theirs, error))
              << what << ": " << error;
          // Both are held against the source image and not just each other, so a mistake they
          // share cannot pass.
          EXPECT_EQ(mine.Pixels, image.Pixels) << what;
          EXPECT_EQ(theirs.Pixels, image.Pixels) << what;
          // Every row carries the filter asked for.
          const std::vector<uint8_t> rows = FilteredRows(file, rowsSize);
          // The loop below steps by row length and trusts this size; with a wrong one it would
          // take pixel bytes for filter bytes.
          ASSERT_EQ(rows.size(), rowsSize) << what;
          for (size_t at = 0; at < rows.size(); at += size_t(size.Width) * 4 + 1)
            ASSERT_EQ(rows[at], uint8_t(filter)) << what << ", row " << at;
          if (level == 0) {
            // Stored blocks add headers to the rows and save nothing, so a smaller file would mean
            // that level 0 had compressed.
            EXPECT_GT(file.size(), rowsSize) << what << ": level 0 stores";
          }
        }
      }
    }
  }
}

TEST(PngCodecs, TheEncoderRefusesWhatItCannotWrite) {
  hostkit::RgbaImage image;
  image.Width = 4;
  image.Height = 4;
  image.Pixels.assign(64, 7);
  std::vector<uint8_t> file;
  std::string error;
  // The image is still whole here, so only the level can be at fault. -1 is refused as well,
  // although zlib itself takes it for its default level.
  EXPECT_FALSE(hostkit::EncodePng(image, {10, hostkit::PngFilter::Up}, file, error));
  EXPECT_FALSE(hostkit::EncodePng(image, {-1, hostkit::PngFilter::Up}, file, error));
  // Leaves 63 bytes where 4 by 4 pixels need 64.
  image.Pixels.pop_back();
  EXPECT_FALSE(hostkit::EncodePng(image, {}, file, error));
  EXPECT_EQ(error, "invalid image size");
}

TEST(PngCodecs, TheToolLightsGreyPaletteAndSixteenBitFilesAsTheirRgbaEquivalents) {
  tooltest::ScratchDir dir;
  struct Kind {
    const char *Name;
    int ColourType, BitDepth, PaletteSize, Transparent;
  };
  // None of these is 8-bit RGB or RGBA, so the original never takes the fast path for plain files.
  const Kind kinds[] = {{"grey16", PNG_COLOR_TYPE_GRAY, 16, 0, 0},
                        {"palette4", PNG_COLOR_TYPE_PALETTE, 4, 16, 5},
                        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 0, 0},
                        {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 0, 0}};
  for (const Kind &kind : kinds) {
    RawPng raw;
    raw.Width = 40;
    raw.Height = 30;
    raw.ColourType = kind.ColourType;
    raw.BitDepth = kind.BitDepth;
    raw.PaletteSize = kind.PaletteSize;
    raw.TransparentEntries = kind.Transparent;
    const std::vector<uint8_t> file = WriteRaw(raw);
    std::string error;
    const std::string original = dir / (std::string(kind.Name) + ".png");
    ASSERT_TRUE(hostkit::WriteFileAtomically(original, file, error)) << error;
    hostkit::RgbaImage rgba;
    // The equivalent is built from libpng's decoding and not the tool's, so a mistake in how the
    // tool reads the original shows as a difference between the two renders.
    ASSERT_TRUE(hostkit::DecodePngLibpng(file.data(), file.size(), rgba, error)) << error;
    const std::string equivalent = dir / (std::string(kind.Name) + "-rgba8.png");
    tooltest::SavePng(equivalent, rgba);
    std::vector<std::string> outputs;
    // The order matters: outputs[0] comes from the original and outputs[1] from the equivalent.
    // Both runs get the same settings, so only the input's format differs.
    for (const std::string &input : {original, equivalent}) {
      outputs.push_back(input + ".lit.png");
      const tooltest::ToolRun run = tooltest::RunTool(
          dir, {"render", input, "-o", outputs.back(), "--prefs", dir / "p.ini", "--set", "GLOW=1",
                "--set", "LIGHTEN=1", "--set", "SAMPLESIZE=2", "--quiet"});
      ASSERT_EQ(run.Status, 0) << kind.Name << "\n" << run.Err;
    }
    EXPECT_EQ(tooltest::LoadPng(outputs[0]).Pixels, tooltest::LoadPng(outputs[1]).Pixels)
        << kind.Name;
  }
}

} // namespace
