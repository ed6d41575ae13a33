/*
 * Plans a coin movement as reads, checks and queued writes on one transaction round. move_coins()
 * runs plan() in a transaction of its own, while plan_movement() runs it in a round the caller
 * commits. Both first call validate() and then paths_of(), which relies on ids already checked.
 * plan() derives the new balance, the week's net change and any pending announcement from the
 * documents it has just read, so nothing carries over from one attempt to the next.
 */
#include "domains/rewards/coins.h"

#include "common/clock.h"
#include "rules/iso_week.h"
#include "store/map_fields.h"
#include "store/path.h"
#include "store/run_transaction.h"
#include "store/write.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvel::functions::rewards {

namespace {

using store::data_of;
using store::field_of;
using store::whole_number;

struct Paths {
  store::ResourcePath profile;
  store::ResourcePath wallet;
  store::ResourcePath ledger_entry;
};

// Joins raw ids into paths, so validate() must have refused empty ids and slashes before. The
// idempotency key becomes the ledger entry's id, which is how a second call with the same key
// finds the first one's entry.
Result<Paths> paths_of(const CoinMovement& m) {
  const std::string org = "orgs/" + m.org_id;
  ASSIGN_OR_RETURN(auto profile, store::parse_document_path(org + "/users/" + m.uid));
  ASSIGN_OR_RETURN(auto wallet, store::parse_document_path(org + "/wallets/" + m.uid));
  ASSIGN_OR_RETURN(auto entry, store::parse_document_path(org + "/users/" + m.uid + "/ledger/" +
                                                          m.idempotency_key));
  return Paths{std::move(profile), std::move(wallet), std::move(entry)};
}

// The wallet is the book of record; the profile's copy is only used before a wallet exists.
std::int64_t current_balance(const store::Map* wallet, const store::Map* profile) {
  // A wallet without a whole-number balance counts as having none, and with neither figure the
  // balance is 0.
  if (auto balance = whole_number(field_of(wallet, "balance"))) return *balance;
  return whole_number(field_of(profile, "dovoVodir")).value_or(0);
}

bool has_text(const store::Value* value) {
  return value != nullptr && value->is_string() && !value->as_string().empty();
}

// The pending announcement with this credit added. A record already waiting keeps its sources and
// gains this one; a caption survives only when both credits had one (otherwise the overlay builds
// its caption from the sources, which then names both).
store::Map merged_celebration(const store::Map* wallet, const Celebration& celebration,
                              std::int64_t amount) {
  const store::Value details = celebration.details && !celebration.details->empty()
                                   ? store::Value(*celebration.details)
                                   : store::Value(nullptr);
  const auto* pending = field_of(wallet, "pendingCelebration");
  const store::Map* pending_data =
      pending != nullptr && pending->is_map() ? &pending->as_map() : nullptr;
  const std::int64_t pending_amount = whole_number(field_of(pending_data, "amount")).value_or(0);
  // Nothing is waiting when the amount is absent or not positive, so the announcement starts
  // afresh. With 20 pending from checkin and a gift of 50, the code below gives 70 and the sources
  // checkin, gift.
  if (pending_amount <= 0) {
    return {{"amount", amount},
            {"sources", store::Array{store::Value(celebration.source)}},
            {"details", details}};
  }
  store::Array sources;
  if (const auto* previous = field_of(pending_data, "sources");
      previous != nullptr && previous->is_array()) {
    for (const auto& source : previous->as_array()) {
      if (source.is_string()) sources.push_back(source);
    }
  }
  sources.emplace_back(celebration.source);
  const auto* previous_details = field_of(pending_data, "details");
  store::Value merged_details = nullptr;
  // With captions A and B the result is A + B; with only one of them it stays null.
  if (has_text(previous_details) && has_text(&details)) {
    merged_details = previous_details->as_string() + " + " + details.as_string();
  }
  return {{"amount", pending_amount + amount},
          {"sources", std::move(sources)},
          {"details", std::move(merged_details)}};
}

// The wallet's net change over the current ISO week (UTC): a week already over starts again
// from this movement.
store::Map week_change(const store::Map* wallet, std::int64_t delta) {
  // 86400 is the seconds in a day, so the division gives whole days since the epoch.
  const std::string week = rules::iso_week_of_day(epoch_seconds() / 86400).key();
  const auto* previous = field_of(wallet, "weekChange");
  const store::Map* previous_data =
      previous != nullptr && previous->is_map() ? &previous->as_map() : nullptr;
  const auto* previous_week = field_of(previous_data, "week");
  // The delta is signed: after +30 this week, a debit of 20 gives 10, while the same debit in a
  // new week gives -20.
  std::int64_t amount = delta;
  if (previous_week != nullptr && previous_week->is_string() &&
      previous_week->as_string() == week) {
    amount += whole_number(field_of(previous_data, "amount")).value_or(0);
  }
  return {{"week", week}, {"amount", amount}};
}

Status validate(const CoinMovement& m) {
  if (m.org_id.empty() || m.uid.empty() || m.idempotency_key.empty() || m.source.empty()) {
    return {Code::kInvalidArgument, "Mouvement de pièces incomplet."};
  }
  // A slash would add a segment and make the path name another document.
  for (const auto* id : {&m.org_id, &m.uid, &m.idempotency_key}) {
    if (id->find('/') != std::string::npos) {
      return {Code::kInvalidArgument, "Identifiant invalide dans un mouvement de pièces."};
    }
  }
  // The direction comes from the type, so a negative amount is refused here instead of turning a
  // debit into a credit.
  if (m.amount <= 0) {
    return {
        Code::kInvalidArgument, "Le montant doit être un entier positif.", {{"field", "amount"}}};
  }
  if (m.celebration && !is_credit(m.type)) {
    return {Code::kInvalidArgument, "Seul un crédit s'annonce."};
  }
  return {};
}

// One read-check-write round: the receipt, with the writes queued in `round`.
Result<CoinReceipt> plan(store::TransactionRound& round, const CoinMovement& m,
                         const Paths& paths) {
  ASSIGN_OR_RETURN(const auto profile, round.get(paths.profile.text));
  ASSIGN_OR_RETURN(const auto wallet, round.get(paths.wallet.text));
  ASSIGN_OR_RETURN(const auto entry, round.get(paths.ledger_entry.text));
  if (!profile.exists) return Status{Code::kNotFound, "Membre introuvable.", {{"uid", m.uid}}};
  const std::int64_t balance = current_balance(data_of(wallet), data_of(profile));
  // Comes before the balance check, so repeating a debit that was already made succeeds even when
  // too few coins remain for it.
  if (entry.exists) return CoinReceipt{balance, false};  // already paid under this key
  // A debit of 50 from 30 gives -20 and is refused before anything is queued; a debit of 30 gives
  // 0 and passes.
  const std::int64_t next = is_credit(m.type) ? balance + m.amount : balance - m.amount;
  if (next < 0) {
    return Status{Code::kFailedPrecondition,
                  "Solde insuffisant.",
                  {{"balance", balance}, {"amount", m.amount}}};
  }

  store::Map wallet_fields{{"balance", next},
                           {"weekChange", week_change(data_of(wallet), next - balance)}};
  if (m.celebration) {
    wallet_fields["pendingCelebration"] =
        merged_celebration(data_of(wallet), *m.celebration, m.amount);
  }
  store::Map ledger_entry{{"type", ledger_type_name(m.type)},
                          {"source", m.source},
                          {"amount", m.amount},
                          {"createdAt", store::server_timestamp()}};
  if (!m.description.empty()) ledger_entry["description"] = m.description;

  // The profile and the wallet get the same figure, and the ledger entry goes into the same round
  // as the proof that the key was used.
  round.write(store::update_write(paths.profile, {{{"dovoVodir"}, next}}));
  round.write(store::set_write(paths.wallet, std::move(wallet_fields), true));
  round.write(store::create_write(paths.ledger_entry, std::move(ledger_entry)));
  return CoinReceipt{next, true};
}

}  // namespace

const char* ledger_type_name(LedgerType type) {
  switch (type) {
    case LedgerType::kEarn:
      return "earn";
    case LedgerType::kSpend:
      return "spend";
    case LedgerType::kTransferIn:
      return "transfer_in";
    case LedgerType::kTransferOut:
      return "transfer_out";
  }
  return "earn";
}

bool is_credit(LedgerType type) {
  return type == LedgerType::kEarn || type == LedgerType::kTransferIn;
}

// Commits nothing: the queued writes take effect with the caller's round.
Result<CoinReceipt> plan_movement(store::TransactionRound& round, const CoinMovement& movement) {
  if (auto invalid = validate(movement); !invalid.ok()) return invalid;
  ASSIGN_OR_RETURN(const Paths paths, paths_of(movement));
  return plan(round, movement, paths);
}

Result<CoinReceipt> move_coins(store::Store& store, const CoinMovement& movement) {
  if (auto invalid = validate(movement); !invalid.ok()) return invalid;
  ASSIGN_OR_RETURN(const Paths paths, paths_of(movement));
  // May run several times, so plan() must have no effect besides the writes it queues.
  auto receipt = store::run_transaction<CoinReceipt>(
      store, [&](store::TransactionRound& round) { return plan(round, movement, paths); });
  // Only an abort gets its message replaced; other errors pass through unchanged.
  if (!receipt.ok() && receipt.status().code() == Code::kAborted) {
    return Status{Code::kAborted, "Trop de mouvements simultanés, réessayez."};
  }
  return receipt;
}

}  // namespace quorvel::functions::rewards
