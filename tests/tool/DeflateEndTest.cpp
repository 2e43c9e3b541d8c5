// The walk that finds where a deflate stream's final block begins and ends,
// against zlib's inflate, which reports every block boundary to the bit:
// streams of stored, fixed and dynamic blocks from both compressors, at every
// level, and damaged streams that must be refused without reading past them.
#include "hostkit/png/DeflateEnd.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

using hostkit::DeflateEnd;
using hostkit::FindDeflateEnd;

// Where zlib's raw inflate sees the final block begin and the stream end.
hostkit::DeflateEnd ZlibSees(const std::vector<uint8_t> &stream, size_t inflatedSize) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::vector<uint8_t> out(inflatedSize + 1);
  z.next_in = const_cast<Bytef *>(stream.data());
  z.avail_in = uInt(stream.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  // zlib stops right after every block's end: the final block's is marked.
  // At the stream's end it has dropped the bits left in the last byte.
  hostkit::DeflateEnd seen{0, 0};
  for (;;) {
    const int status = inflate(&z, Z_BLOCK);
    const size_t bit = size_t(z.total_in) * 8 - size_t(z.data_type & 7);
    if (status == Z_STREAM_END) {
      EXPECT_EQ(z.total_out, inflatedSize);
      inflateEnd(&z);
      return seen;
    }
    if (status != Z_OK) {
      ADD_FAILURE() << "zlib refuses the stream: " << status;
      inflateEnd(&z);
      return {};
    }
    if (z.data_type & 128) {
      if (z.data_type & 64)
        seen.EndBit = bit;
      else
        seen.FinalBlockBit = bit;
    }
  }
}

std::vector<uint8_t> Libdeflate(const std::vector<uint8_t> &data, int level) {
  libdeflate_compressor *compressor = libdeflate_alloc_compressor(level);
  std::vector<uint8_t> out(libdeflate_deflate_compress_bound(compressor, data.size()));
  out.resize(
      libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

// zlib's raw deflate with a strategy, flushed fully every `flushEvery` bytes
// (each flush ends a block and adds an empty stored one).
std::vector<uint8_t> Zlib(const std::vector<uint8_t> &data, int level, int strategy,
                          size_t flushEvery) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())) + 64 * (data.size() / 64 + 1));
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  for (size_t at = 0;;) {
    const size_t piece = std::min(flushEvery, data.size() - at);
    z.next_in = const_cast<Bytef *>(data.data() + at);
    z.avail_in = uInt(piece);
    at += piece;
    const bool last = at == data.size();
    EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH), last ? Z_STREAM_END : Z_OK);
    if (last) break;
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Noise, runs, repeats at every distance, and short text, so that every
// length and distance code and both kinds of Huffman block appear.
std::vector<uint8_t> Mixed(size_t size, uint32_t seed) {
  std::vector<uint8_t> data;
  const std::string text = "the light follows the stroke; la lumière suit le trait. ";
  while (data.size() < size) {
    seed = seed * 1664525u + 1013904223u;
    switch (seed >> 30) {
    case 0:
      for (int k = 0; k < 200; ++k) {
        seed = seed * 1664525u + 1013904223u;
        data.push_back(uint8_t(seed >> 24));
      }
      break;
    case 1: data.insert(data.end(), (seed >> 8) % 300 + 1, uint8_t(seed)); break;
    case 2: {
      const size_t back = std::min(data.size(), size_t((seed >> 8) % 32768 + 1));
      const size_t from = data.size() - back;
      for (size_t k = 0; k < (seed >> 4) % 258 + 3 && back > 0; ++k)
        data.push_back(data[from + k % back]);
      break;
    }
    default: data.insert(data.end(), text.begin(), text.end());
    }
  }
  data.resize(size);
  return data;
}

TEST(DeflateEnd, TheFinalBlockIsFoundWhereZlibSeesIt) {
  struct Input {
    const char *Name;
    std::vector<uint8_t> Data;
  };
  const Input inputs[] = {{"empty", {}},
                          {"one byte", {42}},
                          {"mixed 300 KiB", Mixed(300 << 10, 1)},
                          {"mixed 5 KiB", Mixed(5 << 10, 2)},
                          {"zeros 1 MiB", std::vector<uint8_t>(1 << 20, 0)},
                          {"noise 100 KiB", Mixed(100 << 10, 3)}};
  for (const Input &input : inputs) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;
    for (int level : {0, 1, 3, 6, 9, 12})
      streams.emplace_back("libdeflate " + std::to_string(level), Libdeflate(input.Data, level));
    streams.emplace_back("zlib stored", Zlib(input.Data, 0, Z_DEFAULT_STRATEGY, 1 << 20));
    streams.emplace_back("zlib fixed", Zlib(input.Data, 6, Z_FIXED, 1 << 20));
    streams.emplace_back("zlib Huffman only", Zlib(input.Data, 6, Z_HUFFMAN_ONLY, 1 << 20));
    streams.emplace_back("zlib flushed", Zlib(input.Data, 3, Z_DEFAULT_STRATEGY, 7000));
    for (const auto &[how, stream] : streams) {
      const std::string what = std::string(input.Name) + ", " + how;
      const hostkit::DeflateEnd expected = ZlibSees(stream, input.Data.size());
      hostkit::DeflateEnd found{};
      ASSERT_TRUE(hostkit::FindDeflateEnd(stream.data(), stream.size(), found)) << what;
      EXPECT_EQ(found.FinalBlockBit, expected.FinalBlockBit) << what;
      EXPECT_EQ(found.EndBit, expected.EndBit) << what;
      EXPECT_LT(8 * stream.size() - found.EndBit, 8u) << what << ": the end is in the last byte";
    }
  }
}

// Bits as deflate packs them: values lowest bit first, Huffman codes
// highest bit first.
struct BitWriter {
  std::vector<uint8_t> Bytes;
  size_t Bits = 0;
  void Put(uint32_t value, int count) {
    for (int k = 0; k < count; ++k, ++Bits) {
      if (Bits % 8 == 0) Bytes.push_back(0);
      Bytes.back() |= uint8_t(((value >> k) & 1) << (Bits % 8));
    }
  }
  void PutCode(uint32_t code, int length) {
    for (int k = length - 1; k >= 0; --k)
      Put(code >> k, 1);
  }
};

TEST(DeflateEnd, DamagedStreamsAreRefused) {
  const std::vector<uint8_t> good = Libdeflate(Mixed(50 << 10, 4), 6);
  hostkit::DeflateEnd end{};
  ASSERT_TRUE(hostkit::FindDeflateEnd(good.data(), good.size(), end));
  std::vector<uint8_t> notFinal = good;
  notFinal[end.FinalBlockBit / 8] &= uint8_t(~(1u << end.FinalBlockBit % 8));

  BitWriter reserved, overFull, badLength, badDistance, noEnd;
  reserved.Put(1, 1);
  reserved.Put(3, 2);
  // A dynamic block whose code length code gives all 19 symbols one bit.
  overFull.Put(1, 1);
  overFull.Put(2, 2);
  overFull.Put(0, 5);
  overFull.Put(0, 5);
  overFull.Put(15, 4);
  for (int k = 0; k < 19; ++k)
    overFull.Put(1, 3);
  // Fixed blocks: length symbol 286, then distance symbol 30, neither of
  // which means anything; and symbols that never reach an end of block.
  badLength.Put(1, 1);
  badLength.Put(1, 2);
  badLength.PutCode(0xC0 + 286 - 280, 8);
  badDistance.Put(1, 1);
  badDistance.Put(1, 2);
  badDistance.PutCode(257 - 256, 7); // length 3
  badDistance.PutCode(30, 5);
  noEnd.Put(1, 1);
  noEnd.Put(1, 2);
  for (int k = 0; k < 20; ++k)
    noEnd.PutCode(0x30 + 'a', 8);

  struct Case {
    const char *Name;
    std::vector<uint8_t> Stream;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"half the stream", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2))},
      {"the final block not final", notFinal},
      {"reserved block type", reserved.Bytes},
      {"stored length without its complement", {0x01, 0x05, 0x00, 0xFA, 0xFE, 1, 2, 3, 4, 5}},
      {"stored data cut short", {0x01, 0x05, 0x00, 0xFA, 0xFF, 1, 2}},
      {"code lengths over-full", overFull.Bytes},
      {"length symbol out of range", badLength.Bytes},
      {"distance symbol out of range", badDistance.Bytes},
      {"no end of block", noEnd.Bytes},
  };
  for (const Case &c : cases) {
    hostkit::DeflateEnd found{};
    EXPECT_FALSE(hostkit::FindDeflateEnd(c.Stream.data(), c.Stream.size(), found)) << c.Name;
  }
  // The same stored block with its complement right is whole.
  const std::vector<uint8_t> stored = {0x01, 0x05, 0x00, 0xFA, 0xFF, 1, 2, 3, 4, 5};
  hostkit::DeflateEnd found{};
  ASSERT_TRUE(hostkit::FindDeflateEnd(stored.data(), stored.size(), found));
  EXPECT_EQ(found.FinalBlockBit, 0u);
  EXPECT_EQ(found.EndBit, 8u * stored.size());
}

} // namespace
