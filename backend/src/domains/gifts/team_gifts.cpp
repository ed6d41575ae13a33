/*
 * Takes a team gift from draft to active, then closed or sent, and moves its coins.
 * activate_team_gift() fixes who is invited, contribute() debits one member and adds to the total,
 * and send_pot() credits that total to the beneficiary. Each step reads the pot inside a
 * transaction and decides from its stored status or flags, so a repeated call finds the work done
 * and writes nothing. Notifications follow the commit from a fresh read of the pot, which lets a
 * repeat finish telling people after a failure.
 */
#include "domains/gifts/team_gifts.h"

#include "domains/gifts/gift_settings.h"
#include "domains/gifts/team_gift_model.h"
#include "domains/notifications/notify.h"
#include "domains/rewards/coins.h"
#include "store/map_fields.h"
#include "store/path.h"
#include "store/query.h"
#include "store/run_transaction.h"
#include "store/write.h"

#include <algorithm>
#include <map>
#include <set>

namespace quorvel::domains::gifts {

namespace {

using functions::rewards::CoinMovement;
using functions::rewards::LedgerType;
using functions::rewards::plan_movement;

std::string pot_path(const std::string& org_id, const std::string& pot_id) {
  return "orgs/" + org_id + "/teamGifts/" + pot_id;
}

// A missing profile or name gives an empty string, so the fields copied from it still hold text.
std::string name_of(const store::Map* profile) {
  return store::text_of(profile, "displayName").value_or("");
}

// The services chosen and every service below them (through `parentId`).
std::set<std::string> with_subtrees(const std::vector<store::Document>& services,
                                    const std::vector<std::string>& chosen) {
  // Children are indexed by parent in one pass, so each step down the tree is a lookup and not a
  // new scan of all services.
  std::multimap<std::string, std::string> children;
  for (const auto& service : services) {
    if (auto parent = store::text_of(store::data_of(service), "parentId")) {
      children.emplace(*parent, std::string(service.id()));
    }
  }
  std::set<std::string> out;
  std::vector<std::string> todo(chosen.begin(), chosen.end());
  while (!todo.empty()) {
    auto id = std::move(todo.back());
    todo.pop_back();
    // The result also serves as the visited set: a service already in it is not expanded again, so
    // a loop of parents still ends. If A is chosen, B is under A and C under B, the result is A, B
    // and C.
    if (!out.insert(id).second) continue;
    for (auto [it, end] = children.equal_range(id); it != end; ++it) todo.push_back(it->second);
  }
  return out;
}

// The active members the audience names, the beneficiary left out, in a stable order.
Result<std::vector<std::string>> resolve_targets(store::Store& store, const std::string& org_id,
                                                 const store::Map& pot) {
  const std::string org = "orgs/" + org_id;
  ASSIGN_OR_RETURN(const auto users_query, store::collection_query(org + "/users"));
  ASSIGN_OR_RETURN(const auto users, store.query(users_query));
  const auto type = store::text_of(&pot, "audienceType").value_or("");
  const auto chosen_users = store::texts_of(&pot, "audienceUserIds");
  std::set<std::string> services;
  // Services are loaded only for the types that use them. For the others the set stays empty,
  // which switches off the service test below.
  if (type == "services" || type == "mixed") {
    ASSIGN_OR_RETURN(const auto services_query, store::collection_query(org + "/services"));
    ASSIGN_OR_RETURN(const auto all_services, store.query(services_query));
    services = with_subtrees(all_services, store::texts_of(&pot, "audienceServiceIds"));
  }
  const auto beneficiary = store::text_of(&pot, "beneficiaryUid").value_or("");
  std::vector<std::string> targets;
  for (const auto& user : users) {
    const std::string uid(user.id());
    // The beneficiary is dropped before any audience test, so even being listed by name or
    // belonging to a chosen service does not put them among the targets and reveal the surprise.
    if (uid == beneficiary || !is_active_member(user)) continue;
    const auto* data = store::data_of(user);
    // The tests run in turn and stop at the first match, so in a "mixed" audience a member who is
    // both listed and in a chosen service is added once.
    bool named = type == "organization";
    if (!named && (type == "users" || type == "mixed")) {
      named = std::find(chosen_users.begin(), chosen_users.end(), uid) != chosen_users.end();
    }
    if (!named && !services.empty()) {
      auto member_services = store::texts_of(data, "serviceIds");
      // The primary service is held in a separate field, so it is added to the list; without this,
      // a member attached only through it would be missed.
      if (auto primary = store::text_of(data, "primaryServiceId")) {
        member_services.push_back(*primary);
      }
      named = std::any_of(member_services.begin(), member_services.end(),
                          [&](const std::string& id) { return services.contains(id); });
    }
    if (named) targets.push_back(uid);
  }
  return targets;
}

Status refused(Code code, std::string message) { return {code, std::move(message)}; }

}  // namespace

Status activate_team_gift(store::Store& store, const std::string& org_id,
                          const std::string& pot_id) {
  const std::string path = pot_path(org_id, pot_id);
  ASSIGN_OR_RETURN(auto at, store::parse_document_path(path));
  auto activated =
      store::run_transaction<bool>(store, [&](store::TransactionRound& round) -> Result<bool> {
        ASSIGN_OR_RETURN(const auto pot, round.get(path));
        // Only a draft is activated. For a missing or already active pot the transaction writes
        // nothing and still succeeds, so a replay goes on to the notifications.
        if (!pot.exists || store::text_of(pot.data.get(), "status") != "draft") return false;
        const auto& data = *pot.data;
        const auto org = "orgs/" + org_id + "/users/";
        // The "-" stands in for an absent uid so that the path does not end in a slash. The same
        // is done for the beneficiary.
        ASSIGN_OR_RETURN(const auto organiser,
                         round.get(org + store::text_of(&data, "organizerUid").value_or("-")));
        ASSIGN_OR_RETURN(const auto beneficiary,
                         round.get(org + store::text_of(&data, "beneficiaryUid").value_or("-")));
        ASSIGN_OR_RETURN(const auto targets, resolve_targets(store, org_id, data));
        // Names and photos come from the profiles, replacing what the client wrote. The targets
        // are stored in the same update that sets "active", so contribute() does not meet an open
        // pot whose invitations are still unset.
        round.write(store::update_write(
            at,
            {{{"status"}, "active"},
             {{"organizerName"}, name_of(store::data_of(organiser))},
             {{"organizerPhotoURL"}, store::text_or_null(store::data_of(organiser), "photoURL")},
             {{"beneficiaryName"}, name_of(store::data_of(beneficiary))},
             {{"beneficiaryPhotoURL"},
              store::text_or_null(store::data_of(beneficiary), "photoURL")},
             {{"targetUids"}, store::text_array(targets)},
             {{"targetCount"}, static_cast<std::int64_t>(targets.size())},
             {{"updatedAt"}, store::server_timestamp()}}));
        return true;
      });
  if (!activated.ok()) return activated.status();
  // Told after the commit, and again on a replay: notify() sends each once.
  ASSIGN_OR_RETURN(const auto pot, store.get(path));
  const auto* data = store::data_of(pot);
  if (data == nullptr || store::text_of(data, "status") == "draft") return Status::Ok();
  const auto organiser = store::text_of(data, "organizerUid").value_or("");
  for (const auto& uid : store::texts_of(data, "targetUids")) {
    // The organiser can be among the targets, for instance with an "organization" audience, but
    // needs no notice of their own pot.
    if (uid == organiser) continue;
    auto sent = notifications::notify(
        store, {.org_id = org_id,
                .uid = uid,
                .type = "teamgift_created",
                .key = pot_id,
                .data = {{"parentId", pot_id}},
                .values = {{"from", store::text_of(data, "organizerName").value_or("")},
                           {"name", store::text_of(data, "name").value_or("")}}});
    // The first failure ends the loop and reaches the caller. Calling again starts from the first
    // target, and the pot id used as key keeps those already told from being told twice.
    if (!sent.ok()) return sent.status();
  }
  return Status::Ok();
}

// Works through an earlier entry, the caller's right to take part, the pot's state and finally the
// balance. The debit, the entry and the new totals belong to one transaction, so coins are not
// taken without being counted in the pot.
Status contribute(store::Store& store, const Contribution& c, std::int64_t now) {
  const std::string path = pot_path(c.org_id, c.pot_id);
  ASSIGN_OR_RETURN(auto at, store::parse_document_path(path));
  // The entry is named by the contributor's uid, which is what limits each member to one
  // contribution per pot.
  ASSIGN_OR_RETURN(auto entry_at, store::parse_document_path(path + "/contributions/" + c.uid));
  auto done =
      store::run_transaction<bool>(store, [&](store::TransactionRound& round) -> Result<bool> {
        ASSIGN_OR_RETURN(const auto pot, round.get(path));
        if (!pot.exists) return refused(Code::kNotFound, "Cagnotte introuvable.");
        const auto* data = pot.data.get();
        ASSIGN_OR_RETURN(const auto existing, round.get(entry_at.text));
        // This test comes before the status and deadline so that a retry still succeeds if the pot
        // has closed or been sent meanwhile. After 20 coins with "Bravo", the same call again
        // returns false and ends as Ok, while 30 coins is refused.
        if (existing.exists) {
          // The same contribution sent again (a retry after a lost answer) is already done.
          const auto* mine = store::data_of(existing);
          if (store::whole_number_of(mine, "amount") == c.amount &&
              store::text_of(mine, "message") == c.message) {
            return false;
          }
          return refused(Code::kFailedPrecondition, "Vous avez déjà contribué à cette cagnotte.");
        }
        // The targets already leave the beneficiary out. Testing for them first gives the precise
        // reason instead of "not invited".
        if (store::text_of(data, "beneficiaryUid") == c.uid) {
          return refused(Code::kPermissionDenied,
                         "Le bénéficiaire ne peut pas contribuer à sa propre cagnotte.");
        }
        const auto targets = store::texts_of(data, "targetUids");
        // The organiser may contribute without being a target, as the chosen audience need not
        // include them.
        if (store::text_of(data, "organizerUid") != c.uid &&
            std::find(targets.begin(), targets.end(), c.uid) == targets.end()) {
          return refused(Code::kPermissionDenied, "Vous n'êtes pas invité à cette cagnotte.");
        }
        const auto status = store::text_of(data, "status").value_or("");
        if (status == "sent") {
          return refused(Code::kFailedPrecondition, "Cette cagnotte a déjà été envoyée.");
        }
        const auto deadline = store::seconds_of(data, "deadline");
        // The deadline is compared here as well because the status only becomes "closed" once
        // close_team_gift() has run. With a deadline of 1000, a call at 999 passes and one at 1000
        // is refused.
        if (status == "closed" || (deadline && now >= *deadline)) {
          return refused(Code::kFailedPrecondition, "La date limite de cette cagnotte est passée.");
        }
        // Reached only after "sent" and "closed" have had their own answers, so what is refused
        // here is chiefly a draft not yet activated.
        if (status != "active") {
          return refused(Code::kFailedPrecondition, "Cette cagnotte n'est pas encore ouverte.");
        }
        ASSIGN_OR_RETURN(const auto profile, round.get("orgs/" + c.org_id + "/users/" + c.uid));
        // The debit is planned in the same round as the entry and totals, and its key is derived
        // from the pot, so the movement is tied to this pot.
        auto debit = plan_movement(
            round,
            CoinMovement{.org_id = c.org_id,
                         .uid = c.uid,
                         .type = LedgerType::kSpend,
                         .amount = c.amount,
                         .source = "teamgift_contribute",
                         .description = "Cagnotte : " + store::text_of(data, "name").value_or(""),
                         .idempotency_key = "teamgift_" + c.pot_id});
        if (!debit.ok()) {
          // This code is reported to the member as too low a balance. Other failures keep their
          // own status so that they are not mistaken for it.
          if (debit.status().code() == Code::kFailedPrecondition) {
            return refused(Code::kFailedPrecondition, "Solde insuffisant pour cette contribution.");
          }
          return debit.status();
        }
        store::Map entry{
            {"contributorUid", c.uid},
            {"contributorName", name_of(store::data_of(profile))},
            {"contributorPhotoURL", store::text_or_null(store::data_of(profile), "photoURL")},
            {"amount", c.amount},
            {"message", c.message},
            {"createdAt", store::server_timestamp()}};
        // read_contribution() sets the three media values together, so the address alone tells
        // whether there is media. Without it, the entry has no media fields at all.
        if (c.media_url) {
          entry["mediaURL"] = *c.media_url;
          entry["mediaPath"] = c.media_path.value_or("");
          entry["mediaType"] = c.media_type.value_or("photo");
        }
        round.write(store::create_write(entry_at, std::move(entry)));
        // The new totals are worked out from the pot read in this round. A pot with 40 coins from
        // 2 people that receives 15 becomes 55 from 3.
        round.write(store::update_write(
            at,
            {{{"totalAmount"}, store::whole_number_of(data, "totalAmount").value_or(0) + c.amount},
             {{"contributionCount"},
              store::whole_number_of(data, "contributionCount").value_or(0) + 1},
             {{"updatedAt"}, store::server_timestamp()}}));
        return true;
      });
  // Both outcomes, a new contribution and a recognised retry, are reported as Ok.
  return done.ok() ? Status::Ok() : done.status();
}

Status send_pot(store::Store& store, const std::string& org_id, const std::string& pot_id,
                const std::string& caller_uid) {
  const std::string path = pot_path(org_id, pot_id);
  ASSIGN_OR_RETURN(auto at, store::parse_document_path(path));
  auto done =
      store::run_transaction<bool>(store, [&](store::TransactionRound& round) -> Result<bool> {
        ASSIGN_OR_RETURN(const auto pot, round.get(path));
        if (!pot.exists) return refused(Code::kNotFound, "Cagnotte introuvable.");
        const auto* data = pot.data.get();
        // The organiser is checked before the sent flag, so another member is refused even when
        // the pot has already gone out.
        if (store::text_of(data, "organizerUid") != caller_uid) {
          return refused(Code::kPermissionDenied, "Seul l'organisateur envoie la cagnotte.");
        }
        // This has to precede the status test, which would refuse a pot already marked "sent" and
        // turn a harmless retry into an error.
        if (store::is_true(data, "sendProcessed")) return false;  // sent already: nothing more
        const auto status = store::text_of(data, "status").value_or("");
        // A closed pot can still be sent: closing ends the contributions, not the organiser's
        // right to pass the coins on.
        if (status != "active" && status != "closed") {
          return refused(Code::kFailedPrecondition, "Cette cagnotte ne peut pas être envoyée.");
        }
        const auto total = store::whole_number_of(data, "totalAmount").value_or(0);
        // Both the count and the sum must be at least 1, so an empty pot is neither paid out nor
        // marked as sent.
        if (store::whole_number_of(data, "contributionCount").value_or(0) < 1 || total < 1) {
          return refused(Code::kFailedPrecondition,
                         "La cagnotte n'a encore reçu aucune contribution.");
        }
        const auto name = store::text_of(data, "name").value_or("");
        // The whole total is credited as one movement in the same transaction that sets
        // sendProcessed, so the payment and its mark succeed or fail together. Only the success of
        // the plan matters here, hence the unused result.
        ASSIGN_OR_RETURN(
            const auto credit,
            plan_movement(
                round,
                CoinMovement{.org_id = org_id,
                             .uid = store::text_of(data, "beneficiaryUid").value_or(""),
                             .type = LedgerType::kTransferIn,
                             .amount = total,
                             .source = "teamgift_payout",
                             .description = "Cagnotte : " + name,
                             .idempotency_key = "teamgift_payout_" + pot_id,
                             .celebration = functions::rewards::Celebration{"teamgift", name}}));
        (void)credit;
        std::vector<std::pair<store::FieldPath, store::Value>> fields = {
            {{"status"}, "sent"},
            {{"sentAt"}, store::server_timestamp()},
            {{"sendProcessed"}, true},
            {{"updatedAt"}, store::server_timestamp()}};
        const auto* closed = store::field_of(data, "closedAt");
        // A pot closed earlier keeps its closing time. One sent straight from "active" is closed
        // by the sending, so it gets the time now.
        if (closed == nullptr || closed->is_null()) {
          fields.push_back({{"closedAt"}, store::server_timestamp()});
        }
        round.write(store::update_write(at, std::move(fields)));
        return true;
      });
  if (!done.ok()) return done.status();
  // The amount announced comes from the stored pot, so a repeat gives the same figure: once the
  // status is "sent", contribute() accepts nothing new. Reading again also lets that repeat send a
  // notification that failed the first time.
  ASSIGN_OR_RETURN(const auto pot, store.get(path));
  const auto* data = store::data_of(pot);
  if (data == nullptr || !store::is_true(data, "sendProcessed")) return Status::Ok();
  auto sent = notifications::notify(
      store,
      {.org_id = org_id,
       .uid = store::text_of(data, "beneficiaryUid").value_or(""),
       .type = "teamgift_sent",
       .key = pot_id,
       .data = {{"parentId", pot_id}},
       .values = {
           {"name", store::text_of(data, "name").value_or("")},
           {"amount", std::to_string(store::whole_number_of(data, "totalAmount").value_or(0))}}});
  return sent.ok() ? Status::Ok() : sent.status();
}

// Moves only an active pot to "closed". A draft, a missing pot or one already sent is left alone
// with an Ok, so a late or repeated call cannot undo a sending or change closedAt. The deadline is
// not looked at here; the caller picks the moment.
Status close_team_gift(store::Store& store, const std::string& org_id, const std::string& pot_id) {
  const std::string path = pot_path(org_id, pot_id);
  ASSIGN_OR_RETURN(auto at, store::parse_document_path(path));
  auto done =
      store::run_transaction<bool>(store, [&](store::TransactionRound& round) -> Result<bool> {
        ASSIGN_OR_RETURN(const auto pot, round.get(path));
        if (!pot.exists || store::text_of(pot.data.get(), "status") != "active") return false;
        round.write(store::update_write(at, {{{"status"}, "closed"},
                                             {{"closedAt"}, store::server_timestamp()},
                                             {{"updatedAt"}, store::server_timestamp()}}));
        return true;
      });
  return done.ok() ? Status::Ok() : done.status();
}

}  // namespace quorvel::domains::gifts
