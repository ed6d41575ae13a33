// deleteMyAccount: erases what belongs to the member, anonymises where others' documents carry
// their name or picture, then deletes the account, which refuses its tokens from then on.
#pragma once

#include "auth/account_store.h"
#include "domains/people/member_data.h"
#include "functions/callables.h"
#include "store/store.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvel::functions {

inline constexpr const char* kAnonymousName = "Ancien membre";

// Removes every stored file under a prefix ("orgs/o1/users/u1/avatar/").
using RemoveStoredFiles = std::function<Status(const std::string& prefix)>;

class AccountDeletion {
 public:
  // `owned` is read at each deletion, so domains registered later still add to it.
  AccountDeletion(store::Store& store, auth::AccountStore& accounts,
                  const domains::MemberData& owned)
      : store_(store), accounts_(accounts), owned_(owned) {}

  void set_file_remover(RemoveStoredFiles remover) { remove_files_ = std::move(remover); }

  // Safe to run again after a failure: every step skips what is already gone, and the account
  // goes last so the member can retry with the same session.
  Status delete_account(const std::string& uid, const std::optional<std::string>& org_id);

  void register_callables(CallableRegistry& registry);

 private:
  Status erase_member_documents(const std::string& org_id, const std::string& uid);
  Status anonymise(const std::string& org_id, const std::string& uid);
  // The collections a reference covers in the organisation.
  Result<std::vector<std::string>> collections_of(const domains::IdentityReference& reference,
                                                  const std::string& org_id);

  store::Store& store_;
  auth::AccountStore& accounts_;
  const domains::MemberData& owned_;
  RemoveStoredFiles remove_files_;
};

// Declares what the people domain itself keeps about a member: the profile's `meta` documents
// and the manager scope.
void add_people_member_data(domains::MemberData& owned);

}  // namespace quorvel::functions
