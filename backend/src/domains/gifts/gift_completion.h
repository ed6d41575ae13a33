// The backend's processing of a filed peer gift, run by the trigger on its creation.
//
// In one commit: the sender's debit (transfer_out) and the receiver's credit (transfer_in), both
// with reason `gift` and the gift's id as ledger key; the sender wallet's day count; the names and
// photos of both members from their profiles; `status` "completed" with empty reactions and no
// comments. A gift that can no longer be paid (balance spent meanwhile, daily limit, a receiver
// who left, bounds changed) is marked "failed" with its French `failureReason`, and nothing moves.
// A gift no longer pending is left as it is, so a replayed event moves nothing; the receiver's
// `gift_received` notification is sent once either way.
#pragma once

#include "common/status.h"
#include "store/store.h"

#include <cstdint>
#include <string>

namespace quorvel::domains::gifts {

enum class GiftOutcome : std::uint8_t { kCompleted, kFailed, kAlreadyProcessed, kMissing };

Result<GiftOutcome> complete_gift(store::Store& store, const std::string& org_id,
                                  const std::string& gift_id);

// After the receiver's thanks: the sender's `gift_thanked` notification, once.
Status notify_thanks(store::Store& store, const std::string& org_id, const std::string& gift_id);

}  // namespace quorvel::domains::gifts
