// The people directory at scale: an organisation of N members (5,000 by default) seeded straight
// into the store, then, against the real server, the time from a password sign-in until the
// member list and its name maps are built (what a page needs before it shows colleagues), and the
// time to mark 500 unread notifications read in one commit of the member's own writes.
#include "bench_server.h"
#include "blocking_client.h"
#include "elapsed.h"
#include "percentiles.h"
#include "store/map_fields.h"
#include "store/store.h"
#include "store/write_batch.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// main pipes this to the member command and directory_once signs in with it. It stands inside
// single quotes in a shell command, so it must not contain one.
constexpr const char* kPassword = "Bench-mot-de-passe-1";
// Also the limit of the query in mark_all_read, which must cover the whole seeded set.
constexpr int kNotifications = 500;

// Profiles shaped as the admin commands write them, 500 to a commit, and the reader's unread
// notifications.
void seed_store(const fs::path& data_dir, int members) {
  auto store = quorvel::store::open_sqlite_store({data_dir});
  if (!store.ok()) throw std::runtime_error(store.status().message());
  namespace qs = quorvel::store;
  qs::WriteBatch writes;
  // Starts at 1 because the reader, added by main, makes up the count: 5,000 gives m1 to m4999 and
  // the reader.
  for (int i = 1; i < members; ++i) {
    const std::string uid = "m" + std::to_string(i);
    // The pattern feeds both branches of the name maps: every third member has a pseudo, the
    // others null, and every fiftieth is inactive. With 5,000 members that makes 1,666 pseudos and
    // 99 inactive profiles, spread over 40 service ids.
    writes.create("orgs/o1/users/" + uid,
                  {{"id", uid},
                   {"orgId", "o1"},
                   {"email", uid + "@bench.example"},
                   {"displayName", "Membre " + std::to_string(i)},
                   {"firstName", "Membre"},
                   {"lastName", std::to_string(i)},
                   {"pseudo", i % 3 == 0 ? qs::Value("Pseudo " + std::to_string(i)) : qs::Value()},
                   {"photoURL", nullptr},
                   {"photoPath", nullptr},
                   {"role", "member"},
                   {"isManager", false},
                   {"primaryServiceId", "s" + std::to_string(i % 40)},
                   {"serviceIds", qs::Array{"s" + std::to_string(i % 40)}},
                   {"isActive", i % 50 != 0},
                   {"dovoVodir", 100},
                   {"featuresSeen", qs::Map{}}});
  }
  // Each notification is one second younger than the one before, which gives the newest-first
  // query a definite order, n499 first.
  for (int i = 0; i < kNotifications; ++i) {
    writes.create("orgs/o1/users/reader/notifications/n" + std::to_string(i),
                  {{"type", "gift_received"},
                   {"title", "Tu as reçu un cadeau"},
                   {"body", "Un collègue t'a offert des Veraz."},
                   {"isRead", false},
                   {"readAt", nullptr},
                   {"createdAt", qs::time_value(1'750'000'000 + i)},
                   {"data", qs::Map{}}});
  }
  if (auto done = std::move(writes).commit_in_slices(**store, 500); !done.ok()) {
    throw std::runtime_error(done.message());
  }
  (*store)->close();
}

// Figures of one directory_once call. total_ms is read from the call's first clock reading rather
// than added up, bytes is the size the client reports for the member list, and active is the
// number of names kept.
struct DirectoryRun {
  double sign_in_ms;
  double list_ms;
  double maps_ms;
  double total_ms;
  std::size_t bytes;
  std::size_t active;
};

// Sign-in, the whole users collection (one query, as the directory reads it), then the maps the
// pages use: active members by id with their shown name and picture.
DirectoryRun directory_once(std::uint16_t port) {
  BlockingClient client(port);
  const auto start = Clock::now();
  const json session =
      client.post("/v1/auth/signIn", {{"email", "reader@bench.example"}, {"password", kPassword}})
          .body;
  // A missing idToken becomes an empty string, so a refused sign-in stops here with the server's
  // answer instead of failing later at the query.
  const std::string token = session.value("idToken", "");
  if (token.empty()) throw std::runtime_error("sign-in failed: " + session.dump());
  const double sign_in = millis_since(start);
  const auto list_start = Clock::now();
  // The query has no filter and no limit, so inactive members are asked for too and dropped only
  // while the maps are built.
  const JsonAnswer users =
      client.post("/v1/query", {{"query", {{"collection", "orgs/o1/users"}}}}, token);
  const double list = millis_since(list_start);
  const auto maps_start = Clock::now();
  std::map<std::string, std::pair<std::string, std::string>> names;
  for (const auto& document : users.body.at("documents")) {
    const auto& data = document.at("data");
    if (!data.value("isActive", false)) continue;
    // An absent pseudo and a null one both end as null here and fall back to displayName: m3 shows
    // as Pseudo 3, m4 as Membre 4.
    const auto pseudo = data.value("pseudo", json(nullptr));
    // data is const, and nlohmann's const operator[] needs the key to exist, so photoURL is read
    // directly only after value() has shown that it holds a string.
    names[document.at("id").get<std::string>()] = {
        pseudo.is_string() ? pseudo.get<std::string>() : data.value("displayName", ""),
        data.value("photoURL", json(nullptr)).is_string() ? data["photoURL"].get<std::string>()
                                                          : ""};
  }
  const double maps = millis_since(maps_start);
  return {sign_in, list, maps, millis_since(start), users.bytes, names.size()};
}

// The member's unread notifications (newest first), then every one marked read in one commit.
std::pair<double, std::size_t> mark_all_read(std::uint16_t port, const std::string& token) {
  BlockingClient client(port);
  const auto start = Clock::now();
  const json unread =
      client
          .post("/v1/query",
                {{"query",
                  {{"collection", "orgs/o1/users/reader/notifications"},
                   {"where", {{{"field", {"isRead"}}, {"op", "=="}, {"value", false}}}},
                   {"orderBy", {{{"field", {"createdAt"}}, {"direction", "desc"}}}},
                   {"limit", kNotifications}}}},
                token)
          .body;
  json writes = json::array();
  // at() throws when the answer has no documents, so a refused query cannot pass for an empty
  // list.
  for (const auto& document : unread.at("documents")) {
    writes.push_back({{"op", "update"},
                      {"path", document.at("path")},
                      {"fields",
                       {{{"path", {"isRead"}}, {"value", true}},
                        {{"path", {"readAt"}}, {"value", {{"$serverTimestamp", true}}}}}}});
  }
  const json answer = client.post("/v1/commit", {{"writes", writes}}, token).body;
  if (!answer.contains("writeResults")) throw std::runtime_error("commit: " + answer.dump());
  // The time takes in the query and the building of the writes as well as the commit.
  return {millis_since(start), writes.size()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: people_bench <quorvel-server> [members] [runs]\n";
    return 2;
  }
  const std::string binary = argv[1];
  const int members = argc > 2 ? std::stoi(argv[2]) : 5000;
  const int runs = argc > 3 ? std::stoi(argv[3]) : 5;
  const fs::path data_dir = fresh_data_dir("quorvel-people-bench");
  create_bench_org(binary, data_dir);
  // The reader needs an account with a password for the sign-in, where the seeded members are only
  // profile documents. Only standard output is dropped, so the command's error messages still
  // show.
  run_command("echo '" + std::string(kPassword) + "' | " +
              admin_command(binary, data_dir,
                            "member add --org o1 --uid reader --email reader@bench.example "
                            "--first-name Lecteur --password-stdin") +
              " >/dev/null");
  const auto seed_start = Clock::now();
  seed_store(data_dir, members);
  std::printf("seeded %d members and %d unread notifications in %.0f ms\n", members, kNotifications,
              millis_since(seed_start));

  Server server = start_server(binary, data_dir);
  int status = 0;
  // Errors are caught here so that the server is stopped and the folder removed on failure too.
  try {
    std::vector<double> totals;
    DirectoryRun last{};
    // With the default of 5 runs the loop makes 6 and the percentiles rest on the last 5, while
    // last keeps the split of the final run only.
    for (int i = 0; i < runs + 1; ++i) {
      last = directory_once(server.port);
      if (i == 0) continue;  // the first run warms the server's caches
      totals.push_back(last.total_ms);
    }
    const auto figures = percentiles_of(totals);
    std::printf(
        "directory of %d members (%zu active, %.1f MiB of JSON), %d runs after one warm-up:\n"
        "  sign-in %.1f ms, member list %.1f ms, name maps %.1f ms (last run)\n"
        "  sign-in to name maps: median %.1f ms, worst %.1f ms (target 1000 ms)\n",
        members, last.active, static_cast<double>(last.bytes) / (1024.0 * 1024.0), runs,
        last.sign_in_ms, last.list_ms, last.maps_ms, figures.p50_ms, figures.max_ms);

    // A minted token keeps a second sign-in out of the marking time.
    const std::string token = mint_token(binary, data_dir, "reader");
    auto [mark_ms, marked] = mark_all_read(server.port, token);
    std::printf("marked %zu unread notifications read in one commit: %.1f ms\n", marked, mark_ms);
  } catch (const std::exception& error) {
    std::cerr << "people bench failed: " << error.what() << "\n";
    status = 1;
  }
  stop_server(server);
  fs::remove_all(data_dir);
  return status;
}
