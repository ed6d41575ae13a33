// deleteMyAccount: erases what belongs to the member, anonymises where others' documents carry
// their name or picture, then deletes the account, which refuses its tokens from then on.
#pragma once

#include "auth/account_store.h"
#include "functions/callables.h"
#include "functions/documents.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvel::functions {

// Where other documents carry a member's identity: in `collection` (under the organisation),
// documents whose `uid_field` is the member get `name_fields` set to the anonymous name and
// `photo_fields` set to null. Features add their collections as they arrive.
struct IdentityReference {
  std::string collection;
  std::string uid_field;
  std::vector<std::string> name_fields;
  std::vector<std::string> photo_fields;
};

inline constexpr const char* kAnonymousName = "Ancien membre";

// Removes every stored file under a prefix ("orgs/o1/users/u1/avatar/").
using RemoveStoredFiles = std::function<Status(const std::string& prefix)>;

class AccountDeletion {
 public:
  AccountDeletion(Documents documents, auth::AccountStore& accounts,
                  std::vector<IdentityReference> references)
      : documents_(documents), accounts_(accounts), references_(std::move(references)) {}

  void set_file_remover(RemoveStoredFiles remover) { remove_files_ = std::move(remover); }

  // Safe to run again after a failure: every step skips what is already gone, and the account
  // goes last so the member can retry with the same session.
  Status delete_account(const std::string& uid, const std::optional<std::string>& org_id);

  void register_callables(CallableRegistry& registry);

 private:
  Status erase_member_documents(const std::string& org_id, const std::string& uid);
  Status anonymise(const std::string& org_id, const std::string& uid);

  Documents documents_;
  auth::AccountStore& accounts_;
  std::vector<IdentityReference> references_;
  RemoveStoredFiles remove_files_;
};

// The identity references known today.
std::vector<IdentityReference> default_identity_references();

}  // namespace quorvel::functions
