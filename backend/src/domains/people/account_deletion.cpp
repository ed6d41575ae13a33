#include "domains/people/account_deletion.h"

#include <spdlog/spdlog.h>

namespace quorvel::functions {

namespace {

constexpr std::size_t kWritesPerCommit = 400;

Status commit_in_batches(Documents& documents, const nlohmann::json& writes) {
  for (std::size_t start = 0; start < writes.size(); start += kWritesPerCommit) {
    nlohmann::json batch = nlohmann::json::array();
    for (std::size_t i = start; i < std::min(writes.size(), start + kWritesPerCommit); ++i) {
      batch.push_back(writes[i]);
    }
    if (auto done = documents.commit(batch); !done.ok()) return done;
  }
  return Status::Ok();
}

}  // namespace

void add_people_member_data(domains::MemberData& owned) {
  owned.add_member_collection("meta");
  owned.add_document_named_by_uid("managerScopes");
}

Status AccountDeletion::erase_member_documents(const std::string& org_id, const std::string& uid) {
  const std::string org = "orgs/" + org_id;
  const std::string member = org + "/users/" + uid;
  nlohmann::json writes = nlohmann::json::array();
  for (const auto& collection : owned_.member_collections()) {
    auto documents = documents_.list(std::string(member).append("/").append(collection));
    if (!documents.ok()) return documents.status();
    for (const auto& document : documents.value()) writes.push_back(delete_write(document.path));
  }
  for (const auto& collection : owned_.documents_named_by_uid()) {
    writes.push_back(
        delete_write(std::string(org).append("/").append(collection).append("/").append(uid)));
  }
  writes.push_back(delete_write(member));
  return commit_in_batches(documents_, writes);
}

Status AccountDeletion::anonymise(const std::string& org_id, const std::string& uid) {
  nlohmann::json writes = nlohmann::json::array();
  for (const auto& reference : owned_.identity_references()) {
    auto documents = documents_.query(
        {{"collection", "orgs/" + org_id + "/" + reference.collection},
         {"where", {{{"field", {reference.uid_field}}, {"op", "=="}, {"value", uid}}}}});
    if (!documents.ok()) return documents.status();
    for (const auto& document : documents.value()) {
      std::vector<std::pair<std::string, nlohmann::json>> fields;
      for (const auto& name : reference.name_fields) {
        if (document.data.contains(name)) fields.emplace_back(name, kAnonymousName);
      }
      for (const auto& photo : reference.photo_fields) {
        if (document.data.contains(photo)) fields.emplace_back(photo, nullptr);
      }
      if (!fields.empty()) writes.push_back(update_write(document.path, fields));
    }
  }
  return commit_in_batches(documents_, writes);
}

Status AccountDeletion::delete_account(const std::string& uid,
                                       const std::optional<std::string>& org_id) {
  if (org_id) {
    if (auto done = anonymise(*org_id, uid); !done.ok()) return done;
    if (remove_files_) {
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
        const auto& caller = *context.caller;
        auto done = delete_account(caller.uid, caller.org_id);
        if (!done.ok()) {
          spdlog::error("deleting account {} failed: {}", caller.uid, done.message());
          return Status{Code::kInternal, "La suppression a échoué."};
        }
        return nlohmann::json::object();
      });
}

}  // namespace quorvel::functions
