// Reads Prometheus text exposition (version 0.0.4) as a scraper would, and lists what breaks the
// format: samples outside any declared family, malformed lines, histograms whose buckets are not
// cumulative or do not end with +Inf equal to their count.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::testing {

using SampleLabels = std::map<std::string, std::string>;

struct Sample {
  std::string name;
  SampleLabels labels;
  double value = 0;
};

struct Exposition {
  std::map<std::string, std::string> types;  // family name → counter, gauge, histogram…
  std::vector<Sample> samples;
  std::vector<std::string> problems;  // empty when the text is valid

  // The value of the sample with exactly these labels.
  [[nodiscard]] std::optional<double> value(const std::string& name,
                                            const SampleLabels& labels = {}) const;
};

Exposition parse_exposition(std::string_view text);

}  // namespace quorvel::testing
