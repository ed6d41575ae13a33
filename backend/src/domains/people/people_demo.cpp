// The demo organisation itself: its document, service tree, members, manager scopes and
// invitations in every state.
#include "domains/people/people_demo.h"

#include "common/clock.h"
#include "domains/demo/demo_roster.h"
#include "domains/people/invitations.h"
#include "domains/people/organisation_admin.h"
#include "store/map_fields.h"

#include <map>

namespace quorvel::domains {

namespace {

using demo::DemoSeed;
using demo::kDemoOrgId;
using demo::kDemoOrgPath;
using store::Map;

// One row of the table below. Dates are kept as ages and turned into times from the seed's clock,
// so the states look recent whenever the seed runs.
struct DemoInvitation {
  const char* id;
  const char* first_name;
  const char* last_name;
  const char* email;
  const char* status;  // "pending", "accepted", "rejected", "expired"
  int age_days;        // how long ago it was sent
  int reminders;       // automatic reminders already sent
};

// The ids are fixed, so a later run addresses the same documents instead of adding new ones.
const std::vector<DemoInvitation>& demo_invitations() {
  static const std::vector<DemoInvitation> invitations = {
      {"demo-invitation-pending", "Margaux", "Chevalier", "margaux.chevalier@demo.quorvel.fr",
       "pending", 1, 0},
      {"demo-invitation-reminded", "Antoine", "Masson", "antoine.masson@demo.quorvel.fr", "pending",
       3, 1},
      {"demo-invitation-expired", "Pauline", "Marchand", "pauline.marchand@demo.quorvel.fr",
       "expired", 12, 2},
      {"demo-invitation-rejected", "Bastien", "Colin", "bastien.colin@demo.quorvel.fr", "rejected",
       9, 1},
      {"demo-invitation-accepted", "Eva", "Guérin", "eva.guerin@demo.quorvel.fr", "accepted", 20,
       0},
  };
  return invitations;
}

Status organisation(DemoSeed& seed) {
  // An organisation already stored is left untouched, so edits made to it since an earlier run
  // survive. Past this point it is new, hence the `true` for creating below.
  ASSIGN_OR_RETURN(const bool found, seed.exists(kDemoOrgPath));
  if (found) return Status::Ok();
  functions::OrganisationSpec spec;
  spec.id = kDemoOrgId;
  spec.name = demo::kDemoOrgName;
  spec.dovovodi_rettings =
      Map{{"weeklyReward", 80}, {"giftMin", 5}, {"giftMax", 100}, {"maxGiftsPerDay", 3}};
  functions::add_organisation_write(seed.writes(), spec, true);
  return Status::Ok();
}

// Existence is tested per service, so a partly filled tree gets only its missing services.
Status services(DemoSeed& seed) {
  for (const auto& service : demo::demo_services()) {
    ASSIGN_OR_RETURN(const bool found,
                     seed.exists(std::string(kDemoOrgPath) + "/services/" + service.id));
    if (found) continue;
    functions::ServiceSpec spec{service.id, service.name, std::nullopt, true};
    // The root case keeps nullopt. The test must come before the assignment, since a std::string
    // cannot be built from a null pointer.
    if (service.parent != nullptr) spec.parent_id = service.parent;
    functions::add_service_write(seed.writes(), kDemoOrgId, spec);
  }
  return Status::Ok();
}

// The member's pseudonym and picture, when the roster gives them.
Map look_of(const std::string& uid) {
  // Returns at the first row with this uid. A member without a row gets an empty map, so the
  // profile receives no extra fields.
  for (const auto& look : demo::demo_looks()) {
    if (uid != look.uid) continue;
    Map extras = {{"pseudo", look.pseudo}};
    if (look.photo_url != nullptr) extras["photoURL"] = look.photo_url;
    return extras;
  }
  return {};
}

// The documents of the members whose account this run created.
void members(DemoSeed& seed) {
  // Accounts that existed before this run are not in this list, so their profiles and wallets are
  // not written again.
  for (const auto& account : seed.new_accounts()) {
    functions::MemberSpec spec;
    spec.first_name = account.person->first_name;
    spec.last_name = account.person->last_name;
    spec.role = account.person->role;
    // service_ids stays empty: the member's services come from this primary one alone.
    spec.primary_service_id = account.person->service;
    functions::add_member_writes(seed.writes(), kDemoOrgId, account.uid, account.email, spec,
                                 look_of(account.uid));
  }
}

Status scopes(DemoSeed& seed) {
  // Manager uid to the top services overseen. Only the roots are named; their descendants are
  // worked out below.
  const std::map<std::string, std::vector<std::string>> scopes = {
      {"demo-manager", {"tech"}},
      {"demo-sophie-thomas", {"commercial", "marketing"}},
      {"demo-nicolas-robert", {"rh", "finance"}}};
  // The tree comes from the roster, not the store, because services added in this run are still
  // only queued in the batch.
  std::vector<functions::ServiceNode> tree;
  for (const auto& service : demo::demo_services()) {
    tree.push_back({service.id, service.parent != nullptr
                                    ? std::optional<std::string>(service.parent)
                                    : std::nullopt});
  }
  for (const auto& [uid, services] : scopes) {
    ASSIGN_OR_RETURN(const bool found,
                     seed.exists(std::string(kDemoOrgPath) + "/managerScopes/" + uid));
    if (found) continue;
    // Takes both the chosen roots and the full expansion. The expansion is computed now, so a
    // service added to the tree later is not in an existing scope.
    functions::add_scope_write(seed.writes(), kDemoOrgId, uid, services,
                               functions::with_descendants(tree, services));
  }
  return Status::Ok();
}

Status invitations(DemoSeed& seed) {
  for (const auto& invitation : demo_invitations()) {
    const std::int64_t created = seed.now() - invitation.age_days * kSecondsPerDay;
    store::Array reminders;
    for (int i = 0; i < invitation.reminders; ++i) {
      // Reminders fall 2 days after sending, then every 3 days. The expired invitation, sent 12
      // days ago with two reminders, gets them at days 2 and 5, that is 10 and 7 days ago. A row's
      // age must exceed its last reminder's day, or that reminder would lie in the future.
      reminders.emplace_back(store::time_value(created + (2 + 3 * i) * kSecondsPerDay));
    }
    Map data = {{"email", invitation.email},
                {"firstName", invitation.first_name},
                {"lastName", invitation.last_name},
                {"status", invitation.status},
                {"createdAt", store::time_value(created)},
                {"expiresAt", store::time_value(created + functions::kInvitationLifetime)},
                {"remindersSent", std::move(reminders)},
                {"manualRemindersSent", store::Array{}},
                {"renewCount", 0},
                {"role", "member"},
                {"isManager", false}};
    auto done = seed.create_missing(std::string(kDemoOrgPath) + "/invitations/" + invitation.id,
                                    std::move(data));
    if (!done.ok()) return done;
  }
  return Status::Ok();
}

}  // namespace

Status add_people_demo(DemoSeed& seed) {
  // The steps share one signature, which this list needs; members returns nothing and so is called
  // apart. The first failure ends the seeding before any member is written.
  for (auto step : {organisation, services, scopes, invitations}) {
    if (auto done = step(seed); !done.ok()) return done;
  }
  members(seed);
  return Status::Ok();
}

}  // namespace quorvel::domains
