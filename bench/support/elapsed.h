// Wall time since a start, in milliseconds, as the benchmarks print it.
#pragma once

#include <chrono>

inline double millis_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}
