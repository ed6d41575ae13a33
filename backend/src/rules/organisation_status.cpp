/*
 * Answers whether an organisation is active from a map that is_active fills on demand and
 * on_commit corrects. A local commit brings the new document with it; after an external one the
 * kept entries are read again from the store. Request threads and the commit callback share the
 * map under a reader-writer lock, which is released before any store read and before the listener
 * runs. Until attach has been called, a cached answer stays as it was first read.
 */
#include "rules/organisation_status.h"

#include <spdlog/spdlog.h>

#include <mutex>
#include <vector>

namespace quorvel::rules {

namespace {

constexpr std::string_view kOrganisations = "orgs/";

bool active_in(const store::Document& document) {
  if (!document.exists) return true;
  const auto it = document.data->find("isActive");
  // Only a boolean false suspends; a missing isActive or a value of another type counts as active.
  return it == document.data->end() || !it->second.is_bool() || it->second.as_bool();
}

// The organisation id of a path `orgs/{orgId}`, or nothing for any other path.
std::optional<std::string_view> organisation_of(std::string_view path) {
  if (!path.starts_with(kOrganisations)) return std::nullopt;
  const auto id = path.substr(kOrganisations.size());
  // Deeper paths such as orgs/o1/users/u1 are turned away, so commits below an organisation leave
  // its status alone.
  if (id.empty() || id.find('/') != std::string_view::npos) return std::nullopt;
  return id;
}

}  // namespace

std::optional<bool> OrganisationStatus::read_active(std::string_view org_id) const {
  auto document = store_.get(std::string(kOrganisations) + std::string(org_id));
  if (!document.ok()) {
    spdlog::warn("cannot read organisation {}: {}", org_id, document.status().message());
    return std::nullopt;
  }
  return active_in(*document);
}

bool OrganisationStatus::is_active(std::string_view org_id) const {
  {
    std::shared_lock lock(mutex_);
    if (const auto it = active_.find(std::string(org_id)); it != active_.end()) return it->second;
  }
  // Loaded before the read, so an update applied meanwhile shows as a moved counter and the
  // possibly older value is returned but not kept.
  const auto seen = updates_.load();
  const auto active = read_active(org_id);
  // A failed read decides nothing: the request's own reads fail the same way.
  if (!active) return true;
  std::unique_lock lock(mutex_);
  // emplace leaves an entry that another thread added in the meantime as it is.
  if (updates_.load() == seen) active_.emplace(org_id, *active);
  return *active;
}

void OrganisationStatus::attach(FlipListener flipped) {
  flipped_ = std::move(flipped);
  store_.add_observer([this](const std::shared_ptr<const store::CommittedChanges>& changes) {
    on_commit(*changes);
  });
}

void OrganisationStatus::on_commit(const store::CommittedChanges& changes) {
  std::vector<std::pair<std::string, bool>> updates;
  if (changes.external) {
    // Another process committed: what changed is unknown, read again what is kept (a handful).
    std::vector<std::string> known;
    {
      std::shared_lock lock(mutex_);
      for (const auto& [id, active] : active_) known.push_back(id);
    }
    for (const auto& id : known) {
      // An organisation that cannot be read now keeps its previous status.
      if (const auto active = read_active(id)) updates.emplace_back(id, *active);
    }
  } else {
    for (const auto& change : changes.changes) {
      if (const auto id = organisation_of(change.after.path)) {
        updates.emplace_back(*id, active_in(change.after));
      }
    }
  }
  if (updates.empty()) return;
  std::vector<std::string> flips;
  {
    std::unique_lock lock(mutex_);
    ++updates_;
    for (const auto& [id, active] : updates) {
      const auto [it, added] = active_.try_emplace(id, active);
      if (!added && it->second != active) {
        it->second = active;
        flips.push_back(id);
      } else if (added && !active) {
        flips.push_back(id);  // nobody had asked yet; a live target may still need to stop
      }
    }
  }
  // The lock is already released here, so a listener may call is_active without deadlocking on
  // mutex_.
  if (flipped_) {
    for (const auto& id : flips) flipped_(id);
  }
}

}  // namespace quorvel::rules
