// Taking nodes out of the tree: dissolving a node into its previous peer,
// deleting runs of peers with their sub-trees, and removing empty branches
// upward. A node taken out is freed (node_free, store/node_access.h); its free's status
// is never reported, since once out of its child list it counts as deleted.
#ifndef WVTREEN_EDIT_REMOVE_H
#define WVTREEN_EDIT_REMOVE_H

#include <cstdint>

#include "wvtreen.h"

// Dissolves node into its previous peer: its children are appended to the
// peer's, then node is taken out and freed, so the pre-order of the pages is
// unchanged. ZOTREE_E_PATH for the root, a first child, or a node with
// children whose previous peer has none (nothing changes). A failure after
// the children moved leaves them with the peer and node, childless, in place.
int32_t node_extract(ZoTree *tree, uint32_t node);
// Takes the run of up to count peers from node out of their parent and
// frees them with their sub-trees. Returns the number deleted (0 for count
// 0, with nothing read), ZOTREE_E_PATH for the root, ZOTREE_E_NOMEM for the
// scratch array, lookup and take failures with nothing changed.
int32_t node_delete(ZoTree *tree, uint32_t node, uint32_t count);
// Removes the empty branch node, then each ancestor that is left empty,
// stopping at the root or at the first ancestor that still has children.
// ZOTREE_E_PATH for the root, ZOTREE_E_NODELETE for a page or a branch with
// children; failures of the first removal. Later steps' statuses are not
// reported: they only tell where the chain stopped.
int32_t node_delete_if_barren(ZoTree *tree, uint32_t node);

#endif
