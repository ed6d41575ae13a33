/*
 * Seeds the demo organisation with flash polls whose answers, counters and coins agree with one
 * another. add_flash_demo queues a step to run after the organisation's commit; that step builds
 * the service tree, expands the audience of a poll limited to a service and hands each entry of
 * kPolls to add_poll. Answers are drawn from the poll and member ids, while times are set back
 * from the seed's clock. The poll document is its own marker: once it exists, a later run leaves
 * that poll alone.
 */
#include "domains/mood/flash_demo.h"

#include "common/clock.h"
#include "domains/mood/flash_audience.h"
#include "domains/mood/flash_lifecycle.h"
#include "store/map_fields.h"
#include "store/write_batch.h"

#include <string>
#include <vector>

namespace quorvel::domains {

namespace {

using store::Map;
constexpr std::int64_t kHour = 3600;
constexpr const char* kCreator = "demo-manager";
constexpr const char* kCreatorName = "Julien Bernard";
// The demo member is left to answer the running poll on their dashboard.
constexpr const char* kDemoMember = "demo-membre";

// A poll is running when age_hours is below hours: 3 and 24 put its end 21 hours after the seed,
// while 240 and 24 put it 216 hours before.
struct DemoPoll {
  const char* id;
  const char* question;
  const char* type;          // "yes_no" or "rating"
  const char* service;       // nullptr: the whole organisation
  std::int64_t age_hours;    // since its creation
  std::int64_t hours;        // its duration
  std::uint32_t answer_pct;  // share of the members asked who answered
};

const std::vector<DemoPoll> kPolls = {
    {"demo-flash-live", "Le télétravail du vendredi vous convient-il ?", "yes_no", nullptr, 3, 24,
     55},
    {"demo-flash-pause", "Êtes-vous satisfait(e) de la nouvelle salle de pause ?", "yes_no",
     nullptr, 240, 24, 80},
    {"demo-flash-meeting", "Comment évaluez-vous la dernière réunion d'équipe ?", "rating", nullptr,
     408, 48, 70},
    {"demo-flash-afterwork", "Souhaitez-vous un afterwork ce mois-ci ?", "yes_no", nullptr, 576, 12,
     65},
    {"demo-flash-charge", "Notez votre charge de travail cette semaine", "rating", "tech", 744, 72,
     75},
};

// The roll, 0 to 99, falls into bands: 60 yes, 25 no and 15 no_opinion, or 5, 10, 25, 40 and 20
// for the marks 1 to 5. A roll of 62 gives "no" or a 4. Draw 2 is used here because add_poll takes
// draw 1 for whether a member answers and draw 3 for when.
store::Value answer_of(const DemoPoll& poll, const std::string& key) {
  const std::uint32_t roll = demo::stable_draw(key, 2) % 100;
  if (std::string(poll.type) == "yes_no") {
    return roll < 60 ? "yes" : roll < 85 ? "no" : "no_opinion";
  }
  return std::int64_t{roll < 5 ? 1 : roll < 15 ? 2 : roll < 40 ? 3 : roll < 80 ? 4 : 5};
}

// One poll with its answers, in a commit of its own (skipped when the poll is there already),
// then their coins, so that balances are whole before the server first starts.
Status add_poll(store::Store& store, std::int64_t now, const DemoPoll& poll,
                const std::set<std::string>& audience_services) {
  const std::string path = std::string(demo::kDemoOrgPath) + "/zerezuzors/" + poll.id;
  ASSIGN_OR_RETURN(const auto existing, store.get(path));
  if (existing.exists) return Status::Ok();
  store::WriteBatch batch;
  const std::string answers_path = path + "/responses/";
  const std::int64_t created = now - (poll.age_hours * kHour);
  const std::int64_t expires = created + (poll.hours * kHour);
  const bool running = expires > now;
  std::int64_t target = 0;
  std::int64_t responses = 0;
  std::vector<std::string> answered;
  // The counters start as integer zeros because the loop reads each one back with as_integer()
  // before adding to it.
  Map counts{
      {"yesCount", 0}, {"noCount", 0}, {"noOpinionCount", 0}, {"ratingCount", 0}, {"ratingSum", 0}};
  for (const auto& person : demo::demo_people()) {
    const std::string uid = person.uid;
    if (uid == kCreator) continue;
    if (poll.service != nullptr && !audience_services.contains(person.service)) continue;
    // Counted before the draw, so members who do not answer, the demo member included, are still
    // part of targetCount.
    ++target;
    const std::string key = std::string(poll.id) + "/" + uid;
    // With answer_pct at 55, draws 0 to 54 answer and 55 to 99 do not.
    if ((running && uid == kDemoMember) || demo::stable_draw(key, 1) % 100 >= poll.answer_pct)
      continue;
    ++responses;
    answered.push_back(uid);
    const store::Value answer = answer_of(poll, key);
    if (answer.is_string()) {
      const std::string& text = answer.as_string();
      const char* counter = text == "yes"  ? "yesCount"
                            : text == "no" ? "noCount"
                                           : "noOpinionCount";
      counts[counter] = counts[counter].as_integer() + 1;
    } else {
      counts["ratingCount"] = counts["ratingCount"].as_integer() + 1;
      counts["ratingSum"] = counts["ratingSum"].as_integer() + answer.as_integer();
    }
    // Between 1 and 180 minutes after creation. The running poll is 3 hours old, so even its
    // latest answer is not in the future. countedAt is filled with the same time, which makes
    // count_once treat the answer as counted already and leave the totals below as they are.
    const std::int64_t at =
        created + static_cast<std::int64_t>(demo::stable_draw(key, 3) % 180) * 60 + 60;
    batch.set(answers_path + uid, {{"uid", uid},
                                   {"answer", answer},
                                   {"serviceId", person.service},
                                   {"respondedAt", store::time_value(at)},
                                   {"countedAt", store::time_value(at)}});
  }
  Map data{{"orgId", demo::kDemoOrgId},
           {"createdBy", kCreator},
           {"createdByName", kCreatorName},
           {"question", poll.question},
           {"questionType", poll.type},
           {"audienceType", poll.service == nullptr ? "organization" : "services"},
           {"audienceServiceIds",
            poll.service == nullptr ? store::Array{} : store::Array{store::Value(poll.service)}},
           {"targetCount", target},
           {"responseCount", responses},
           {"isAnonymized", target < functions::mood::anonymity_floor(nullptr)},
           {"status", running ? "active" : "closed"},
           {"expiresAt", store::time_value(expires)},
           {"createdAt", store::time_value(created)},
           {"updatedAt", store::time_value(running ? now : expires)}};
  for (auto& [name, value] : counts) data[name] = value;
  batch.create(path, std::move(data));
  // The commit must come before the coins: count_flash_answer reads the poll and the answers back
  // from the store.
  RETURN_IF_ERROR(std::move(batch).commit(store));
  // Under the trigger's key: when the server runs the answers' trigger, it moves nothing more.
  for (const auto& uid : answered)
    RETURN_IF_ERROR(functions::mood::count_flash_answer(store, demo::kDemoOrgId, poll.id, uid));
  return Status::Ok();
}

}  // namespace

// After the organisation's documents: each poll and its answers in a commit of their own.
Status add_flash_demo(demo::DemoSeed& seed) {
  seed.after_commit([&store = seed.store(), now = seed.now()]() -> Status {
    std::vector<functions::mood::ServiceNode> tree;
    for (const auto& service : demo::demo_services()) {
      // A null parent becomes an empty parent_id, which marks a root.
      tree.push_back({service.id, service.parent == nullptr ? "" : service.parent, true});
    }
    for (const auto& poll : kPolls) {
      // The empty set for a whole-organisation poll is not consulted: add_poll checks the audience
      // only when poll.service is set.
      const auto audience = poll.service == nullptr
                                ? std::set<std::string>{}
                                : functions::mood::expand_audience(tree, {poll.service});
      RETURN_IF_ERROR(add_poll(store, now, poll, audience));
    }
    return Status::Ok();
  });
  return Status::Ok();
}

}  // namespace quorvel::domains
