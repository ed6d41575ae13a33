// What an admin command works with: the platform (accounts, mail) and the document store of one
// data folder, opened in this process. Safe while the server runs on the same folder: both
// write through SQLite transactions, and the server picks up the changes.
#pragma once

#include "admin/platform.h"
#include "domains/people/invitations.h"
#include "domains/people/organisation_admin.h"
#include "store/store.h"
#include "store/triggers.h"

#include <memory>
#include <string>

namespace quorvel::admin {

class AdminSession {
 public:
  static Result<std::unique_ptr<AdminSession>> open(const std::string& data_dir);
  ~AdminSession();

  [[nodiscard]] Platform& platform() { return *platform_; }
  [[nodiscard]] store::Store& store() { return *store_; }
  [[nodiscard]] functions::OrganisationAdmin& organisations() { return *organisations_; }
  [[nodiscard]] functions::Invitations& invitations() { return *invitations_; }

  // The uid of an account given by uid or e-mail address.
  Result<std::string> resolve_uid(const std::string& uid_or_email);

 private:
  AdminSession() = default;

  std::unique_ptr<Platform> platform_;
  std::unique_ptr<store::Store> store_;
  // The server's triggers, so that this process's commits record their events; the running
  // server (or its next start) runs them.
  store::TriggerRegistry triggers_;
  std::unique_ptr<functions::OrganisationAdmin> organisations_;
  std::unique_ptr<functions::Invitations> invitations_;
};

}  // namespace quorvel::admin
