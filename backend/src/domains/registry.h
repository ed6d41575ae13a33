// Feature domains (people, mood, rewards, ...) each add everything they own through one
// registration function: access rules, indexed fields, callables, triggers, jobs. domains.cpp
// names the domains; the server, the administration commands and the tests take from the
// registry the parts they run.
#pragma once

#include "auth/account_pages.h"
#include "auth/account_store.h"
#include "auth/action_codes.h"
#include "auth/rate_limiter.h"
#include "domains/demo/demo_seed.h"
#include "domains/people/member_data.h"
#include "functions/callables.h"
#include "jobs/scheduler.h"
#include "mail/outbox.h"
#include "rules/rules.h"
#include "store/store.h"
#include "store/triggers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel::domains {

// What the domains' server-side work reaches: the documents (trusted server code, no access
// rules; coins move only through rewards/coins.h), the registries it adds to, and the platform's
// services.
struct DomainServices {
  store::Store& store;
  store::TriggerRegistry& triggers;
  jobs::Scheduler& scheduler;
  functions::CallableRegistry& callables;
  auth::AccountStore& accounts;
  mail::Outbox& outbox;
  std::function<void()> wake_mail;  // asks the mail worker to deliver now
  std::string public_url;           // for links in e-mails
  auth::ActionCodes& codes;         // single-use codes for links in e-mails
  auth::AccountPages& pages;        // the pages opened from those links
  // Removes every stored file under a prefix ending with "/", or the one file named; empty when
  // file storage is not running.
  std::function<Status(const std::string& prefix)> remove_stored_files;
  auth::RateLimiter& limiter;  // throttles kept in the platform database (they survive restarts)
  // Stores a file the server made (name, bytes, content type) and returns its download address;
  // empty when file storage is not running.
  std::function<Result<std::string>(const std::string&, const std::string&, const std::string&)>
      save_stored_file;
};

class DomainRegistry {
 public:
  // Collects rules and indexed fields only (opening the store, answering documents).
  DomainRegistry() = default;
  // Also adds each domain's callables, triggers and jobs to `services`' registries.
  explicit DomainRegistry(DomainServices& services) : services_(&services) {}

  // The access rules of one document pattern.
  void add_rules(rules::DocumentRules rules) { rules_.add(std::move(rules)); }
  // A top-level field that `==` and `in` filters use: the store keeps an index of it.
  void add_indexed_field(std::string field);
  // The services for callables, triggers and jobs; null when only rules and indexes are
  // collected.
  [[nodiscard]] DomainServices* services() const { return services_; }
  // Keeps an object the registered handlers use for as long as the registry lives.
  void keep(std::shared_ptr<void> object) { owned_.push_back(std::move(object)); }
  // Work a domain runs on its own threads, stopped with the platform's jobs, before the store
  // closes.
  void on_stop(std::function<void()> stop) { stops_.push_back(std::move(stop)); }
  void stop() {
    for (auto& stop : stops_) stop();
  }

  // The domain's part of the demo organisation (`quorvel-server seed-demo`).
  void add_demo_content(demo::DemoContent content) { demo_content_.push_back(std::move(content)); }
  [[nodiscard]] const std::vector<demo::DemoContent>& demo_content() const { return demo_content_; }

  // What members own, for account deletion: each domain adds what it keeps about a member.
  [[nodiscard]] MemberData& member_data() { return member_data_; }

  [[nodiscard]] rules::AccessRules& rules() { return rules_; }
  [[nodiscard]] const std::vector<std::string>& indexed_fields() const { return indexed_fields_; }

 private:
  DomainServices* services_ = nullptr;
  MemberData member_data_;
  rules::AccessRules rules_;
  std::vector<std::string> indexed_fields_;
  std::vector<demo::DemoContent> demo_content_;
  std::vector<std::shared_ptr<void>> owned_;
  std::vector<std::function<void()>> stops_;
};

// Registers every domain.
void register_domains(DomainRegistry& registry);

// The access rules of every domain (and of the test sandbox when it is enabled).
rules::AccessRules access_rules();
// The fields of every domain that the store indexes.
std::vector<std::string> indexed_fields();

}  // namespace quorvel::domains
