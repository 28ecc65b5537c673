// Builds a small tree through the installed headers and library, walks it,
// and round-trips it through a byte stream; the library it runs with must
// be the version of the headers.
#include <wvtreen.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

int main() {
  std::error_code ec;
  wvtreen::tree tree = wvtreen::tree::create(ec);
  if (ec) return std::printf("create: %s\n", ec.message().c_str()), 1;

  uint32_t position = 1;
  for (int i = 0; i < 5; ++i) {
    tree.append(position, 0, ec);
    if (ec) return std::printf("append: %s\n", ec.message().c_str()), 1;
  }
  std::vector<uint32_t> walked;
  auto pages = tree.pages();
  for (uint32_t page : pages) walked.push_back(page);
  if (pages.error() || walked != std::vector<uint32_t>{2, 3, 4, 5, 6}) return std::puts("pages walk"), 1;

  std::vector<std::byte> bytes;
  if ((ec = tree.save(1, 0, bytes))) return std::printf("save: %s\n", ec.message().c_str()), 1;
  wvtreen::tree copy = wvtreen::tree::create(ec);
  if (ec || (ec = copy.restore(bytes))) return std::printf("restore: %s\n", ec.message().c_str()), 1;
  std::vector<uint32_t> again;
  for (uint32_t page : copy.pages()) again.push_back(page);
  if (again != walked) return std::puts("restored walk"), 1;

  std::error_code bad = wvtreen::status::bad_parameter;
  if (bad.message() != "Bad parameter.") return std::puts("status text"), 1;
  const char *version = wvtreenVersion(nullptr, nullptr, nullptr);
  if (std::strcmp(version, WVTREEN_VERSION_STRING) != 0) return std::printf("runs with %s\n", version), 1;
  std::printf("consumer: ok, wvtreen %s\n", version);
  return 0;
}
