// The four client notifications, each choosing its form: the Ex form when
// set, else the plain form, else nothing (as if it had returned 0).
#ifndef WVTREEN_STORE_NOTIFY_H
#define WVTREEN_STORE_NOTIFY_H

#include <cstdint>

#include "wvtreen.h"

int32_t notify_high_water(ZoTree *tree, uint32_t newMark);
int32_t notify_node_created(ZoTree *tree, uint32_t index, uint32_t level);
// Sets *sent to whether a form was set (its result then is the status).
int32_t notify_node_freed(ZoTree *tree, uint32_t index, bool *sent);
void notify_tree_done(ZoTree *tree);

#endif
