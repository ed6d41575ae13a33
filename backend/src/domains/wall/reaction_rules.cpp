/*
 * Checks that a write toggles the caller's own reaction and nothing else. check_reaction_toggle
 * first limits the changed fields, then finds the single emoji that differs, and rebuilds the uid
 * list that the toggle should have produced from the stored one. The written list must equal it
 * and the count must move with it. The helpers read absent fields as empty, so a first reaction
 * follows the same path as later ones.
 */
#include "domains/wall/reaction_rules.h"

#include "rules/field_checks.h"
#include "store/map_fields.h"

#include <algorithm>
#include <set>
#include <string>

namespace quorvel::rules {

namespace {

// Returns a reference into the document, or to a shared empty map when the field is absent or not
// a map. The document must therefore outlive the result.
const store::Map& map_field(const store::Document& document, std::string_view name) {
  static const store::Map kEmpty;
  const auto* value = store::field_of(store::data_of(document), name);
  return value != nullptr && value->is_map() ? value->as_map() : kEmpty;
}

// The uids of one emoji's list; nothing when it holds anything but distinct uids.
std::optional<std::set<std::string>> uids_of(const store::Map& reactions,
                                             const std::string& emoji) {
  const auto it = reactions.find(emoji);
  // An absent entry equals an empty list, so taking back the last reaction may either drop the key
  // or leave an empty list.
  if (it == reactions.end()) return std::set<std::string>{};
  if (!it->second.is_array()) return std::nullopt;
  std::set<std::string> uids;
  for (const auto& uid : it->second.as_array()) {
    if (!uid.is_string() || !uids.insert(uid.as_string()).second) return std::nullopt;
  }
  return uids;
}

std::int64_t count_of(const store::Map& counts, const std::string& emoji) {
  const auto it = counts.find(emoji);
  if (it == counts.end()) return 0;
  // A count that is present but not a whole number becomes -1, which the caller's test for a
  // negative new count refuses.
  return store::whole_number(&it->second).value_or(-1);
}

// The emoji whose entry differs between two maps.
std::set<std::string> changed_entries(const store::Map& before, const store::Map& after) {
  std::set<std::string> keys;
  for (const auto& [key, value] : after) {
    const auto it = before.find(key);
    if (it == before.end() || !store::equals(it->second, value)) keys.insert(key);
  }
  // The first loop finds added and altered keys; removed ones show up only here.
  for (const auto& [key, value] : before) {
    if (!after.contains(key)) keys.insert(key);
  }
  return keys;
}

// The limit is in bytes, not characters. Spaces and control characters are refused, while the
// bytes of multi-byte UTF-8 characters, 0x80 and up, pass. Without the cast, a signed char would
// make those bytes negative and so fail the test.
bool is_emoji_key(const std::string& key) {
  if (key.empty() || key.size() > kMaxEmojiBytes) return false;
  return std::none_of(key.begin(), key.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
  });
}

std::size_t emoji_in_use(const store::Map& reactions) {
  return static_cast<std::size_t>(std::count_if(
      reactions.begin(), reactions.end(),
      [](const auto& e) { return e.second.is_array() && !e.second.as_array().empty(); }));
}

}  // namespace

bool is_reaction_change(const store::Change& change) {
  const auto keys = changed_keys(change);
  // The emptiness test is needed because all_of is true for an empty set, and a write that changes
  // nothing is not a reaction change.
  return !keys.empty() && std::all_of(keys.begin(), keys.end(), [](const std::string& key) {
    return key == "reactions" || key == "reactionCounts";
  });
}

Status check_reaction_toggle(const WriteContext& c) {
  if (!is_reaction_change(c.change)) return deny("Seules les réactions peuvent changer.");
  const auto& reactions_before = map_field(c.change.before, "reactions");
  const auto& reactions_after = map_field(c.change.after, "reactions");
  const auto& counts_before = map_field(c.change.before, "reactionCounts");
  const auto& counts_after = map_field(c.change.after, "reactionCounts");
  const auto emoji = changed_entries(reactions_before, reactions_after);
  if (emoji.size() != 1) return deny("Une réaction à la fois.");
  const std::string& key = *emoji.begin();
  const auto counted = changed_entries(counts_before, counts_after);
  if (counted.size() != 1 || *counted.begin() != key) {
    return deny("Le compteur doit suivre la réaction.");
  }
  if (!is_emoji_key(key)) return deny("Réaction invalide.");
  const auto before = uids_of(reactions_before, key);
  const auto after = uids_of(reactions_after, key);
  if (!before || !after) return deny("Liste de réactions invalide.");
  const std::int64_t count_change = count_of(counts_after, key) - count_of(counts_before, key);
  // The stored list decides the direction of the toggle, not the request. If it holds a and b and
  // the caller is b, the new list must be exactly a and the count must fall by 1; for a caller c
  // it must be a, b and c, with the count up by 1.
  const bool had = before->contains(c.caller.uid);
  auto expected = *before;
  if (had) {
    expected.erase(c.caller.uid);
  } else {
    expected.insert(c.caller.uid);
  }
  if (*after != expected) return deny("On ne réagit qu'en son nom.");
  if (count_change != (had ? -1 : 1) || count_of(counts_after, key) < 0) {
    return deny("Le compteur change d'une unité, avec la liste.");
  }
  // Checked only when this write brings an unused emoji into use. The new list is already in
  // reactions_after, so the 40th emoji passes and the 41st is refused. Removing a reaction, or
  // joining an emoji in use, still works on an item at the limit.
  if (!had && before->empty() && emoji_in_use(reactions_after) > kMaxEmojiPerItem) {
    return deny("Trop de réactions différentes sur cet élément.");
  }
  return allow();
}

}  // namespace quorvel::rules
