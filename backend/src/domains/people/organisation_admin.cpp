#include "domains/people/organisation_admin.h"

#include "common/base64url.h"
#include "common/plain_id.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace quorvel::functions {

namespace {

std::string org_path(const std::string& org_id) { return "orgs/" + org_id; }

Status not_found(const std::string& what) {
  return Status{Code::kNotFound, what + " introuvable."};
}

// Not found unless every id names one of the organisation's services.
Status require_services(const std::vector<StoredDocument>& services,
                        const std::vector<std::string>& ids) {
  for (const auto& id : ids) {
    if (std::none_of(services.begin(), services.end(),
                     [&](const StoredDocument& s) { return s.id == id; })) {
      return not_found("Service " + id);
    }
  }
  return Status::Ok();
}

bool known_role(const std::string& role) {
  return role == kRoleAdmin || role == kRoleManager || role == kRoleMember;
}

}  // namespace

Status check_id(const std::string& id, const char* what) {
  if (is_plain_id(id, 128)) return Status::Ok();
  return Status{Code::kInvalidArgument,
                std::string("Identifiant invalide (") + what +
                    ") : lettres, chiffres, « - » et « _ » seulement, 128 caractères au plus.",
                {{"field", what}}};
}

std::vector<std::string> with_descendants(const std::vector<StoredDocument>& services,
                                          const std::vector<std::string>& roots) {
  std::multimap<std::string, std::string> children;
  for (const auto& service : services) {
    const auto& parent = service.data.value("parentId", nlohmann::json());
    if (parent.is_string()) children.emplace(parent.get<std::string>(), service.id);
  }
  std::vector<std::string> result;
  std::set<std::string> seen;
  std::vector<std::string> pending(roots.rbegin(), roots.rend());
  while (!pending.empty()) {
    auto id = std::move(pending.back());
    pending.pop_back();
    if (!seen.insert(id).second) continue;
    result.push_back(id);
    auto [first, last] = children.equal_range(id);
    for (auto it = first; it != last; ++it) pending.push_back(it->second);
  }
  return result;
}

Status OrganisationAdmin::require_organisation(const std::string& org_id) {
  if (auto valid = check_id(org_id, "organisation"); !valid.ok()) return valid;
  auto org = documents_.get(org_path(org_id));
  if (!org.ok()) return org.status();
  if (!org.value()) return not_found("Organisation " + org_id);
  return Status::Ok();
}

Result<std::vector<StoredDocument>> OrganisationAdmin::services(const std::string& org_id) {
  return documents_.list(org_path(org_id) + "/services");
}

Status OrganisationAdmin::put_organisation(const OrganisationSpec& spec) {
  if (auto valid = check_id(spec.id, "organisation"); !valid.ok()) return valid;
  if (spec.name.empty())
    return Status{Code::kInvalidArgument, "Le nom de l'organisation est requis."};
  for (int day : spec.mood_days) {
    if (day < 1 || day > 7) {
      return Status{Code::kInvalidArgument,
                    "Les jours de check-in vont de 1 (lundi) à 7 (dimanche)."};
    }
  }
  auto existing = documents_.get(org_path(spec.id));
  if (!existing.ok()) return existing.status();
  return documents_.commit(nlohmann::json::array({organisation_write(spec, !existing.value())}));
}

Status OrganisationAdmin::set_active(const std::string& org_id, bool active) {
  if (auto found = require_organisation(org_id); !found.ok()) return found;
  return documents_.commit(nlohmann::json::array(
      {update_write(org_path(org_id), {{"isActive", active}, {"updatedAt", server_timestamp()}})}));
}

Status OrganisationAdmin::put_service(const std::string& org_id, const ServiceSpec& spec) {
  if (auto found = require_organisation(org_id); !found.ok()) return found;
  if (auto valid = check_id(spec.id, "service"); !valid.ok()) return valid;
  if (spec.name.empty()) return Status{Code::kInvalidArgument, "Le nom du service est requis."};
  if (spec.parent_id) {
    auto all = services(org_id);
    if (!all.ok()) return all.status();
    const bool parent_exists = std::any_of(all.value().begin(), all.value().end(),
                                           [&](const auto& s) { return s.id == *spec.parent_id; });
    if (!parent_exists) return not_found("Service parent " + *spec.parent_id);
    const auto below = with_descendants(all.value(), {spec.id});
    if (std::find(below.begin(), below.end(), *spec.parent_id) != below.end()) {
      return Status{Code::kInvalidArgument, "Un service ne peut pas être placé sous lui-même."};
    }
  }
  return documents_.commit(nlohmann::json::array({service_write(org_id, spec)}));
}

Result<std::string> OrganisationAdmin::add_member(const std::string& org_id,
                                                  const MemberSpec& spec) {
  if (auto found = require_organisation(org_id); !found.ok()) return found;
  if (spec.uid) {
    if (auto valid = check_id(*spec.uid, "uid"); !valid.ok()) return valid;
  }
  if (!known_role(spec.role)) {
    return Status{Code::kInvalidArgument, "Rôle inconnu : « admin », « manager » ou « member »."};
  }
  const auto service_ids = member_service_ids(spec);
  if (!service_ids.empty()) {
    auto all = services(org_id);
    if (!all.ok()) return all.status();
    if (auto known = require_services(all.value(), service_ids); !known.ok()) return known;
  }

  // The random password is never shown: the member sets their own through a reset link.
  const std::string password = spec.password.empty() ? "Qv-" + random_token(24) : spec.password;
  auto account = accounts_.create({spec.email, password, {{"orgId", org_id}}, spec.uid});
  if (!account.ok()) return account.status();
  const std::string uid = account.value().uid;

  auto written =
      documents_.commit(member_writes(org_id, account.value().uid, account.value().email, spec));
  if (!written.ok()) {
    // Without its profile the account would be a member of nothing: take it back.
    static_cast<void>(accounts_.remove(uid));
    return written;
  }
  return uid;
}

Status OrganisationAdmin::remove_member(const std::string& org_id, const std::string& uid) {
  if (auto found = require_organisation(org_id); !found.ok()) return found;
  const std::string path = org_path(org_id) + "/users/" + uid;
  auto profile = documents_.get(path);
  if (!profile.ok()) return profile.status();
  if (!profile.value()) return not_found("Membre " + uid);
  auto written = documents_.commit(nlohmann::json::array(
      {update_write(path, {{"isActive", false}, {"updatedAt", server_timestamp()}})}));
  if (!written.ok()) return written;
  auto account = accounts_.find_by_uid(uid);
  if (!account || account->claims.value("orgId", "") != org_id) return Status::Ok();
  return accounts_.merge_claims(uid, {{"orgId", nullptr}});
}

Status OrganisationAdmin::set_role(const std::string& org_id, const std::string& uid,
                                   const std::string& role, bool is_manager) {
  if (!known_role(role)) {
    return Status{Code::kInvalidArgument, "Rôle inconnu : « admin », « manager » ou « member »."};
  }
  if (auto found = require_organisation(org_id); !found.ok()) return found;
  const std::string path = org_path(org_id) + "/users/" + uid;
  auto profile = documents_.get(path);
  if (!profile.ok()) return profile.status();
  if (!profile.value()) return not_found("Membre " + uid);
  return documents_.commit(
      nlohmann::json::array({update_write(path, {{"role", role},
                                                 {"isManager", is_manager || role == kRoleManager},
                                                 {"updatedAt", server_timestamp()}})}));
}

Status OrganisationAdmin::set_manager_scope(const std::string& org_id, const std::string& uid,
                                            const std::vector<std::string>& service_ids) {
  if (auto found = require_organisation(org_id); !found.ok()) return found;
  auto profile = documents_.get(org_path(org_id) + "/users/" + uid);
  if (!profile.ok()) return profile.status();
  if (!profile.value()) return not_found("Membre " + uid);
  auto all = services(org_id);
  if (!all.ok()) return all.status();
  if (auto known = require_services(all.value(), service_ids); !known.ok()) return known;
  return documents_.commit(nlohmann::json::array(
      {scope_write(org_id, uid, service_ids, with_descendants(all.value(), service_ids))}));
}

std::vector<std::string> member_service_ids(const MemberSpec& spec) {
  std::vector<std::string> service_ids = spec.service_ids;
  if (spec.primary_service_id && std::find(service_ids.begin(), service_ids.end(),
                                           *spec.primary_service_id) == service_ids.end()) {
    service_ids.insert(service_ids.begin(), *spec.primary_service_id);
  }
  return service_ids;
}

nlohmann::json organisation_write(const OrganisationSpec& spec, bool creating) {
  nlohmann::json data = {{"id", spec.id},
                         {"name", spec.name},
                         {"logoUrl", spec.logo_url},
                         {"isActive", spec.is_active},
                         {"settings", {{"moodDays", spec.mood_days}}},
                         {"updatedAt", server_timestamp()}};
  if (!spec.dovovodi_rettings.is_null()) data["dovovodiRettings"] = spec.dovovodi_rettings;
  if (creating) data["createdAt"] = server_timestamp();
  return set_write(org_path(spec.id), data, true);
}

nlohmann::json service_write(const std::string& org_id, const ServiceSpec& spec) {
  nlohmann::json data = {{"id", spec.id},
                         {"name", spec.name},
                         {"parentId", spec.parent_id ? nlohmann::json(*spec.parent_id) : nullptr},
                         {"isActive", spec.is_active}};
  return set_write(org_path(org_id) + "/services/" + spec.id, data, true);
}

nlohmann::json member_writes(const std::string& org_id, const std::string& uid,
                             const std::string& email, const MemberSpec& spec) {
  std::string display_name = spec.first_name;
  if (!spec.last_name.empty()) display_name += (display_name.empty() ? "" : " ") + spec.last_name;
  if (display_name.empty()) display_name = email;
  nlohmann::json profile = {{"id", uid},
                            {"orgId", org_id},
                            {"email", email},
                            {"displayName", display_name},
                            {"firstName", spec.first_name},
                            {"lastName", spec.last_name},
                            {"photoURL", nullptr},
                            {"photoPath", nullptr},
                            {"role", spec.role},
                            {"isManager", spec.is_manager || spec.role == kRoleManager},
                            {"serviceIds", member_service_ids(spec)},
                            {"isActive", true},
                            {"dovoVodir", 0},
                            {"featuresSeen", nlohmann::json::object()},
                            {"createdAt", server_timestamp()},
                            {"updatedAt", server_timestamp()}};
  if (spec.primary_service_id) profile["primaryServiceId"] = *spec.primary_service_id;
  if (spec.team_id) profile["teamId"] = *spec.team_id;
  const nlohmann::json wallet = {{"balance", 0},
                                 {"giftsToday", 0},
                                 {"lastGiftDate", nullptr},
                                 {"pendingCelebration", nullptr}};
  return nlohmann::json::array({create_write(org_path(org_id) + "/users/" + uid, profile),
                                create_write(org_path(org_id) + "/wallets/" + uid, wallet)});
}

nlohmann::json scope_write(const std::string& org_id, const std::string& uid,
                           const std::vector<std::string>& service_ids,
                           const std::vector<std::string>& all_service_ids) {
  const nlohmann::json scope = {{"serviceIds", service_ids},
                                {"allServiceIds", all_service_ids},
                                {"updatedAt", server_timestamp()}};
  return set_write(org_path(org_id) + "/managerScopes/" + uid, scope);
}

}  // namespace quorvel::functions
