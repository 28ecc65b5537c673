// Block allocation, arena memory and the local-heap stand-in
// (platform/alloc.h), all counted by the allocation fault seam.
#include "platform/alloc.h"

#include <cstdlib>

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

// Counts one allocation attempt; false when the seam makes it fail. Fires
// once per arm, so a count that wraps cannot fail a second allocation.
bool seam_allows() {
  ++seam_calls;
  if (seam_fail_at != 0 && !seam_fired && seam_calls == seam_fail_at) {
    seam_fired = true;
    return false;
  }
  return true;
}

// A zero size still gets a distinct block, so that null always means
// failure.
size_t at_least_one(size_t size) { return size ? size : 1; }
} // namespace

// size bytes from the C runtime, zero-filled on request; null when memory
// is exhausted or the seam fails this call.
void *block_alloc(size_t size, bool zero) {
  if (!seam_allows()) return nullptr;
  void *p = zero ? std::calloc(1, at_least_one(size)) : std::malloc(at_least_one(size));
  if (p) ++seam_outstanding;
  return p;
}

// Returns a block of block_alloc; null is ignored.
void block_release(void *block) {
  if (!block) return;
  --seam_outstanding;
  std::free(block);
}

// size bytes for an arena, zero-filled on request; null when memory is
// exhausted or the seam fails this call.
void *arena_alloc(size_t size, bool zero) { return block_alloc(size, zero); }

// Returns a block of arena_alloc; null is ignored.
void arena_release(void *block) { block_release(block); }

bool seam_take_block() {
  if (!seam_allows()) return false;
  ++seam_outstanding;
  return true;
}

void seam_give_blocks(int64_t count) { seam_outstanding -= count; }

// size bytes from the local heap (the C runtime off Windows), zero-filled on
// request; null when memory is exhausted or the seam fails this call.
void *local_alloc(size_t size, bool zero) {
  if (!seam_allows()) return nullptr;
#if defined(_WIN32)
  void *p = LocalAlloc(zero ? LPTR : LMEM_FIXED, at_least_one(size));
#else
  void *p = zero ? std::calloc(1, at_least_one(size)) : std::malloc(at_least_one(size));
#endif
  if (p) ++seam_outstanding;
  return p;
}

// Returns a block of local_alloc; null is ignored.
void local_release(void *block) {
  if (!block) return;
  --seam_outstanding;
#if defined(_WIN32)
  LocalFree(block);
#else
  std::free(block);
#endif
}

// Makes allocation n (1-based, both kinds) on this thread fail; 0 disarms.
// Resets the count and the fired mark, not the outstanding blocks.
void fault_arm(uint32_t n) {
  seam_fail_at = n;
  seam_calls = 0;
  seam_fired = false;
}

// Stops failing allocations on this thread.
void fault_disarm() { fault_arm(0); }
// Allocation attempts on this thread since the last arm.
uint32_t fault_calls() { return seam_calls; }
// True when the armed allocation has failed since the last arm.
bool fault_fired() { return seam_fired; }
// Blocks allocated on this thread and not yet released.
int64_t alloc_outstanding() { return seam_outstanding; }
