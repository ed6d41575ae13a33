/*
 * Builds the services behind the people callables, registers their handlers and jobs, and hands
 * them to `owned` so that they outlive this function.
 */
#include "functions/people/people_features.h"

#include "common/clock.h"
#include "functions/people/account_deletion.h"
#include "functions/people/invitations.h"
#include "functions/people/organisation_admin.h"

namespace quorvel::functions {

void register_people_features(FeatureServices& services) {
  // Created first because the invitations are built from it.
  auto admin = std::make_shared<OrganisationAdmin>(services.store, services.accounts);
  auto invitations = std::make_shared<Invitations>(
      *admin, services.accounts, services.codes, services.outbox, services.wake_mail,
      services.public_url, [] { return epoch_seconds(); });
  invitations->register_callables(services.callables);
  invitations->register_jobs(services.scheduler);
  // The pages receive a raw pointer; the entry in `owned` below keeps its target alive, so `owned`
  // must last as long as the pages use it.
  services.pages.set_invitations(invitations.get());

  auto deletion = std::make_shared<AccountDeletion>(Documents(services.store), services.accounts,
                                                    default_identity_references());
  deletion->set_file_remover(services.remove_stored_files);
  deletion->register_callables(services.callables);

  services.owned.push_back(admin);
  services.owned.push_back(invitations);
  services.owned.push_back(deletion);
}

}  // namespace quorvel::functions
