// The one way coins move. Every feature that credits or debits a member calls move_coins(); none
// writes `dovoVodir`, a wallet `balance` or a ledger entry itself.
//
// One movement is one atomic store commit that:
// - refuses a debit that would take the balance below 0 (failed-precondition, nothing written);
// - sets the profile's `dovoVodir` and the wallet's `balance` to the same new value, and the
//   wallet's `weekChange` {`week` ("2025-W07", UTC), `amount`} to the net change of that week;
// - creates the ledger entry orgs/{orgId}/users/{uid}/ledger/{idempotency_key} with `type`,
//   `source`, `amount` (positive), `description` (when given) and `createdAt` (commit time);
// - merges the announcement, when given, into the wallet's `pendingCelebration` (amounts added,
//   sources appended), so that a credit not yet shown to the member is never overwritten.
//
// Idempotent: the ledger entry is created only if absent in the same commit, so calling again with
// the same key (a retried request, a trigger run twice) moves nothing and reports the balance.
// Concurrent movements on one wallet never lose an update: the commit carries the versions it read
// and is retried from fresh reads when another commit got there first.
#pragma once

#include "common/status.h"
#include "store/run_transaction.h"
#include "store/store.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::functions::rewards {

enum class LedgerType { kEarn, kSpend, kTransferIn, kTransferOut };

// "earn", "spend", "transfer_in", "transfer_out".
const char* ledger_type_name(LedgerType type);
// earn and transfer_in add coins; spend and transfer_out remove them.
bool is_credit(LedgerType type);

// What the celebration overlay announces for a credit.
struct Celebration {
  std::string source;                  // celebration key: "checkin", "gift", "zerezuzor", ...
  std::optional<std::string> details;  // the caption, when the sources' labels do not suffice
};

struct CoinMovement {
  std::string org_id;
  std::string uid;
  LedgerType type = LedgerType::kEarn;
  std::int64_t amount = 0;  // coins moved, > 0
  std::string source;       // ledger reason key: "checkin", "event_reward", ...
  std::string description;  // the history row's title; left out when empty
  // The ledger entry's document id: the same key never moves coins twice. Derive it from what
  // is being paid for ("checkin_{checkinId}"), never from a delivery attempt.
  std::string idempotency_key;
  std::optional<Celebration> celebration;  // credits only
};

struct CoinReceipt {
  std::int64_t balance = 0;  // the member's balance after the movement
  bool applied = false;      // false when the key had already been used: nothing moved now
};

// Moves the coins as described above. Errors: invalid-argument (bad amount, key or ids),
// not-found (no member profile), failed-precondition (balance too low; details carry `balance`
// and `amount`), aborted (still conflicting after many attempts), or the store's error.
Result<CoinReceipt> move_coins(store::Store& store, const CoinMovement& movement);

// The same movement planned inside a caller's transaction round, so that a feature commits its
// coins together with its own documents (a gift's debit, credit and status in one commit). Same
// checks and errors; on an error nothing is queued. At most one movement per member per round:
// a second one would not see the first one's balance.
Result<CoinReceipt> plan_movement(store::TransactionRound& round, const CoinMovement& movement);

}  // namespace quorvel::functions::rewards
