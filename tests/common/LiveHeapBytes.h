// The bytes the program holds on the heap right now: every malloc, calloc,
// realloc and free of every object, counted through the linker's wrapping,
// in the sizes the C library gives the blocks. State: the one counter.
// Include it in one source file only, of a program linked with
// -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc -Wl,--wrap=free.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <malloc.h> // malloc_usable_size, _msize on Windows

namespace liveheap {

inline std::atomic<int64_t> Bytes{0};

inline int64_t BlockBytes(void *p) {
  if (p == nullptr) return 0;
#if defined(_WIN32)
  return static_cast<int64_t>(_msize(p));
#else
  return static_cast<int64_t>(malloc_usable_size(p));
#endif
}

} // namespace liveheap

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *p, size_t size);
void __real_free(void *p);
void *__wrap_malloc(size_t size) {
  void *p = __real_malloc(size);
  liveheap::Bytes.fetch_add(liveheap::BlockBytes(p), std::memory_order_relaxed);
  return p;
}
void *__wrap_calloc(size_t count, size_t size) {
  void *p = __real_calloc(count, size);
  liveheap::Bytes.fetch_add(liveheap::BlockBytes(p), std::memory_order_relaxed);
  return p;
}
void *__wrap_realloc(void *p, size_t size) {
  const int64_t before = liveheap::BlockBytes(p);
  void *moved = __real_realloc(p, size);
  // A refused realloc keeps the old block.
  if (moved != nullptr || size == 0)
    liveheap::Bytes.fetch_add(liveheap::BlockBytes(moved) - before, std::memory_order_relaxed);
  return moved;
}
void __wrap_free(void *p) {
  liveheap::Bytes.fetch_sub(liveheap::BlockBytes(p), std::memory_order_relaxed);
  __real_free(p);
}
}
