// Makes the damaged and hand-written streams that the tool's tests read.
//
//   wvtree_fixture hex IN OUT             annotated hex text IN as bytes
//   wvtree_fixture cut IN LENGTH OUT      the first LENGTH bytes of IN (a
//                                         negative LENGTH drops that many)
//   wvtree_fixture append IN BYTES OUT    IN followed by BYTES (hex text)
//   wvtree_fixture random SEED SIZE OUT   SIZE bytes from a seeded generator
//
// Hex text: pairs of hex digits ("34 12"), "u8:N" and "u32:N" for a byte
// and a little-endian 32-bit value (N decimal or 0x hex), "#" comments to
// the end of a line.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool read(const std::string &path, Bytes &out) {
  std::ifstream in(path, std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(in), {});
  return bool(in) || in.eof();
}

bool write(const std::string &path, const Bytes &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

bool put_token(const std::string &token, Bytes &out) {
  auto value = [&](size_t from) { return std::stoul(token.substr(from), nullptr, 0); };
  if (token.rfind("u8:", 0) == 0) {
    out.push_back(uint8_t(value(3)));
  } else if (token.rfind("u32:", 0) == 0) {
    unsigned long v = value(4);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  } else if (token.size() == 2) {
    out.push_back(uint8_t(std::stoul(token, nullptr, 16)));
  } else {
    return false;
  }
  return true;
}

bool parse_hex(const std::string &text, Bytes &out) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream tokens(line.substr(0, line.find('#')));
    std::string token;
    while (tokens >> token)
      if (!put_token(token, out)) {
        std::cerr << "wvtree_fixture: bad token '" << token << "'\n";
        return false;
      }
  }
  return true;
}

int run(const std::vector<std::string> &a) {
  Bytes in, out;
  if (a.size() == 3 && a[0] == "hex") {
    std::ifstream file(a[1]);
    std::string text(std::istreambuf_iterator<char>(file), {});
    if (!file.good() && !file.eof()) return 1;
    if (!parse_hex(text, out)) return 1;
    return write(a[2], out) ? 0 : 1;
  }
  if (a.size() == 4 && a[0] == "cut" && read(a[1], in)) {
    long length = std::stol(a[2]);
    size_t keep = length < 0 ? in.size() - size_t(-length) : size_t(length);
    out.assign(in.begin(), in.begin() + std::min(keep, in.size()));
    return write(a[3], out) ? 0 : 1;
  }
  if (a.size() == 4 && a[0] == "append" && read(a[1], in) && parse_hex(a[2], in))
    return write(a[3], in) ? 0 : 1;
  if (a.size() == 4 && a[0] == "random") {
    std::mt19937 generator(uint32_t(std::stoul(a[1])));
    for (unsigned long i = 0, n = std::stoul(a[2]); i < n; ++i) out.push_back(uint8_t(generator()));
    return write(a[3], out) ? 0 : 1;
  }
  std::cerr << "usage: wvtree_fixture (hex IN OUT | cut IN LENGTH OUT | append IN BYTES OUT | random SEED "
               "SIZE OUT)\n";
  return 2;
}

} // namespace

int main(int argc, char **argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
