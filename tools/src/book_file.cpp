// Stream files with their titles files, opened and saved whole (book_file.h).
#include "book_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "common.h"

namespace wvtree {

namespace {

// The tool's lines, without the name it starts them with.
std::string without_tool_name(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // The two prefixes come off in this order, so "wvtree: warning: no titles\n" ends as "no
  // titles"; text without them loses only its trailing newlines.
  const std::string prefix = "wvtree: ";
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  const std::string warning = "warning: ";
  if (text.compare(0, warning.size(), warning) == 0) text.erase(0, warning.size());
  return text;
}

} // namespace

bool open_book(const std::string &path, ZoTree **tree, TitleMap &titles, std::string &error,
               std::string &warning) {
  *tree = nullptr;
  Stream stream;
  std::ostringstream messages;
  if (load_stream(path, stream, true, messages) != 0) {
    error = without_tool_name(messages.str());
    return false;
  }
  // Whatever load_stream said on success is the titles file's warning.
  warning = without_tool_name(messages.str());
  *tree = stream.tree.tree;
  // The tree now belongs to the caller, so stream gives up its pointer before it goes out of
  // scope.
  stream.tree.tree = nullptr;
  titles = std::move(stream.titles);
  return true;
}

bool save_book(ZoTree *tree, const TitleMap &titles, const std::string &path, std::string &error) {
  const std::string titlesPath = titles_path(path);
  // Scratch names sit beside their targets, because a rename cannot cross file systems.
  const std::string scratch = path + ".saving", scratchTitles = titlesPath + ".saving";
  // Removes both scratch files whichever step failed; removing one not yet written does nothing.
  auto failed = [&](const std::string &why) {
    std::remove(scratch.c_str());
    std::remove(scratchTitles.c_str());
    error = path + ": " + why;
    return false;
  };
  int32_t status = ZoTreeSaveBranch(tree, 1, 0, scratch.c_str(), nullptr);
  if (status != 0) return failed("cannot save: " + status_text(status));
  // Copied out and sorted so that the file's order does not depend on how the map iterates.
  Titles rows(titles.begin(), titles.end());
  std::sort(rows.begin(), rows.end());
  std::string why;
  // With no rows no titles scratch file exists, which is why the rename below repeats this test.
  if (!rows.empty() && !write_file(scratchTitles, format_titles(rows), why))
    return failed("cannot write its titles: " + why);
  // The strerror text is built before failed runs, whose removes could change errno.
  if (std::rename(scratch.c_str(), path.c_str()) != 0 ||
      (!rows.empty() && std::rename(scratchTitles.c_str(), titlesPath.c_str()) != 0))
    return failed(std::string("cannot replace it: ") + std::strerror(errno));
  return true;
}

} // namespace wvtree
