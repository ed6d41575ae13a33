/*
 * Plugs gifts and cagnottes into the backend. register_gifts declares access rules, indexed
 * fields, identity references and demo content, then, when the registry has services, hooks up the
 * triggers, the closing task and the callables. Handlers take the ids from the event and leave the
 * work to functions that go back to the store. A cagnotte runs from its creation trigger, which
 * activates it and schedules the closing, to the task that closes it at the deadline.
 */
#include "domains/gifts/gifts_domain.h"

#include "common/clock.h"
#include "domains/gifts/gift_completion.h"
#include "domains/gifts/gift_rules.h"
#include "domains/gifts/gifts_demo.h"
#include "domains/gifts/team_gift_callables.h"
#include "domains/gifts/team_gift_rules.h"
#include "domains/gifts/team_gifts.h"
#include "domains/wall/wall_counts.h"
#include "storage/storage_api.h"
#include "store/map_fields.h"

namespace quorvel::domains {

namespace {

constexpr const char* kGift = "orgs/{orgId}/gifts/{giftId}";
constexpr const char* kGiftComment = "orgs/{orgId}/gifts/{giftId}/comments/{commentId}";
constexpr const char* kPot = "orgs/{orgId}/teamGifts/{teamGiftId}";
// Names the handler and the scheduled task alike, and opens the task's key; on() and schedule()
// have to agree on it.
constexpr const char* kCloseTask = "teamgift.close";

void register_gift_triggers(store::Store& store, store::TriggerRegistry& triggers) {
  // Every handler works from the documents as they stand, so a replayed event changes nothing.
  triggers.on("gifts.complete", kGift, store::kOnCreate,
              [&store](const store::OutboxEvent& event) -> Status {
                auto done = gifts::complete_gift(store, event.params.at("orgId"),
                                                 event.params.at("giftId"));
                // A gift that ends failed, missing or already processed still counts as handled;
                // an error status is what gets reported to the trigger.
                return done.ok() ? Status::Ok() : done.status();
              });
  // The completion's own write is an update too, so this and the reaction handler also run for it,
  // not just for thanks and reactions.
  triggers.on("gifts.thanked", kGift, store::kOnUpdate, [&store](const store::OutboxEvent& event) {
    return gifts::notify_thanks(store, event.params.at("orgId"), event.params.at("giftId"));
  });
  triggers.on("gifts.reaction-counts", kGift, store::kOnUpdate,
              [&store](const store::OutboxEvent& event) {
                return wall::settle_reactions(store, event.path);
              });
  triggers.on("gifts.comment-reaction-counts", kGiftComment, store::kOnUpdate,
              [&store](const store::OutboxEvent& event) {
                return wall::settle_reactions(store, event.path);
              });
  triggers.on("gifts.comment-count", kGiftComment, store::kOnCreate | store::kOnDelete,
              [&store](const store::OutboxEvent& event) {
                // event.path names the comment here, so the gift's path is rebuilt from the
                // parameters.
                return wall::recount_item_comments(
                    store,
                    "orgs/" + event.params.at("orgId") + "/gifts/" + event.params.at("giftId"));
              });
}

void register_team_gift_work(DomainServices& services) {
  auto& store = services.store;
  auto& scheduler = services.scheduler;
  scheduler.on(kCloseTask, [&store](const nlohmann::json& payload) {
    return gifts::close_team_gift(store, payload.value("orgId", ""), payload.value("potId", ""));
  });
  services.triggers.on("gifts.team-activate", kPot, store::kOnCreate,
                       [&store, &scheduler](const store::OutboxEvent& event) -> Status {
                         const auto& org_id = event.params.at("orgId");
                         const auto& pot_id = event.params.at("teamGiftId");
                         // Activation comes first and the pot is read after it, so the deadline
                         // scheduled is the stored one. A pot without a deadline gets no closing
                         // task.
                         RETURN_IF_ERROR(gifts::activate_team_gift(store, org_id, pot_id));
                         ASSIGN_OR_RETURN(const auto pot, store.get(event.path));
                         if (auto deadline = store::seconds_of(store::data_of(pot), "deadline")) {
                           // The last argument is built from the task and the pot, as in
                           // "teamgift.close:org1/pot1", so a replayed event schedules under the
                           // same key and not under a new one.
                           scheduler.schedule(
                               kCloseTask, *deadline, {{"orgId", org_id}, {"potId", pot_id}},
                               std::string(kCloseTask) + ":" + org_id + "/" + pot_id);
                         }
                         return Status::Ok();
                       });
  // Media addresses are the storage's own: built on its public address when one is set.
  gifts::register_team_gift_callables(
      services.callables, store, [] { return epoch_seconds(); },
      storage::public_url_from_environment());
}

}  // namespace

void register_gifts(DomainRegistry& registry) {
  for (auto& rules : rules::gift_rules()) registry.add_rules(std::move(rules));
  for (auto& rules : rules::team_gift_rules()) registry.add_rules(std::move(rules));
  for (const char* field :
       {"senderUid", "receiverUid", "isPublic", "status", "organizerUid", "beneficiaryUid"}) {
    registry.add_indexed_field(field);
  }
  // Gifts and pots keep their amounts when a member leaves, under an anonymous name.
  auto& owned = registry.member_data();
  // Completion copies names and photos into the gift, where they would outlast the profile; each
  // entry ties a uid field to the copies that go with it.
  owned.add_identity_reference({"gifts", "senderUid", {"senderName"}, {"senderPhotoURL"}});
  owned.add_identity_reference({"gifts", "receiverUid", {"receiverName"}, {"receiverPhotoURL"}});
  owned.add_identity_reference(
      {"teamGifts", "organizerUid", {"organizerName"}, {"organizerPhotoURL"}});
  owned.add_identity_reference(
      {"teamGifts", "beneficiaryUid", {"beneficiaryName"}, {"beneficiaryPhotoURL"}});
  registry.add_demo_content(add_gifts_demo);

  auto* services = registry.services();
  // Without services the declarations above still stand, but no trigger, task or callable is
  // registered.
  if (services == nullptr) return;
  register_gift_triggers(services->store, services->triggers);
  register_team_gift_work(*services);
}

}  // namespace quorvel::domains
