// A stream file with its titles file, opened and saved whole, for programs
// that show and edit a tree (the Qt examples): opened as the tool opens a
// stream (checked first), saved through scratch files that replace the old
// ones only once written.
#ifndef WVTREE_BOOK_FILE_H
#define WVTREE_BOOK_FILE_H

#include <cstdint>
#include <string>

#include "titles.h"
#include "wvtreen.h"

namespace wvtree {

// Restores path into a new tree (*tree, the caller's) with the titles of
// path.titles. false with the tool's message in error ("PATH: damaged
// stream: ...") for a stream that cannot be read, is damaged or is empty;
// a titles file that does not read is ignored, with the tool's warning in
// warning (else it is cleared).
bool open_book(const std::string &path, ZoTree **tree, TitleMap &titles, std::string &error,
               std::string &warning);

// Saves the whole tree to path, and the titles, when there are any, to
// path.titles. false with the reason in error ("PATH: ..."); path and its
// titles file are then as they were.
bool save_book(ZoTree *tree, const TitleMap &titles, const std::string &path, std::string &error);

} // namespace wvtree

#endif
