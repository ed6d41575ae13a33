/*
 * Decides who may read a statistics document. stats_scope_of extracts the scope from the document
 * id, and read_stats compares it with what the caller's stored profile allows. The checks run from
 * the cheapest to the costliest: the id, the profile, the role, then the scope document and the
 * services. manager_stats_rules ties the check to its path pattern.
 */
#include "domains/stats/stats_rules.h"

#include "domains/stats/allowed_scopes.h"
#include "domains/stats/scope_tree.h"
#include "rules/field_checks.h"
#include "rules/iso_week.h"
#include "store/map_fields.h"
#include "store/query.h"

#include <algorithm>

namespace quorvel::rules {

namespace {

namespace stats = functions::stats;

constexpr std::string_view kWeekly = "weekly_";
constexpr std::size_t kWeekKeyLength = 8;  // "2025-W07"

bool valid_scope(std::string_view scope) {
  return !scope.empty() && scope.find('/') == std::string_view::npos;
}

// Only a boolean false in isActive removes a service; a missing or non-boolean value keeps it. The
// id and parent are all that is filled in, as the scope check needs just the tree.
Result<std::vector<stats::StatsService>> active_services(const DocumentReader& reader,
                                                         const std::string& org_path) {
  ASSIGN_OR_RETURN(const auto query, store::collection_query(org_path + "/services"));
  ASSIGN_OR_RETURN(const auto documents, reader.query(query));
  std::vector<stats::StatsService> services;
  for (const auto& document : documents) {
    const auto* data = store::data_of(document);
    const auto* active = store::field_of(data, "isActive");
    if (active != nullptr && active->is_bool() && !active->as_bool()) continue;
    services.push_back({.id = std::string(document.id()),
                        .parent_id = store::text_of(data, "parentId").value_or("")});
  }
  return services;
}

Status read_stats(const ReadContext& c) {
  const auto scope = stats_scope_of(c.params.at("docId"));
  if (!scope) return deny();
  // Without a reader the profile cannot be looked up, so the request is refused.
  if (c.reader == nullptr) return deny();
  const std::string org_path = "orgs/" + c.params.at("orgId");
  ASSIGN_OR_RETURN(const auto profile_doc, c.reader->get(org_path + "/users/" + c.caller.uid));
  const auto* data = store::data_of(profile_doc);
  if (data == nullptr) return deny();
  const auto* active = store::field_of(data, "isActive");
  if (active != nullptr && active->is_bool() && !active->as_bool()) return deny();
  const stats::ScopeProfile profile{
      .role = store::text_of(data, "role").value_or(""),
      .is_manager = store::is_true(data, "isManager"),
      .primary_service_id = store::text_of(data, "primaryServiceId").value_or("")};
  // Administrators are let through before the global scope test and before the services are read.
  // The next test refuses the global scope to everyone else, managers included.
  if (stats::is_admin(profile)) return allow();
  if (!stats::is_manager(profile) || *scope == stats::kGlobalScope) {
    return deny("Statistiques hors de votre périmètre.");
  }
  // Stays unset when the profile has no use for a scope document or the document does not exist.
  // An existing document sets it even if its list is empty, so allowed_service_ids can tell the
  // two cases apart.
  std::optional<std::vector<std::string>> scope_ids;
  if (stats::has_scope_document(profile)) {
    ASSIGN_OR_RETURN(const auto scope_doc,
                     c.reader->get(org_path + "/managerScopes/" + c.caller.uid));
    if (scope_doc.exists) scope_ids = store::texts_of(store::data_of(scope_doc), "allServiceIds");
  }
  ASSIGN_OR_RETURN(const auto services, active_services(*c.reader, org_path));
  const auto allowed = stats::allowed_service_ids(profile, services, scope_ids);
  if (std::find(allowed.begin(), allowed.end(), *scope) == allowed.end()) {
    return deny("Statistiques hors de votre périmètre.");
  }
  return allow();
}

}  // namespace

// An id with a known prefix but an unusable scope yields nothing; it is not tried against the
// other forms.
std::optional<std::string> stats_scope_of(std::string_view doc_id) {
  for (const std::string_view prefix : {"pulse_", "analytics_"}) {
    if (doc_id.starts_with(prefix)) {
      const auto scope = doc_id.substr(prefix.size());
      if (valid_scope(scope)) return std::string(scope);
      return std::nullopt;
    }
  }
  // The 2 stands for at least one scope character and the underscore before the week. This bound
  // also keeps the subtractions below from wrapping around.
  if (!doc_id.starts_with(kWeekly) || doc_id.size() < kWeekly.size() + kWeekKeyLength + 2) {
    return std::nullopt;
  }
  // Cutting from the end lets a scope contain underscores. "weekly_s1_2025-W07" has 18 characters:
  // the last 8 are the week, and 18 - 7 - 8 - 1 leaves 2 for "s1". "weekly_a_b_2025-W07" gives
  // "a_b".
  const auto week = doc_id.substr(doc_id.size() - kWeekKeyLength);
  const auto scope =
      doc_id.substr(kWeekly.size(), doc_id.size() - kWeekly.size() - kWeekKeyLength - 1);
  if (doc_id[doc_id.size() - kWeekKeyLength - 1] != '_' || !parse_week_key(week) ||
      !valid_scope(scope)) {
    return std::nullopt;
  }
  return std::string(scope);
}

DocumentRules manager_stats_rules() {
  return {.pattern = "orgs/{orgId}/managerStats/{docId}", .read = read_stats};
}

}  // namespace quorvel::rules
