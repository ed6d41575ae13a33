#include "admin/demo_seed.h"

#include "admin/admin_session.h"
#include "admin/org_commands.h"
#include "auth/password.h"
#include "common/base64url.h"
#include "common/clock.h"
#include "domains/demo/demo_roster.h"
#include "domains/demo/demo_seed.h"
#include "domains/registry.h"

#include <cstdlib>
#include <iostream>

namespace quorvel::admin {

namespace {

using domains::demo::demo_people;
using domains::demo::NewDemoAccount;

// The accounts of the roster's people who have none yet, created together in one transaction of
// the platform database.
Result<std::vector<NewDemoAccount>> create_missing_accounts(AdminSession& session,
                                                            const std::string& password) {
  std::vector<auth::NewAccount> accounts;
  std::vector<const domains::demo::DemoPerson*> people;
  for (const auto& person : demo_people()) {
    if (session.platform().accounts().find_by_email(person.email)) continue;
    accounts.push_back(
        {person.email, password, {{"orgId", domains::demo::kDemoOrgId}}, person.uid});
    people.push_back(&person);
  }
  std::vector<NewDemoAccount> created;
  if (accounts.empty()) return created;
  ASSIGN_OR_RETURN(auto made, session.platform().accounts().create_all(accounts));
  for (std::size_t i = 0; i < people.size(); ++i) {
    created.push_back({made[i].uid, made[i].email, people[i]});
  }
  return created;
}

// Seeds in two steps that each happen entirely or not at all: the missing accounts, then every
// domain's missing documents in one commit (the accounts are taken back if it fails). The
// domains' follow-up steps (welcome credits) are idempotent, so an interrupted run is completed
// by the next one.
Result<int> seed(AdminSession& session, const std::string& password) {
  ASSIGN_OR_RETURN(auto accounts, create_missing_accounts(session, password));
  const int created = static_cast<int>(accounts.size());
  std::vector<std::string> uids;
  uids.reserve(accounts.size());
  for (const auto& account : accounts) uids.push_back(account.uid);

  domains::DomainRegistry registry;
  domains::register_domains(registry);
  domains::demo::DemoSeed content(session.store(), std::move(accounts), epoch_seconds());
  Status done = Status::Ok();
  for (const auto& add : registry.demo_content()) {
    done = add(content);
    if (!done.ok()) break;
  }
  if (done.ok()) done = content.commit_documents();
  if (!done.ok()) {
    for (const auto& uid : uids) static_cast<void>(session.platform().accounts().remove(uid));
    return done;
  }
  if (auto followed = content.run_follow_ups(); !followed.ok()) return followed;
  return created;
}

}  // namespace

int seed_demo(const std::string& data_dir) {
  const char* configured = std::getenv("QUORVEL_DEMO_PASSWORD");  // NOLINT(concurrency-mt-unsafe)
  const bool generated = configured == nullptr || *configured == '\0';
  const std::string password = generated ? "Demo-" + random_token(9) : configured;

  // Checked before the data folder is touched: a refused password leaves it as it was.
  if (auto rule = auth::check_new_password(password); !rule.ok()) {
    return fail({rule.code(), "QUORVEL_DEMO_PASSWORD : " + rule.message()});
  }
  auto session = AdminSession::open(data_dir);
  if (!session.ok()) return fail(session.status());
  auto created = seed(*session.value(), password);
  if (!created.ok()) return fail(created.status());

  std::cout << "Organisation de démonstration « " << domains::demo::kDemoOrgName << " » prête ("
            << demo_people().size() << " membres).\n"
            << "  Administratrice : admin@demo.quorvel.fr\n"
            << "  Manager :         manager@demo.quorvel.fr\n"
            << "  Membre :          membre@demo.quorvel.fr\n";
  if (created.value() > 0 && generated) {
    std::cout << "  Mot de passe des comptes de démonstration (affiché une seule fois) : "
              << password << "\n";
  }
  return 0;
}

}  // namespace quorvel::admin
