// The tree handle: making and destroying it, its attributes, the exports
// kept only for clients that still call them, and the native message handler.
#include <cstring>

#include "platform/alloc.h"
#include "store/handle.h"
#include "store/node_access.h"
#include "store/node_table.h"
#include "store/notify.h"
#include "store/page_blocks.h"
#include "store/pool.h"

// ---- Attribute table ----

namespace {

// How an attribute is stored in the handle.
enum class AttrKind : uint8_t {
  kValue32,  // a 32-bit value, zero-extended when read
  kReadOnly, // a 32-bit value that only ZoTreeGet reaches
  kWord,     // pointer-sized: client data and callbacks
};

// Where an attribute lives: exactly one of the two field pointers is set.
struct AttrField {
  AttrKind kind;
  uint32_t *value32;
  void *word; // a uintptr_t or a callback, copied as pointer-sized bytes
};

// Callbacks are kept as their own function pointer types in the handle and
// travel through Set and Get as pointer-sized values; they are copied byte
// for byte rather than read through a uintptr_t lvalue.
template <typename Proc> void *proc_word(Proc *proc) {
  static_assert(sizeof(Proc) == sizeof(uintptr_t), "callbacks travel as pointer-sized values");
  return proc;
}

// The field of attribute code; false for a code the table does not hold.
bool attr_field(ZoTree *tree, int32_t code, AttrField *field) {
  *field = AttrField{AttrKind::kWord, nullptr, nullptr};
  switch (code) {
  case ZOTREE_ATTR_HIGH_WATER_PROC:
    field->word = proc_word(&tree->highWaterProc);
    return true;
  case ZOTREE_ATTR_NODE_CREATED_PROC:
    field->word = proc_word(&tree->nodeCreatedProc);
    return true;
  case ZOTREE_ATTR_TREE_DONE_PROC:
    field->word = proc_word(&tree->treeDoneProc);
    return true;
  case ZOTREE_ATTR_CLIENT_DATA:
    field->word = &tree->clientData;
    return true;
  case ZOTREE_ATTR_NODE_FREED_PROC:
    field->word = proc_word(&tree->nodeFreedProc);
    return true;
  case ZOTREE_ATTR_HIGH_WATER_PROC_EX:
    field->word = proc_word(&tree->highWaterProcEx);
    return true;
  case ZOTREE_ATTR_NODE_CREATED_PROC_EX:
    field->word = proc_word(&tree->nodeCreatedProcEx);
    return true;
  case ZOTREE_ATTR_NODE_FREED_PROC_EX:
    field->word = proc_word(&tree->nodeFreedProcEx);
    return true;
  case ZOTREE_ATTR_TREE_DONE_PROC_EX:
    field->word = proc_word(&tree->treeDoneProcEx);
    return true;
  case ZOTREE_ATTR_HIGH_WATER:
    *field = AttrField{AttrKind::kReadOnly, &tree->highWater, nullptr};
    return true;
  case ZOTREE_ATTR_CLIENT_VALUE1:
    *field = AttrField{AttrKind::kValue32, &tree->clientValue1, nullptr};
    return true;
  case ZOTREE_ATTR_CLIENT_VALUE2:
    *field = AttrField{AttrKind::kValue32, &tree->clientValue2, nullptr};
    return true;
  default:
    return false;
  }
}

} // namespace

// ---- Handle ----

// Makes an empty handle from the local heap. ZOTREE_E_PARAM for a null out,
// ZOTREE_E_NOMEM with *out left null.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeNew(ZoTree **out) {
  if (!out) return ZOTREE_E_PARAM;
  *out = nullptr;
  auto *tree = static_cast<ZoTree *>(local_alloc(sizeof(ZoTree), true));
  if (!tree) return ZOTREE_E_NOMEM;
  tree->nextIndex = 2;
  tree->pool.next = tree->pool.prev = &tree->pool;
  tree->poolCount = 0;
  *out = tree;
  return 0;
}

// Destroys the node table, tells the client, releases the pool and the handle.
// Always 0; a null handle does nothing.
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeDone(ZoTree *tree) {
  if (!tree) return 0;
  if (tree->nodeTable) {
    table_destroy(tree->nodeTable);
    tree->nodeTable = nullptr;
    tree->pinsHeld = 0;
  }
  notify_tree_done(tree);
  // A notification that still read the tree or drew a node made a new table.
  if (tree->nodeTable) {
    table_destroy(tree->nodeTable);
    tree->nodeTable = nullptr;
  }
  page_blocks_free_all(tree);
  pool_release_all(tree);
  local_release(tree);
  return 0;
}

// Stores value in the attribute code. ZOTREE_E_PARAM for a null tree,
// ZOTREE_E_TAG for an unknown or read-only code (nothing changes).
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeSet(ZoTree *tree, int32_t code, uintptr_t value) {
  if (!tree) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  AttrField field;
  if (!attr_field(tree, code, &field) || field.kind == AttrKind::kReadOnly) return ZOTREE_E_TAG;
  if (field.kind == AttrKind::kValue32) {
    *field.value32 = uint32_t(value);
  } else {
    std::memcpy(field.word, &value, sizeof value);
  }
  return 0;
}

// Reads the attribute code into *out. ZOTREE_E_PARAM for a null tree or out,
// ZOTREE_E_TAG for an unknown code (nothing written).
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeGet(ZoTree *tree, int32_t code, uintptr_t *out) {
  if (!tree || !out) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  AttrField field;
  if (!attr_field(tree, code, &field)) return ZOTREE_E_TAG;
  uintptr_t value = 0;
  if (field.word) {
    std::memcpy(&value, field.word, sizeof value);
  } else {
    value = *field.value32;
  }
  *out = value;
  return 0;
}

// ---- Exports kept for clients that call them: they take their arguments,
// touch nothing and succeed ----

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeCommitPages(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitAdd(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeUnlockOldParents(uintptr_t, uintptr_t, uintptr_t,
                                                                  uintptr_t) {
  return 0;
}
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePDCLockParents(uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                                                uintptr_t) {
  return 0;
}
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreePDCUnlockParents(uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                                                  uintptr_t) {
  return 0;
}
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeSaveLock(uintptr_t, uintptr_t, uintptr_t) { return 0; }
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeUnsaveLock(uintptr_t, uintptr_t, uintptr_t) { return 0; }
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitNew(uintptr_t, uintptr_t) { return 0; }
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitFree(uintptr_t, uintptr_t) { return 0; }
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitUnlock(uintptr_t, uintptr_t) { return 0; }
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeLockWaitWait(uintptr_t, uintptr_t) { return 0; }

// ---- Messages (native only; the DLL keeps its message box) ----

#if !defined(_WIN32)
// Installs the tree's message receiver; a null handler silences the tree.
extern "C" WVTREEN_API int32_t wvtreenSetMessageHandler(ZoTree *tree, wvtreenMessageHandler handler,
                                                        void *context) {
  if (!tree) return ZOTREE_E_PARAM;
  EXPORT_PIN_CHECK(tree);
  tree->messages = MessageReceiver{true, handler, context};
  return 0;
}

// The address of the tree's change counter (ZoTree::changes).
extern "C" WVTREEN_API int32_t wvtreenChangeCounter(ZoTree *tree, const uint32_t **counter) {
  if (!tree || !counter) return ZOTREE_E_PARAM;
  *counter = &tree->changes;
  return 0;
}
#endif
