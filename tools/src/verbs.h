// The verbs of the tool, each given its own arguments.
#ifndef WVTREE_VERBS_H
#define WVTREE_VERBS_H

#include <ostream>
#include <string>
#include <vector>

namespace wvtree {

using Verb = int (*)(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

int verb_build(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
int verb_dump(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
int verb_check(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
int verb_stats(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
int verb_text(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
int verb_pos(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
int verb_export(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);
// show and demo draw with terminal highlighting when color is set.
int verb_show(const std::vector<std::string> &args, std::ostream &out, std::ostream &err, bool color);
int verb_demo(const std::vector<std::string> &args, std::ostream &out, std::ostream &err, bool color);

// Writes the help of verb; kExitOk.
int help_verb(const std::string &verb, std::ostream &out);

// The bundled sample outline (generated at build time).
extern const char kSampleOutline[];
extern const char kSampleOutlineName[];

} // namespace wvtree

#endif
