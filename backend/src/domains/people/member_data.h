// What a member owns, as one list that every domain extends from its own registration function.
// Account deletion works from it alone: a feature that stores something about a member declares
// it here once, and deleteMyAccount erases or anonymises it with everything else.
#pragma once

#include "common/status.h"

#include <functional>
#include <string>
#include <vector>

namespace quorvel::domains {

// Where other documents carry a member's identity: in `collection` (under the organisation), or
// in the `subcollection` of each of its documents when one is named, documents whose `uid_field`
// is the member get `name_fields` set to the anonymous name and `photo_fields` set to null.
struct IdentityReference {
  std::string collection;
  std::string uid_field;
  std::vector<std::string> name_fields;
  std::vector<std::string> photo_fields;
  std::string subcollection = {};
};

// Work a domain does when a member leaves, before their own documents are erased (a summary that
// names them to rewrite, say). A failed deletion runs it again: it must be safe to repeat.
using DepartureHook = std::function<Status(const std::string& org_id, const std::string& uid)>;

class MemberData {
 public:
  // A collection under the profile, orgs/{orgId}/users/{uid}/<name>: erased with the account.
  void add_member_collection(std::string name) { member_collections_.push_back(std::move(name)); }
  // A document of the organisation named by the member's uid, orgs/{orgId}/<collection>/{uid}:
  // erased with the account.
  void add_document_named_by_uid(std::string collection) {
    documents_named_by_uid_.push_back(std::move(collection));
  }
  // Documents of others that show the member's name or picture: anonymised.
  void add_identity_reference(IdentityReference reference) {
    identity_references_.push_back(std::move(reference));
  }

  void add_departure_hook(DepartureHook hook) { departure_hooks_.push_back(std::move(hook)); }

  [[nodiscard]] const std::vector<std::string>& member_collections() const {
    return member_collections_;
  }
  [[nodiscard]] const std::vector<std::string>& documents_named_by_uid() const {
    return documents_named_by_uid_;
  }
  [[nodiscard]] const std::vector<IdentityReference>& identity_references() const {
    return identity_references_;
  }
  [[nodiscard]] const std::vector<DepartureHook>& departure_hooks() const {
    return departure_hooks_;
  }

 private:
  std::vector<std::string> member_collections_;
  std::vector<std::string> documents_named_by_uid_;
  std::vector<IdentityReference> identity_references_;
  std::vector<DepartureHook> departure_hooks_;
};

}  // namespace quorvel::domains
