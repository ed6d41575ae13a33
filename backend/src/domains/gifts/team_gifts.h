// The backend's work on team gifts. Each step is one commit, safe to run again:
// - activate_team_gift (trigger on a new draft): fills the organiser's name and photo and the
//   beneficiary's from their profiles, resolves `targetUids`/`targetCount` from the audience
//   (active members; services take their whole subtree; the beneficiary is never a target, so the
//   pot stays hidden from them), sets `active`, then tells the targets (`teamgift_created`).
// - contribute: one contribution per member (its document id is the contributor's uid), the
//   debit (`spend`, `teamgift_contribute`, key `teamgift_{potId}`), and the pot's total and count,
//   in one commit. Sending the same contribution again answers ok and moves nothing.
// - send_pot: the payout of the total to the beneficiary (`transfer_in`, `teamgift_payout`,
//   celebration `teamgift`) and `sent`, in one commit; a pot already sent answers ok and pays
//   nothing. Then the beneficiary is told (`teamgift_sent`).
// - close_team_gift (job at the deadline): `active` → `closed`; the organiser may still send it.
#pragma once

#include "common/status.h"
#include "store/store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::domains::gifts {

Status activate_team_gift(store::Store& store, const std::string& org_id,
                          const std::string& pot_id);

struct Contribution {
  std::string org_id;
  std::string pot_id;
  std::string uid;  // the contributor
  std::int64_t amount = 0;
  std::string message;  // trimmed
  std::optional<std::string> media_url;
  std::optional<std::string> media_path;
  std::optional<std::string> media_type;  // "photo" or "video"
};

// Errors (French messages, shown as they are): not-found, failed-precondition (not active,
// deadline passed, balance too low, already contributed otherwise), permission-denied (the
// beneficiary, or not invited).
Status contribute(store::Store& store, const Contribution& contribution, std::int64_t now);

// Errors: not-found, permission-denied (not the organiser), failed-precondition (not active or
// closed, no contribution).
Status send_pot(store::Store& store, const std::string& org_id, const std::string& pot_id,
                const std::string& caller_uid);

Status close_team_gift(store::Store& store, const std::string& org_id, const std::string& pot_id);

}  // namespace quorvel::domains::gifts
