// Mentions on the wall: members named in a new post or comment are told, once each.
#pragma once

#include "common/status.h"
#include "store/store.h"

#include <set>
#include <string>

namespace quorvel::domains::wall {

// The active members of the organisation a text mentions: "@Display_Name" (the display name,
// else the pseudonym; every member of that name), "@service_Name" (every member of the first
// active service of that name and of its sub-services). The author is left out. Names are looked
// up in this organisation only, so a token naming someone elsewhere reaches nobody.
Result<std::set<std::string>> mentioned_members(store::Store& store, const std::string& org_id,
                                                const std::string& text,
                                                const std::string& author_uid);

// Tells the members a post mentions ("mention_wall"), once per member and post.
Status notify_post_mentions(store::Store& store, const std::string& org_id,
                            const std::string& post_id);
// Tells the members a comment mentions ("mention_comment"), once per member and comment; the
// notification names the post, which is what the wall's mentions filter looks for.
Status notify_comment_mentions(store::Store& store, const std::string& org_id,
                               const std::string& post_id, const std::string& comment_id);

}  // namespace quorvel::domains::wall
