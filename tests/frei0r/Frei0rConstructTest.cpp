// f0r_construct when memory runs out part way: the instance and the frame
// it already had are given back, nothing is left behind. Its own program:
// operator new is replaced to refuse one chosen size and to count what is
// still held.
#include <gtest/gtest.h>

extern "C" {
#include <frei0r.h>
}

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

// A block of this many bytes is refused from the Nth time on (0: never).
std::atomic<size_t> RefusedSize{0};
std::atomic<int> RefuseFrom{0};
std::atomic<int> SeenOfSize{0};
std::atomic<long long> HeldBytes{0};

} // namespace

void *operator new(size_t size) {
  if (size == RefusedSize.load() && ++SeenOfSize >= RefuseFrom.load()) throw std::bad_alloc();
  void *p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  HeldBytes += (long long)malloc_usable_size(p);
  return p;
}
void operator delete(void *p) noexcept {
  if (p == nullptr) return;
  HeldBytes -= (long long)malloc_usable_size(p);
  std::free(p);
}
void operator delete(void *p, size_t) noexcept { operator delete(p); }

namespace {

TEST(Frei0rConstruct, MemoryRunningOutGivesEverythingBack) {
  // The instance's two frames (the snapshot and the image) are of one size:
  // refusing the first or the second of them.
  const unsigned width = 640, height = 360;
  for (int refuse : {1, 2}) {
    const long long before = HeldBytes.load();
    SeenOfSize.store(0);
    RefuseFrom.store(refuse);
    RefusedSize.store(size_t(width) * height * 4);
    f0r_instance_t instance = f0r_construct(width, height);
    RefusedSize.store(0);
    EXPECT_EQ(instance, nullptr) << "frame " << refuse;
    EXPECT_EQ(HeldBytes.load(), before) << "bytes left behind, refusing frame " << refuse;
    if (instance != nullptr) f0r_destruct(instance);
  }
  // And an instance that could be had is whole.
  f0r_instance_t instance = f0r_construct(width, height);
  EXPECT_NE(instance, nullptr);
  f0r_destruct(instance);
}

} // namespace
