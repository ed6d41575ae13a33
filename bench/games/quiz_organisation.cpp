#include "quiz_organisation.h"

#include "admin/platform.h"
#include "auth/id_token.h"
#include "common/clock.h"
#include "store/store.h"
#include "support/documents.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using nlohmann::json;
using quorvel::functions::create_write;

namespace {

constexpr int kCoins = 100;  // five times the entry fee
constexpr std::size_t kWritesPerCommit = 500;

json member(const std::string& uid, const std::string& first, const std::string& last,
            const char* role) {
  return {{"id", uid},
          {"orgId", "o1"},
          {"email", uid + "@bench.example"},
          {"displayName", first + " " + last},
          {"firstName", first},
          {"lastName", last},
          {"role", role},
          {"isManager", false},
          {"primaryServiceId", "s1"},
          {"serviceIds", {"s1"}},
          {"isActive", true},
          {"dovoVodir", kCoins}};
}

json wallet() {
  return {{"balance", kCoins},
          {"giftsToday", 0},
          {"lastGiftDate", nullptr},
          {"pendingCelebration", nullptr}};
}

void seed_documents(const std::filesystem::path& data_dir, int players) {
  auto store = quorvel::store::open_sqlite_store({data_dir});
  if (!store.ok()) throw std::runtime_error(store.status().message());
  quorvel::functions::Documents documents(**store);
  json writes = json::array();
  const auto add = [&](json write) {
    writes.push_back(std::move(write));
    if (writes.size() < kWritesPerCommit) return;
    if (auto done = documents.commit(writes); !done.ok()) throw std::runtime_error(done.message());
    writes = json::array();
  };
  add(create_write("orgs/o1", {{"name", "Bench"}, {"isActive", true}}));
  add(create_write("orgs/o1/services/s1", {{"name", "Service"}, {"parentId", nullptr}}));
  add(create_write("orgs/o1/users/a1", member("a1", "Alice", "Admin", "admin")));
  add(create_write("orgs/o1/wallets/a1", wallet()));
  for (int i = 0; i < players; ++i) {
    const std::string uid = player_uid(i);
    add(create_write("orgs/o1/users/" + uid, member(uid, "Joueur", std::to_string(i), "member")));
    add(create_write("orgs/o1/wallets/" + uid, wallet()));
  }
  if (!writes.empty()) {
    if (auto done = documents.commit(writes); !done.ok()) throw std::runtime_error(done.message());
  }
  (*store)->close();
}

}  // namespace

std::string player_uid(int player) { return "u" + std::to_string(player); }

QuizOrganisation seed_quiz_organisation(const std::filesystem::path& data_dir, int players) {
  seed_documents(data_dir, players);
  auto platform = quorvel::admin::Platform::open(
      quorvel::admin::PlatformSettings::from_environment(data_dir.string()));
  if (!platform.ok()) throw std::runtime_error(platform.status().message());
  const auto& signer = platform.value()->signer();
  const auto mint = [&](const std::string& uid) {
    return signer.mint({uid, uid + "@bench.example", {{"orgId", "o1"}}, 0},
                       quorvel::epoch_seconds());
  };
  QuizOrganisation organisation{mint("a1"), {}};
  organisation.player_tokens.reserve(static_cast<std::size_t>(players));
  for (int i = 0; i < players; ++i) organisation.player_tokens.push_back(mint(player_uid(i)));
  return organisation;
}
