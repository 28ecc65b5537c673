// Damage reports: every place that finds a tree's records contradicting
// each other (a child list naming a node of another parent or level, counts
// that cannot hold, a walk longer than the tree) returns through
// WVTREEN_DAMAGED. The status stays that site's own, so callers see exactly
// what they always saw; the report also records where it fired, so tests
// and fuzzers can tell which guard answered a damaged input, and coverage
// shows the guards that no input reaches. (A slot lookup of a node taken
// out of its list, which keeps naming its old parent, is answered by such a
// guard too: that is how a caller learns the node is not listed.)
#ifndef WVTREEN_STORE_DAMAGE_H
#define WVTREEN_STORE_DAMAGE_H

#include <cstdint>

// Where a damage report fired: the source file and line of its site.
struct DamageSite {
  const char *file; // null when nothing fired since the last reset
  int line;
};

// Records site as the latest report and gives status back unchanged.
int32_t damage_report(int32_t status, const char *file, int line);

// Returns status from a site that found damage, recording the site.
#define WVTREEN_DAMAGED(status) damage_report((status), __FILE__, __LINE__)

// ---- Seam for tests and fuzzers (per thread, like the allocation seam) ----

// Forgets every report made on this thread.
void damage_reset();
// Reports made on this thread since the last reset.
uint32_t damage_count();
// The latest report on this thread since the last reset.
DamageSite damage_last_site();

#endif
