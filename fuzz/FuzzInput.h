// Reading a fuzzer's input as a stream of small decisions: bytes, words,
// reals and length-prefixed chunks, all defined when the input runs out
// (zeros and empty chunks). Owns no state beyond the cursor of one input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fuzzing {

class FuzzInput {
public:
  FuzzInput(const uint8_t *data, size_t size) : Data(data), Size(size) {}

  size_t Left() const { return Size - At; }
  bool Empty() const { return At >= Size; }

  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  uint16_t Word16() { return uint16_t(Byte() | (Byte() << 8)); }
  uint32_t Word32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
      v |= uint32_t(Byte()) << (8 * k);
    return v;
  }
  int32_t Int32() { return int32_t(Word32()); }
  // Any 64-bit pattern, so NaNs, infinities, huge and subnormal reals all come.
  double Real() {
    uint64_t bits = uint64_t(Word32()) | (uint64_t(Word32()) << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // A chunk: one length byte (0..253), 254 followed by a 16-bit length, 255
  // for "nothing at all" (returned as false). Cut at what is left.
  bool Chunk(std::vector<uint8_t> &out) {
    out.clear();
    uint8_t head = Byte();
    if (head == 255) return false;
    size_t length = head == 254 ? Word16() : head;
    if (length > Left()) length = Left();
    out.assign(Data + At, Data + At + length);
    At += length;
    return true;
  }
  // Everything not read yet.
  std::vector<uint8_t> Rest() {
    std::vector<uint8_t> out(Data + At, Data + Size);
    At = Size;
    return out;
  }

private:
  const uint8_t *Data;
  size_t Size;
  size_t At = 0;
};

// A broken promise of the code under test: print why and stop the process so
// that the fuzzer keeps the input (and a replay run fails).
[[noreturn]] inline void Fail(const char *what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void Check(bool condition, const char *what) {
  if (!condition) Fail(what);
}

} // namespace fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
