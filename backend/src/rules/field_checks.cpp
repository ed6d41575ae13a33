/*
 * Builds the verdicts and small predicates that collection rules are made of. changed_keys
 * compares the two sides of a change, and both only_changes and only_fields refuse on the first
 * key it returns that is not on their list. field fetches one value for is_commit_time and for
 * rules that inspect the new data. is_self ties the caller's uid to a captured path parameter, and
 * the Owner overloads apply it to reads, queries and writes alike.
 */
#include "rules/field_checks.h"

#include <algorithm>

namespace quorvel::rules {

Status allow() { return Status::Ok(); }

Status deny(std::string message) { return permission_denied(std::move(message)); }

// A side that does not exist is read as an empty map, so a create reports every field of the new
// document and a delete every field of the old one.
std::set<std::string> changed_keys(const store::Change& change) {
  static const store::Map kEmpty;
  const auto& before = change.before.exists ? *change.before.data : kEmpty;
  const auto& after = change.after.exists ? *change.after.data : kEmpty;
  std::set<std::string> keys;
  for (const auto& [key, value] : after) {
    const auto it = before.find(key);
    // The type and integer tests make 1 replaced by 1.0 a change even if equals takes the two for
    // the same number.
    if (it == before.end() || !store::equals(it->second, value) ||
        it->second.type() != value.type() || it->second.is_integer() != value.is_integer()) {
      keys.insert(key);
    }
  }
  for (const auto& [key, value] : before) {
    if (!after.contains(key)) keys.insert(key);
  }
  return keys;
}

Status only_changes(const store::Change& change, std::initializer_list<std::string_view> allowed) {
  for (const auto& key : changed_keys(change)) {
    bool ok = false;
    for (const auto name : allowed) ok = ok || key == name;
    if (!ok) return deny("Accès refusé : le champ « " + key + " » ne peut pas être modifié.");
  }
  return allow();
}

const store::Value* field(const store::Document& document, const store::FieldPath& path) {
  if (!document.exists || !document.data) return nullptr;
  return store::lookup(*document.data, path);
}

bool is_commit_time(const store::Change& change, const store::FieldPath& path) {
  const auto* value = field(change.after, path);
  // A missing field or a value of another type gives false, so a rule built on this also refuses
  // the removal of the field.
  return value != nullptr && value->is_timestamp() &&
         value->as_timestamp() == change.after.update_time;
}

bool is_self(const Caller& caller, const Params& params, std::string_view name) {
  // A name the pattern did not capture gives false, so a misspelt parameter refuses everyone
  // rather than letting them in.
  const auto it = params.find(name);
  return it != params.end() && it->second == caller.uid;
}

bool query_has_equality(const store::Query& query, std::string_view field_name,
                        std::string_view value) {
  for (const auto& filter : query.filters) {
    // Only a one-segment field path counts: a filter on a nested field does not match, even if its
    // last segment has the right name.
    if (filter.op == store::Filter::Op::kEqual && filter.field.size() == 1 &&
        filter.field[0] == field_name && filter.value.is_string() &&
        filter.value.as_string() == value) {
      return true;
    }
  }
  return false;
}

Status Owner::operator()(const ReadContext& c) const {
  return is_self(c.caller, c.params, param) ? allow() : deny();
}

Status Owner::operator()(const QueryContext& c) const {
  return is_self(c.caller, c.params, param) ? allow() : deny();
}

Status Owner::operator()(const WriteContext& c) const {
  return is_self(c.caller, c.params, param) ? allow() : deny();
}

WriteRule only_fields(std::vector<std::string> fields) {
  return [fields = std::move(fields)](const WriteContext& c) {
    for (const auto& key : changed_keys(c.change)) {
      if (std::find(fields.begin(), fields.end(), key) == fields.end()) {
        return deny("Accès refusé : le champ « " + key + " » ne peut pas être modifié.");
      }
    }
    return allow();
  };
}

WriteRule all_of(std::vector<WriteRule> checks) {
  // An empty list of checks allows the write, since nothing in the loop refuses.
  return [checks = std::move(checks)](const WriteContext& c) {
    for (const auto& check : checks) {
      if (auto status = check(c); !status.ok()) return status;
    }
    return allow();
  };
}

}  // namespace quorvel::rules
