/*
 * Finds out whom a post or comment mentions and notifies those members. Both entry points load the
 * item as it stands now, not as it was when the event arose, and hand it to notify_all, which
 * resolves the names through mentioned_members and sends one notice per member found. Names are
 * matched in memory against the organisation's whole user list, and against its services when the
 * text names one.
 */
#include "domains/wall/wall_mentions.h"

#include "domains/mood/flash_audience.h"
#include "domains/notifications/notify.h"
#include "domains/wall/wall_text.h"
#include "store/map_fields.h"
#include "store/query.h"

#include <algorithm>

namespace quorvel::domains::wall {

namespace {

// Reads the whole collection, inactive entries included; the callers filter by activity
// themselves.
Result<std::vector<store::Document>> all_of(store::Store& store, const std::string& collection) {
  ASSIGN_OR_RETURN(const auto query, store::collection_query(collection));
  return store.query(query);
}

// The services of the first active service named `name`, with its sub-services.
std::set<std::string> service_subtree(const std::vector<store::Document>& services,
                                      const std::string& name) {
  // Every service becomes a node, inactive ones too with their flag, and the loop goes on after a
  // match because the expansion needs the complete tree.
  std::vector<functions::mood::ServiceNode> nodes;
  std::string chosen;
  for (const auto& service : services) {
    const auto* data = store::data_of(service);
    nodes.push_back({std::string(service.id()), store::text_of(data, "parentId").value_or(""),
                     store::is_active(data)});
    if (chosen.empty() && store::is_active(data) && store::text_of(data, "name") == name) {
      chosen = service.id();
    }
  }
  // An unknown or inactive name gives an empty set, which then reaches nobody.
  if (chosen.empty()) return {};
  return functions::mood::expand_audience(nodes, {chosen});
}

// A member counts through the primary service or through any entry of serviceIds; either one is
// enough.
bool belongs_to(const store::Map* member, const std::set<std::string>& services) {
  if (const auto primary = store::text_of(member, "primaryServiceId");
      primary && services.contains(*primary)) {
    return true;
  }
  const auto ids = store::texts_of(member, "serviceIds");
  return std::any_of(ids.begin(), ids.end(),
                     [&](const std::string& id) { return services.contains(id); });
}

// `key` is the id of the item that holds the mention and `post_id` the post it belongs to. They
// are equal for a post and differ for a comment.
Status notify_all(store::Store& store, const std::string& org_id, const store::Map* item,
                  const std::string& type, const std::string& key, const std::string& post_id) {
  if (item == nullptr) return Status::Ok();  // deleted before its trigger ran
  const auto text = store::text_of(item, "content").value_or("");
  const auto author = store::text_of(item, "authorUid").value_or("");
  // Spares reading the user list for the many texts that mention nobody.
  if (text.find('@') == std::string::npos) return Status::Ok();
  ASSIGN_OR_RETURN(const auto members, mentioned_members(store, org_id, text, author));
  const auto from = store::text_of(item, "authorName").value_or("");
  for (const auto& uid : members) {
    notifications::Notice notice{.org_id = org_id,
                                 .uid = uid,
                                 .type = type,
                                 .key = key,
                                 .data = {{"parentId", post_id}},
                                 .values = {}};
    if (!from.empty()) notice.values["from"] = from;
    // Only an error stops the loop. A false answer is no failure, and the next member is still
    // handled.
    ASSIGN_OR_RETURN(const bool sent, notifications::notify(store, notice));
    (void)sent;
  }
  return Status::Ok();
}

}  // namespace

Result<std::set<std::string>> mentioned_members(store::Store& store, const std::string& org_id,
                                                const std::string& text,
                                                const std::string& author_uid) {
  const auto mentions = mentions_in(text);
  std::set<std::string> found;
  if (mentions.people.empty() && mentions.services.empty()) return found;
  const std::string org = "orgs/" + org_id;
  ASSIGN_OR_RETURN(const auto members, all_of(store, org + "/users"));
  // One set per service named in the text, kept apart from the people so that services are loaded
  // only when needed.
  std::vector<std::set<std::string>> subtrees;
  if (!mentions.services.empty()) {
    ASSIGN_OR_RETURN(const auto services, all_of(store, org + "/services"));
    for (const auto& name : mentions.services) subtrees.push_back(service_subtree(services, name));
  }
  for (const auto& name : mentions.people) {
    // The display name first; the pseudonym only when no display name matches.
    for (const char* field : {"displayName", "pseudo"}) {
      bool matched = false;
      for (const auto& member : members) {
        const auto* data = store::data_of(member);
        // Inactive members do not count as a match, so a name borne only by an inactive member's
        // displayName still goes on to the pseudonyms. If one active member has the name as
        // displayName and another as pseudo, only the first is told.
        if (store::is_active(data) && store::text_of(data, field) == name) {
          found.emplace(member.id());
          matched = true;
        }
      }
      if (matched) break;
    }
  }
  for (const auto& subtree : subtrees) {
    if (subtree.empty()) continue;
    for (const auto& member : members) {
      const auto* data = store::data_of(member);
      if (store::is_active(data) && belongs_to(data, subtree)) found.emplace(member.id());
    }
  }
  // Done last, so the author is left out whether reached by name or through a service. The set has
  // already merged members who were reached both ways.
  found.erase(author_uid);
  return found;
}

Status notify_post_mentions(store::Store& store, const std::string& org_id,
                            const std::string& post_id) {
  ASSIGN_OR_RETURN(const auto post, store.get("orgs/" + org_id + "/wallPosts/" + post_id));
  return notify_all(store, org_id, store::data_of(post), "mention_wall", post_id, post_id);
}

Status notify_comment_mentions(store::Store& store, const std::string& org_id,
                               const std::string& post_id, const std::string& comment_id) {
  ASSIGN_OR_RETURN(const auto comment, store.get("orgs/" + org_id + "/wallPosts/" + post_id +
                                                 "/comments/" + comment_id));
  // With the comment's id as key, two comments under one post that name the same member are
  // separate items.
  return notify_all(store, org_id, store::data_of(comment), "mention_comment", comment_id, post_id);
}

}  // namespace quorvel::domains::wall
