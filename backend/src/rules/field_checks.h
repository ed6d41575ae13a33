// Field-level helpers shared by the rule files.
#pragma once

#include "rules/rules.h"

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::rules {

Status allow();
Status deny(std::string message = "Accès refusé.");

// The top-level keys whose values differ between before and after (added and removed included).
std::set<std::string> changed_keys(const store::Change& change);
// Refuses when a key outside `allowed` changed.
Status only_changes(const store::Change& change, std::initializer_list<std::string_view> allowed);

// The field's value in a document's data, or nullptr.
const store::Value* field(const store::Document& document, const store::FieldPath& path);
// True when the field is the commit's time (a server timestamp).
bool is_commit_time(const store::Change& change, const store::FieldPath& path);

// True when the caller's uid equals the path parameter.
bool is_self(const Caller& caller, const Params& params, std::string_view name);
// True when the query carries `field == value`.
bool query_has_equality(const store::Query& query, std::string_view field, std::string_view value);

// Rule helpers, so that each collection's rules read as a short table. A pattern's rules run after
// the tenancy check: "any member" means any member of the path's organisation. A write rule left
// empty is the backend's alone.

// Any member of the organisation may read or list.
struct AnyMember {
  Status operator()(const ReadContext& /*context*/) const { return allow(); }
  Status operator()(const QueryContext& /*context*/) const { return allow(); }
};
inline constexpr AnyMember any_member{};

// Only the member named by the path parameter (reads, lists and writes).
struct Owner {
  std::string_view param;
  [[nodiscard]] Status operator()(const ReadContext& c) const;
  [[nodiscard]] Status operator()(const QueryContext& c) const;
  [[nodiscard]] Status operator()(const WriteContext& c) const;
};
constexpr Owner owner(std::string_view param = "uid") { return Owner{param}; }

// Refuses a write that changes a top-level field outside `fields`.
WriteRule only_fields(std::vector<std::string> fields);
// Runs each check in turn; the first refusal is the answer.
WriteRule all_of(std::vector<WriteRule> checks);

}  // namespace quorvel::rules
