// Provisioning of organisations: the organisation document, its service tree, members (account,
// claim, profile and wallet together) and manager scopes. Used by the admin commands, the demo seed
// and invitation acceptance; writes as trusted server code.
#pragma once

#include "auth/account_store.h"
#include "common/status.h"
#include "store/store.h"
#include "store/write_batch.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvel::functions {

struct OrganisationSpec {
  std::string id;
  std::string name;
  std::string logo_url;
  bool is_active = true;
  std::vector<int> mood_days = {1, 2, 3, 4, 5};
  std::optional<store::Map> dovovodi_rettings;  // left as stored when absent
};

// A service's place in its organisation's tree.
struct ServiceNode {
  std::string id;
  std::optional<std::string> parent_id;
};

// The ids of `roots` and of every service below them (inactive ones included).
std::vector<std::string> with_descendants(const std::vector<ServiceNode>& services,
                                          const std::vector<std::string>& roots);

struct ServiceSpec {
  std::string id;
  std::string name;
  std::optional<std::string> parent_id;  // nothing: a root service
  bool is_active = true;
};

inline constexpr const char* kRoleAdmin = "admin";
inline constexpr const char* kRoleManager = "manager";
inline constexpr const char* kRoleMember = "member";

struct MemberSpec {
  std::optional<std::string> uid;  // generated when absent
  std::string email;
  std::string password;  // empty: a random one the member replaces through a reset link
  std::string first_name;
  std::string last_name;
  std::string role = kRoleMember;
  bool is_manager = false;
  std::optional<std::string> primary_service_id;
  std::vector<std::string> service_ids;  // the primary service is added when missing
  std::optional<std::string> team_id;
};

class OrganisationAdmin {
 public:
  OrganisationAdmin(store::Store& store, auth::AccountStore& accounts)
      : store_(store), accounts_(accounts) {}

  // Creates the organisation, or updates the given fields of an existing one.
  Status put_organisation(const OrganisationSpec& spec);
  // Suspends or restores an organisation; its members see the change live.
  Status set_active(const std::string& org_id, bool active);
  // Creates or renames a service. The parent must exist and must not be the service itself or
  // one of its descendants.
  Status put_service(const std::string& org_id, const ServiceSpec& spec);
  // Creates the account (with the orgId claim), the profile and the wallet. An address that
  // already has an account is refused (already-exists).
  Result<std::string> add_member(const std::string& org_id, const MemberSpec& spec);
  // Takes a member out of the organisation: the profile stays (inactive, so colleagues' histories
  // keep a name) and the account loses its orgId claim at its next token refresh.
  Status remove_member(const std::string& org_id, const std::string& uid);
  // Changes the role and manager flag of a member.
  Status set_role(const std::string& org_id, const std::string& uid, const std::string& role,
                  bool is_manager);
  // The services a manager oversees: the given ones and all their descendants.
  Status set_manager_scope(const std::string& org_id, const std::string& uid,
                           const std::vector<std::string>& service_ids);

  [[nodiscard]] store::Store& store() { return store_; }

 private:
  Status require_organisation(const std::string& org_id);
  // The document of an existing member; not found otherwise.
  Result<store::Document> require_member(const std::string& org_id, const std::string& uid);
  Result<std::vector<ServiceNode>> services(const std::string& org_id);

  store::Store& store_;
  auth::AccountStore& accounts_;
};

// Checks an id given on a command line or in a payload: letters, digits, '-' and '_', 1–128.
Status check_id(const std::string& id, const char* what);

// The writes behind the operations above, checking nothing, for callers that gather several
// into one commit (the demo seed).
void add_organisation_write(store::WriteBatch& writes, const OrganisationSpec& spec, bool creating);
void add_service_write(store::WriteBatch& writes, const std::string& org_id,
                       const ServiceSpec& spec);
// The member's profile and wallet for an existing account; `profile_extras` are added to the
// profile (a pseudonym, a picture).
void add_member_writes(store::WriteBatch& writes, const std::string& org_id, const std::string& uid,
                       const std::string& email, const MemberSpec& spec,
                       const store::Map& profile_extras = {});
void add_scope_write(store::WriteBatch& writes, const std::string& org_id, const std::string& uid,
                     const std::vector<std::string>& service_ids,
                     const std::vector<std::string>& all_service_ids);
// A member's services: the given ones, the primary one first when missing.
std::vector<std::string> member_service_ids(const MemberSpec& spec);

}  // namespace quorvel::functions
