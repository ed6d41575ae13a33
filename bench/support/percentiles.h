// The p50, p99 and worst of latency samples.
#pragma once

#include <algorithm>
#include <vector>

// Sorts its own copy of the samples and reads the figures by index, without interpolation; no
// samples give zeros.
struct Percentiles {
  double p50_ms = 0;
  double p99_ms = 0;
  double max_ms = 0;
};

inline Percentiles percentiles_of(std::vector<double> samples_ms) {
  Percentiles result;
  if (samples_ms.empty()) return result;
  std::sort(samples_ms.begin(), samples_ms.end());
  result.p50_ms = samples_ms[samples_ms.size() / 2];
  // Up to 100 samples this is the largest one; 300 samples give index 297.
  result.p99_ms = samples_ms[std::min(samples_ms.size() - 1, samples_ms.size() * 99 / 100)];
  result.max_ms = samples_ms.back();
  return result;
}
