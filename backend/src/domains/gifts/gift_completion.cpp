/*
 * Pays a pending gift inside one store transaction, then sends the notification that depends on
 * the committed result. plan_completion reads the gift, both profiles, the organisation and the
 * sender's wallet, then either plans the debit, the credit and the closing writes, or has fail()
 * record the reason. complete_gift runs that plan, reads the gift again and notifies from the
 * stored fields. The gift id is the idempotency key of both ledger movements and the key of both
 * notifications, which ties a replayed event to its first run.
 */
#include "domains/gifts/gift_completion.h"

#include "common/clock.h"
#include "domains/gifts/gift_settings.h"
#include "domains/notifications/notify.h"
#include "domains/rewards/coins.h"
#include "store/map_fields.h"
#include "store/path.h"
#include "store/run_transaction.h"
#include "store/write.h"

namespace quorvel::domains::gifts {

namespace {

using functions::rewards::CoinMovement;
using functions::rewards::LedgerType;
using functions::rewards::plan_movement;

std::string display_name(const store::Map* profile) {
  auto name = store::text_of(profile, "displayName");
  return name && !name->empty() ? *name : "Un collègue";
}

// Marks the gift failed with its reason (only its status fields change).
GiftOutcome fail(store::TransactionRound& round, const store::ResourcePath& path,
                 const std::string& reason) {
  // Returning an outcome, not an error status, lets the transaction commit this mark; an error
  // would leave the gift pending.
  round.write(store::update_write(path, {{{"status"}, "failed"},
                                         {{"failureReason"}, reason},
                                         {{"processedAt"}, store::server_timestamp()}}));
  return GiftOutcome::kFailed;
}

Result<GiftOutcome> plan_completion(store::TransactionRound& round, const std::string& org_id,
                                    const std::string& gift_id,
                                    const store::ResourcePath& gift_path) {
  const std::string org = "orgs/" + org_id;
  ASSIGN_OR_RETURN(const auto gift, round.get(gift_path.text));
  if (!gift.exists) return GiftOutcome::kMissing;
  const auto* data = gift.data.get();
  // A failed gift stops here too: the refusal is final, and a balance topped up later does not
  // revive it.
  if (store::text_of(data, "status") != "pending") return GiftOutcome::kAlreadyProcessed;

  const auto sender = store::text_of(data, "senderUid").value_or("");
  const auto receiver = store::text_of(data, "receiverUid").value_or("");
  const auto* amount_value = store::field_of(data, "amount");
  // The ids become path segments and the amount is read with as_integer(), so both are checked
  // before use. The sign is left to gift_refusal, whose minimum is at least 1 and so turns away
  // zero and negative amounts.
  if (sender.empty() || receiver.empty() || sender == receiver || amount_value == nullptr ||
      !amount_value->is_integer()) {
    return fail(round, gift_path, "Gift invalide.");
  }
  const std::int64_t amount = amount_value->as_integer();
  ASSIGN_OR_RETURN(const auto organisation, round.get(org));
  ASSIGN_OR_RETURN(const auto sender_profile, round.get(org + "/users/" + sender));
  ASSIGN_OR_RETURN(const auto receiver_profile, round.get(org + "/users/" + receiver));
  ASSIGN_OR_RETURN(const auto wallet, round.get(org + "/wallets/" + sender));
  if (!sender_profile.exists) return fail(round, gift_path, "Expéditeur introuvable.");
  if (!is_active_member(receiver_profile)) {
    return fail(round, gift_path, "Le destinataire n'est pas un membre actif de l'organisation.");
  }
  // The day is that of the payment, not of the filing: a gift filed at 23:59 UTC and paid at 00:01
  // counts towards the new day.
  const auto today = utc_day(epoch_seconds());
  const auto done_today = gifts_on(store::data_of(wallet), today);
  if (auto refusal = gift_refusal(
          gift_settings_of(store::data_of(organisation)), amount,
          balance_of(store::data_of(wallet), store::data_of(sender_profile)), done_today)) {
    return fail(round, gift_path, *refusal);
  }

  const auto sender_name = display_name(store::data_of(sender_profile));
  const auto receiver_name = display_name(store::data_of(receiver_profile));
  auto debit = plan_movement(round, CoinMovement{.org_id = org_id,
                                                 .uid = sender,
                                                 .type = LedgerType::kTransferOut,
                                                 .amount = amount,
                                                 .source = "gift",
                                                 .description = "Gift pour " + receiver_name,
                                                 .idempotency_key = gift_id});
  if (!debit.ok()) {
    // The ledger's own refusal for lack of coins ends as a failed gift. Other errors go up as they
    // are, so the gift stays pending and a later run can take it up again.
    if (debit.status().code() == Code::kFailedPrecondition) {
      return fail(round, gift_path, "Solde insuffisant.");
    }
    return debit.status();
  }
  ASSIGN_OR_RETURN(const auto credit,
                   plan_movement(round, CoinMovement{.org_id = org_id,
                                                     .uid = receiver,
                                                     .type = LedgerType::kTransferIn,
                                                     .amount = amount,
                                                     .source = "gift",
                                                     .description = "Gift de " + sender_name,
                                                     .idempotency_key = gift_id,
                                                     .celebration = functions::rewards::Celebration{
                                                         "gift", std::nullopt}}));
  (void)credit;
  ASSIGN_OR_RETURN(auto wallet_path, store::parse_document_path(org + "/wallets/" + sender));
  // gifts_on gives 0 when lastGiftDate is another day, so the count restarts without a separate
  // reset: with 2 gifts stored for yesterday this writes today and 1, with 2 stored for today it
  // writes 3.
  round.write(store::set_write(wallet_path,
                               {{"lastGiftDate", today}, {"giftsToday", done_today + 1}}, true));
  round.write(store::update_write(
      gift_path,
      {{{"status"}, "completed"},
       {{"senderName"}, sender_name},
       {{"senderPhotoURL"}, store::text_or_null(store::data_of(sender_profile), "photoURL")},
       {{"receiverName"}, receiver_name},
       {{"receiverPhotoURL"}, store::text_or_null(store::data_of(receiver_profile), "photoURL")},
       {{"reactions"}, store::Map{}},
       {{"reactionCounts"}, store::Map{}},
       {{"commentCount"}, std::int64_t{0}},
       {{"processedAt"}, store::server_timestamp()}}));
  return GiftOutcome::kCompleted;
}

}  // namespace

// If notify() fails, the error is returned although the coins have moved. Running this again moves
// nothing more: plan_completion finds the gift no longer pending, and the notification gets
// another try.
Result<GiftOutcome> complete_gift(store::Store& store, const std::string& org_id,
                                  const std::string& gift_id) {
  ASSIGN_OR_RETURN(auto gift_path,
                   store::parse_document_path("orgs/" + org_id + "/gifts/" + gift_id));
  ASSIGN_OR_RETURN(const auto outcome,
                   store::run_transaction<GiftOutcome>(store, [&](store::TransactionRound& round) {
                     return plan_completion(round, org_id, gift_id, gift_path);
                   }));
  // Sent after the commit, and again on a replay: notify() sends it once.
  ASSIGN_OR_RETURN(const auto gift, store.get(gift_path.text));
  const auto* data = store::data_of(gift);
  // The test is on the stored status, not on the outcome: a replay gets kAlreadyProcessed yet goes
  // on to notify, which covers a run that stopped between commit and notification. Missing and
  // failed gifts leave here.
  if (data == nullptr || store::text_of(data, "status") != "completed") return outcome;
  const auto amount = store::whole_number_of(data, "amount").value_or(0);
  auto sent = notifications::notify(
      store, {.org_id = org_id,
              .uid = store::text_of(data, "receiverUid").value_or(""),
              .type = "gift_received",
              .key = gift_id,
              .data = {{"parentId", gift_id}},
              .values = {{"from", store::text_of(data, "senderName").value_or("")},
                         {"amount", std::to_string(amount)}}});
  if (!sent.ok()) return sent.status();
  return outcome;
}

// Runs on each update of a gift, whether a reaction, the completion or the thanks, so the
// `thanked` flag decides. Later updates of a thanked gift reach notify() again with the same type
// and key.
Status notify_thanks(store::Store& store, const std::string& org_id, const std::string& gift_id) {
  ASSIGN_OR_RETURN(const auto gift, store.get("orgs/" + org_id + "/gifts/" + gift_id));
  const auto* data = store::data_of(gift);
  if (data == nullptr || !store::is_true(data, "thanked")) return Status::Ok();
  auto sent = notifications::notify(
      store, {.org_id = org_id,
              .uid = store::text_of(data, "senderUid").value_or(""),
              .type = "gift_thanked",
              .key = gift_id,
              .data = {{"parentId", gift_id}},
              .values = {{"from", store::text_of(data, "receiverName").value_or("")}}});
  return sent.ok() ? Status::Ok() : sent.status();
}

}  // namespace quorvel::domains::gifts
