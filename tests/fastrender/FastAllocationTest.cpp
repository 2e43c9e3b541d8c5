// The fast pass allocates nothing inside a band: every operator new and every
// malloc of the program is counted while a band renders with all options on,
// in both qualities; the per-frame data is made before and freed after.
// State: the counter and its switch, for this program only. The replaced
// operators pair operator new with free on purpose: both go through malloc.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "render/FastRenderPass.h"
#include "render/fast/FastFrameData.h"
#include "tests/render/RenderTestSupport.h"

namespace {
std::atomic<int32_t> CountingOn{0};
std::atomic<int32_t> Allocations{0};

void Count() {
  if (CountingOn.load(std::memory_order_relaxed) != 0)
    Allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

void *operator new(size_t size) {
  Count();
  void *p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) std::abort();
  return p;
}
void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept {
  Count();
  return std::malloc(size == 0 ? 1 : size);
}
void *operator new[](size_t size, const std::nothrow_t &tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }

// The C allocator, reached through the linker's wrapping of malloc, calloc
// and realloc in every object of this program.
extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *p, size_t size);
void *__wrap_malloc(size_t size) {
  Count();
  return __real_malloc(size);
}
void *__wrap_calloc(size_t count, size_t size) {
  Count();
  return __real_calloc(count, size);
}
void *__wrap_realloc(void *p, size_t size) {
  Count();
  return __real_realloc(p, size);
}
}

namespace {

using namespace rendertest;

TEST(FastRenderAllocation, OnlyThePreparationAllocates) {
  RenderRig rig(ShapesFixture(), ChannelOrders[1]);
  for (int32_t mode : {0, 1}) {
    RenderSettings s = DefaultSettings();
    s.Lighten = s.Darken = s.Glow = s.DistanceFade = s.Rays = 1;
    s.RenderMode = mode;
    s.SampleSize = 3;
    s.Falloff = 30;
    s.LightX = 11.5;
    s.LightY = 6;
    FillTestRamp(s.ColourRamp, ChannelOrders[1]);
    rig.HostPixels = rig.SnapshotPixels;
    rig.Redraws.reserve(64);
    CountingOn.store(1);
    Allocations.store(0);
    ASSERT_TRUE(PrepareFastFrame(rig.Record.AlphaIndex, s));
    const int32_t prepared = Allocations.load();
    const int32_t result = RenderBandFast(&rig.Record, &rig.Image, s, 0, rig.Image.Height - 1);
    const int32_t rendered = Allocations.load();
    ReleaseFastFrame();
    CountingOn.store(0);
    EXPECT_EQ(result, 1);
    EXPECT_GT(prepared, 0) << "the counter sees the per-frame data";
    EXPECT_EQ(rendered, prepared) << "quality " << mode;
    EXPECT_NE(rig.HostPixels, rig.SnapshotPixels);
  }
}

} // namespace
