// Qt's headers first, with its keywords on, then every public header of
// the package; and a save and restore through the C++ layer's streams, which
// once kept their table under a name that Qt's slots macro rewrites.
#include <QObject>
#include <QString>

#if !defined(slots) || !defined(signals) || !defined(emit) || !defined(foreach)
#error "Qt's keywords are off: this file checks the headers against them"
#endif

#include "all_headers.hpp"

#include <vector>

bool round_trip_beside_qt() {
  std::error_code ec;
  wvtreen::tree tree = wvtreen::tree::create(ec);
  uint32_t position = 1;
  for (int i = 0; i < 3 && !ec; ++i) tree.append(position, 0, ec);
  std::vector<std::byte> bytes;
  if (ec || tree.save(1, 0, bytes)) return false;
  wvtreen::tree copy = wvtreen::tree::create(ec);
  if (ec || copy.restore(bytes)) return false;
  return copy.total(1, 0, ec) == 3 && !ec;
}
