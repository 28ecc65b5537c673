// The node cache (store/cache.h): buckets that double as the tree grows,
// entries made and released, and the memo of recent lookups.
#include "store/cache.h"

#include "platform/alloc.h"

// ---- Private helpers ----

namespace {

void links_init(CacheLinks *head) { head->next = head->prev = head; }

// Appends node at the tail of the list at head.
void links_append(CacheLinks *head, CacheLinks *node) {
  node->prev = head->prev;
  node->next = head;
  head->prev->next = node;
  head->prev = node;
}

// Links node right after head: it becomes the first of the list.
void links_push_front(CacheLinks *head, CacheLinks *node) {
  node->next = head->next;
  node->prev = head;
  head->next->prev = node;
  head->next = node;
}

CacheLinks *bucket_of(NodeCache *cache, uint32_t index) { return &cache->buckets[index & cache->bucketMask]; }

// Allocates count bucket heads, each an empty list; null when memory is
// exhausted or count heads cannot be sized.
CacheLinks *buckets_new(size_t count) {
  if (count > SIZE_MAX / sizeof(CacheLinks)) return nullptr;
  auto *heads = static_cast<CacheLinks *>(block_alloc(count * sizeof(CacheLinks), false));
  if (!heads) return nullptr;
  for (size_t i = 0; i < count; ++i) links_init(&heads[i]);
  return heads;
}

// Doubles the bucket table. Each new bucket takes its entries from one old
// bucket only, walked head to tail and appended in that order, so newest-
// first order within every bucket survives. On failure the old table stays.
void cache_grow(NodeCache *cache) {
  if (cache->bucketMask >= 0x7FFFFFFFu) return;
  uint32_t oldCount = cache->bucketMask + 1;
  uint32_t newMask = oldCount * 2 - 1;
  CacheLinks *heads = buckets_new(size_t(newMask) + 1);
  if (!heads) return;
  for (uint32_t b = 0; b < oldCount; ++b) {
    CacheLinks *old = &cache->buckets[b];
    CacheLinks *link = old->next;
    while (link != old) {
      CacheLinks *next = link->next;
      auto *entry = reinterpret_cast<CacheEntry *>(link);
      links_append(&heads[entry->nodeIndex & newMask], link);
      link = next;
    }
  }
  block_release(cache->buckets);
  cache->buckets = heads;
  cache->bucketMask = newMask;
}

} // namespace

// ---- Making and destroying ----

int32_t cache_make(ZoTree *tree) {
  auto *cache = static_cast<NodeCache *>(local_alloc(sizeof(NodeCache), true));
  if (!cache) return ZOTREE_E_NOMEM;
  cache->buckets = buckets_new(kCacheInitialBuckets);
  if (!cache->buckets) {
    local_release(cache);
    return ZOTREE_E_NOMEM;
  }
  cache->bucketMask = kCacheInitialBuckets - 1;
  tree->nodeCache = cache;
  return 0;
}

void cache_destroy(NodeCache *cache) {
  if (!cache) return;
  // Every entry goes, pinned or not: nothing can use the cache afterwards,
  // and a pin left over at this point would only turn into a leak.
  for (uint32_t b = 0; b <= cache->bucketMask; ++b) {
    CacheLinks *head = &cache->buckets[b];
    CacheLinks *link = head->next;
    while (link != head) {
      CacheLinks *next = link->next;
      block_release(link);
      link = next;
    }
  }
  block_release(cache->buckets);
  local_release(cache);
}

// ---- Entries ----

CacheEntry *cache_entry_new(uint32_t index, uint32_t recordSize, bool zero) {
  if (size_t(recordSize) > SIZE_MAX - sizeof(CacheEntry)) return nullptr;
  auto *entry = static_cast<CacheEntry *>(block_alloc(sizeof(CacheEntry) + recordSize, zero));
  if (!entry) return nullptr;
  entry->links.next = entry->links.prev = nullptr;
  entry->nodeIndex = index;
  entry->recordSize = recordSize;
  entry->pinCount = 0;
  return entry;
}

void cache_entry_release(CacheEntry *entry) { block_release(entry); }

CacheEntry *cache_find_scan(NodeCache *cache, uint32_t index) {
  CacheLinks *head = bucket_of(cache, index);
  for (CacheLinks *link = head->next; link != head; link = link->next) {
    auto *entry = reinterpret_cast<CacheEntry *>(link);
    if (entry->nodeIndex == index) {
      cache->recent[index & (kCacheRecentSlots - 1)] = entry;
      return entry;
    }
  }
  return nullptr;
}

void cache_insert(NodeCache *cache, CacheEntry *entry) {
  if (cache->entryCount > cache->bucketMask) cache_grow(cache);
  links_push_front(bucket_of(cache, entry->nodeIndex), &entry->links);
  ++cache->entryCount;
  // The new entry hides every older one of its index.
  cache->recent[entry->nodeIndex & (kCacheRecentSlots - 1)] = entry;
}

void cache_unlink(NodeCache *cache, CacheEntry *entry) {
  CacheEntry *&memo = cache->recent[entry->nodeIndex & (kCacheRecentSlots - 1)];
  if (memo == entry) memo = nullptr;
  entry->links.prev->next = entry->links.next;
  entry->links.next->prev = entry->links.prev;
  entry->links.next = entry->links.prev = nullptr;
  --cache->entryCount;
}
