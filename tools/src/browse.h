// `wvtree browse`: a full-screen view of a saved stream in the terminal,
// drawn by ncurses over the model of browse_view.h.
#ifndef WVTREE_BROWSE_H
#define WVTREE_BROWSE_H

#include <ostream>
#include <string>
#include <vector>

namespace wvtree {

// Browses the stream that args name until the user quits; kExitUsage when
// standard output is not a terminal.
int verb_browse(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

} // namespace wvtree

#endif
