// Freeing nodes: a node and everything below it marked freed, the client
// told of each. Records stay (they are released only with the tree).
#ifndef WVTREEN_STORE_NODE_FREE_H
#define WVTREEN_STORE_NODE_FREE_H

#include <cstdint>

#include "wvtreen.h"

// Marks node and everything below it freed: the detached flag top-down, the
// node-freed notification bottom-up. Records stay and the node stays in its
// parent's child list. Returns node access's failure for node, else the
// notification's result when one is set, else the last failure among the
// children (0 when none failed). The walk descends only to children exactly
// one level below and not yet detached, so it visits no node twice and
// recurses at most 256 deep on any tree.
int32_t node_free(ZoTree *tree, uint32_t node);

#endif
