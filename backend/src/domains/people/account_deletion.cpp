/*
 * Deletes an account at its owner's request, along with the member's data in their organisation.
 * What to erase, what to anonymise and which hooks to run come from the shared owned_ registry,
 * which the features fill, as add_people_member_data() does here. delete_account() runs the steps
 * in a fixed order and stops at the first failure, with the account itself last. The callable is
 * the way in for the signed-in member.
 */
#include "domains/people/account_deletion.h"

#include "store/documents_in.h"
#include "store/map_fields.h"
#include "store/write_batch.h"

#include <spdlog/spdlog.h>

namespace quorvel::functions {

namespace {

constexpr std::size_t kWritesPerCommit = 400;

}  // namespace

void add_people_member_data(domains::MemberData& owned) {
  owned.add_member_collection("meta");
  owned.add_document_named_by_uid("managerScopes");
}

Status AccountDeletion::erase_member_documents(const std::string& org_id, const std::string& uid) {
  const std::string org = "orgs/" + org_id;
  const std::string member = org + "/users/" + uid;
  store::WriteBatch writes;
  // Only registered collections are emptied, so a feature that stores documents under a member
  // must register its collection, or they are left behind.
  for (const auto& collection : owned_.member_collections()) {
    ASSIGN_OR_RETURN(
        auto documents,
        store::documents_in(store_, std::string(member).append("/").append(collection)));
    for (const auto& document : documents) writes.remove(document.path);
  }
  for (const auto& collection : owned_.documents_named_by_uid()) {
    writes.remove(std::string(org).append("/").append(collection).append("/").append(uid));
  }
  writes.remove(member);
  return std::move(writes).commit_in_slices(store_, kWritesPerCommit);
}

Status AccountDeletion::anonymise(const std::string& org_id, const std::string& uid) {
  store::WriteBatch writes;
  for (const auto& reference : owned_.identity_references()) {
    ASSIGN_OR_RETURN(const auto collections, collections_of(reference, org_id));
    for (const auto& collection : collections) {
      ASSIGN_OR_RETURN(
          auto documents,
          store::documents_in(store_, collection, {store::field_equals(reference.uid_field, uid)}));
      for (const auto& document : documents) {
        const store::Map* data = store::data_of(document);
        std::vector<std::pair<store::FieldPath, store::Value>> fields;
        for (const auto& name : reference.name_fields) {
          // Only fields the document already has are overwritten. The uid field is left alone, so
          // a repeated run finds the same documents and writes the same values again.
          if (store::field_of(data, name) != nullptr) fields.push_back({{name}, kAnonymousName});
        }
        for (const auto& photo : reference.photo_fields) {
          if (store::field_of(data, photo) != nullptr) fields.push_back({{photo}, nullptr});
        }
        if (!fields.empty()) writes.update(document.path, std::move(fields));
      }
    }
  }
  return std::move(writes).commit_in_slices(store_, kWritesPerCommit);
}

Result<std::vector<std::string>> AccountDeletion::collections_of(
    const domains::IdentityReference& reference, const std::string& org_id) {
  const std::string top = "orgs/" + org_id + "/" + reference.collection;
  // A reference without a subcollection names one collection. Otherwise there is one path per
  // parent document: parents p1 and p2 give .../p1/sub and .../p2/sub, and no parents give an
  // empty list.
  if (reference.subcollection.empty()) return std::vector<std::string>{top};
  ASSIGN_OR_RETURN(const auto parents, store::documents_in(store_, top));
  std::vector<std::string> collections;
  collections.reserve(parents.size());
  for (const auto& parent : parents)
    collections.push_back(parent.path + "/" + reference.subcollection);
  return collections;
}

Status AccountDeletion::delete_account(const std::string& uid,
                                       const std::optional<std::string>& org_id) {
  // Without an organisation only the account is removed. Otherwise the account goes last, so that
  // after a failure in an earlier step it still exists and its owner can ask again; the steps
  // already done are then repeated, so departure hooks must bear being run twice.
  if (org_id) {
    if (auto done = anonymise(*org_id, uid); !done.ok()) return done;
    for (const auto& hook : owned_.departure_hooks()) {
      if (auto done = hook(*org_id, uid); !done.ok()) return done;
    }
    if (remove_files_) {
      // The closing slash ends the uid, so the path for "ab" is not also the beginning of the one
      // for "abc".
      if (auto done = remove_files_("orgs/" + *org_id + "/users/" + uid + "/"); !done.ok()) {
        return done;
      }
    }
    if (auto done = erase_member_documents(*org_id, uid); !done.ok()) return done;
  }
  if (auto done = accounts_.remove(uid); !done.ok()) return done;
  spdlog::info("account {} deleted at its owner's request", uid);
  return Status::Ok();
}

void AccountDeletion::register_callables(CallableRegistry& registry) {
  registry.add(
      "deleteMyAccount", Access::kSignedIn,
      [this](const CallContext& context, const nlohmann::json& data) -> Result<nlohmann::json> {
        if (!data.is_null() && !data.is_object()) {
          return Status{Code::kInvalidArgument, "Requête invalide."};
        }
        // The uid comes from the signed-in caller and not from `data`, so a request cannot name
        // another account. Reading the caller unchecked relies on Access::kSignedIn above.
        const auto& caller = *context.caller;
        auto done = delete_account(caller.uid, caller.org_id);
        if (!done.ok()) {
          // The cause goes to the log only; the client gets a general message.
          spdlog::error("deleting account {} failed: {}", caller.uid, done.message());
          return Status{Code::kInternal, "La suppression a échoué."};
        }
        return nlohmann::json::object();
      });
}

}  // namespace quorvel::functions
