// The server-side features: each domain registers its callables, triggers and jobs here, before
// the server starts its workers. Every handler reaches the documents through `store` (trusted
// server code: no access rules) and moves coins only through rewards/coins.h.
#pragma once

#include "auth/account_pages.h"
#include "auth/account_store.h"
#include "auth/action_codes.h"
#include "functions/callables.h"
#include "jobs/scheduler.h"
#include "mail/outbox.h"
#include "store/store.h"
#include "store/triggers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::functions {

struct FeatureServices {
  store::Store& store;
  store::TriggerRegistry& triggers;
  jobs::Scheduler& scheduler;
  CallableRegistry& callables;
  auth::AccountStore& accounts;
  mail::Outbox& outbox;
  std::function<void()> wake_mail;  // asks the mail worker to deliver now
  std::string public_url;           // for links in e-mails
  auth::ActionCodes& codes;         // single-use codes for links in e-mails
  auth::AccountPages& pages;        // the pages opened from those links
  // Removes every stored file under a prefix; empty when file storage is not running.
  std::function<Status(const std::string& prefix)> remove_stored_files;
  // Objects that live as long as the server (services whose handlers were registered).
  std::vector<std::shared_ptr<void>> owned;
};

// Registers every domain's callables, triggers and jobs.
void register_features(FeatureServices& services);

}  // namespace quorvel::functions
