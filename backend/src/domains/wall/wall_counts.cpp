/*
 * Brings stored counters back in line with the data they summarise, and clears comments left
 * behind by a deleted post. The recount and settle functions read the item inside a transaction,
 * work out the wanted value and write only if it differs, so repeating them is harmless. A missing
 * item counts as success with nothing to do. Orphan removal works outside a transaction, through a
 * batch committed in slices.
 */
#include "domains/wall/wall_counts.h"

#include "store/map_fields.h"
#include "store/query.h"
#include "store/run_transaction.h"
#include "store/write_batch.h"

#include <set>

namespace quorvel::domains::wall {

namespace {

std::string post_path(const std::string& org_id, const std::string& post_id) {
  return "orgs/" + org_id + "/wallPosts/" + post_id;
}

struct SettledReactions {
  store::Map reactions;
  store::Map counts;
};

// Builds both maps together so that they agree. Non-string entries and repeats are skipped, and
// the first occurrence keeps its place: a, b, a becomes a, b with a count of 2. Emoji left without
// uids get no entry in either map.
SettledReactions settled(const store::Map* data) {
  SettledReactions out;
  const auto* reactions = store::field_of(data, "reactions");
  if (reactions == nullptr || !reactions->is_map()) return out;
  for (const auto& [emoji, list] : reactions->as_map()) {
    if (!list.is_array()) continue;
    std::set<std::string> seen;
    store::Array uids;
    for (const auto& uid : list.as_array()) {
      if (uid.is_string() && seen.insert(uid.as_string()).second) uids.push_back(uid);
    }
    if (uids.empty()) continue;
    // The size has to be taken before the next line moves the list away.
    out.counts[emoji] = static_cast<std::int64_t>(uids.size());
    out.reactions[emoji] = std::move(uids);
  }
  return out;
}

// A missing field never matches, not even an empty map, so an item lacking either field gets both
// written the first time it is settled.
bool same(const store::Value* stored, const store::Map& wanted) {
  return stored != nullptr && stored->is_map() && store::equals(*stored, store::Value(wanted));
}

}  // namespace

Status recount_comments(store::Store& store, const std::string& org_id,
                        const std::string& post_id) {
  return recount_item_comments(store, post_path(org_id, post_id));
}

Status recount_item_comments(store::Store& store, const std::string& path) {
  // Built before the transaction, so a path that makes no valid query returns its error without
  // opening one.
  ASSIGN_OR_RETURN(const auto comments_query, store::collection_query(path + "/comments"));
  auto done =
      store::run_transaction<bool>(store, [&](store::TransactionRound& round) -> Result<bool> {
        ASSIGN_OR_RETURN(const auto post, round.get(path));
        if (!post.exists) return false;
        // Read after the post: a comment committed meanwhile changes the post's version only
        // through its own trigger, which recounts after this one.
        ASSIGN_OR_RETURN(const auto comments, store.query(comments_query));
        const auto count = static_cast<std::int64_t>(comments.size());
        // A post with no commentCount does not match even when it has no comments, so it gets an
        // explicit 0.
        if (store::whole_number_of(store::data_of(post), "commentCount") == count) return false;
        ASSIGN_OR_RETURN(auto at, store::parse_document_path(path));
        round.write(store::update_write(std::move(at), {{{"commentCount"}, count}}));
        return true;
      });
  return done.ok() ? Status::Ok() : done.status();
}

Status settle_reactions(store::Store& store, const std::string& item_path) {
  auto done =
      store::run_transaction<bool>(store, [&](store::TransactionRound& round) -> Result<bool> {
        ASSIGN_OR_RETURN(const auto item, round.get(item_path));
        if (!item.exists) return false;
        const auto* data = store::data_of(item);
        // Rebuilt from the item read in this round, so the moves below never leave an emptied
        // value for another round.
        auto wanted = settled(data);
        if (same(store::field_of(data, "reactions"), wanted.reactions) &&
            same(store::field_of(data, "reactionCounts"), wanted.counts)) {
          return false;
        }
        ASSIGN_OR_RETURN(auto at, store::parse_document_path(item_path));
        // Both fields go into one write, so the lists and their counts cannot be stored apart.
        round.write(
            store::update_write(std::move(at), {{{"reactions"}, std::move(wanted.reactions)},
                                                {{"reactionCounts"}, std::move(wanted.counts)}}));
        return true;
      });
  return done.ok() ? Status::Ok() : done.status();
}

Status remove_orphan_comments(store::Store& store, const std::string& org_id,
                              const std::string& post_id) {
  const std::string path = post_path(org_id, post_id);
  ASSIGN_OR_RETURN(const auto post, store.get(path));
  // Checked before anything is collected: if a post exists at this path again, the comments under
  // it are kept.
  if (post.exists) return Status::Ok();  // written again since
  ASSIGN_OR_RETURN(const auto comments_query, store::collection_query(path + "/comments"));
  ASSIGN_OR_RETURN(const auto comments, store.query(comments_query));
  store::WriteBatch batch;
  for (const auto& comment : comments) batch.remove(comment.path);
  // A failure may leave some comments in place. Calling the function again queries those that
  // remain, so it picks up where it stopped.
  return std::move(batch).commit_in_slices(store, store::kMaxWritesPerCommit);
}

}  // namespace quorvel::domains::wall
