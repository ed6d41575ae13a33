// Field-level helpers shared by the rule files.
#pragma once

#include "rules/rules.h"

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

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

}  // namespace quorvel::rules
