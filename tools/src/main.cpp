// The wvtree tool's entry: picks the verb and its output style.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

#include "tool.h"

namespace {

// Highlighting only on a terminal that is not asked to stay plain.
bool want_color() {
  const char *term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && !std::getenv("NO_COLOR") && term && std::strcmp(term, "dumb") != 0;
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int status = wvtree::run(args, std::cout, std::cerr, want_color());
  std::cout.flush();
  return std::cout ? status : wvtree::kExitIo;
}
