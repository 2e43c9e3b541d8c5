// The walk over a deflate stream's blocks (see the header): each block's
// header read, its Huffman codes built, and every symbol decoded and passed
// over with its extra bits. Nothing is written out, so nothing is checked
// that only the output could show (a distance reaching before the start).
#include "hostkit/png/DeflateEnd.h"

#include <cstring>

namespace hostkit {
namespace {

constexpr int MaxCodeBits = 15;
// Codes up to this long are decoded by one table read, longer ones by two.
constexpr int TableBits = 10;
constexpr int LiteralLengthSymbols = 288, DistanceSymbols = 32, CodeLengthSymbols = 19;
constexpr int EndOfBlock = 256;

// The extra bits after each literal/length symbol and each distance symbol;
// none for those that mean nothing (286, 287; 30, 31).
struct ExtraBitsTables {
  uint8_t Literal[LiteralLengthSymbols] = {};
  uint8_t Distance[DistanceSymbols] = {};
  constexpr ExtraBitsTables() {
    constexpr uint8_t lengths[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    for (int k = 0; k < 29; ++k)
      Literal[257 + k] = lengths[k];
    for (int k = 4; k < 30; ++k)
      Distance[k] = uint8_t(k / 2 - 1);
  }
};
constexpr ExtraBitsTables ExtraBits;
// The order the code length code's lengths come in.
constexpr uint8_t CodeLengthOrder[CodeLengthSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// The stream's bits, lowest first, read ahead into a 64-bit word. Past the
// data it reads zeros; Overrun tells when a walk went there.
class BitReader {
public:
  BitReader(const uint8_t *data, size_t size) : Data(data), Size(size) {}

  uint32_t Peek(int count) {
    if (Held < count) Fill();
    return uint32_t(Word & ((uint64_t(1) << count) - 1));
  }
  void Skip(int count) {
    if (Held < count) Fill();
    Word >>= count;
    Held -= count;
    Position += size_t(count);
  }
  uint32_t Take(int count) {
    const uint32_t value = Peek(count);
    Skip(count);
    return value;
  }
  // The bits held, and the word that holds them lowest first.
  int HeldBits() const { return Held; }
  uint64_t Bits() const { return Word; }
  // To the next whole byte, then over `bytes` bytes.
  void SkipToByte() { Skip(int((8 - Position % 8) % 8)); }
  void SkipBytes(size_t bytes) {
    Position += 8 * bytes;
    Next = Position / 8;
    Word = 0;
    Held = 0;
  }
  size_t Bit() const { return Position; }
  bool Overrun() const { return Position > 8 * Size; }

  // At least 56 bits held afterwards. Bits above Held may already hold the
  // next bytes' own: a later fill ors the same bits in again.
  void Fill() {
    if (Next + 8 <= Size) {
      uint64_t bytes;
      std::memcpy(&bytes, Data + Next, 8); // both targets are little-endian
      Word |= bytes << Held;
      const int taken = (63 - Held) / 8;
      Next += size_t(taken);
      Held += 8 * taken;
      return;
    }
    while (Held <= 56) {
      const uint64_t byte = Next < Size ? Data[Next] : 0;
      Word |= byte << Held;
      ++Next;
      Held += 8;
    }
  }

private:
  const uint8_t *Data;
  size_t Size;
  size_t Next = 0, Position = 0;
  uint64_t Word = 0;
  int Held = 0;
};

// A canonical Huffman code as tables from the next bits to an entry: the
// symbol << 5 | the bits it takes, its code's and its extra bits' (0: no
// code starts so). Codes up to TableBits bits long take one entry of the
// first table; a longer one's first TableBits bits lead (Longer | the place
// of its block of 2^LongerBits entries) to the second table, which the next
// LongerBits bits index.
constexpr int LongerBits = MaxCodeBits - TableBits;
constexpr uint32_t Longer = 1u << 31;
struct HuffmanCode {
  uint32_t First[1 << TableBits];
  uint32_t Second[LiteralLengthSymbols << LongerBits];
};

uint32_t Reversed(uint32_t code, int length) {
  uint32_t reversed = 0;
  for (int k = 0; k < length; ++k, code >>= 1)
    reversed = reversed << 1 | (code & 1);
  return reversed;
}

// False when the lengths ask for more codes than there are. An incomplete
// set is allowed (a stream with one distance has one); bits that start no
// code are refused when decoded. extra: each symbol's extra bits, or null.
bool BuildCode(HuffmanCode &code, const uint8_t *lengths, int symbols,
               const uint8_t *extra = nullptr) {
  uint16_t count[MaxCodeBits + 1] = {};
  for (int s = 0; s < symbols; ++s)
    ++count[lengths[s]];
  count[0] = 0;
  int left = 1;
  for (int length = 1; length <= MaxCodeBits; ++length) {
    left = 2 * left - count[length];
    if (left < 0) return false;
  }
  // Each length's first code, as deflate assigns them.
  uint32_t next[MaxCodeBits + 2] = {};
  for (int length = 1; length <= MaxCodeBits; ++length)
    next[length + 1] = (next[length] + count[length]) << 1;
  std::memset(code.First, 0, sizeof code.First);
  uint32_t blocks = 0;
  for (int s = 0; s < symbols; ++s) {
    const int length = lengths[s];
    if (length == 0) continue;
    // The stream sends a code's highest bit first.
    const uint32_t bits = Reversed(next[length]++, length);
    const uint32_t entry = uint32_t(s) << 5 | uint32_t(length + (extra ? extra[s] : 0));
    if (length <= TableBits) {
      for (uint32_t at = bits; at < (1u << TableBits); at += 1u << length)
        code.First[at] = entry;
      continue;
    }
    uint32_t &lead = code.First[bits & ((1u << TableBits) - 1)];
    if ((lead & Longer) == 0) {
      lead = Longer | blocks;
      std::memset(code.Second + (blocks << LongerBits), 0, sizeof(uint32_t) << LongerBits);
      ++blocks;
    }
    uint32_t *block = code.Second + ((lead & ~Longer) << LongerBits);
    const int rest = length - TableBits;
    for (uint32_t at = bits >> TableBits; at < (1u << LongerBits); at += 1u << rest)
      block[at] = entry;
  }
  return true;
}

// The next symbol of a code without extra bits, or -1 for bits no code of
// the set starts with.
int Decode(BitReader &bits, const HuffmanCode &code) {
  const uint32_t peeked = bits.Peek(MaxCodeBits);
  uint32_t entry = code.First[peeked & ((1u << TableBits) - 1)];
  if (entry & Longer)
    entry = code.Second[((entry & ~Longer) << LongerBits) + (peeked >> TableBits)];
  if (entry == 0) return -1;
  bits.Skip(int(entry & 31));
  return int(entry >> 5);
}

bool FixedCodes(HuffmanCode &literals, HuffmanCode &distances) {
  uint8_t lengths[LiteralLengthSymbols];
  std::memset(lengths, 8, 144);
  std::memset(lengths + 144, 9, 112);
  std::memset(lengths + 256, 7, 24);
  std::memset(lengths + 280, 8, 8);
  if (!BuildCode(literals, lengths, LiteralLengthSymbols, ExtraBits.Literal)) return false;
  std::memset(lengths, 5, DistanceSymbols);
  return BuildCode(distances, lengths, DistanceSymbols, ExtraBits.Distance);
}

bool DynamicCodes(BitReader &bits, HuffmanCode &literals, HuffmanCode &distances) {
  const int literalCount = int(bits.Take(5)) + 257;
  const int distanceCount = int(bits.Take(5)) + 1;
  const int lengthCodeCount = int(bits.Take(4)) + 4;
  if (literalCount > 286 || distanceCount > 30) return false;
  uint8_t lengths[LiteralLengthSymbols + DistanceSymbols] = {};
  for (int k = 0; k < lengthCodeCount; ++k)
    lengths[CodeLengthOrder[k]] = uint8_t(bits.Take(3));
  HuffmanCode &lengthCode = distances; // free until the distances are built
  if (!BuildCode(lengthCode, lengths, CodeLengthSymbols)) return false;
  const int total = literalCount + distanceCount;
  uint8_t read[LiteralLengthSymbols + DistanceSymbols] = {};
  for (int at = 0; at < total;) {
    const int symbol = Decode(bits, lengthCode);
    if (symbol < 0 || bits.Overrun()) return false;
    if (symbol < 16) {
      read[at++] = uint8_t(symbol);
      continue;
    }
    uint8_t repeated = 0;
    int times = 0;
    if (symbol == 16) {
      if (at == 0) return false;
      repeated = read[at - 1];
      times = 3 + int(bits.Take(2));
    } else if (symbol == 17) {
      times = 3 + int(bits.Take(3));
    } else {
      times = 11 + int(bits.Take(7));
    }
    if (at + times > total) return false;
    std::memset(read + at, repeated, size_t(times));
    at += times;
  }
  if (read[EndOfBlock] == 0) return false;
  return BuildCode(literals, read, literalCount, ExtraBits.Literal) &&
         BuildCode(distances, read + literalCount, distanceCount, ExtraBits.Distance);
}

// The entry of the code set for the next bits of word (MaxCodeBits at least).
inline uint32_t EntryOf(const HuffmanCode &code, uint64_t word) {
  const uint32_t entry = code.First[word & ((1u << TableBits) - 1)];
  if ((entry & Longer) == 0) return entry;
  return code
      .Second[((entry & ~Longer) << LongerBits) + ((word >> TableBits) & ((1u << LongerBits) - 1))];
}

// One block's symbols up to and with its end-of-block code: the hot loop of
// the walk, on the reader's state copied into locals.
bool PassSymbols(BitReader &bits, const HuffmanCode &literals, const HuffmanCode &distances) {
  BitReader local = bits;
  // A length, its distance and their extra bits take 48 bits at most.
  constexpr int PairBits = 48;
  for (;;) {
    if (local.HeldBits() < PairBits) {
      local.Fill();
      if (local.Overrun()) return false;
    }
    const uint64_t word = local.Bits();
    const uint32_t entry = EntryOf(literals, word);
    if (entry == 0) return false;
    const int symbol = int(entry >> 5), used = int(entry & 31);
    if (symbol < EndOfBlock) {
      local.Skip(used);
      continue;
    }
    if (symbol == EndOfBlock) {
      local.Skip(used);
      break;
    }
    if (symbol > 285) return false;
    const uint32_t far = EntryOf(distances, word >> used);
    if (far == 0 || (far >> 5) >= 30) return false;
    local.Skip(used + int(far & 31));
  }
  if (local.Overrun()) return false;
  bits = local;
  return true;
}

} // namespace

bool FindDeflateEnd(const uint8_t *data, size_t size, DeflateEnd &end) {
  BitReader bits(data, size);
  HuffmanCode literals, distances;
  for (;;) {
    const size_t header = bits.Bit();
    const bool final = bits.Take(1) != 0;
    const uint32_t type = bits.Take(2);
    bool good = false;
    if (type == 0) {
      bits.SkipToByte();
      const uint32_t length = bits.Take(16), complement = bits.Take(16);
      good = length == (~complement & 0xFFFF);
      if (good) bits.SkipBytes(length);
    } else if (type == 1) {
      good = FixedCodes(literals, distances) && PassSymbols(bits, literals, distances);
    } else if (type == 2) {
      good = DynamicCodes(bits, literals, distances) && PassSymbols(bits, literals, distances);
    }
    if (!good || bits.Overrun()) return false;
    if (final) {
      end = DeflateEnd{header, bits.Bit()};
      return true;
    }
  }
}

} // namespace hostkit
