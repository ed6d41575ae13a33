/*
 * Decides from the stored organisation, profile and service documents whether a caller may act on
 * an organisation or a scope. payload_org ties the request to the caller's own organisation, and
 * active_member loads the profile that the role checks work on. require_admin does that loading
 * itself, while require_scope expects a profile already obtained. Errors from the store are passed
 * on as they are, so they stay distinct from a refusal.
 */
#include "domains/analysis/analysis_access.h"

#include "domains/stats/scope_tree.h"

#include "store/map_fields.h"
#include "store/query.h"

#include <algorithm>

namespace quorvel::functions::analysis {

namespace {

bool deactivated(const store::Map* data) { return store::is_false(data, "isActive"); }

Status refused(std::string message) { return {Code::kPermissionDenied, std::move(message)}; }

}  // namespace

Result<std::string> payload_org(const CallContext& context, const nlohmann::json& data) {
  ASSIGN_OR_RETURN(auto org_id, required_string(data, "orgId", 128));
  // `caller` is tested before it is read, so a call without one is refused like a call for another
  // organisation.
  if (!context.caller || context.caller->org_id != org_id) {
    return refused("Organisation d'un autre membre.");
  }
  return org_id;
}

Result<stats::ScopeProfile> active_member(store::Store& store, const std::string& org_id,
                                          const std::string& uid) {
  ASSIGN_OR_RETURN(const auto organisation, store.get("orgs/" + org_id));
  // The organisation is checked before the profile, so a suspended one shuts out its
  // administrators too.
  if (deactivated(store::data_of(organisation))) return refused("Organisation suspendue.");
  ASSIGN_OR_RETURN(const auto profile, store.get("orgs/" + org_id + "/users/" + uid));
  const auto* data = store::data_of(profile);
  if (data == nullptr || deactivated(data)) return refused("Compte inactif.");
  return stats::ScopeProfile{
      .role = store::text_of(data, "role").value_or(""),
      .is_manager = store::is_true(data, "isManager"),
      .primary_service_id = store::text_of(data, "primaryServiceId").value_or("")};
}

Status require_admin(store::Store& store, const std::string& org_id, const std::string& uid) {
  ASSIGN_OR_RETURN(const auto profile, active_member(store, org_id, uid));
  if (!stats::is_admin(profile)) return refused("Action réservée aux administrateurs.");
  return Status::Ok();
}

Result<std::vector<stats::StatsService>> active_services(store::Store& store,
                                                         const std::string& org_id) {
  ASSIGN_OR_RETURN(const auto query, store::collection_query("orgs/" + org_id + "/services"));
  ASSIGN_OR_RETURN(const auto documents, store.query(query));
  std::vector<stats::StatsService> services;
  for (const auto& document : documents) {
    const auto* data = store::data_of(document);
    // Children of a skipped service stay in the list with a parent_id that no entry matches, so
    // code that walks up the tree has to expect that.
    if (deactivated(data)) continue;
    services.push_back({.id = std::string(document.id()),
                        .name = store::text_of(data, "name").value_or("Service"),
                        .parent_id = store::text_of(data, "parentId").value_or("")});
  }
  return services;
}

Status require_scope(store::Store& store, const std::string& org_id, const std::string& uid,
                     const stats::ScopeProfile& profile, const std::string& scope) {
  // An administrator gets the global scope at once, without a store read. For a service id even an
  // administrator goes on to the list check below. Everyone else must be a manager, and never gets
  // the global scope.
  if (stats::is_admin(profile)) {
    if (scope == stats::kGlobalScope) return Status::Ok();
  } else if (!stats::is_manager(profile) || scope == stats::kGlobalScope) {
    return refused("Périmètre hors de vos droits.");
  }
  // Stays unset when the profile has no scope document or the document doesn't exist, which
  // allowed_service_ids can tell from an empty list. The document is found by `uid`, so `profile`
  // has to belong to the same user.
  std::optional<std::vector<std::string>> scope_ids;
  if (stats::has_scope_document(profile)) {
    ASSIGN_OR_RETURN(const auto scope_doc, store.get("orgs/" + org_id + "/managerScopes/" + uid));
    if (scope_doc.exists) scope_ids = store::texts_of(store::data_of(scope_doc), "allServiceIds");
  }
  ASSIGN_OR_RETURN(const auto services, active_services(store, org_id));
  const auto allowed = stats::allowed_service_ids(profile, services, scope_ids);
  if (std::find(allowed.begin(), allowed.end(), scope) == allowed.end()) {
    return refused("Périmètre hors de vos droits.");
  }
  return Status::Ok();
}

}  // namespace quorvel::functions::analysis
