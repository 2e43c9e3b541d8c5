// Counts every allocation of the program that includes this header: the
// replaced operators new and, through the linker's wrapping, malloc, calloc
// and realloc in every object. State: the counter and its switch.
// Include it in one source file only, of a program linked with
// -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc. The replaced
// operators pair operator new with free on purpose: both sides go through
// malloc here.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace allocationcount {

// Written by the test's thread around the code it measures; counted from any
// thread that allocates meanwhile.
inline std::atomic<int32_t> CountingOn{0};
inline std::atomic<int32_t> Allocations{0};

inline void Count() {
  if (CountingOn.load(std::memory_order_relaxed) != 0)
    Allocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace allocationcount

// The operators take their memory straight from the C allocator, so that an
// allocation is counted once.
extern "C" void *__real_malloc(size_t size);

void *operator new(size_t size) {
  allocationcount::Count();
  void *p = __real_malloc(size == 0 ? 1 : size);
  if (p == nullptr) std::abort();
  return p;
}
void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept {
  allocationcount::Count();
  return __real_malloc(size == 0 ? 1 : size);
}
void *operator new[](size_t size, const std::nothrow_t &tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }

extern "C" {
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *p, size_t size);
void *__wrap_malloc(size_t size) {
  allocationcount::Count();
  return __real_malloc(size);
}
void *__wrap_calloc(size_t count, size_t size) {
  allocationcount::Count();
  return __real_calloc(count, size);
}
void *__wrap_realloc(void *p, size_t size) {
  allocationcount::Count();
  return __real_realloc(p, size);
}
}
