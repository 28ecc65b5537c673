// Writes what the build installs beside the tool, from its command-line
// declarations: the manual page and the completion scripts.
//   wvtree_docs man|bash|zsh OUTPUT
#include <fstream>
#include <iostream>
#include <string>

#include "cli.h"
#include "wvtreen.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: wvtree_docs man|bash|zsh OUTPUT\n";
    return 2;
  }
  std::string kind = argv[1];
  std::string text = kind == "man"    ? wvtree::manual_page(WVTREEN_VERSION_STRING)
                     : kind == "bash" ? wvtree::bash_completion()
                     : kind == "zsh"  ? wvtree::zsh_completion()
                                      : std::string();
  if (text.empty()) {
    std::cerr << "wvtree_docs: unknown kind '" << kind << "'\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "wvtree_docs: cannot write " << argv[2] << "\n";
    return 3;
  }
  return 0;
}
