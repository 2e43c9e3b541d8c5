// The logarithm built for a machine with fused multiply-add and told to fuse
// wherever it likes, against the product's build: the file must keep its
// products and sums apart by itself, or these inputs round differently.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "render/Logarithm.h"
#include "tests/logarithm/LogarithmInputs.h"

// The same source, built into this program under this name with -mfma and
// -ffp-contract=fast.
double NaturalLogBuiltFused(double x);

namespace {

using namespace logtest;

// Inputs whose result changes when the file's a*b + c are fused (found by
// building it without its own guard): two of the render pass's squared
// distances plus one among them.
constexpr double FusionSensitive[] = {
    0x1.5a22f4p+20,        0x1.6469ce8p+23,       0x1.48b222daed6eap+0,  0x1.7ef6480da9a2ap-247,
    0x1.3026e3c1fc778p+0,  0x1.5441ad9027bbap+0,  0x1.5bbfa86e12b99p+0,  0x1.5fb14f124ac7bp+0,
    0x1.6494197b7785p+0,   0x1.6745061a2f5b4p+0,  0x1.780a646bc31afp+0,  0x1.7c2af93a372dcp+0,
    0x1.7f3475bd47809p+0,  0x1.958778ac54ec7p+0,  0x1.9dee43c3954e7p+0,  0x1.55293d579bfbbp+1,
    0x1.6d69ab1a4d41ep+1,  0x1.878f147650d05p+1,  0x1.43293ef601ae4p+2,  0x1.68cef0eb66df2p+2,
    0x1.95cc463bf90f7p+3,  0x1.7b80ffd67acb5p+5,  0x1.8d29aa93dfd48p+5,  0x1.923847e9d2d36p+8,
    0x1.4afd9f3b980b5p+9,  0x1.8fc9419faf945p+9,  0x1.617009cf13d72p+10, 0x1.9d6a42414653p+10,
    0x1.559a287ca15d4p+11, 0x1.64e396918f876p+12, 0x1.6b5834ce87e43p+12, 0x1.66859e9012b65p+14,
};

TEST(NaturalLogFused, SameBitsWhenTheCompilerMayFuse) {
  for (double x : FusionSensitive)
    EXPECT_EQ(std::bit_cast<uint64_t>(NaturalLogBuiltFused(x)),
              std::bit_cast<uint64_t>(NaturalLog(x)))
        << "input " << std::hexfloat << x;

  uint64_t differing = 0;
  const auto compare = [&](double x) {
    if (std::bit_cast<uint64_t>(NaturalLogBuiltFused(x)) != std::bit_cast<uint64_t>(NaturalLog(x)))
      ++differing;
  };
  ForEachDistanceInput(1920.0, 1080.0, 0.5, compare);
  ForEachRandomPositive(2000000, compare);
  EXPECT_EQ(differing, 0u);
}

} // namespace
