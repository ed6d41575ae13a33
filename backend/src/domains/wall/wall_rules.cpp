/*
 * Decides who may read and write wall posts, their comments and each member's read marks.
 * wall_rules ties document paths to the check functions here, and comment_rules_for builds the
 * same kind of rules for comments under other collections. Each check returns at its first
 * refusal: a create goes through field names, identity, content and times before it reads the
 * profile, while an update is first sorted into a reaction change or a text edit. Nothing is
 * stored between calls; other documents are looked up through the context.
 */
#include "domains/wall/wall_rules.h"

#include "domains/wall/reaction_rules.h"
#include "domains/wall/wall_text.h"
#include "rules/field_checks.h"
#include "store/map_fields.h"

#include <set>
#include <string>

namespace quorvel::rules {

namespace {

using domains::wall::is_valid_content;

// Counted in bytes, unlike the text limit, which counts characters.
constexpr std::size_t kMaxAddressBytes = 2048;
constexpr double kMaxImageSide = 10'000;
constexpr std::size_t kMaxSeenEntries = 5'000;

// Only for writes that leave a document behind, because the data pointer is dereferenced
// unchecked. write_read_status therefore tests `exists` before calling it.
const store::Map& data_after(const WriteContext& c) { return *c.change.after.data; }

// A missing field or one of another type is simply unequal, so callers need no null check of their
// own.
bool equals_text(const store::Value* v, std::string_view expected) {
  return v != nullptr && v->is_string() && v->as_string() == expected;
}

// A missing field is not an empty map. create_post relies on this to require both reaction maps,
// while create_comment tests for null first and lets them be absent.
bool is_empty_map(const store::Value* v) {
  return v != nullptr && v->is_map() && v->as_map().empty();
}

std::string org_path(const Params& params) { return "orgs/" + params.at("orgId"); }

// A picture's address: nothing, or an https address (a GIF of the deployment's GIF service).
bool is_picture_address(const store::Value* v) {
  if (v == nullptr || v->is_null()) return true;
  if (!v->is_string()) return false;
  const auto& address = v->as_string();
  return address.starts_with("https://") && address.size() <= kMaxAddressBytes &&
         address.find_first_of(" \t\r\n\"'<>\\") == std::string::npos;
}

// Only tells whether an address was given; its form is judged by is_picture_address, which both
// create checks call after check_content.
bool has_picture(const store::Map& data) {
  const auto* image = store::field_of(&data, "imageURL");
  return image != nullptr && image->is_string();
}

// Absent and null pass, and a number must lie above 0 and at most at 10000: 480 passes, 0 does
// not.
bool is_optional_side(const store::Value* v) {
  return v == nullptr || v->is_null() ||
         (v->is_number() && v->as_double() > 0 && v->as_double() <= kMaxImageSide);
}

// Refuses fields outside the list but does not require the listed ones. A new field that clients
// are to write must be added to the list of its create check.
Status check_keys(const store::Map& data, const std::set<std::string, std::less<>>& allowed) {
  for (const auto& [key, value] : data) {
    if (!allowed.contains(key)) return deny("Champ non permis : " + key);
  }
  return allow();
}

// The text, or a picture alone.
Status check_content(const store::Map& data, const char* blank_message, const char* long_message) {
  // `content` must be a string even for a picture alone: "" with an imageURL passes, a missing or
  // null content does not. The 140 in the callers' messages is plain text, so it has to be changed
  // by hand along with kMaxContentLength.
  const auto* content = store::field_of(&data, "content");
  if (content == nullptr || !content->is_string()) return deny(blank_message);
  const auto& text = content->as_string();
  if (domains::wall::character_count(text) > domains::wall::kMaxContentLength) {
    return deny(long_message);
  }
  if (!is_valid_content(text)) return deny("Texte invalide.");
  if (text.empty() && !has_picture(data)) return deny(blank_message);
  return allow();
}

// The author's name and picture as their profile has them, and the author is the caller.
Status check_author(const WriteContext& c, const char* fallback_name) {
  // The uid is compared first, so the profile read next is the caller's own. Name and photo must
  // then equal the profile exactly, which keeps members from posting under another name.
  const auto& data = data_after(c);
  if (!equals_text(store::field_of(&data, "authorUid"), c.caller.uid))
    return deny("On n'écrit qu'en son nom.");
  ASSIGN_OR_RETURN(const auto profile, c.view.get(org_path(c.params) + "/users/" + c.caller.uid));
  if (!profile.exists) return deny("Profil introuvable.");
  const auto name = store::text_of(profile.data.get(), "displayName");
  // A profile without a displayName, or with an empty one, requires the fallback: "Anonyme" for
  // posts and "Utilisateur" for comments. A client has to send that same word.
  const std::string expected_name = name && !name->empty() ? *name : fallback_name;
  if (!equals_text(store::field_of(&data, "authorName"), expected_name)) {
    return deny("Le nom de l'auteur est celui de son profil.");
  }
  const auto photo = store::text_of(profile.data.get(), "photoURL");
  const auto* given = store::field_of(&data, "authorPhotoURL");
  // Without a photo in the profile, the field has to be absent or null; an empty string is
  // refused.
  const bool photo_matches = photo && !photo->empty() ? equals_text(given, *photo)
                                                      : (given == nullptr || given->is_null());
  if (!photo_matches) return deny("La photo de l'auteur est celle de son profil.");
  return allow();
}

// An empty audience means that the post is open, not that nobody may see it. Members cannot set
// visibleToUids through create_post, as its list of fields lacks that name.
bool can_see_post(const Caller& caller, const store::Map& post) {
  const auto audience = store::texts_of(&post, "visibleToUids");
  return audience.empty() ||
         std::find(audience.begin(), audience.end(), caller.uid) != audience.end();
}

Status read_post(const ReadContext& c) {
  // A missing document has no data to look at, so this test must stay ahead of the dereference.
  if (!c.document.exists) return allow();
  return can_see_post(c.caller, *c.document.data) ? allow() : deny();
}

// A comment is as readable as its post: the thread of a post kept for some members stays theirs.
Status read_comment(const ReadContext& c) {
  // Without a reader the post cannot be looked up, and so neither can its audience; the answer is
  // then a refusal.
  if (c.reader == nullptr) return deny();
  ASSIGN_OR_RETURN(const auto post,
                   c.reader->get(org_path(c.params) + "/wallPosts/" + c.params.at("postId")));
  if (!post.exists) return allow();  // a thread left behind by a deleted post
  return can_see_post(c.caller, *post.data) ? allow() : deny();
}

// The checks that need only the document come first, and the profile lookup in check_author last.
Status create_post(const WriteContext& c) {
  const auto& data = data_after(c);
  RETURN_IF_ERROR(
      check_keys(data, {"id", "orgId", "type", "authorUid", "authorName", "authorPhotoURL",
                        "content", "imageURL", "imagePath", "imageWidth", "imageHeight",
                        "reactions", "reactionCounts", "createdAt", "updatedAt"}));
  if (!equals_text(store::field_of(&data, "type"), "user_post"))
    return deny("Seuls les messages sont permis.");
  // The ids inside the document must repeat those of its path, so that code reading only the data
  // can rely on them.
  if (!equals_text(store::field_of(&data, "id"), c.params.at("postId")) ||
      !equals_text(store::field_of(&data, "orgId"), c.params.at("orgId"))) {
    return deny("Identifiant ou organisation incohérents.");
  }
  RETURN_IF_ERROR(check_content(data, "Le post doit contenir du texte ou une image",
                                "Le contenu ne peut pas depasser 140 caracteres"));
  const auto* path = store::field_of(&data, "imagePath");
  // imagePath may be present but only as null, whereas imageURL may hold an address.
  if (!is_picture_address(store::field_of(&data, "imageURL")) ||
      (path != nullptr && !path->is_null()) ||
      !is_optional_side(store::field_of(&data, "imageWidth")) ||
      !is_optional_side(store::field_of(&data, "imageHeight"))) {
    return deny("Image invalide.");
  }
  // Both maps must be present and empty, so that reactions come in only through the toggle check
  // of an update.
  if (!is_empty_map(store::field_of(&data, "reactions")) ||
      !is_empty_map(store::field_of(&data, "reactionCounts"))) {
    return deny("Un post naît sans réaction.");
  }
  if (!is_commit_time(c.change, {"createdAt"}) || !is_commit_time(c.change, {"updatedAt"})) {
    return deny("createdAt et updatedAt sont l'heure du serveur.");
  }
  return check_author(c, "Anonyme");
}

// An edit of the text by its author: `content` and `updatedAt` only.
Status check_text_edit(const WriteContext& c, const char* blank, const char* too_long) {
  RETURN_IF_ERROR(only_changes(c.change, {"content", "updatedAt"}));
  // Taken from the document before the write, the only version the caller has no hand in.
  const auto* author = field(c.change.before, {"authorUid"});
  if (!equals_text(author, c.caller.uid)) return deny("Seul l'auteur modifie son texte.");
  const auto* content = field(c.change.after, {"content"});
  // Stricter than creation: an edit cannot leave the text empty, even when the post has a picture.
  if (content == nullptr || !content->is_string() || content->as_string().empty())
    return deny(blank);
  if (domains::wall::character_count(content->as_string()) > domains::wall::kMaxContentLength) {
    return deny(too_long);
  }
  if (!is_valid_content(content->as_string())) return deny("Texte invalide.");
  if (!is_commit_time(c.change, {"updatedAt"})) return deny("updatedAt est l'heure du serveur.");
  return allow();
}

Status update_post(const WriteContext& c) {
  // Sorted out first because reactions are not tied to the author or the type, so this branch also
  // covers posts written by the system. Any other change needs a "user_post" and its author.
  if (is_reaction_change(c.change)) return check_reaction_toggle(c);
  if (!equals_text(field(c.change.before, {"type"}), "user_post")) {
    return deny("Ce post est écrit par le système.");
  }
  return check_text_edit(c, "Le contenu du post ne peut pas etre vide",
                         "Le contenu ne peut pas depasser 140 caracteres");
}

// Looks at the document before the write, since a removal leaves none after it.
Status remove_own(const WriteContext& c) {
  return equals_text(field(c.change.before, {"authorUid"}), c.caller.uid)
             ? allow()
             : deny("Seul l'auteur supprime son texte.");
}

Status remove_post(const WriteContext& c) {
  if (!equals_text(field(c.change.before, {"type"}), "user_post")) {
    return deny("Ce post est écrit par le système.");
  }
  return remove_own(c);
}

// A comment of the item at orgs/{orgId}/{collection}/{item_param}, whose `parentType` is
// `parent_type`, by a member who may see that item.
Status create_comment(const WriteContext& c, const CommentedItem& item) {
  const auto& data = data_after(c);
  RETURN_IF_ERROR(check_keys(
      data, {"id", "orgId", "parentType", "parentId", "authorUid", "authorName", "authorPhotoURL",
             "content", "imageURL", "reactions", "reactionCounts", "createdAt"}));
  // The parent's id comes from the path: with item_param "postId", the value of {postId} must also
  // be the comment's parentId.
  const auto& item_id = c.params.at(item.item_param);
  if (!equals_text(store::field_of(&data, "id"), c.params.at("commentId")) ||
      !equals_text(store::field_of(&data, "orgId"), c.params.at("orgId")) ||
      !equals_text(store::field_of(&data, "parentType"), item.parent_type) ||
      !equals_text(store::field_of(&data, "parentId"), item_id)) {
    return deny("Identifiant, organisation ou parent incohérents.");
  }
  RETURN_IF_ERROR(check_content(data, "Le commentaire doit contenir du texte ou une image",
                                "Le commentaire ne peut pas depasser 140 caracteres"));
  if (!is_picture_address(store::field_of(&data, "imageURL"))) return deny("Image invalide.");
  for (const char* name : {"reactions", "reactionCounts"}) {
    const auto* value = store::field_of(&data, name);
    // Unlike in a post, the maps may be left out here; if given, they must be empty.
    if (value != nullptr && !is_empty_map(value)) return deny("Un commentaire naît sans réaction.");
  }
  if (!is_commit_time(c.change, {"createdAt"})) return deny("createdAt est l'heure du serveur.");
  ASSIGN_OR_RETURN(const auto parent,
                   c.view.get(org_path(c.params) + "/" + item.collection + "/" + item_id));
  // Existence comes before visibility, which needs the parent's data. A vanished parent gets
  // kNotFound, so a client can tell it from a refusal.
  if (!parent.exists) return {Code::kNotFound, "Cet élément n'existe plus."};
  if (!item.can_see(c.caller, *parent.data)) return deny();
  return check_author(c, "Utilisateur");
}

// Describes wall posts in the form create_comment expects, so that the wall shares this check with
// the items passed to comment_rules_for.
CommentedItem wall_post_item() {
  return {.pattern = "orgs/{orgId}/wallPosts/{postId}/comments/{commentId}",
          .collection = "wallPosts",
          .item_param = "postId",
          .parent_type = "post",
          .can_see = can_see_post};
}

Status update_comment(const WriteContext& c) {
  if (is_reaction_change(c.change)) return check_reaction_toggle(c);
  return check_text_edit(c, "Le commentaire ne peut pas etre vide",
                         "Le commentaire ne peut pas depasser 140 caracteres");
}

// Serves both create and update. The document belongs to the member named in the path, and no one
// else may write it.
Status write_read_status(const WriteContext& c) {
  if (!is_self(c.caller, c.params, "uid")) return deny();
  if (!c.change.after.exists) return allow();  // clearing one's own read marks
  const auto& data = data_after(c);
  RETURN_IF_ERROR(check_keys(data, {"seen"}));
  const auto* seen = store::field_of(&data, "seen");
  if (seen == nullptr) return allow();
  // Exactly 5000 entries still pass; the cap keeps this document from growing without end.
  if (!seen->is_map() || seen->as_map().size() > kMaxSeenEntries) return deny("seen invalide.");
  for (const auto& [item, count] : seen->as_map()) {
    // Zero is accepted, so {"demo-post-3": 0} passes and -1 does not. One bad entry refuses the
    // whole write.
    const auto whole = store::whole_number(&count);
    if (!whole || *whole < 0) return deny("seen compte des commentaires : un entier positif.");
  }
  return allow();
}

}  // namespace

// The patterns must match the paths under which the documents are stored, and the names in braces
// are the keys that the checks read from `params`.
std::vector<DocumentRules> wall_rules() {
  return {
      {.pattern = "orgs/{orgId}/wallPosts/{postId}",
       .read = read_post,
       .list = any_member,
       .create = create_post,
       .update = update_post,
       .remove = remove_post},
      {.pattern = "orgs/{orgId}/wallPosts/{postId}/comments/{commentId}",
       .read = read_comment,
       .list = any_member,
       .create = [item =
                      wall_post_item()](const WriteContext& c) { return create_comment(c, item); },
       .update = update_comment,
       .remove = remove_own},
      {.pattern = "orgs/{orgId}/users/{uid}/meta/wallReadStatus",
       .read = owner(),
       .create = write_read_status,
       .update = write_read_status,
       .remove = owner()},
  };
}

// Makes the rules for comments of any item that can say who sees it. The parts needed by read and
// update are copied out of `item` first, because the create rule takes over `item` itself at the
// end.
DocumentRules comment_rules_for(CommentedItem item) {
  const std::string item_param = item.item_param;
  const std::string collection = item.collection;
  auto visible = item.can_see;
  // A comment is read by those who may see its item (looked up, so a private item's thread
  // stays between the members it names).
  auto read = [item_param, collection, visible](const ReadContext& c) -> Status {
    if (c.reader == nullptr) return deny();
    auto parent =
        c.reader->get(org_path(c.params) + "/" + collection + "/" + c.params.at(item_param));
    // A failed lookup and a missing parent both refuse here, whereas read_comment lets the thread
    // of a deleted wall post be read.
    if (!parent.ok() || !parent->exists) return deny();
    return visible(c.caller, *parent->data) ? allow() : deny();
  };
  auto update = [item_param, collection, visible](const WriteContext& c) -> Status {
    ASSIGN_OR_RETURN(const auto parent, c.view.get(org_path(c.params) + "/" + collection + "/" +
                                                   c.params.at(item_param)));
    // Checked on each update, so a member who can no longer see the item can neither edit a
    // comment there nor react to one.
    if (!parent.exists || !visible(c.caller, *parent.data)) return deny();
    return update_comment(c);
  };
  // Copied before the return below moves `item` into the create rule; reading it after that move
  // would give an unspecified value.
  std::string pattern = item.pattern;
  return {
      .pattern = std::move(pattern),
      .read = std::move(read),
      .list = any_member,
      .create = [item = std::move(item)](const WriteContext& c) { return create_comment(c, item); },
      .update = std::move(update),
      .remove = remove_own};
}

}  // namespace quorvel::rules
