// The verbs of the tool, each given its own arguments.
#ifndef WVTREE_VERBS_H
#define WVTREE_VERBS_H

#include <ostream>
#include <string>
#include <vector>

#include "cli.h"

namespace wvtree {

// Each verb runs on the values its declaration (cli.cpp) parsed; show and
// demo draw with terminal highlighting when color is set.
int verb_build(const Values &values, std::ostream &out, std::ostream &err, bool color);
int verb_dump(const Values &values, std::ostream &out, std::ostream &err, bool color);
int verb_check(const Values &values, std::ostream &out, std::ostream &err, bool color);
int verb_stats(const Values &values, std::ostream &out, std::ostream &err, bool color);
int verb_text(const Values &values, std::ostream &out, std::ostream &err, bool color);
int verb_pos(const Values &values, std::ostream &out, std::ostream &err, bool color);
int verb_export(const Values &values, std::ostream &out, std::ostream &err, bool color);
int verb_show(const Values &values, std::ostream &out, std::ostream &err, bool color);
int verb_demo(const Values &values, std::ostream &out, std::ostream &err, bool color);

// The bundled sample outline (generated at build time).
extern const char kSampleOutline[];
extern const char kSampleOutlineName[];

} // namespace wvtree

#endif
