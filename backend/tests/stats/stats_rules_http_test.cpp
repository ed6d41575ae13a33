// Who reads the statistics, through a real server: each reader's allowed scopes, and every forged
// or foreign read and write refused. Individual check-ins and flash answers stay their authors'.
#include "support/seeded_data.h"
#include "support/server_binary.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>

namespace quorvel::testing {
namespace {

using nlohmann::json;

class StatsRulesHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    data_dir_ = fresh_test_dir("stats-rules");
    SeedDocuments documents = {
        {"orgs/o1", {{"name", "Acme"}}},
        {"orgs/o2", {{"name", "Autre"}}},
        {"orgs/o1/services/sales", {{"name", "Ventes"}, {"parentId", nullptr}}},
        {"orgs/o1/services/north", {{"name", "Nord"}, {"parentId", "sales"}}},
        {"orgs/o1/services/tech", {{"name", "Tech"}, {"parentId", nullptr}}},
        {"orgs/o1/services/closed", {{"name", "Fermé"}, {"isActive", false}}},
        {"orgs/o1/users/a1", {{"role", "admin"}}},
        {"orgs/o1/users/m1", {{"role", "manager"}, {"primaryServiceId", "sales"}}},
        {"orgs/o1/managerScopes/m1", {{"allServiceIds", {"north"}}}},
        {"orgs/o1/users/m2",
         {{"role", "member"}, {"isManager", true}, {"primaryServiceId", "sales"}}},
        {"orgs/o1/users/m3", {{"role", "manager"}}},
        {"orgs/o1/users/gone", {{"role", "admin"}, {"isActive", false}}},
        {"orgs/o1/users/u1", {{"role", "member"}, {"primaryServiceId", "north"}}},
        {"orgs/o2/users/x1", {{"role", "admin"}}},
        {"orgs/o1/checkins/u1_2025-W10", {{"userId", "u1"}, {"weekKey", "2025-W10"}}},
        {"orgs/o1/zerezuzors/p1/responses/u1", {{"uid", "u1"}, {"answer", "yes"}}},
    };
    for (const char* id : {"pulse_global", "pulse_sales", "pulse_north", "pulse_tech",
                           "pulse_closed", "weekly_north_2025-W10", "analytics_tech"}) {
      documents.emplace_back(std::string("orgs/o1/managerStats/") + id, json{{"pulseScore", 60}});
    }
    seed_documents(data_dir_, documents);
    for (const char* uid : {"a1", "m1", "m2", "m3", "u1", "gone"}) {
      tokens_[uid] = mint_token(data_dir_, uid, "o1");
    }
    tokens_["x1"] = mint_token(data_dir_, "x1", "o2");
    server_ =
        std::make_unique<ServerProcess>(std::vector<std::string>{"--data-dir", data_dir_.string()});
  }

  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(data_dir_);
  }

  std::string code(const std::string& name, const json& body, const std::string& uid) {
    auto answer = http_request(
        server_->port(), "POST", "/v1/" + name, body.dump(),
        {"Content-Type: application/json", "Authorization: Bearer " + tokens_.at(uid)});
    return error_code(json::parse(answer.body, nullptr, false));
  }

  std::filesystem::path data_dir_;
  std::map<std::string, std::string> tokens_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(StatsRulesHttp, ReadersSeeTheirScopesAndNothingElse) {
  struct Case {
    const char* caller;
    const char* doc;  // under orgs/o1/managerStats/, or a full path when it starts with "orgs/"
    const char* expected;
  };
  const std::vector<Case> reads = {
      {"a1", "pulse_global", "ok"},
      {"a1", "pulse_tech", "ok"},
      {"a1", "weekly_north_2025-W11", "ok"},  // missing: read as absent, not refused
      // A manager with a scope document: its list only, never the organisation.
      {"m1", "pulse_north", "ok"},
      {"m1", "weekly_north_2025-W10", "ok"},
      {"m1", "weekly_north_2025-W11", "ok"},
      {"m1", "pulse_sales", "permission-denied"},
      {"m1", "analytics_tech", "permission-denied"},
      {"m1", "pulse_global", "permission-denied"},
      // An isManager member: the primary service and what lies below it.
      {"m2", "pulse_sales", "ok"},
      {"m2", "pulse_north", "ok"},
      {"m2", "pulse_tech", "permission-denied"},
      {"m2", "pulse_global", "permission-denied"},
      // A manager with neither: every active service, still not the organisation.
      {"m3", "pulse_tech", "ok"},
      {"m3", "pulse_closed", "permission-denied"},
      {"m3", "pulse_global", "permission-denied"},
      // Members, deactivated accounts and other organisations read none.
      {"u1", "pulse_north", "permission-denied"},
      {"gone", "pulse_global", "permission-denied"},
      {"x1", "pulse_north", "permission-denied"},
      // Forged ids.
      {"a1", "weekly_north_2025-13", "permission-denied"},
      {"a1", "weekly_north_2025-W54", "permission-denied"},
      {"a1", "other_north", "permission-denied"},
      {"a1", "pulse_", "permission-denied"},
      // Individual answers stay their authors'.
      {"u1", "orgs/o1/checkins/u1_2025-W10", "ok"},
      {"m1", "orgs/o1/checkins/u1_2025-W10", "permission-denied"},
      {"a1", "orgs/o1/checkins/u1_2025-W10", "permission-denied"},
      {"a1", "orgs/o1/zerezuzors/p1/responses/u1", "permission-denied"},
      {"m1", "orgs/o1/zerezuzors/p1/responses/u1", "permission-denied"},
  };
  for (const auto& c : reads) {
    const std::string doc = c.doc;
    const std::string path = doc.starts_with("orgs/") ? doc : "orgs/o1/managerStats/" + doc;
    EXPECT_EQ(code("get", {{"path", path}}, c.caller), c.expected) << c.caller << " " << path;
  }
  // Nobody lists the statistics or writes them.
  for (const char* uid : {"a1", "m1", "u1"}) {
    EXPECT_EQ(code("query", {{"query", {{"collection", "orgs/o1/managerStats"}}}}, uid),
              "permission-denied")
        << uid;
    for (const char* op : {"set", "delete"}) {
      json write = {{"op", op}, {"path", "orgs/o1/managerStats/pulse_north"}};
      if (std::string(op) == "set") write["data"] = {{"pulseScore", 100}};
      EXPECT_EQ(code("commit", {{"writes", {write}}}, uid), "permission-denied") << uid << op;
    }
  }
}

}  // namespace
}  // namespace quorvel::testing
