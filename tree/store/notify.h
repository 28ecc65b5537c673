// The four client notifications, each choosing its form: the Ex form when
// set, else the plain form, else nothing (as if it had returned 0).
#ifndef WVTREEN_STORE_NOTIFY_H
#define WVTREEN_STORE_NOTIFY_H

#include <cstdint>

#include "wvtreen.h"

// Sent by record allocation when an index reaches the high-water mark, just
// raised to newMark. Negative: the record just made is taken out again and
// the allocation fails with it (ZoTreeNodeNew: the index is spent; restore:
// it stops). Positive: allocation returns it with the record kept, and node
// creation and restore go on as for 0.
int32_t notify_high_water(ZoTree *tree, uint32_t newMark);
// Sent once a new node's record is ready and released. Any non-zero result
// refuses the node: it is freed (detached, its node-freed notification sent)
// and the result is node creation's status, so a pin that created the root
// then gives it with no record pointer.
int32_t notify_node_created(ZoTree *tree, uint32_t index, uint32_t level);
// Sent bottom-up for each node ZoTreeNodeFree marks freed. Its result is
// that call's status; it undoes nothing. Sets *sent to whether a form was
// set (only then is the result the status).
int32_t notify_node_freed(ZoTree *tree, uint32_t index, bool *sent);
// Sent by ZoTreeDone after the node table is gone; a result is not read.
void notify_tree_done(ZoTree *tree);

#endif
