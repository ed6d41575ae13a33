/*
 * Reads the system wall clock, cut down to whole units; if that clock is set back, later values
 * can be smaller.
 */
#include "common/clock.h"

#include <chrono>

namespace quorvel {

std::int64_t epoch_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t epoch_micros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace quorvel
