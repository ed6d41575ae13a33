// Small organisations for the statistics tests, written as the loader would give them.
#pragma once

#include "domains/stats/stats_engine.h"
#include "domains/stats/stats_inputs.h"
#include "store/value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::functions::stats {

// Builds small inputs for statistics tests and reads the results back. Some helpers make check-ins
// and members one at a time, with ids and week keys passed through unchecked. Others pick a
// document out of a result list by id, then follow a dotted path down to a value or number. A
// missing document comes back as null, which the path lookup accepts, so the calls can be chained.
inline StatsCheckin working(const std::string& uid, const std::string& week,
                            const std::string& service, std::array<double, 5> answers) {
  return {.uid = uid,
          .week_key = week,
          .service_id = service,
          .status = CheckinStatus::kWorking,
          .answers = answers};
}

inline StatsCheckin away(const std::string& uid, const std::string& week,
                         const std::string& service, CheckinStatus status) {
  return {.uid = uid, .week_key = week, .service_id = service, .status = status, .answers = {}};
}

inline std::array<double, 5> same(double value) { return {value, value, value, value, value}; }

// `count` members named prefix1..prefixN in `service`.
inline void add_members(StatsInputs& inputs, const std::string& prefix, const std::string& service,
                        int count) {
  for (int i = 1; i <= count; ++i) {
    inputs.members.push_back({.uid = prefix + std::to_string(i), .primary_service_id = service});
  }
}

inline const store::Map* document(const std::vector<StatsDocument>& documents,
                                  const std::string& id) {
  // The pointer refers into the caller's vector, so that vector must outlive it and stay
  // unmodified. With duplicate ids the first match wins.
  for (const auto& d : documents) {
    if (d.id == id) return &d.data;
  }
  return nullptr;
}

// The value at a dotted path, or nullptr.
inline const store::Value* at(const store::Map* data, const std::string& dotted) {
  const store::Map* map = data;
  const store::Value* value = nullptr;
  std::size_t start = 0;
  // For "a.b" the first pass looks up "a" and steps into its map, and the second finds "b" and
  // returns it.
  while (map != nullptr) {
    const auto end = dotted.find('.', start);
    const auto key = dotted.substr(start, end == std::string::npos ? end : end - start);
    const auto it = map->find(key);
    if (it == map->end()) return nullptr;
    value = &it->second;
    if (end == std::string::npos) return value;
    // A value that is not a map, with path still left to walk, ends the loop and gives nullptr.
    map = value->is_map() ? &value->as_map() : nullptr;
    start = end + 1;
  }
  return nullptr;
}

inline double number_at(const store::Map* data, const std::string& dotted) {
  const auto* value = at(data, dotted);
  // EXPECT_TRUE records the failure but does not return, so the next line must test the pointer
  // again before reading it.
  EXPECT_TRUE(value != nullptr && value->is_number()) << dotted;
  return value != nullptr && value->is_number() ? value->as_double() : -1e9;
}

}  // namespace quorvel::functions::stats
