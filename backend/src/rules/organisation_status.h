// Whether each organisation is active, kept in memory in step with the store's commits, so that
// the access rules can ask on every request for the price of a lookup. An organisation is
// suspended while its document `orgs/{orgId}` has `isActive: false`; one without a document
// counts as active (membership is the tenancy check's business).
#pragma once

#include "store/store.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorvel::rules {

class OrganisationStatus {
 public:
  explicit OrganisationStatus(store::Store& store) : store_(store) {}

  // Any thread. Reads the organisation's document the first time it is asked about.
  [[nodiscard]] bool is_active(std::string_view org_id) const;

  using FlipListener = std::function<void(const std::string& org_id)>;
  // Follows the store's commits (those of other processes included). `flipped` hears of every
  // organisation suspended or restored, on the store's writer thread, after the status changed;
  // it must not block. Call once, before the observers that read the status are added, so that
  // they see each commit with the status it set.
  void attach(FlipListener flipped);

 private:
  void on_commit(const store::CommittedChanges& changes);
  [[nodiscard]] std::optional<bool> read_active(std::string_view org_id) const;

  store::Store& store_;
  FlipListener flipped_;
  mutable std::shared_mutex mutex_;
  mutable std::unordered_map<std::string, bool> active_;
  // Moves on every update from the commits, so that a lookup racing with one does not cache
  // what it read before it.
  std::atomic<std::uint64_t> updates_{0};
};

}  // namespace quorvel::rules
