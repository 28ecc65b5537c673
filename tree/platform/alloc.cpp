#include "platform/alloc.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

// The seam is per thread: a test arming it never disturbs a tree that
// another thread is using.
namespace {
thread_local uint32_t seam_fail_at = 0;
thread_local uint32_t seam_calls = 0;
thread_local bool seam_fired = false;
thread_local int64_t seam_outstanding = 0;

// Counts one allocation attempt; false when the seam makes it fail.
bool seam_allows() {
  ++seam_calls;
  if (seam_fail_at != 0 && seam_calls == seam_fail_at) {
    seam_fired = true;
    return false;
  }
  return true;
}
} // namespace

void *block_alloc(size_t size, bool zero) {
  if (!seam_allows()) return nullptr;
  void *p = zero ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
  if (p) ++seam_outstanding;
  return p;
}

void block_release(void *block) {
  if (!block) return;
  --seam_outstanding;
  std::free(block);
}

void *local_alloc(size_t size, bool zero) {
  if (!seam_allows()) return nullptr;
#if defined(_WIN32)
  void *p = LocalAlloc(zero ? LPTR : LMEM_FIXED, size ? size : 1);
#else
  void *p = zero ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
#endif
  if (p) ++seam_outstanding;
  return p;
}

void local_release(void *block) {
  if (!block) return;
  --seam_outstanding;
#if defined(_WIN32)
  LocalFree(block);
#else
  std::free(block);
#endif
}

void fault_arm(uint32_t n) {
  seam_fail_at = n;
  seam_calls = 0;
  seam_fired = false;
}

void fault_disarm() { fault_arm(0); }
uint32_t fault_calls() { return seam_calls; }
bool fault_fired() { return seam_fired; }
int64_t alloc_outstanding() { return seam_outstanding; }
