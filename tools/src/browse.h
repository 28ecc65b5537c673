// `wvtree browse`: a full-screen view of a saved stream in the terminal,
// drawn by ncurses over the model of browse_view.h.
#ifndef WVTREE_BROWSE_H
#define WVTREE_BROWSE_H

#include <ostream>
#include <string>
#include <vector>

#include "cli.h"

namespace wvtree {

// Browses the stream that args name until the user quits; kExitUsage when
// standard output is not a terminal.
// The verb's description and its keys, for its help.
extern const char kBrowseDescription[];
std::string browse_keys();

int verb_browse(const Values &values, std::ostream &out, std::ostream &err, bool color);

} // namespace wvtree

#endif
