// The node cache: every record of a tree, keyed by node index, each in one
// block together with its entry header and pin count.
//
// Why it grows: with a fixed table of 512 buckets a lookup scans n/512
// entries, about 2000 at 10^6 nodes (some 15 us per pin). The table starts at
// 512 buckets and doubles whenever the entries outnumber the buckets, so a
// bucket holds one entry on average and a pin costs O(1) at any size. The
// bucket of an index is still index AND bucketMask, and consecutive indices
// therefore spread evenly.
//
// Several entries may carry one index (record allocation does not look for
// an existing one). New entries go to the head of their bucket and lookups
// scan from the head, so the newest entry hides the older ones; a rehash
// keeps that order. Hidden entries stay until the cache is destroyed.
//
// What goes stale: a record pointer, after a resize of its node (the entry is
// replaced by a copy). Hence releases are by index, never by pointer.
//
// Why a memo of recent entries: every pin is followed by a release of the
// same index, and walks pin the same few parents over and over, so most
// lookups ask for an index that was looked up a moment ago. A small table,
// one slot per index AND (kCacheRecentSlots - 1), keeps the newest entry of
// the last index found or inserted there and is checked before the bucket.
// A slot only ever holds the newest entry of its index: an insert
// overwrites it and an unlink of the entry it holds clears it.
#ifndef WVTREEN_STORE_CACHE_H
#define WVTREEN_STORE_CACHE_H

#include <cstddef>
#include <cstdint>

#include "store/handle.h"

// Links of a doubly linked circular list; a bucket head is one of these, and
// an empty bucket's head points to itself both ways.
struct CacheLinks {
  CacheLinks *next; // toward the tail (older entries)
  CacheLinks *prev; // toward the head (newer entries)
};

// One record's block: this header, then recordSize bytes of record.
struct CacheEntry {
  CacheLinks links;    // first, so a bucket list can hold entries directly
  uint32_t nodeIndex;  // the index the record belongs to
  uint32_t recordSize; // bytes of record after the header
  int32_t pinCount;    // pins outstanding; 0 between exported calls
};

constexpr uint32_t kCacheRecentSlots = 64; // a power of two

struct NodeCache {
  uint32_t bucketMask;                   // buckets - 1; the bucket count is a power of two
  uint32_t entryCount;                   // entries linked, hidden ones included
  CacheLinks *buckets;                   // bucketMask + 1 heads, from block allocation
  CacheEntry *recent[kCacheRecentSlots]; // newest entry of a recently found index, or null
};

constexpr uint32_t kCacheInitialBuckets = 512;

// The record stored in an entry, directly after its header.
inline uint8_t *cache_record(CacheEntry *entry) { return reinterpret_cast<uint8_t *>(entry + 1); }
// The entry whose record starts at record.
inline CacheEntry *cache_entry_of(uint8_t *record) { return reinterpret_cast<CacheEntry *>(record) - 1; }
inline const CacheEntry *cache_entry_of(const uint8_t *record) {
  return reinterpret_cast<const CacheEntry *>(record) - 1;
}

// Makes the cache of tree (header from the local heap, 512 buckets from
// block allocation) and stores it in tree->nodeCache. ZOTREE_E_NOMEM when
// either allocation fails; the tree then has no cache and nothing is leaked.
int32_t cache_make(ZoTree *tree);
// Releases every entry, the bucket array and the header. Null is ignored.
void cache_destroy(NodeCache *cache);

// Allocates an entry with room for recordSize bytes of record, zero-filled
// when zero is set, with nodeIndex and recordSize set and pinCount 0; not
// linked. Null when memory is exhausted.
CacheEntry *cache_entry_new(uint32_t index, uint32_t recordSize, bool zero);
// Releases an entry that is not linked.
void cache_entry_release(CacheEntry *entry);

// The newest entry of index by a scan of its bucket, or null; a found entry
// goes into the memo.
CacheEntry *cache_find_scan(NodeCache *cache, uint32_t index);
// The newest entry of index, or null: the memo first, else the bucket.
inline CacheEntry *cache_find(NodeCache *cache, uint32_t index) {
  CacheEntry *hit = cache->recent[index & (kCacheRecentSlots - 1)];
  if (hit && hit->nodeIndex == index) return hit;
  return cache_find_scan(cache, index);
}
// Links entry at the head of its bucket (it becomes the newest of its
// index), first doubling the table when the entries outnumber the buckets.
// A failed growth is no failure: the table keeps its size.
void cache_insert(NodeCache *cache, CacheEntry *entry);
// Takes entry out of its bucket and clears its links.
void cache_unlink(NodeCache *cache, CacheEntry *entry);
// Unpins the newest entry of index; false (nothing happens) when there is
// none.
inline bool cache_release(NodeCache *cache, uint32_t index) {
  CacheEntry *entry = cache_find(cache, index);
  if (!entry) return false;
  --entry->pinCount;
  return true;
}

#endif
