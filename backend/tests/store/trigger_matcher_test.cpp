// Which writes a trigger hears: its pattern and kinds, and, for updates, the fields it watches.
#include "store/triggers.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvel::store {
namespace {

// Builds one side of a write. Without data the document does not exist and its data pointer stays
// null, which is how the cases below express a creation (absent before) or a deletion (absent
// after).
Document document(const std::string& path, std::optional<Map> data) {
  Document d;
  d.path = path;
  d.exists = data.has_value();
  if (data) d.data = std::make_shared<const Map>(std::move(*data));
  return d;
}

TEST(TriggerMatcher, UpdatesReachAWatchingTriggerOnlyWhenAWatchedFieldChanged) {
  TriggerRegistry registry;
  const auto none = [](const OutboxEvent&) { return Status::Ok(); };
  registry.on("every-write", "orgs/{orgId}/users/{uid}", kOnCreate | kOnUpdate | kOnDelete, none);
  registry.on("name-or-photo", "orgs/{orgId}/users/{uid}", kOnCreate | kOnUpdate | kOnDelete, none,
              {"displayName", "photoURL"});
  const auto matcher = registry.matcher();
  const std::string path = "orgs/o1/users/u1";
  // photoURL is present but null, so that the cases can tell a null field from a removed one.
  const Map lea = {{"displayName", "Léa"}, {"photoURL", nullptr}, {"dovoVodir", 10}};

  struct Case {
    const char* name;
    std::optional<Map> before;
    std::optional<Map> after;
    std::vector<std::string> heard;
  };
  Map richer = lea;
  richer["dovoVodir"] = 90;
  Map renamed = lea;
  renamed["displayName"] = "Léa D.";
  Map photographed = lea;
  photographed["photoURL"] = "https://cdn.example/lea.png";
  // Going from null to missing must count as a change of the watched field.
  Map without_photo = lea;
  without_photo.erase("photoURL");
  // 10 becomes 10.0, an equal number: a trigger with no field list hears the update even though no
  // value changed.
  Map same_number = lea;
  same_number["dovoVodir"] = 10.0;
  const std::vector<Case> cases = {
      {"a creation", std::nullopt, lea, {"every-write", "name-or-photo"}},
      {"a deletion", lea, std::nullopt, {"every-write", "name-or-photo"}},
      {"another field", lea, richer, {"every-write"}},
      {"the same value again", lea, same_number, {"every-write"}},
      {"a watched field", lea, renamed, {"every-write", "name-or-photo"}},
      {"null to a text", lea, photographed, {"every-write", "name-or-photo"}},
      {"a watched field removed", lea, without_photo, {"every-write", "name-or-photo"}},
  };
  // The lists are compared with their order, so the names must come back as listed, every-write
  // first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(matcher({document(path, c.before), document(path, c.after)}), c.heard);
  }
  // Same organisation but services instead of users: the pattern's fixed segments must match too,
  // even for a creation.
  EXPECT_TRUE(
      matcher({document("orgs/o1/services/s1", std::nullopt), document("orgs/o1/services/s1", lea)})
          .empty());
}

}  // namespace
}  // namespace quorvel::store
