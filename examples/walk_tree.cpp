// Three pages under the root, walked with the C++ layer.
#include <cstdio>
#include <wvtreen.hpp>

int main() {
  std::error_code ec;
  wvtreen::tree tree = wvtreen::tree::create(ec);
  uint32_t position = 1; // the root; append places each page after it
  for (int i = 0; i < 3 && !ec; i++) tree.append(position, 0, ec);
  if (ec) return std::printf("%s\n", ec.message().c_str()), 1;

  auto pages = tree.pages();
  for (uint32_t page : pages) std::printf("page %u\n", page);
  if (pages.error()) return std::printf("%s\n", pages.error().message().c_str()), 1;
  return 0; // the tree is destroyed here, as on every return above
}
