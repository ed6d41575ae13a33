// The counters of the wall, kept by the backend from the documents themselves, so that a trigger
// run twice, or a client that lies, changes nothing: a post's `commentCount` is the number of its
// comments, and an item's `reactionCounts.{emoji}` the length of `reactions.{emoji}`.
#pragma once

#include "common/status.h"
#include "store/store.h"

#include <string>

namespace quorvel::domains::wall {

// Sets the post's `commentCount` to the number of its comments (nothing when the post is gone).
Status recount_comments(store::Store& store, const std::string& org_id, const std::string& post_id);
// The same for any item that carries comments (a gift), given its document path.
Status recount_item_comments(store::Store& store, const std::string& item_path);
// Sets the item's `reactionCounts` from its `reactions` lists, dropping emoji nobody uses and
// repeated uids; writes nothing when they already agree.
Status settle_reactions(store::Store& store, const std::string& item_path);
// Removes the comments of a deleted post.
Status remove_orphan_comments(store::Store& store, const std::string& org_id,
                              const std::string& post_id);

}  // namespace quorvel::domains::wall
