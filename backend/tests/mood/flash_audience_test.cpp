// The audience of a flash mood: expanding the chosen services downwards (targetCount) and walking
// up from a member's service (the answer rule) give the same answer on every service of a tree.
#include "domains/mood/flash_audience.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvel::functions::mood {
namespace {

// root ─┬─ sales ─┬─ sales-north ── sales-north-x
//       │         └─ sales-old (inactive) ── sales-old-child
//       └─ tech
const std::vector<ServiceNode> kTree = {
    {"root", "", true},
    {"sales", "root", true},
    {"sales-north", "sales", true},
    {"sales-north-x", "sales-north", true},
    {"sales-old", "sales", false},
    {"sales-old-child", "sales-old", true},
    {"tech", "root", true},
};

// Stands in for the store with a fixed tree. The tree is copied into the lambda, so the lookup
// stays valid after the argument is gone. An id that is not in the tree gives an ok result with
// exists left unset, not an error.
ServiceLookup lookup_of(const std::vector<ServiceNode>& tree) {
  return [tree](std::string_view path) -> Result<store::Document> {
    store::Document document;
    document.path = std::string(path);
    // Only the last part of the path is compared, so the organisation in front of it plays no
    // role.
    const std::string id(path.substr(path.rfind('/') + 1));
    for (const auto& node : tree) {
      if (node.id != id) continue;
      store::Map data{{"isActive", node.active}};
      // The root gets no parentId at all, which is where a walk upwards ends.
      if (!node.parent_id.empty()) data["parentId"] = node.parent_id;
      document.exists = true;
      document.data = std::make_shared<const store::Map>(std::move(data));
    }
    return document;
  };
}

TEST(FlashAudience, ExpansionAndWalkUpAgree) {
  const std::map<std::string, std::vector<std::string>> chosen_sets = {
      {"sales", {"sales"}},
      {"sales-old (inactive, chosen itself)", {"sales-old"}},
      {"tech and sales-north", {"tech", "sales-north"}},
      {"root", {"root"}},
  };
  for (const auto& [name, chosen] : chosen_sets) {
    SCOPED_TRACE(name);
    const auto expanded = expand_audience(kTree, chosen);
    // Every service is checked, not only the chosen ones, so a service that just one of the two
    // methods includes is caught as well.
    for (const auto& node : kTree) {
      const auto inside = service_in_audience(lookup_of(kTree), "o1", node.id, chosen);
      ASSERT_TRUE(inside.ok());
      EXPECT_EQ(inside.value(), expanded.contains(node.id)) << node.id;
    }
  }
  // Below an inactive service the audience does not reach; the inactive service itself, chosen,
  // is reached.
  EXPECT_EQ(expand_audience(kTree, {"sales"}),
            (std::set<std::string>{"sales", "sales-north", "sales-north-x"}));
  // The child is active in both calls. It is missing from the audience of sales because its
  // inactive parent cuts it off, and present here because that parent is where the expansion
  // starts.
  EXPECT_EQ(expand_audience(kTree, {"sales-old"}),
            (std::set<std::string>{"sales-old", "sales-old-child"}));
}

TEST(FlashAudience, MembersAreAskedThroughTheirServiceIdsOnly) {
  const Audience sales{.organisation = false, .service_ids = {"sales"}};
  struct Case {
    const char* name;
    store::Map profile;
    bool asked;
  };
  // The first member is reached in two steps up, from sales-north-x to sales-north to sales. The
  // second has the chosen service itself as primary service and is still not asked, because only
  // serviceIds counts.
  const std::vector<Case> cases = {
      {"a sub-service in serviceIds", {{"serviceIds", store::Array{"sales-north-x"}}}, true},
      {"only the primary service", {{"primaryServiceId", "sales"}}, false},
      {"another branch", {{"serviceIds", store::Array{"tech"}}}, false},
      {"no services", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto asked = member_in_audience(lookup_of(kTree), "o1", sales, c.profile);
    ASSERT_TRUE(asked.ok());
    EXPECT_EQ(asked.value(), c.asked);
  }
  // A default Audience covers the whole organisation, so even a member with an empty profile is
  // asked.
  EXPECT_TRUE(member_in_audience(lookup_of(kTree), "o1", Audience{}, {}).value());
}

TEST(FlashAudience, AnonymityFloorIsFiveOrTheOrganisationsHigherOne) {
  // Wraps one threshold value in the settings of an organisation, so that wrong types can be tried
  // as easily as numbers.
  const auto floor_with = [](store::Value threshold) {
    const store::Map org{{"settings", store::Map{{"anonymityThreshold", std::move(threshold)}}}};
    return anonymity_floor(&org);
  };
  // The floor is the larger of 5 and the organisation's threshold: 8 stays 8, while 2 is raised to
  // 5. Without an organisation, or with a threshold that is not a number, it is 5.
  EXPECT_EQ(anonymity_floor(nullptr), 5);
  EXPECT_EQ(floor_with(8), 8);
  EXPECT_EQ(floor_with(2), 5);
  EXPECT_EQ(floor_with("huit"), 5);
}

}  // namespace
}  // namespace quorvel::functions::mood
