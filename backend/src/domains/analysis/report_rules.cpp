/*
 * Lets only active administrators read or delete an organisation's reports: each check fetches the
 * caller's own profile from the organisation named in the path, and report_rules binds the checks
 * to that path pattern.
 */
#include "domains/analysis/report_rules.h"

#include "rules/field_checks.h"
#include "store/map_fields.h"

namespace quorvel::rules {

namespace {

// A missing profile is refused. An isActive that is absent or not a boolean still passes; only an
// explicit false excludes.
bool is_active_admin(const store::Map* profile) {
  const auto* active = store::field_of(profile, "isActive");
  if (profile == nullptr || (active != nullptr && active->is_bool() && !active->as_bool())) {
    return false;
  }
  return store::text_of(profile, "role") == "admin";
}

std::string profile_path(const Caller& caller, const Params& params) {
  return "orgs/" + params.at("orgId") + "/users/" + caller.uid;
}

Status read_report(const ReadContext& c) {
  // Without a reader the profile cannot be fetched, so the answer is a refusal.
  if (c.reader == nullptr) return deny();
  ASSIGN_OR_RETURN(const auto profile, c.reader->get(profile_path(c.caller, c.params)));
  if (!is_active_admin(store::data_of(profile)))
    return deny("Rapports réservés aux administrateurs.");
  return allow();
}

Status delete_report(const WriteContext& c) {
  ASSIGN_OR_RETURN(const auto profile, c.view.get(profile_path(c.caller, c.params)));
  if (!is_active_admin(store::data_of(profile)))
    return deny("Rapports réservés aux administrateurs.");
  return allow();
}

}  // namespace

DocumentRules report_rules() {
  return {.pattern = "orgs/{orgId}/reports/{reportId}",
          .read = read_report,
          // Each listed report goes through `read`: a non-administrator's list is empty.
          .list = any_member,
          .remove = delete_report};
}

}  // namespace quorvel::rules
