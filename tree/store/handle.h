// The tree handle: private layout (with the two switches tests set), and
// the constants of its index counters. Clients reach it only through
// ZoTreeSet and ZoTreeGet.
#ifndef WVTREEN_STORE_HANDLE_H
#define WVTREEN_STORE_HANDLE_H

#include <cstdint>

#include "wvtreen.h"

struct NodeTable;

// How far the index high-water mark runs ahead of the index that raised it:
// a record made for index i at or above the mark moves it to i + 25. Every
// index the tree draws or restores stays at or below kHighestIndex, so that
// neither the mark nor nextIndex can wrap.
constexpr uint32_t kHighWaterLead = 25;
constexpr uint32_t kHighestIndex = UINT32_MAX - kHighWaterLead;

// One spare node index in the pool.
struct PoolEntry {
  PoolEntry *next;    // toward the tail
  PoolEntry *prev;    // toward the head
  uint32_t poolIndex; // an index never handed out
};

#if !defined(_WIN32)
// Who receives the tree's messages (wvtreenSetMessageHandler). Only the
// native build has the choice; the Windows build always shows its box.
struct MessageReceiver {
  bool installed;                // false: one line on standard error
  wvtreenMessageHandler handler; // null while installed: silent
  void *context;
};
#endif

struct ZoTree {
  NodeTable *nodeTable; // null until the first node access
  // True: every fast form of a hot path (the inline common cases of steps,
  // adds and slot lookups) hands straight to its full path. For tests, which
  // run both ways and compare; never set otherwise.
  bool fastFormsOff;
  uint32_t clientValue1; // attribute 265, the client's own
  uint32_t clientValue2; // attribute 266
  ZoTreeHighWaterProc highWaterProc;
  ZoTreeNodeCreatedProc nodeCreatedProc;
  ZoTreeNodeFreedProc nodeFreedProc;
  ZoTreeTreeDoneProc treeDoneProc;
  ZoTreeHighWaterProcEx highWaterProcEx;
  ZoTreeNodeCreatedProcEx nodeCreatedProcEx;
  ZoTreeNodeFreedProcEx nodeFreedProcEx;
  ZoTreeTreeDoneProcEx treeDoneProcEx;
  uintptr_t clientData; // second argument of every Ex callback
  uint32_t nextIndex;   // lowest index neither pooled nor restored
  uint16_t poolCount;   // entries in pool
  uint32_t highWater;   // index high-water mark (attribute 260)
  PoolEntry pool;       // circular list head; empty: points to itself
  PoolEntry *poolSpare; // entries given back, linked through next, for the next refill
  int32_t pinsHeld;     // pins outstanding, counted only by builds with WVTREEN_ASSERTS
  // Pages a level-1 branch's list must reach to move into page blocks
  // (store/list_form.h); 0 means kPageBlocksFrom. Tests raise it to keep
  // the renumbering path everywhere, or lower it to use blocks on small trees.
  uint32_t pageBlocksFrom;
  struct PageBlocks *pageBlocksOpen; // every tree's page blocks, freed by ZoTreeDone
  // Raised by every change of a child list (children_put, children_take and
  // the fast add), record made and node freed; wvtreenChangeCounter gives
  // its address: a reader that buffered nodes of a walk knows then to walk
  // again.
  uint32_t changes;
#if !defined(_WIN32)
  MessageReceiver messages;
#endif
};

// Whether the fast forms may run (ZoTree::fastFormsOff).
inline bool fast_forms_on(const ZoTree *tree) { return !tree->fastFormsOff; }
// For tests: turns the fast forms off or on again.
inline void fast_forms_set(ZoTree *tree, bool on) { tree->fastFormsOff = !on; }

#endif
