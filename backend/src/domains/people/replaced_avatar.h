// A member who sets a new picture leaves the previous file behind: it is removed once the
// profile names the new one. Removing the picture (photoPath null) keeps the file.
#pragma once

#include "store/triggers.h"

#include <functional>
#include <optional>
#include <string>

namespace quorvel::domains {

// The stored file a profile change replaced: the previous `photoPath` when the new one is another
// file, and the previous one lies in the member's own avatar folder.
std::optional<std::string> replaced_avatar(const store::OutboxEvent& event);

void register_replaced_avatar_removal(store::TriggerRegistry& triggers,
                                      std::function<Status(const std::string&)> remove_file);

}  // namespace quorvel::domains
