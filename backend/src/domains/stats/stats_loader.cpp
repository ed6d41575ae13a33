/*
 * Turns one organisation's stored documents into a StatsInputs value. load_inputs reads the
 * anonymity threshold, then services, users, check-ins, events and gifts one collection after
 * another, and returns at the first failed read, so a caller gets no partial result. Unusable
 * check-ins, events and gifts are skipped without an error, while services and members are kept
 * with defaults for absent fields. Times become ISO week keys on the way.
 */
#include "domains/stats/stats_loader.h"

#include "common/clock.h"
#include "domains/mood/flash_audience.h"
#include "rules/iso_week.h"
#include "store/map_fields.h"
#include "store/query.h"

#include <cmath>

namespace quorvel::functions::stats {

namespace {

bool active(const store::Map* data) { return !store::is_false(data, "isActive"); }

// Rounds down to the day before taking the week. Integer division rounds towards zero, so -1
// second would land on day 0; the second branch gives day -1 instead, the day before the epoch.
std::string week_of_time(std::int64_t seconds) {
  return rules::iso_week_of_day(seconds >= 0 ? seconds / kSecondsPerDay
                                             : (seconds - kSecondsPerDay + 1) / kSecondsPerDay)
      .key();
}

Result<std::vector<store::Document>> all_of(store::Store& store, const std::string& collection) {
  ASSIGN_OR_RETURN(const auto query, store::collection_query(collection));
  return store.query(query);
}

// Returns nothing when the check-in cannot be counted. A missing status is read as "working",
// whereas an unknown one drops the record. Leave and sickness return before the answers are looked
// at, so those check-ins carry none.
std::optional<StatsCheckin> checkin_of(const store::Map* data) {
  StatsCheckin checkin;
  checkin.uid = store::text_of(data, "userId").value_or("");
  checkin.week_key = store::text_of(data, "weekKey").value_or("");
  checkin.service_id = store::text_of(data, "serviceId").value_or("");
  if (checkin.uid.empty() || !rules::parse_week_key(checkin.week_key)) return std::nullopt;
  const auto status = store::text_of(data, "status").value_or("working");
  if (status == "on_leave") {
    checkin.status = CheckinStatus::kOnLeave;
    return checkin;
  }
  if (status == "sick") {
    checkin.status = CheckinStatus::kSick;
    return checkin;
  }
  if (status != "working") return std::nullopt;
  const auto* answers = store::field_of(data, "answers");
  if (answers == nullptr || !answers->is_map()) return std::nullopt;
  // One missing or out-of-range answer rejects the whole check-in, so a working check-in never
  // leaves here partly filled. Fractions pass: 3.5 is kept, 5.5 is not. The finiteness test
  // matters because NaN would slip through both comparisons.
  for (std::size_t k = 0; k < kCategoryKeys.size(); ++k) {
    const auto* answer = store::field_of(&answers->as_map(), kCategoryKeys.at(k));
    if (answer == nullptr || !answer->is_number()) return std::nullopt;
    const double value = answer->as_double();
    if (!std::isfinite(value) || value < 1 || value > 5) return std::nullopt;
    checkin.answers.at(k) = value;
  }
  return checkin;
}

}  // namespace

Result<StatsInputs> load_inputs(store::Store& store, const std::string& org_id) {
  const std::string org = "orgs/" + org_id;
  StatsInputs inputs;
  ASSIGN_OR_RETURN(const auto organisation, store.get(org));
  inputs.anonymity_threshold = mood::anonymity_floor(store::data_of(organisation));
  ASSIGN_OR_RETURN(const auto services, all_of(store, org + "/services"));
  for (const auto& service : services) {
    const auto* data = store::data_of(service);
    // Inactive services, like inactive members below, are loaded with their flag and not dropped,
    // which leaves the choice to the code that uses the inputs.
    inputs.services.push_back({.id = std::string(service.id()),
                               .name = store::text_of(data, "name").value_or("Service"),
                               .parent_id = store::text_of(data, "parentId").value_or(""),
                               .active = active(data)});
  }
  ASSIGN_OR_RETURN(const auto users, all_of(store, org + "/users"));
  for (const auto& user : users) {
    const auto* data = store::data_of(user);
    inputs.members.push_back(
        {.uid = std::string(user.id()),
         .primary_service_id = store::text_of(data, "primaryServiceId").value_or(""),
         .active = active(data)});
  }
  ASSIGN_OR_RETURN(const auto checkins, all_of(store, org + "/checkins"));
  for (const auto& document : checkins) {
    if (auto checkin = checkin_of(store::data_of(document))) {
      inputs.checkins.push_back(std::move(*checkin));
    }
  }
  ASSIGN_OR_RETURN(const auto events, all_of(store, org + "/events"));
  for (const auto& event : events) {
    const auto* data = store::data_of(event);
    const auto start = store::seconds_of(data, "startAt");
    // Without a start there is no week to file the event under. A missing status does not exclude
    // an event, in contrast to gifts below.
    if (!start || store::text_of(data, "status").value_or("") == "cancelled") continue;
    StatsActivity activity{.kind = StatsActivity::Kind::kEvent,
                           .week_key = week_of_time(*start),
                           .participant_uids = store::texts_of(data, "goingUids")};
    // The list of services is filled only for a narrower audience. For an organisation-wide event,
    // or one with no audience type, it stays empty.
    if (store::text_of(data, "audienceType").value_or("organization") != "organization") {
      activity.audience_service_ids = store::texts_of(data, "audienceServiceIds");
    }
    // An event with no usable rating still counts as an activity; its rating is just left unset.
    if (const auto* feedback = store::field_of(data, "feedback");
        feedback != nullptr && feedback->is_map()) {
      const auto* rating = store::field_of(&feedback->as_map(), "ratingAvg");
      if (rating != nullptr && rating->is_number() && std::isfinite(rating->as_double())) {
        activity.rating = rating->as_double();
      }
    }
    inputs.activities.push_back(std::move(activity));
  }
  ASSIGN_OR_RETURN(const auto gifts, all_of(store, org + "/gifts"));
  for (const auto& gift : gifts) {
    const auto* data = store::data_of(gift);
    const auto created = store::seconds_of(data, "createdAt");
    const auto amount = store::whole_number_of(data, "amount");
    // A gift must say "completed" explicitly, so a missing status leaves it out. Its week is that
    // of createdAt, even if it was completed later. Absent sender or receiver uids become empty
    // strings and do not drop the gift.
    if (!created || !amount || store::text_of(data, "status").value_or("") != "completed") {
      continue;
    }
    inputs.gifts.push_back({.week_key = week_of_time(*created),
                            .sender_uid = store::text_of(data, "senderUid").value_or(""),
                            .receiver_uid = store::text_of(data, "receiverUid").value_or(""),
                            .amount = *amount});
  }
  return inputs;
}

}  // namespace quorvel::functions::stats
