// Work cut into stripes on several threads for the frames a run waits for:
// the stripes cover the range once, and the conversions and the encoder give
// the very bytes one thread gives, for any number of stripes, including
// stripes that cut SIMD blocks and rows at odd places.
#include "hostkit/PixelConvert.h"
#include "hostkit/png/PngCodec.h"
#include "hostkit/png/Stripes.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

using hostkit::RgbaImage;

TEST(StripeThreads, StripesCoverTheRangeOnceOnWholeGrains) {
  struct Case {
    size_t Count;
    int32_t Stripes;
    size_t Grain;
  };
  const Case cases[] = {{0, 4, 1},       {1, 4, 1},       {3, 4, 1},     {10, 3, 4}, {10, 0, 1},
                        {4096, 4, 1024}, {4097, 4, 1024}, {1000, 7, 16}, {5, 1, 1},  {999, 64, 1}};
  for (const Case &c : cases) {
    std::mutex lock;
    std::vector<int> covered(c.Count, 0);
    int32_t calls = 0;
    hostkit::ForEachStripe(c.Count, c.Stripes, c.Grain, [&](size_t begin, size_t end) {
      std::lock_guard<std::mutex> guard(lock);
      ++calls;
      EXPECT_LT(begin, end);
      EXPECT_EQ(begin % c.Grain, 0u) << c.Count << " in " << c.Stripes;
      for (size_t i = begin; i < end; ++i)
        ++covered[i];
    });
    for (size_t i = 0; i < c.Count; ++i)
      ASSERT_EQ(covered[i], 1) << c.Count << " in " << c.Stripes << ", at " << i;
    EXPECT_LE(calls, std::max(c.Stripes, 1)) << c.Count;
    if (c.Count == 0) {
      EXPECT_EQ(calls, 0);
    }
  }
}

// Every alpha under varied colours, and a lit copy where some pixels change.
struct Frames {
  hostkit::RgbaImage Original;
  hostkit::HostImage Lit;
};

Frames MakeFrames(int32_t width, int32_t height, const hostkit::ChannelOrder &order,
                  hostkit::AlphaMode mode) {
  Frames frames;
  frames.Original.Width = width;
  frames.Original.Height = height;
  uint32_t seed = 7;
  for (int32_t i = 0; i < width * height; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const uint8_t alpha = uint8_t(i % 5 == 0 ? 255 : i % 7 == 0 ? 0 : seed >> 24);
    frames.Original.Pixels.insert(frames.Original.Pixels.end(),
                                  {uint8_t(seed >> 8), uint8_t(seed >> 16), uint8_t(i), alpha});
  }
  hostkit::PngToHost(frames.Original, order, mode, frames.Lit);
  for (size_t i = 0; i < frames.Lit.Pixels.size(); i += 12)
    frames.Lit.Pixels[i] = uint8_t(frames.Lit.Pixels[i] / 2 + 3);
  return frames;
}

TEST(StripeThreads, ConversionsInStripesGiveTheBytesOfOneThread) {
  // 61 x 67 pixels: stripes of 1024 pixels end inside rows and leave a
  // remainder that is not a multiple of the four-pixel blocks.
  for (const char *orderText : {"BGRA", "RGBA", "ARGB"}) {
    hostkit::ChannelOrder order;
    ASSERT_TRUE(hostkit::ChannelOrder::Parse(orderText, order));
    for (auto mode : {hostkit::AlphaMode::Straight, hostkit::AlphaMode::Premultiplied}) {
      const Frames frames = MakeFrames(61, 67, order, mode);
      hostkit::HostImage inOne, inMany;
      hostkit::RgbaImage outOne, outMany;
      hostkit::PngToHost(frames.Original, order, mode, inOne, 1);
      hostkit::HostToPng(frames.Lit, order, mode, &frames.Original, outOne, 1);
      for (int32_t stripes : {2, 3, 4, 9}) {
        const std::string what = std::string(orderText) + ", " + std::to_string(stripes) +
                                 " stripes, mode " + std::to_string(int(mode));
        hostkit::PngToHost(frames.Original, order, mode, inMany, stripes);
        hostkit::HostToPng(frames.Lit, order, mode, &frames.Original, outMany, stripes);
        EXPECT_EQ(inMany.Pixels, inOne.Pixels) << what;
        EXPECT_EQ(outMany.Pixels, outOne.Pixels) << what;
        EXPECT_EQ(outMany.Width, 61);
        EXPECT_EQ(outMany.Height, 67);
      }
    }
  }
}

TEST(StripeThreads, RowsFilteredAndCompressedInStripesMakeTheSameFile) {
  hostkit::ChannelOrder order;
  ASSERT_TRUE(hostkit::ChannelOrder::Parse("RGBA", order));
  struct Case {
    hostkit::PngDeflater Deflater;
    int32_t Width, Height;
  };
  // The pieces are 93 rows at 700 pixels: the threads share them unevenly,
  // and some get none.
  const Case cases[] = {{hostkit::PngDeflater::Zlib, 45, 38},
                        {hostkit::PngDeflater::Zlib, 700, 600},
                        {hostkit::PngDeflater::Libdeflate, 45, 38},
                        {hostkit::PngDeflater::Libdeflate, 700, 600}};
  for (const Case &c : cases) {
    if (!hostkit::DeflaterAvailable(c.Deflater)) continue;
    const Frames frames = MakeFrames(c.Width, c.Height, order, hostkit::AlphaMode::Premultiplied);
    for (auto filter : {hostkit::PngFilter::None, hostkit::PngFilter::Sub, hostkit::PngFilter::Up,
                        hostkit::PngFilter::Average, hostkit::PngFilter::Paeth}) {
      hostkit::PngWriteOptions options;
      options.Filter = filter;
      options.Deflater = c.Deflater;
      std::vector<uint8_t> one, many;
      std::string error;
      ASSERT_TRUE(hostkit::EncodePng(frames.Original, options, one, error)) << error;
      for (int32_t stripes : {2, 4, 5, 38, 100}) {
        options.Stripes = stripes;
        ASSERT_TRUE(hostkit::EncodePng(frames.Original, options, many, error)) << error;
        EXPECT_EQ(many, one) << c.Width << "x" << c.Height << " deflater " << int(c.Deflater)
                             << ", filter " << int(filter) << ", " << stripes << " stripes";
      }
    }
  }
}

} // namespace

#if !defined(_WIN32)
// Where no thread can be made (here the limit of processes of an
// unprivileged user), the stripes run on the caller's thread: every one
// still once, and no abort.
// Run in a child of its own: the limit stays with it.
[[noreturn]] void StripesWithoutThreads() {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
  const rlimit none{1, 1};
  if (setrlimit(RLIMIT_NPROC, &none) != 0) std::_Exit(4);
  std::vector<int> covered(1000, 0);
  hostkit::ForEachStripe(covered.size(), 16, 1, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      ++covered[i];
  });
  for (int c : covered)
    if (c != 1) std::_Exit(5);
  std::_Exit(0);
}

TEST(StripeThreads, NoThreadToBeHadMeansTheCallerDoesEveryStripe) {
  EXPECT_EXIT(StripesWithoutThreads(), testing::ExitedWithCode(0), "");
}

// The processors a run may use are those of its affinity (as Slurm and
// containers set it), and never more than it was given.
TEST(StripeThreads, ProcessorsAreThoseOfTheAffinityUpToTheRunsLimit) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const int32_t all = CPU_COUNT(&saved);
  EXPECT_EQ(hostkit::AvailableProcessors(), all);
  EXPECT_EQ(hostkit::ProcessorStripes(0), all);
  EXPECT_EQ(hostkit::ProcessorStripes(1), 1);
  EXPECT_EQ(hostkit::ProcessorStripes(all + 5), all);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int32_t held = hostkit::AvailableProcessors(), stripes = hostkit::ProcessorStripes(8);
  sched_setaffinity(0, sizeof saved, &saved);
  EXPECT_EQ(held, 1);
  EXPECT_EQ(stripes, 1);
}
#endif
