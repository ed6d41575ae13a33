/*
 * Gives each gift test its own server process over a fresh, seeded data directory, and wraps the
 * HTTP requests made in a member's name. Writes and reads go through one request helper that adds
 * the member's token, and callables through a second one; the other helpers reduce the answers to
 * a code, a document's data or a list. The data directory, the tokens and the server are shared by
 * all of them, so seeding and minting come before the server starts. Completion happens after a
 * write is answered, which is why reads of its effects go through a polling helper.
 */
#include "gifts/gifts_fixture.h"

#include "store/store.h"
#include "support/documents.h"
#include "support/seeded_data.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace quorvel::testing {

using functions::server_timestamp;
using functions::timestamp_value;

void GiftsHttp::SetUp() {
  data_dir_ = fresh_test_dir("gifts");
  // A member's coins are seeded twice, in dovoVodir and in the wallet, and the two must match
  // because balance() compares them. u3 and u4 have neither, which reads as 0.
  seed({
      {"orgs/o1", {{"name", "Acme"}}},
      {"orgs/o2", {{"name", "Other"}}},
      {"orgs/o1/services/sales", {{"name", "Ventes"}, {"parentId", nullptr}}},
      {"orgs/o1/services/north", {{"name", "Nord"}, {"parentId", "sales"}}},
      {"orgs/o1/users/u1",
       {{"displayName", "Léa Dubois"},
        {"photoURL", "https://cdn.example/lea.png"},
        {"dovoVodir", 50},
        {"primaryServiceId", "tech"}}},
      {"orgs/o1/wallets/u1", {{"balance", 50}}},
      {"orgs/o1/users/u2",
       {{"displayName", "Marc Petit"}, {"dovoVodir", 30}, {"primaryServiceId", "tech"}}},
      {"orgs/o1/wallets/u2", {{"balance", 30}}},
      {"orgs/o1/users/u3",
       {{"displayName", "Nora Vente"}, {"serviceIds", {"north"}}, {"primaryServiceId", "north"}}},
      {"orgs/o1/users/u4",
       {{"displayName", "Ancien Membre"}, {"isActive", false}, {"primaryServiceId", "north"}}},
      {"orgs/o1/users/u5",
       {{"displayName", "Paul Martin"}, {"dovoVodir", 20}, {"primaryServiceId", "tech"}}},
      {"orgs/o1/wallets/u5", {{"balance", 20}}},
      {"orgs/o2/users/x1", {{"displayName", "Zoé Autre"}, {"dovoVodir", 100}}},
      {"orgs/o2/wallets/x1", {{"balance", 100}}},
  });
  for (const char* uid : {"u1", "u2", "u3", "u4", "u5"})
    tokens_[uid] = mint_token(data_dir_, uid, "o1");
  // A valid token, but for the other organisation, so x1 can stand for an outsider who is properly
  // signed in.
  tokens_["x1"] = mint_token(data_dir_, "x1", "o2");
  // Started last, so the server finds its directory already filled.
  server_ =
      std::make_unique<ServerProcess>(std::vector<std::string>{"--data-dir", data_dir_.string()});
}

// The server goes first, so its directory isn't deleted while it is still in use.
void GiftsHttp::TearDown() {
  server_.reset();
  std::filesystem::remove_all(data_dir_);
}

void GiftsHttp::seed(const std::vector<std::pair<std::string, json>>& documents) {
  seed_documents(data_dir_, documents);
}

// Throws std::out_of_range for a uid that SetUp minted no token for, so a mistyped member stops
// the test instead of sending an anonymous request.
nlohmann::json GiftsHttp::call(const std::string& name, const json& body, const std::string& uid) {
  const auto answer =
      http_request(server_->port(), "POST", "/v1/" + name, body.dump(),
                   {"Content-Type: application/json", "Authorization: Bearer " + tokens_.at(uid)});
  return json::parse(answer.body, nullptr, false);
}

// Callables expect their arguments inside a "data" envelope, which is added here; callers pass the
// bare arguments.
nlohmann::json GiftsHttp::function(const std::string& name, const json& data,
                                   const std::string& uid) {
  const auto answer =
      http_request(server_->port(), "POST", "/functions/" + name, json{{"data", data}}.dump(),
                   {"Content-Type: application/json", "Authorization: Bearer " + tokens_.at(uid)});
  return json::parse(answer.body, nullptr, false);
}

// "ok" stands for an answer without an error. An error that has no code gives "?", so it can't be
// mistaken for success or for an expected code.
std::string GiftsHttp::code_of(const json& answer) {
  return answer.contains("error") ? answer["error"].value("code", "?") : "ok";
}

std::string GiftsHttp::message_of(const json& answer) {
  return answer.contains("error") ? answer["error"].value("message", "") : "";
}

std::string GiftsHttp::commit(const json& writes, const std::string& uid) {
  return code_of(call("commit", {{"writes", writes}}, uid));
}

// The precondition makes this a true creation: a path that already holds a document is refused,
// not overwritten.
std::string GiftsHttp::create(const std::string& path, const json& data, const std::string& uid) {
  return commit(
      json::array(
          {{{"op", "set"}, {"path", path}, {"data", data}, {"precondition", {{"exists", false}}}}}),
      uid);
}

std::string GiftsHttp::update(const std::string& path, const json& fields, const std::string& uid) {
  return commit(json::array({{{"op", "update"}, {"path", path}, {"fields", fields}}}), uid);
}

// Null covers both an absent document and a refused read; read_code() tells the two apart.
nlohmann::json GiftsHttp::data_at(const std::string& path, const std::string& uid) {
  const auto answer = call("get", {{"path", path}}, uid);
  return answer.contains("document") ? answer["document"].value("data", json(nullptr))
                                     : json(nullptr);
}

std::string GiftsHttp::read_code(const std::string& path, const std::string& uid) {
  return code_of(call("get", {{"path", path}}, uid));
}

// Up to 150 reads at 100 ms, about 15 seconds. The last data is returned even if the condition
// never held, so callers must check it themselves, and the condition must accept null.
nlohmann::json GiftsHttp::await(const std::string& path, const std::string& uid,
                                const std::function<bool(const json&)>& done) {
  json seen = nullptr;
  for (int i = 0; i < 150; ++i) {
    seen = data_at(path, uid);
    if (done(seen)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return seen;
}

// Looks only in organisation o1. A missing document or field counts as 0, and a disagreement fails
// the test without stopping it.
std::int64_t GiftsHttp::balance(const std::string& uid) {
  const auto wallet = data_at("orgs/o1/wallets/" + uid, uid);
  const auto profile = data_at("orgs/o1/users/" + uid, uid);
  // The type of the default decides what value() returns, so the 64-bit zero keeps the balance
  // from being read as an int.
  const auto from_wallet = wallet.is_object() ? wallet.value("balance", std::int64_t{0}) : 0;
  const auto from_profile = profile.is_object() ? profile.value("dovoVodir", std::int64_t{0}) : 0;
  EXPECT_EQ(from_wallet, from_profile) << uid << ": wallet and profile disagree";
  return from_wallet;
}

// Keyed by entry id, so a test can look up the entry of a gift by the gift's own id and count
// entries with size().
nlohmann::json GiftsHttp::ledger(const std::string& uid) {
  const auto listed =
      call("query", {{"query", {{"collection", "orgs/o1/users/" + uid + "/ledger"}}}}, uid);
  json entries = json::object();
  for (const auto& d : listed.value("documents", json::array())) {
    entries[d["id"].get<std::string>()] = d["data"];
  }
  return entries;
}

nlohmann::json GiftsHttp::notifications(const std::string& uid) {
  const auto listed =
      call("query", {{"query", {{"collection", "orgs/o1/users/" + uid + "/notifications"}}}}, uid);
  json found = json::array();
  for (const auto& d : listed.value("documents", json::array())) found.push_back(d["data"]);
  return found;
}

nlohmann::json GiftsHttp::gift_form(const std::string& sender, const std::string& receiver,
                                    std::int64_t amount, const std::string& message) {
  return {{"orgId", "o1"},
          {"senderUid", sender},
          {"receiverUid", receiver},
          {"amount", amount},
          {"message", message},
          {"isPublic", true},
          {"status", "pending"},
          {"thanked", false},
          {"thankMessage", nullptr},
          {"thankedAt", nullptr},
          {"isRead", false},
          {"readAt", nullptr},
          {"createdAt", server_timestamp()}};
}

// One reading of the clock serves both createdAt and updatedAt, so the two are equal in a new pot.
nlohmann::json GiftsHttp::pot_form(std::int64_t deadline_seconds) {
  const auto now = timestamp_value(std::time(nullptr));
  return {{"orgId", "o1"},
          {"organizerUid", "u1"},
          {"organizerName", ""},
          {"organizerPhotoURL", nullptr},
          {"beneficiaryUid", "u3"},
          {"beneficiaryName", "Nora Vente"},
          {"beneficiaryPhotoURL", nullptr},
          {"name", "Anniversaire de Nora"},
          {"occasionType", "birthday"},
          {"introMessage", "Un petit geste pour Nora !"},
          {"audienceType", "organization"},
          {"audienceServiceIds", json::array()},
          {"audienceUserIds", json::array()},
          {"targetUids", json::array()},
          {"targetCount", 0},
          {"totalAmount", 0},
          {"contributionCount", 0},
          {"status", "draft"},
          {"deadline", timestamp_value(deadline_seconds)},
          {"reminderSent", false},
          {"sendProcessed", false},
          {"closedAt", nullptr},
          {"sentAt", nullptr},
          {"createdAt", now},
          {"updatedAt", now}};
}

}  // namespace quorvel::testing
