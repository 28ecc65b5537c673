// The record of damage reports (store/damage.h), kept per thread so that
// trees on other threads never disturb a test's reading.
#include "store/damage.h"

namespace {

thread_local uint32_t reports = 0;
thread_local DamageSite lastSite = {nullptr, 0};

} // namespace

int32_t damage_report(int32_t status, const char *file, int line) {
  ++reports;
  lastSite = DamageSite{file, line};
  return status;
}

void damage_reset() {
  reports = 0;
  lastSite = DamageSite{nullptr, 0};
}

uint32_t damage_count() { return reports; }

DamageSite damage_last_site() { return lastSite; }
