/*
 * Deletes a member's former avatar file after a profile update. The trigger passes each update to
 * replaced_avatar, which compares photoPath before and after and names a file only when it is the
 * member's own.
 */
#include "domains/people/replaced_avatar.h"

#include <nlohmann/json.hpp>

namespace quorvel::domains {

namespace {

std::optional<std::string> photo_path(const std::string& wire_data) {
  if (wire_data.empty()) return std::nullopt;
  // With exceptions off, malformed JSON gives a discarded value, which fails the object test.
  const auto data = nlohmann::json::parse(wire_data, nullptr, false);
  if (!data.is_object()) return std::nullopt;
  const auto path = data.find("photoPath");
  if (path == data.end() || !path->is_string()) return std::nullopt;
  return path->get<std::string>();
}

}  // namespace

std::optional<std::string> replaced_avatar(const store::OutboxEvent& event) {
  auto before = photo_path(event.before);
  const auto after = photo_path(event.after);
  if (!before || !after || *before == *after) return std::nullopt;
  const std::string folder =
      "orgs/" + event.params.at("orgId") + "/users/" + event.params.at("uid") + "/avatar/";
  // A path equal to the bare folder is refused too: the remover treats a trailing "/" as a prefix
  // and would delete every avatar.
  if (!before->starts_with(folder) || before->size() == folder.size()) return std::nullopt;
  return before;
}

void register_replaced_avatar_removal(store::TriggerRegistry& triggers,
                                      std::function<Status(const std::string&)> remove_file) {
  if (!remove_file) return;
  triggers.on("people.replaced-avatar", "orgs/{orgId}/users/{uid}", store::kOnUpdate,
              [remove_file = std::move(remove_file)](const store::OutboxEvent& event) {
                const auto replaced = replaced_avatar(event);
                return replaced ? remove_file(*replaced) : Status::Ok();
              });
}

}  // namespace quorvel::domains
