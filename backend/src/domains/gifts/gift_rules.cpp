/*
 * Decides who may read, file and change a gift, with a reason in words where a refusal is
 * explained. gift_rules binds these checks to the gift and comment paths; can_see_gift is the
 * visibility test shared by reads, reactions and comments. create_gift goes from checks on the
 * document alone to those that read other documents. update_gift sends a change either to the
 * reaction rule or to check_thanks, so whatever is not a reaction must pass as a thanks. Amounts
 * and limits are judged by the same functions as at payment.
 */
#include "domains/gifts/gift_rules.h"

#include "domains/gifts/gift_settings.h"
#include "domains/wall/reaction_rules.h"
#include "domains/wall/wall_rules.h"
#include "domains/wall/wall_text.h"
#include "rules/field_checks.h"
#include "store/map_fields.h"

#include <set>
#include <string>

namespace quorvel::rules {

namespace {

using domains::gifts::kMaxGiftMessage;

// An absent field arrives as nullptr and does not pass as null, so a new gift has to carry its
// null fields explicitly; is_false treats absence the same way.
bool is_null(const store::Value* v) { return v != nullptr && v->is_null(); }
bool is_false(const store::Value* v) { return v != nullptr && v->is_bool() && !v->as_bool(); }

std::string org_path(const Params& params) { return "orgs/" + params.at("orgId"); }

// A message: text of 1 to 500 characters that is not only spaces.
bool is_message(const store::Value* v) {
  if (v == nullptr || !v->is_string()) return false;
  const auto& text = v->as_string();
  return text.find_first_not_of(" \t\r\n") != std::string::npos &&
         domains::wall::character_count(text) <= kMaxGiftMessage;
}

// Refuses unknown names but does not ask that the allowed ones be present; create_gift checks that
// field by field. A gift filed with `senderName` is refused here, since that name is written at
// completion.
Status check_keys(const store::Map& data, const std::set<std::string, std::less<>>& allowed) {
  for (const auto& [key, value] : data) {
    if (!allowed.contains(key)) return deny("Champ non permis : " + key);
  }
  return allow();
}

Status read_gift(const ReadContext& c) {
  if (!c.document.exists) return allow();
  return can_see_gift(c.caller, *c.document.data) ? allow() : deny();
}

Status check_receiver(const WriteContext& c, const store::Map& data) {
  const auto* receiver = store::field_of(&data, "receiverUid");
  // The uid becomes one path segment: with slashes, as in "a/b/c", the lookup below would name a
  // document nested deeper than a profile.
  if (receiver == nullptr || !receiver->is_string() || receiver->as_string().empty() ||
      receiver->as_string().find('/') != std::string::npos) {
    return deny("Destinataire invalide.");
  }
  if (receiver->as_string() == c.caller.uid) return deny("Cannot send gift to yourself");
  ASSIGN_OR_RETURN(const auto profile,
                   c.view.get(org_path(c.params) + "/users/" + receiver->as_string()));
  if (!domains::gifts::is_active_member(profile)) {
    return deny("Le destinataire n'est pas un membre actif de l'organisation.");
  }
  return allow();
}

// The amount is covered by the sender's balance and the day's gifts stay under the limit; the
// completion checks again when the coins move.
Status check_affordable(const WriteContext& c, std::int64_t amount) {
  const auto org = org_path(c.params);
  ASSIGN_OR_RETURN(const auto organisation, c.view.get(org));
  ASSIGN_OR_RETURN(const auto wallet, c.view.get(org + "/wallets/" + c.caller.uid));
  ASSIGN_OR_RETURN(const auto profile, c.view.get(org + "/users/" + c.caller.uid));
  // The day is taken from the write's own update time, whereas the completion uses the clock when
  // it pays. Pending gifts are not deducted: with a balance of 50, two gifts of 40 filed together
  // can both pass here, and the second to be paid then fails.
  const auto day = domains::gifts::utc_day(c.change.after.update_time.seconds);
  const auto refusal = domains::gifts::gift_refusal(
      domains::gifts::gift_settings_of(store::data_of(organisation)), amount,
      domains::gifts::balance_of(store::data_of(wallet), store::data_of(profile)),
      domains::gifts::gifts_on(store::data_of(wallet), day));
  return refusal ? deny(*refusal) : allow();
}

Status create_gift(const WriteContext& c) {
  const auto& data = *c.change.after.data;
  RETURN_IF_ERROR(check_keys(
      data, {"orgId", "senderUid", "receiverUid", "amount", "message", "isPublic", "status",
             "thanked", "thankMessage", "thankedAt", "isRead", "readAt", "createdAt"}));
  if (!store::text_equals(store::field_of(&data, "orgId"), c.params.at("orgId"))) {
    return deny("Organisation incohérente.");
  }
  if (!store::text_equals(store::field_of(&data, "senderUid"), c.caller.uid))
    return deny("On n'offre qu'en son nom.");
  if (!store::text_equals(store::field_of(&data, "status"), "pending"))
    return deny("Un gift naît en attente.");
  // These fields belong to later steps, so a new gift may not arrive already thanked or read.
  if (!is_false(store::field_of(&data, "thanked")) ||
      !is_null(store::field_of(&data, "thankMessage")) ||
      !is_null(store::field_of(&data, "thankedAt")) ||
      !is_false(store::field_of(&data, "isRead")) || !is_null(store::field_of(&data, "readAt"))) {
    return deny("Valeurs initiales du gift invalides.");
  }
  const auto* visible = store::field_of(&data, "isPublic");
  if (visible == nullptr || !visible->is_bool()) return deny("isPublic est un booléen.");
  const auto* message = store::field_of(&data, "message");
  if (message == nullptr || !message->is_string()) return deny("Message invalide.");
  // Length is tested ahead of is_message so that a long text gets its own reason; what is_message
  // still refuses below is an empty or blank message.
  if (domains::wall::character_count(message->as_string()) > kMaxGiftMessage) {
    return deny("Message must be max 500 characters");
  }
  if (!is_message(message)) return deny("Le message ne peut pas être vide.");
  const auto* amount = store::field_of(&data, "amount");
  if (amount == nullptr || !amount->is_integer() || amount->as_integer() <= 0) {
    return deny("Amount must be positive");
  }
  if (!is_commit_time(c.change, {"createdAt"})) return deny("createdAt est l'heure du serveur.");
  RETURN_IF_ERROR(check_receiver(c, data));
  return check_affordable(c, amount->as_integer());
}

// The receiver thanks once, with a message, on a completed gift.
Status check_thanks(const WriteContext& c) {
  const auto& before = *c.change.before.data;
  if (!store::text_equals(store::field_of(&before, "receiverUid"), c.caller.uid)) {
    return deny("Seul le destinataire remercie.");
  }
  if (!store::text_equals(store::field_of(&before, "status"), "completed"))
    return deny("Gift pas encore reçu.");
  if (store::is_true(&before, "thanked")) return deny("Ce gift a déjà été remercié.");
  // Without this limit a thanks could carry a new amount or status along with its message.
  RETURN_IF_ERROR(only_changes(c.change, {"thanked", "thankMessage", "thankedAt"}));
  const auto& after = *c.change.after.data;
  if (!store::is_true(&after, "thanked") || !is_message(store::field_of(&after, "thankMessage"))) {
    return deny("Un remerciement porte un message de 1 à 500 caractères.");
  }
  if (!is_commit_time(c.change, {"thankedAt"})) return deny("thankedAt est l'heure du serveur.");
  return allow();
}

Status update_gift(const WriteContext& c) {
  // A missing side means a creation or a deletion, neither of which is an update; both sides are
  // dereferenced further on.
  if (!c.change.before.exists || !c.change.after.exists) return deny();
  const auto& before = *c.change.before.data;
  if (is_reaction_change(c.change)) {
    if (!store::text_equals(store::field_of(&before, "status"), "completed") ||
        !can_see_gift(c.caller, before)) {
      return deny();
    }
    return check_reaction_toggle(c);
  }
  return check_thanks(c);
}

}  // namespace

bool can_see_gift(const Caller& caller, const store::Map& gift) {
  const bool sender = store::text_equals(store::field_of(&gift, "senderUid"), caller.uid);
  // Status comes before isPublic: a public gift still pending, or failed, stays hidden from
  // everyone but its sender, its receiver included.
  if (!store::text_equals(store::field_of(&gift, "status"), "completed")) return sender;
  return sender || store::is_true(&gift, "isPublic") ||
         store::text_equals(store::field_of(&gift, "receiverUid"), caller.uid);
}

std::vector<DocumentRules> gift_rules() {
  return {
      {.pattern = "orgs/{orgId}/gifts/{giftId}",
       .read = read_gift,
       .list = any_member,  // each result goes through read_gift
       .create = create_gift,
       .update = update_gift},
      comment_rules_for({.pattern = "orgs/{orgId}/gifts/{giftId}/comments/{commentId}",
                         .collection = "gifts",
                         .item_param = "giftId",
                         .parent_type = "gift",
                         .can_see =
                             [](const Caller& caller, const store::Map& gift) {
                               // can_see_gift lets senders see their own pending or failed gifts,
                               // so completion is asked for as well; without it they could comment
                               // on a gift that was not paid.
                               return store::text_equals(store::field_of(&gift, "status"),
                                                         "completed") &&
                                      can_see_gift(caller, gift);
                             }}),
  };
}

}  // namespace quorvel::rules
