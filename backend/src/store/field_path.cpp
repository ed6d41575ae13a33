/*
 * Turns wire field paths into lists of keys and uses them to read, set and delete values in nested
 * maps. Decoding rejects empty paths and empty segments, and the two functions that modify maps
 * rely on that by taking the last segment unchecked.
 */
#include "store/field_path.h"

#include "store/path.h"
#include "store/value_codec.h"

#include <nlohmann/json.hpp>

namespace quorvel::store {

Result<FieldPath> decode_field_path(const nlohmann::json& json) {
  FieldPath path;
  // The string form cannot name a key that contains a dot; the array form can. "a..b" splits into
  // "a", "" and "b", and the empty segment is refused below, as is an empty string.
  if (json.is_string()) {
    const auto& text = json.get_ref<const std::string&>();
    std::size_t start = 0;
    while (true) {
      const auto dot = text.find('.', start);
      path.push_back(
          text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
  } else if (json.is_array()) {
    for (const auto& segment : json) {
      if (!segment.is_string())
        return invalid_argument("Chemin de champ : segments textuels attendus.");
      path.push_back(segment.get<std::string>());
    }
  } else {
    return invalid_argument("Chemin de champ : tableau ou texte attendu.");
  }
  if (path.empty() || path.size() > kMaxDepth) return invalid_argument("Chemin de champ invalide.");
  for (const auto& segment : path) {
    if (segment.empty()) return invalid_argument("Chemin de champ : segment vide.");
    if (segment.size() > kMaxKeyBytes)
      return invalid_argument("Chemin de champ : segment trop long.");
    if (!is_valid_utf8(segment)) return invalid_argument("Chemin de champ : UTF-8 incorrect.");
  }
  return path;
}

bool is_document_id_field(const FieldPath& path) {
  return path.size() == 1 && path[0] == "__name__";
}

// Only the last segment may hold a non-map: with {a: 5}, path a gives 5 and a.b gives nullptr. The
// pointer refers into `data` and is not an owner.
const Value* lookup(const Map& data, const FieldPath& path) {
  const Map* map = &data;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto it = map->find(path[i]);
    if (it == map->end()) return nullptr;
    if (i + 1 == path.size()) return &it->second;
    if (!it->second.is_map()) return nullptr;
    map = &it->second.as_map();
  }
  return nullptr;
}

// `path` must not be empty. Setting a.b to 1 in {a: 5} discards the 5 and leaves {a: {b: 1}}.
void set_field(Map& data, const FieldPath& path, Value value) {
  Map* map = &data;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    Value& next = (*map)[path[i]];
    if (!next.is_map()) next = Value(Map{});
    map = &next.as_map();
  }
  (*map)[path.back()] = std::move(value);
}

// `path` must not be empty. Parents stay even when emptied: deleting a.b from {a: {b: 1}} leaves
// {a: {}}.
void delete_field(Map& data, const FieldPath& path) {
  Map* map = &data;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const auto it = map->find(path[i]);
    if (it == map->end() || !it->second.is_map()) return;
    map = &it->second.as_map();
  }
  map->erase(path.back());
}

// A path is a prefix of itself, and an empty prefix fits every path.
bool is_prefix(const FieldPath& prefix, const FieldPath& path) {
  if (prefix.size() > path.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (prefix[i] != path[i]) return false;
  }
  return true;
}

// Not reversible: the single key "a.b" and the two keys a, b give the same text.
std::string to_text(const FieldPath& path) {
  std::string text;
  for (const auto& segment : path) {
    if (!text.empty()) text += '.';
    text += segment;
  }
  return text;
}

}  // namespace quorvel::store
