/*
 * Seeds the demo organisation with gifts and cagnottes in two phases. add_gifts_demo first files
 * them unpaid, as pending gifts and draft pots, then registers two steps to run after the commit:
 * one completes the gifts, the other takes the pots through activation, contributions and sending.
 * The same static tables feed both phases, so the ids filed are the ids paid. Dates are offsets
 * from the seed's time, which keeps the content recent whenever it is run.
 */
#include "domains/gifts/gifts_demo.h"

#include "common/clock.h"
#include "domains/gifts/gift_completion.h"
#include "domains/gifts/team_gifts.h"
#include "store/map_fields.h"
#include "store/write_batch.h"

#include <string>
#include <vector>

namespace quorvel::domains {

namespace {

constexpr std::int64_t kHour = 3600;

struct DemoGift {
  const char* id;
  const char* sender;
  const char* receiver;
  std::int64_t amount;
  const char* message;
  bool is_public;
  std::int64_t hours_ago;
};

// Distinct senders: the organisation allows a few gifts per member and day.
const std::vector<DemoGift>& demo_gifts() {
  // The hours given here do not spread the gifts over the daily limit: the completion counts by
  // the day it pays, so even the gift dated 48 hours back uses up its sender's allowance for the
  // day of the run.
  static const std::vector<DemoGift> gifts = {
      {"demo-gift-1", "demo-sophie-thomas", "demo-membre", 20,
       "Merci pour ton aide sur la démo client, tu m'as sauvé la mise ! 🙌", true, 3},
      {"demo-gift-2", "demo-membre", "demo-thomas-petit", 10,
       "Bravo pour la mise en production sans accroc 🚀", true, 20},
      {"demo-gift-3", "demo-manager", "demo-manon-durand", 30,
       "Pour ta présentation au comité : claire et convaincante.", true, 30},
      {"demo-gift-4", "demo-hugo-leroy", "demo-membre", 5, "Un café virtuel pour te remercier ☕",
       false, 48},
  };
  return gifts;
}

// Carries the fields and initial values that create_gift asks of a member's gift. The status must
// be "pending", or complete_gift would leave it unpaid. The date is an offset: 3 hours ago gives
// now - 10800.
store::Map pending_gift(const DemoGift& gift, std::int64_t now) {
  return {{"orgId", demo::kDemoOrgId},
          {"senderUid", gift.sender},
          {"receiverUid", gift.receiver},
          {"amount", gift.amount},
          {"message", gift.message},
          {"isPublic", gift.is_public},
          {"status", "pending"},
          {"thanked", false},
          {"thankMessage", nullptr},
          {"thankedAt", nullptr},
          {"isRead", false},
          {"readAt", nullptr},
          {"createdAt", store::time_value(now - gift.hours_ago * kHour)}};
}

struct DemoPot {
  const char* id;
  const char* organizer;
  const char* beneficiary;
  const char* beneficiary_name;
  const char* name;
  const char* occasion;
  const char* intro;
  std::int64_t days_ago;
  // Days from the run to the final deadline: 5 leaves the pot open, -5 puts its end in the past.
  std::int64_t days_left;
  bool send;
};

const std::vector<DemoPot>& demo_pots() {
  static const std::vector<DemoPot> pots = {
      {"demo-cagnotte-naissance", "demo-sophie-thomas", "demo-hugo-leroy", "Hugo Leroy",
       "Naissance de la petite Inès", "birth",
       "Hugo devient papa ! Participons à un beau cadeau de naissance.", 2, 5, false},
      {"demo-cagnotte-anniversaire", "demo-manager", "demo-claire-richard", "Claire Richard",
       "Anniversaire de Claire", "birthday", "Claire fête ses 30 ans vendredi, gâtons-la !", 12, -5,
       true},
  };
  return pots;
}

struct DemoContribution {
  // Has to be the id of an entry in demo_pots, which run_pots activates before it contributes.
  const char* pot;
  const char* uid;
  std::int64_t amount;
  const char* message;
};

const std::vector<DemoContribution>& demo_contributions() {
  static const std::vector<DemoContribution> list = {
      {"demo-cagnotte-naissance", "demo-sophie-thomas", 15, "Félicitations aux jeunes parents !"},
      {"demo-cagnotte-naissance", "demo-thomas-petit", 10, "Bienvenue à Inès 👶"},
      {"demo-cagnotte-naissance", "demo-manon-durand", 20, "Plein de bonheur à toute la famille."},
      {"demo-cagnotte-anniversaire", "demo-manager", 25, "Joyeux anniversaire Claire !"},
      {"demo-cagnotte-anniversaire", "demo-membre", 10, "Bon anniversaire 🎂"},
      {"demo-cagnotte-anniversaire", "demo-nicolas-robert", 15, "Passe une super journée !"},
  };
  return list;
}

store::Map draft_pot(const DemoPot& pot, std::int64_t now) {
  // For the birthday pot the days count back 12 for creation, 5 for the deadline and 4 for the
  // thank-you message, so its story reads in order.
  const auto created = now - pot.days_ago * kSecondsPerDay;
  return {{"orgId", demo::kDemoOrgId},
          {"organizerUid", pot.organizer},
          {"organizerName", ""},
          {"organizerPhotoURL", nullptr},
          {"beneficiaryUid", pot.beneficiary},
          {"beneficiaryName", pot.beneficiary_name},
          {"beneficiaryPhotoURL", nullptr},
          {"name", pot.name},
          {"occasionType", pot.occasion},
          {"introMessage", pot.intro},
          {"audienceType", "organization"},
          {"audienceServiceIds", store::Array{}},
          {"audienceUserIds", store::Array{}},
          {"targetUids", store::Array{}},
          {"targetCount", std::int64_t{0}},
          {"totalAmount", std::int64_t{0}},
          {"contributionCount", std::int64_t{0}},
          {"status", "draft"},
          // A sent pot's contributions came in before its deadline: it is paid as if still open,
          // then its deadline is moved back (below).
          {"deadline",
           store::time_value(now + (pot.send ? kSecondsPerDay : pot.days_left * kSecondsPerDay))},
          {"reminderSent", false},
          {"sendProcessed", false},
          {"closedAt", nullptr},
          {"sentAt", nullptr},
          {"createdAt", store::time_value(created)},
          {"updatedAt", store::time_value(created)}};
}

// The order matters: pots are filed as drafts, so they are activated first, then receive their
// contributions while the deadline is ahead, and are sent last. The first error ends the run and
// leaves the later steps undone.
Status run_pots(store::Store& store, std::int64_t now) {
  const std::string org = demo::kDemoOrgId;
  for (const auto& pot : demo_pots()) {
    RETURN_IF_ERROR(gifts::activate_team_gift(store, org, pot.id));
  }
  for (const auto& c : demo_contributions()) {
    RETURN_IF_ERROR(gifts::contribute(
        store,
        {.org_id = org, .pot_id = c.pot, .uid = c.uid, .amount = c.amount, .message = c.message},
        now));
  }
  for (const auto& pot : demo_pots()) {
    if (!pot.send) continue;
    RETURN_IF_ERROR(gifts::send_pot(store, org, pot.id, pot.organizer));
    store::WriteBatch writes;
    const std::string path = "orgs/" + org + "/teamGifts/" + pot.id;
    // Moves the birthday pot's deadline from one day ahead to five days back, once contribute()
    // and send_pot() are done with it.
    writes.update(path, {{{"deadline"}, store::time_value(now + pot.days_left * kSecondsPerDay)}});
    writes.set(path + "/thankYou/message",
               {{"beneficiaryUid", pot.beneficiary},
                {"message", "Merci infiniment à toutes et tous, je suis très touchée ! 💛"},
                {"createdAt", store::time_value(now - 4 * kSecondsPerDay)}});
    RETURN_IF_ERROR(std::move(writes).commit(store));
  }
  return Status::Ok();
}

}  // namespace

// Gifts are filed with the run's commit and paid afterwards, once the wallets exist (the rewards
// domain credits them first).
Status add_gifts_demo(demo::DemoSeed& seed) {
  const auto now = seed.now();
  for (const auto& gift : demo_gifts()) {
    RETURN_IF_ERROR(
        seed.create_missing("orgs/demo/gifts/" + std::string(gift.id), pending_gift(gift, now)));
  }
  for (const auto& pot : demo_pots()) {
    RETURN_IF_ERROR(
        seed.create_missing("orgs/demo/teamGifts/" + std::string(pot.id), draft_pot(pot, now)));
  }
  auto& store = seed.store();
  seed.after_commit([&store]() -> Status {
    for (const auto& gift : demo_gifts()) {
      // A refused gift comes back as kFailed and one paid earlier as kAlreadyProcessed; both are
      // ok() and the loop goes on. An error status alone stops it.
      auto done = gifts::complete_gift(store, demo::kDemoOrgId, gift.id);
      if (!done.ok()) return done.status();
    }
    return Status::Ok();
  });
  // `now` is copied, so the deadlines and dates written after the commit use the same reference
  // time as the documents filed above; the store is held by reference and has to outlive the step.
  seed.after_commit([&store, now] { return run_pots(store, now); });
  return Status::Ok();
}

}  // namespace quorvel::domains
