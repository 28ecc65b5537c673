// Memory for the library: block allocation (page blocks and their arrays,
// scratch arrays of edits, saves and texts, the bad-node message's room),
// the node store's own arenas (slabs, large records, table levels, spare
// pool entries) and the local-heap stand-in (tree handle, node table
// header, the run of a delete). All go through one fault seam so tests can
// make the Nth allocation fail, and all are counted, so a test sees any
// block left at ZoTreeDone; the arenas also pass it once per record and
// pool entry.
#ifndef WVTREEN_PLATFORM_ALLOC_H
#define WVTREEN_PLATFORM_ALLOC_H

#include <cstddef>
#include <cstdint>

// Returns at least size usable bytes, zero-filled when zero is true, or null
// when memory is exhausted (or the fault seam says so).
void *block_alloc(size_t size, bool zero);
void block_release(void *block);

// Memory for the node store's own arenas (slabs, large records, table
// levels, spare pool entries), through the seam like any block. The store
// also passes the seam once per record and pool entry, through
// seam_take_block, so that a sweep fails each of them in turn whether or
// not its arena had room.
void *arena_alloc(size_t size, bool zero);
void arena_release(void *block);
// One allocation through the seam, with no memory of its own: false when
// the seam fails it; else it counts as one block outstanding until
// seam_give_blocks hands it back.
bool seam_take_block();
void seam_give_blocks(int64_t count);

// The local heap: LocalAlloc/LocalFree on Windows, the C runtime elsewhere.
void *local_alloc(size_t size, bool zero);
void local_release(void *block);

// ---- Fault seam (tests only; per thread, so trees on other threads are
// never disturbed) ----

// From now on, allocation number n (1-based, counting both kinds) fails,
// once; 0 disarms. Arming resets the count and the fired mark.
void fault_arm(uint32_t n);
void fault_disarm();
// Allocations attempted since the last arm.
uint32_t fault_calls();
// True when the armed allocation has failed since the last arm.
bool fault_fired();
// Blocks of both kinds allocated and not yet released, on this thread.
int64_t alloc_outstanding();

#endif
