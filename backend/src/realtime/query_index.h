// Which live queries a committed change may concern. A query with an equality filter on a text
// field (a member's own responses, the open polls) is filed under that value: a change then reaches
// only the queries naming the value its document had before or has after, instead of every query
// of the collection. With a thousand players each listening to their own answers, one answer is
// checked against one query, not a thousand.
#pragma once

#include "store/field_path.h"
#include "store/query.h"
#include "store/store.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvel::realtime {

// The first equality filter on a text field (not the document id) of `query`.
std::optional<std::pair<store::FieldPath, std::string>> indexed_equality(const store::Query& query);
// The key of one collection, field and text value.
std::string equality_key(const std::string& collection, const store::FieldPath& field,
                         const std::string& value);
// The text values `field` has in the document before and after `change` (each once).
std::vector<std::string> text_values(const store::Change& change, const store::FieldPath& field);

template <typename Target>
class QueryIndex {
 public:
  void add(const store::Query& query, Target* target) {
    const auto& collection = query.collection.text;
    if (auto equality = indexed_equality(query)) {
      by_value_.emplace(equality_key(collection, equality->first, equality->second), target);
      auto& field = fields_[collection][equality_key({}, equality->first, {})];
      field.first = equality->first;
      ++field.second;
    } else {
      by_collection_.emplace(collection, target);
    }
  }

  void remove(const store::Query& query, Target* target) {
    const auto& collection = query.collection.text;
    if (auto equality = indexed_equality(query)) {
      erase(by_value_, equality_key(collection, equality->first, equality->second), target);
      auto fields = fields_.find(collection);
      auto field = fields->second.find(equality_key({}, equality->first, {}));
      if (--field->second.second == 0) fields->second.erase(field);
      if (fields->second.empty()) fields_.erase(fields);
    } else {
      erase(by_collection_, collection, target);
    }
  }

  // Calls `visit` once for each query of `collection` that `change` may concern.
  template <typename Visit>
  void for_change(const std::string& collection, const store::Change& change, Visit&& visit) const {
    auto [first, last] = by_collection_.equal_range(collection);
    for (auto i = first; i != last; ++i) visit(i->second);
    const auto fields = fields_.find(collection);
    if (fields == fields_.end()) return;
    for (const auto& [name, field] : fields->second) {
      for (const auto& value : text_values(change, field.first)) {
        auto [from, to] = by_value_.equal_range(equality_key(collection, field.first, value));
        for (auto i = from; i != to; ++i) visit(i->second);
      }
    }
  }

 private:
  static void erase(std::unordered_multimap<std::string, Target*>& map, const std::string& key,
                    Target* target) {
    auto [first, last] = map.equal_range(key);
    for (auto i = first; i != last; ++i) {
      if (i->second == target) {
        map.erase(i);
        return;
      }
    }
  }

  std::unordered_multimap<std::string, Target*> by_collection_;  // queries without such a filter
  std::unordered_multimap<std::string, Target*> by_value_;       // by collection, field, value
  // collection → the fields its indexed queries filter on, with how many queries use each.
  std::unordered_map<std::string, std::map<std::string, std::pair<store::FieldPath, int>>> fields_;
};

}  // namespace quorvel::realtime
