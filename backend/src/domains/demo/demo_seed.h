// What a domain's demo content works with. Each domain adds its part of the demo organisation
// through DomainRegistry::add_demo_content; `quorvel-server seed-demo` runs them all in the order
// the domains are registered, commits every document they add in one commit, then runs the
// follow-up steps (coin movements, each idempotent on its own). Content is added only where it is
// missing, so a second run changes nothing and an interrupted one is completed by the next.
#pragma once

#include "common/status.h"
#include "domains/demo/demo_roster.h"
#include "store/store.h"
#include "store/write_batch.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::domains::demo {

// An account this run created for a member of the roster: its documents are still to be written.
struct NewDemoAccount {
  std::string uid;
  std::string email;
  const DemoPerson* person;
};

class DemoSeed {
 public:
  DemoSeed(store::Store& store, std::vector<NewDemoAccount> new_accounts, std::int64_t now)
      : store_(store), new_accounts_(std::move(new_accounts)), now_(now) {}

  [[nodiscard]] store::Store& store() { return store_; }
  [[nodiscard]] std::int64_t now() const { return now_; }
  [[nodiscard]] const std::vector<NewDemoAccount>& new_accounts() const { return new_accounts_; }

  // Whether the document exists already.
  Result<bool> exists(std::string_view path);
  // Adds the document to the run's commit unless it exists already.
  Status create_missing(std::string_view path, store::Map data);
  // The run's commit, for writes that need more than create_missing.
  [[nodiscard]] store::WriteBatch& writes() { return writes_; }
  // Work done once the commit succeeded; each step must be idempotent on its own.
  void after_commit(std::function<Status()> step) { follow_ups_.push_back(std::move(step)); }

  // The documents every domain added, in one commit.
  Status commit_documents();
  // Then the follow-up steps, in the order they were added.
  Status run_follow_ups();

 private:
  store::Store& store_;
  std::vector<NewDemoAccount> new_accounts_;
  std::int64_t now_;
  store::WriteBatch writes_;
  std::vector<std::function<Status()>> follow_ups_;
};

using DemoContent = std::function<Status(DemoSeed&)>;

// A stable pseudo-random number for a text and a salt, so that a re-run draws the same data.
std::uint32_t stable_draw(std::string_view text, int salt);

}  // namespace quorvel::domains::demo
