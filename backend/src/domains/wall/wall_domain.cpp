#include "domains/wall/wall_domain.h"

#include "domains/wall/wall_counts.h"
#include "domains/wall/wall_demo.h"
#include "domains/wall/wall_mentions.h"
#include "domains/wall/wall_rules.h"
#include "store/triggers.h"

namespace quorvel::domains {

namespace {

constexpr const char* kPost = "orgs/{orgId}/wallPosts/{postId}";
constexpr const char* kComment = "orgs/{orgId}/wallPosts/{postId}/comments/{commentId}";

void register_wall_triggers(store::Store& store, store::TriggerRegistry& triggers) {
  // Every handler works from the documents as they stand, so a replayed event changes nothing.
  // Mentions are told once per member and item: an edit of the text tells only those it newly
  // names (reactions do not touch `content`, so they add no events).
  triggers.on("wall.post-mentions", kPost, store::kOnCreate | store::kOnUpdate,
              [&store](const store::OutboxEvent& event) {
                return wall::notify_post_mentions(store, event.params.at("orgId"),
                                                  event.params.at("postId"));
              },
              {"content"});
  triggers.on("wall.comment-mentions", kComment, store::kOnCreate | store::kOnUpdate,
              [&store](const store::OutboxEvent& event) {
                return wall::notify_comment_mentions(store, event.params.at("orgId"),
                                                     event.params.at("postId"),
                                                     event.params.at("commentId"));
              },
              {"content"});
  triggers.on("wall.comment-count", kComment, store::kOnCreate | store::kOnDelete,
              [&store](const store::OutboxEvent& event) {
                return wall::recount_comments(store, event.params.at("orgId"),
                                              event.params.at("postId"));
              });
  for (const char* pattern : {kPost, kComment}) {
    triggers.on(std::string("wall.reaction-counts:") + pattern, pattern,
                store::kOnCreate | store::kOnUpdate, [&store](const store::OutboxEvent& event) {
                  return wall::settle_reactions(store, event.path);
                });
  }
  triggers.on("wall.post-removed", kPost, store::kOnDelete,
              [&store](const store::OutboxEvent& event) {
                return wall::remove_orphan_comments(store, event.params.at("orgId"),
                                                    event.params.at("postId"));
              });
}

}  // namespace

void register_wall(DomainRegistry& registry) {
  for (auto& rules : rules::wall_rules()) registry.add_rules(std::move(rules));
  // Posts and comments stay when their author leaves, under an anonymous name.
  registry.member_data().add_identity_reference(
      {"wallPosts", "authorUid", {"authorName"}, {"authorPhotoURL"}});
  registry.member_data().add_identity_reference(
      {"wallPosts", "authorUid", {"authorName"}, {"authorPhotoURL"}, "comments"});
  registry.add_demo_content(add_wall_demo);
  auto* services = registry.services();
  if (services == nullptr) return;
  register_wall_triggers(services->store, services->triggers);
}

}  // namespace quorvel::domains
