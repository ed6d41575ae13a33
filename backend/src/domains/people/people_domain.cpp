/*
 * Plugs the people domain into the registry in two stages. Rules, indexed fields, member data and
 * demo content are added in every case. Callables, jobs, pages and triggers follow only when the
 * registry carries services, and the objects behind them are handed to the registry to keep alive.
 */
#include "domains/people/people_domain.h"

#include "common/clock.h"
#include "domains/people/account_deletion.h"
#include "domains/people/invitations.h"
#include "domains/people/organisation_admin.h"
#include "domains/people/organisation_rules.h"
#include "domains/people/people_demo.h"
#include "domains/people/replaced_avatar.h"

namespace quorvel::domains {

void register_people(DomainRegistry& registry) {
  for (auto& rules : rules::organisation_rules()) registry.add_rules(std::move(rules));
  registry.add_indexed_field("uid");
  registry.add_indexed_field("status");
  functions::add_people_member_data(registry.member_data());
  registry.add_demo_content(add_people_demo);
  auto* services = registry.services();
  // Without services there is nothing to attach handlers to, so collecting rules and indexes ends
  // here.
  if (services == nullptr) return;

  auto admin = std::make_shared<functions::OrganisationAdmin>(services->store, services->accounts);
  auto invitations = std::make_shared<functions::Invitations>(
      *admin, services->accounts, services->codes, services->outbox, services->wake_mail,
      services->public_url, [] { return epoch_seconds(); });
  invitations->register_callables(services->callables);
  invitations->register_jobs(services->scheduler);
  // The pages get a bare pointer, valid only while the registry holds the object through keep
  // below.
  services->pages.set_invitations(invitations.get());

  auto deletion = std::make_shared<functions::AccountDeletion>(services->store, services->accounts,
                                                               registry.member_data());
  deletion->set_file_remover(services->remove_stored_files);
  deletion->register_callables(services->callables);
  register_replaced_avatar_removal(services->triggers, services->remove_stored_files);

  registry.keep(admin);
  registry.keep(invitations);
  registry.keep(deletion);
}

}  // namespace quorvel::domains
