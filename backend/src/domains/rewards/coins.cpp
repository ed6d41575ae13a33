#include "domains/rewards/coins.h"

#include "functions/documents.h"
#include "store/write.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace quorvel::functions::rewards {

namespace {

// Enough for dozens of movements racing on one wallet; each attempt re-reads what changed.
constexpr int kMaxAttempts = 64;

struct Paths {
  std::string profile;
  std::string wallet;
  std::string ledger_entry;
};

Paths paths_of(const CoinMovement& m) {
  const std::string org = "orgs/" + m.org_id;
  return {org + "/users/" + m.uid, org + "/wallets/" + m.uid,
          org + "/users/" + m.uid + "/ledger/" + m.idempotency_key};
}

nlohmann::json data_of(const store::Document& document) {
  if (!document.exists) return nlohmann::json::object();
  return nlohmann::json::parse(store::encode_map(*document.data));
}

std::optional<std::int64_t> whole_number(const nlohmann::json& data, const char* field) {
  const auto it = data.find(field);
  if (it == data.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) {
    const double value = it->get<double>();
    if (std::isfinite(value) && value == std::floor(value)) return static_cast<std::int64_t>(value);
  }
  return std::nullopt;
}

// The wallet is the book of record; the profile's copy is only used before a wallet exists.
std::int64_t current_balance(const nlohmann::json& wallet, const nlohmann::json& profile) {
  if (auto balance = whole_number(wallet, "balance")) return *balance;
  return whole_number(profile, "dovoVodir").value_or(0);
}

bool has_text(const nlohmann::json& value) { return value.is_string() && !value.empty(); }

// The pending announcement with this credit added. A record already waiting keeps its sources and
// gains this one; a caption survives only when both credits had one (otherwise the overlay builds
// its caption from the sources, which then names both).
nlohmann::json merged_celebration(const nlohmann::json& wallet, const Celebration& celebration,
                                  std::int64_t amount) {
  const nlohmann::json details = celebration.details && !celebration.details->empty()
                                     ? nlohmann::json(*celebration.details)
                                     : nlohmann::json(nullptr);
  const auto pending = wallet.find("pendingCelebration");
  const std::int64_t pending_amount = pending != wallet.end() && pending->is_object()
                                          ? whole_number(*pending, "amount").value_or(0)
                                          : 0;
  if (pending_amount <= 0) {
    return {{"amount", amount},
            {"sources", nlohmann::json::array({celebration.source})},
            {"details", details}};
  }
  nlohmann::json sources = nlohmann::json::array();
  if (const auto it = pending->find("sources"); it != pending->end() && it->is_array()) {
    for (const auto& source : *it) {
      if (source.is_string()) sources.push_back(source);
    }
  }
  sources.push_back(celebration.source);
  const auto previous = pending->find("details");
  nlohmann::json merged_details = nullptr;
  if (previous != pending->end() && has_text(*previous) && has_text(details)) {
    merged_details = previous->get<std::string>() + " + " + details.get<std::string>();
  }
  return {{"amount", pending_amount + amount}, {"sources", sources}, {"details", merged_details}};
}

Status validate(const CoinMovement& m) {
  if (m.org_id.empty() || m.uid.empty() || m.idempotency_key.empty() || m.source.empty()) {
    return {Code::kInvalidArgument, "Mouvement de pièces incomplet."};
  }
  for (const auto* id : {&m.org_id, &m.uid, &m.idempotency_key}) {
    if (id->find('/') != std::string::npos) {
      return {Code::kInvalidArgument, "Identifiant invalide dans un mouvement de pièces."};
    }
  }
  if (m.amount <= 0) {
    return {
        Code::kInvalidArgument, "Le montant doit être un entier positif.", {{"field", "amount"}}};
  }
  if (m.celebration && !is_credit(m.type)) {
    return {Code::kInvalidArgument, "Seul un crédit s'annonce."};
  }
  return {};
}

void back_off(int attempt) {
  thread_local std::mt19937 random{std::random_device{}()};
  const int ceiling = std::min(1 << std::min(attempt, 5), 32);
  std::uniform_int_distribution<int> millis(0, ceiling);
  std::this_thread::sleep_for(std::chrono::milliseconds(millis(random)));
}

enum class Outcome { kDone, kRetry };

// One read-check-commit round. Fills `receipt` or `error` when done.
Outcome attempt(store::Store& store, const CoinMovement& m, const Paths& paths,
                CoinReceipt& receipt, std::optional<Status>& error) {
  auto profile = store.get(paths.profile);
  auto wallet = store.get(paths.wallet);
  auto entry = store.get(paths.ledger_entry);
  for (const auto* read : {&profile, &wallet, &entry}) {
    if (!read->ok()) {
      error = read->status();
      return Outcome::kDone;
    }
  }
  if (!profile->exists) {
    error = Status{Code::kNotFound, "Membre introuvable.", {{"uid", m.uid}}};
    return Outcome::kDone;
  }
  const auto wallet_data = data_of(*wallet);
  const std::int64_t balance = current_balance(wallet_data, data_of(*profile));
  if (entry->exists) {  // already paid under this key
    receipt = {balance, false};
    return Outcome::kDone;
  }
  const std::int64_t next = is_credit(m.type) ? balance + m.amount : balance - m.amount;
  if (next < 0) {
    error = Status{Code::kFailedPrecondition,
                   "Solde insuffisant.",
                   {{"balance", balance}, {"amount", m.amount}}};
    return Outcome::kDone;
  }

  nlohmann::json wallet_fields = {{"balance", next}};
  if (m.celebration) {
    wallet_fields["pendingCelebration"] = merged_celebration(wallet_data, *m.celebration, m.amount);
  }
  nlohmann::json ledger_entry = {{"type", ledger_type_name(m.type)},
                                 {"source", m.source},
                                 {"amount", m.amount},
                                 {"createdAt", server_timestamp()}};
  if (!m.description.empty()) ledger_entry["description"] = m.description;

  store::CommitRequest request;
  for (const auto& wire : {update_write(paths.profile, {{"dovoVodir", next}}),
                           set_write(paths.wallet, wallet_fields, true),
                           create_write(paths.ledger_entry, ledger_entry)}) {
    auto write = store::decode_write(wire);
    if (!write.ok()) {
      error = write.status();
      return Outcome::kDone;
    }
    request.writes.push_back(std::move(*write));
  }
  request.reads = {{paths.profile, profile->version},
                   {paths.wallet, wallet->version},
                   {paths.ledger_entry, entry->version}};
  auto committed = store.commit_and_wait(std::move(request));
  if (committed.ok()) {
    receipt = {next, true};
    return Outcome::kDone;
  }
  const auto code = committed.status().code();
  // Another commit changed what was read (or used the same key first): read again.
  if (code == Code::kAborted || code == Code::kAlreadyExists) return Outcome::kRetry;
  error = committed.status();
  return Outcome::kDone;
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

Result<CoinReceipt> move_coins(store::Store& store, const CoinMovement& movement) {
  if (auto invalid = validate(movement); !invalid.ok()) return invalid;
  const Paths paths = paths_of(movement);
  for (int round = 0; round < kMaxAttempts; ++round) {
    if (round > 0) back_off(round);
    CoinReceipt receipt;
    std::optional<Status> error;
    if (attempt(store, movement, paths, receipt, error) == Outcome::kRetry) continue;
    if (error) return *error;
    return receipt;
  }
  return Status{Code::kAborted, "Trop de mouvements simultanés, réessayez."};
}

}  // namespace quorvel::functions::rewards
