// The allowed-services rule on the table of cases the web client's rule is also run on.
#include "domains/stats/allowed_scopes.h"
#include "support/stats_cases_path.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace quorvel::functions::stats {
namespace {

TEST(AllowedScopes, SameAnswersAsTheClientOnTheSharedTable) {
  const std::filesystem::path path = QUORVEL_ALLOWED_SCOPES_CASES;
  std::ifstream file(path);
  // Checked before parsing, because the parser throws on an unreadable stream and the path would
  // not be reported.
  ASSERT_TRUE(file.good()) << path;
  const auto table = nlohmann::json::parse(file);
  std::vector<StatsService> services;
  for (const auto& s : table["services"]) {
    // A parentId that is not a string, such as null, becomes the empty string, which stands for a
    // service without a parent.
    services.push_back({.id = s["id"].get<std::string>(),
                        .parent_id = s["parentId"].is_string() ? s["parentId"].get<std::string>()
                                                               : std::string()});
  }
  for (const auto& c : table["cases"]) {
    SCOPED_TRACE(c["name"].get<std::string>());
    const auto& p = c["profile"];
    // The defaults apply to absent keys only; a null in the table would throw a type error.
    const ScopeProfile profile{.role = p.value("role", ""),
                               .is_manager = p.value("isManager", false),
                               .primary_service_id = p.value("primaryServiceId", "")};
    // No list and an empty list are different inputs: null leaves the optional unset, while []
    // gives a list with nothing in it.
    std::optional<std::vector<std::string>> scope_ids;
    if (c["scopeIds"].is_array()) scope_ids = c["scopeIds"].get<std::vector<std::string>>();
    // Vectors are compared, so the order of the ids matters too.
    EXPECT_EQ(allowed_service_ids(profile, services, scope_ids),
              c["expected"].get<std::vector<std::string>>());
  }
}

}  // namespace
}  // namespace quorvel::functions::stats
