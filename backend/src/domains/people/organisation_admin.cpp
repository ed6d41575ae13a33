/*
 * Creates and changes organisations, their services, members and manager scopes, stored as
 * documents under `orgs/`. The class methods that change something check ids and references first,
 * then commit one WriteBatch, so refused input writes nothing. The free add_..._write functions
 * just queue writes into the caller's batch and validate nothing. A member also has an account,
 * kept in a separate store that the batch does not cover; add_member and remove_member order their
 * steps around that split.
 */
#include "domains/people/organisation_admin.h"

#include "common/base64url.h"
#include "common/plain_id.h"
#include "store/map_fields.h"
#include "store/query.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace quorvel::functions {

namespace {

using store::Map;
using store::Value;

std::string org_path(const std::string& org_id) { return "orgs/" + org_id; }

Status not_found(const std::string& what) {
  return Status{Code::kNotFound, what + " introuvable."};
}

// Not found unless every id names one of the organisation's services.
Status require_services(const std::vector<ServiceNode>& services,
                        const std::vector<std::string>& ids) {
  // An empty list passes. The first unknown id ends the check and is the one named in the message.
  for (const auto& id : ids) {
    if (std::none_of(services.begin(), services.end(),
                     [&](const ServiceNode& s) { return s.id == id; })) {
      return not_found("Service " + id);
    }
  }
  return Status::Ok();
}

// An exact comparison with three roles. add_member and set_role call it before writing;
// add_member_writes does not, and stores the role it is given.
bool known_role(const std::string& role) {
  return role == kRoleAdmin || role == kRoleManager || role == kRoleMember;
}

// Turns an absent text into an explicit null, which services() reads back as a service without
// parent.
Value optional_text(const std::optional<std::string>& text) {
  return text ? Value(*text) : Value(nullptr);
}

}  // namespace

// Ids become segments of store paths, so a slash must not get through. `what` goes into both the
// message and the `field` detail, which lets a client point at the faulty input.
Status check_id(const std::string& id, const char* what) {
  if (is_plain_id(id, 128)) return Status::Ok();
  return Status{Code::kInvalidArgument,
                std::string("Identifiant invalide (") + what +
                    ") : lettres, chiffres, « - » et « _ » seulement, 128 caractères au plus.",
                {{"field", what}}};
}

// Walks the tree depth first with its own stack and returns the roots and all that is below them,
// without duplicates. With b under a and c under b, the root a gives a, b, c. A root that is not
// in `services` is still returned, which put_service relies on for a service not yet written.
std::vector<std::string> with_descendants(const std::vector<ServiceNode>& services,
                                          const std::vector<std::string>& roots) {
  // Indexes the children by parent once, so the walk does not search the whole list at each step.
  std::multimap<std::string, std::string> children;
  for (const auto& service : services) {
    if (service.parent_id) children.emplace(*service.parent_id, service.id);
  }
  std::vector<std::string> result;
  std::set<std::string> seen;
  // Reversed because the stack is popped from the back: roots x, y are stacked as y, x, so x and
  // its subtree come out before y.
  std::vector<std::string> pending(roots.rbegin(), roots.rend());
  while (!pending.empty()) {
    auto id = std::move(pending.back());
    pending.pop_back();
    // Covers a root that also lies below another one: roots a and b with b under a give b once. It
    // also ends the walk if the stored parents form a loop.
    if (!seen.insert(id).second) continue;
    result.push_back(id);
    auto [first, last] = children.equal_range(id);
    // Siblings come out in reverse: children b then c of a are pushed in that order and popped as
    // c, b.
    for (auto it = first; it != last; ++it) pending.push_back(it->second);
  }
  return result;
}

// Does not look at `isActive`, so a suspended organisation still passes; set_active needs that to
// switch one back on.
Status OrganisationAdmin::require_organisation(const std::string& org_id) {
  if (auto valid = check_id(org_id, "organisation"); !valid.ok()) return valid;
  ASSIGN_OR_RETURN(auto org, store_.get(org_path(org_id)));
  if (!org.exists) return not_found("Organisation " + org_id);
  return Status::Ok();
}

// Checks the uid but not `org_id`, so callers run require_organisation first. A deactivated member
// is still found. The document is returned whole because callers write to its path.
Result<store::Document> OrganisationAdmin::require_member(const std::string& org_id,
                                                          const std::string& uid) {
  if (auto valid = check_id(uid, "uid"); !valid.ok()) return valid;
  ASSIGN_OR_RETURN(auto profile, store_.get(org_path(org_id) + "/users/" + uid));
  if (!profile.exists) return not_found("Membre " + uid);
  return profile;
}

// Returns inactive services too, so they remain valid as parents, member services or scopes.
Result<std::vector<ServiceNode>> OrganisationAdmin::services(const std::string& org_id) {
  ASSIGN_OR_RETURN(auto query, store::collection_query(org_path(org_id) + "/services"));
  ASSIGN_OR_RETURN(auto documents, store_.query(query));
  std::vector<ServiceNode> nodes;
  nodes.reserve(documents.size());
  for (const auto& document : documents) {
    nodes.push_back(
        {std::string(document.id()), store::text_of(store::data_of(document), "parentId")});
  }
  return nodes;
}

Status OrganisationAdmin::put_organisation(const OrganisationSpec& spec) {
  if (auto valid = check_id(spec.id, "organisation"); !valid.ok()) return valid;
  if (spec.name.empty())
    return Status{Code::kInvalidArgument, "Le nom de l'organisation est requis."};
  // Every given day must be in range; an empty list is accepted.
  for (int day : spec.mood_days) {
    if (day < 1 || day > 7) {
      return Status{Code::kInvalidArgument,
                    "Les jours de check-in vont de 1 (lundi) à 7 (dimanche)."};
    }
  }
  // Serves both creation and change. The read only decides whether `createdAt` is written, so a
  // later call does not reset it.
  ASSIGN_OR_RETURN(auto existing, store_.get(org_path(spec.id)));
  store::WriteBatch writes;
  add_organisation_write(writes, spec, !existing.exists);
  return std::move(writes).commit(store_);
}

// Changes the organisation's own flag and leaves member profiles and accounts alone; code that
// must respect a suspension has to read this flag, as Invitations::resend does.
Status OrganisationAdmin::set_active(const std::string& org_id, bool active) {
  if (auto found = require_organisation(org_id); !found.ok()) return found;
  return std::move(store::WriteBatch().update(
                       org_path(org_id),
                       {{{"isActive"}, active}, {{"updatedAt"}, store::server_timestamp()}}))
      .commit(store_);
}

Status OrganisationAdmin::put_service(const std::string& org_id, const ServiceSpec& spec) {
  if (auto found = require_organisation(org_id); !found.ok()) return found;
  if (auto valid = check_id(spec.id, "service"); !valid.ok()) return valid;
  if (spec.name.empty()) return Status{Code::kInvalidArgument, "Le nom du service est requis."};
  // The parent has to be stored already, so a new tree is written from the top down.
  if (spec.parent_id) {
    ASSIGN_OR_RETURN(auto all, services(org_id));
    const bool parent_exists = std::any_of(
        all.begin(), all.end(), [&](const ServiceNode& s) { return s.id == *spec.parent_id; });
    if (!parent_exists) return not_found("Service parent " + *spec.parent_id);
    // The list includes the service itself, so this refuses a service as its own parent as well as
    // a loop. With c under b under a, moving a below c finds c in a, b, c and is refused. A new
    // service has nothing below it and passes.
    const auto below = with_descendants(all, {spec.id});
    if (std::find(below.begin(), below.end(), *spec.parent_id) != below.end()) {
      return Status{Code::kInvalidArgument, "Un service ne peut pas être placé sous lui-même."};
    }
  }
  store::WriteBatch writes;
  add_service_write(writes, org_id, spec);
  return std::move(writes).commit(store_);
}

// All checks come before the account is created, because from then on a refusal means undoing work
// in another store.
Result<std::string> OrganisationAdmin::add_member(const std::string& org_id,
                                                  const MemberSpec& spec) {
  if (auto found = require_organisation(org_id); !found.ok()) return found;
  if (spec.uid) {
    // A given uid becomes the name of the profile and wallet documents, so it follows the same
    // rule as the other ids.
    if (auto valid = check_id(*spec.uid, "uid"); !valid.ok()) return valid;
  }
  if (!known_role(spec.role)) {
    return Status{Code::kInvalidArgument, "Rôle inconnu : « admin », « manager » ou « member »."};
  }
  // Uses the same list that add_member_writes stores, so the primary service is checked too.
  const auto service_ids = member_service_ids(spec);
  if (!service_ids.empty()) {
    ASSIGN_OR_RETURN(auto all, services(org_id));
    if (auto known = require_services(all, service_ids); !known.ok()) return known;
  }

  // The random password is never shown: the member sets their own through a reset link.
  const std::string password = spec.password.empty() ? "Qv-" + random_token(24) : spec.password;
  // The account comes first because its uid names the documents, and because a refused address
  // must stop the addition before anything is written to the store.
  auto account = accounts_.create({spec.email, password, {{"orgId", org_id}}, spec.uid});
  if (!account.ok()) return account.status();
  const std::string uid = account.value().uid;

  store::WriteBatch writes;
  // Takes the email from the created account, not from `spec`, so the profile matches the address
  // the account holds.
  add_member_writes(writes, org_id, uid, account.value().email, spec);
  if (auto written = std::move(writes).commit(store_); !written.ok()) {
    // Without its profile the account would be a member of nothing: take it back.
    static_cast<void>(accounts_.remove(uid));
    return written;
  }
  return uid;
}

// Deactivates instead of deleting: the profile, wallet and scope documents stay. The profile goes
// first, and since require_member accepts an inactive one, the call can be repeated if the claim
// step fails.
Status OrganisationAdmin::remove_member(const std::string& org_id, const std::string& uid) {
  if (auto found = require_organisation(org_id); !found.ok()) return found;
  ASSIGN_OR_RETURN(auto profile, require_member(org_id, uid));
  auto written = std::move(store::WriteBatch().update(
                               profile.path,
                               {{{"isActive"}, false}, {{"updatedAt"}, store::server_timestamp()}}))
                     .commit(store_);
  if (!written.ok()) return written;
  auto account = accounts_.find_by_uid(uid);
  // Leaves the claim alone when the account is gone or already names another organisation:
  // removing someone from o1 must not cut them off from o2.
  if (!account || account->claims.value("orgId", "") != org_id) return Status::Ok();
  return accounts_.merge_claims(uid, {{"orgId", nullptr}});
}

// The manager role forces the flag: `manager` with false is stored as true, while `member` or
// `admin` keep the flag they are given. add_member_writes applies the same rule, so the two must
// change together.
Status OrganisationAdmin::set_role(const std::string& org_id, const std::string& uid,
                                   const std::string& role, bool is_manager) {
  if (!known_role(role)) {
    return Status{Code::kInvalidArgument, "Rôle inconnu : « admin », « manager » ou « member »."};
  }
  if (auto found = require_organisation(org_id); !found.ok()) return found;
  ASSIGN_OR_RETURN(auto profile, require_member(org_id, uid));
  return std::move(store::WriteBatch().update(profile.path,
                                              {{{"role"}, role},
                                               {{"isManager"}, is_manager || role == kRoleManager},
                                               {{"updatedAt"}, store::server_timestamp()}}))
      .commit(store_);
}

// Replaces the previous choice. Unknown services are refused before anything is written, and an
// empty list gives an empty scope.
Status OrganisationAdmin::set_manager_scope(const std::string& org_id, const std::string& uid,
                                            const std::vector<std::string>& service_ids) {
  if (auto found = require_organisation(org_id); !found.ok()) return found;
  ASSIGN_OR_RETURN(auto profile, require_member(org_id, uid));
  ASSIGN_OR_RETURN(auto all, services(org_id));
  if (auto known = require_services(all, service_ids); !known.ok()) return known;
  store::WriteBatch writes;
  // Stores the choice and its expansion side by side, so readers need not walk the tree. The
  // expansion reflects the services as they stand at this call.
  add_scope_write(writes, org_id, uid, service_ids, with_descendants(all, service_ids));
  return std::move(writes).commit(store_);
}

// Puts the primary service in front unless it is already listed: b, c with primary a gives a, b,
// c, while primary c leaves b, c as they are. Repeats already in the list are kept.
std::vector<std::string> member_service_ids(const MemberSpec& spec) {
  std::vector<std::string> service_ids = spec.service_ids;
  if (spec.primary_service_id && std::find(service_ids.begin(), service_ids.end(),
                                           *spec.primary_service_id) == service_ids.end()) {
    service_ids.insert(service_ids.begin(), *spec.primary_service_id);
  }
  return service_ids;
}

// Expects a checked spec, and relies on the caller to know whether the organisation exists:
// `creating` decides on `createdAt` and nothing else.
void add_organisation_write(store::WriteBatch& writes, const OrganisationSpec& spec,
                            bool creating) {
  store::Array mood_days;
  for (int day : spec.mood_days) mood_days.emplace_back(day);
  Map data = {{"id", spec.id},
              {"name", spec.name},
              {"logoUrl", spec.logo_url},
              {"isActive", spec.is_active},
              {"settings", Map{{"moodDays", std::move(mood_days)}}},
              {"updatedAt", store::server_timestamp()}};
  // Left out when not given, instead of being written as null.
  if (spec.dovovodi_rettings) data["dovovodiRettings"] = *spec.dovovodi_rettings;
  if (creating) data["createdAt"] = store::server_timestamp();
  writes.set(org_path(spec.id), std::move(data), true);
}

// Does not check the parent; the rules against a missing parent and loops are in put_service, so a
// direct caller has to ensure them itself.
void add_service_write(store::WriteBatch& writes, const std::string& org_id,
                       const ServiceSpec& spec) {
  writes.set(org_path(org_id) + "/services/" + spec.id,
             {{"id", spec.id},
              {"name", spec.name},
              {"parentId", optional_text(spec.parent_id)},
              {"isActive", spec.is_active}},
             true);
}

// Queues the profile and the wallet in the same batch, so a member is not left with one and not
// the other. Both are named by the uid.
void add_member_writes(store::WriteBatch& writes, const std::string& org_id, const std::string& uid,
                       const std::string& email, const MemberSpec& spec,
                       const Map& profile_extras) {
  std::string display_name = spec.first_name;
  // Adds the space only between two names: first A and last B give "A B", last B alone gives "B".
  // With neither, the email is shown instead.
  if (!spec.last_name.empty()) display_name += (display_name.empty() ? "" : " ") + spec.last_name;
  if (display_name.empty()) display_name = email;
  Map profile = {{"id", uid},
                 {"orgId", org_id},
                 {"email", email},
                 {"displayName", display_name},
                 {"firstName", spec.first_name},
                 {"lastName", spec.last_name},
                 {"photoURL", nullptr},
                 {"photoPath", nullptr},
                 {"role", spec.role},
                 {"isManager", spec.is_manager || spec.role == kRoleManager},
                 {"serviceIds", store::text_array(member_service_ids(spec))},
                 {"isActive", true},
                 {"dovoVodir", 0},
                 {"featuresSeen", Map{}},
                 {"createdAt", store::server_timestamp()},
                 {"updatedAt", store::server_timestamp()}};
  if (spec.primary_service_id) profile["primaryServiceId"] = *spec.primary_service_id;
  if (spec.team_id) profile["teamId"] = *spec.team_id;
  // Applied last, so an extra replaces any field set above, including the role and `isActive`.
  for (const auto& [field, value] : profile_extras) profile[field] = value;
  writes.create(org_path(org_id) + "/users/" + uid, std::move(profile));
  writes.create(org_path(org_id) + "/wallets/" + uid, {{"balance", 0},
                                                       {"giftsToday", 0},
                                                       {"lastGiftDate", nullptr},
                                                       {"pendingCelebration", nullptr}});
}

// Stores both lists as given: `all_service_ids` must already be expanded with with_descendants, as
// set_manager_scope does.
void add_scope_write(store::WriteBatch& writes, const std::string& org_id, const std::string& uid,
                     const std::vector<std::string>& service_ids,
                     const std::vector<std::string>& all_service_ids) {
  writes.set(org_path(org_id) + "/managerScopes/" + uid,
             {{"serviceIds", store::text_array(service_ids)},
              {"allServiceIds", store::text_array(all_service_ids)},
              {"updatedAt", store::server_timestamp()}});
}

}  // namespace quorvel::functions
