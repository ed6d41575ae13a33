/*
 * Carries a flash poll from creation to closing, driven by two store triggers, a closing task and
 * a periodic sweep. Creation fixes the audience size and the anonymity mark, notifies the targets
 * and books the closing and the reminder; an answer moves the counters and then the coins.
 * Triggers, tasks and the sweep may meet the same poll more than once, so the steps re-read its
 * state and leave marks, such as countedAt, status and keys, that turn a repeat into a no-op.
 * Counting and closing run in transactions because they decide from what they have just read.
 */
#include "domains/mood/flash_lifecycle.h"

#include "common/clock.h"
#include "domains/mood/flash_audience.h"
#include "domains/mood/flash_reminder.h"
#include "domains/notifications/notify.h"
#include "domains/rewards/coins.h"
#include "store/map_fields.h"
#include "store/path.h"
#include "store/run_transaction.h"
#include "store/write.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quorvel::functions::mood {

namespace {

// Shared by schedule_flash_close and the handler in register_flash_lifecycle; the two must match,
// and tasks already stored under an old name would find no handler after a rename.
constexpr const char* kCloseTask = "mood.flash-close";

// A missing or non-numeric field reads as 0. This matters for the null counters that
// prepare_flash_poll puts on a poll below the floor.
std::int64_t number(const store::Map* data, const char* name) {
  const auto* value = store::field_of(data, name);
  return value != nullptr && value->is_number() ? static_cast<std::int64_t>(value->as_double()) : 0;
}

std::string poll_path(const std::string& org_id, const std::string& poll_id) {
  return "orgs/" + org_id + "/zerezuzors/" + poll_id;
}

Result<store::ResourcePath> path_of(const std::string& text) { return store::parse_path(text); }

// The counter an answer moves, for a yes/no poll.
const char* yes_no_counter(const store::Value& answer) {
  // A numeric answer has no counter of this kind; the null result sends counters_after to the
  // rating pair.
  if (!answer.is_string()) return nullptr;
  if (answer.as_string() == "yes") return "yesCount";
  if (answer.as_string() == "no") return "noCount";
  if (answer.as_string() == "no_opinion") return "noOpinionCount";
  return nullptr;
}

// The answer counters after one more answer, from the values in `counts`.
std::vector<std::pair<store::FieldPath, store::Value>> counters_after(const store::Map* counts,
                                                                      const store::Value& answer) {
  // These are new absolute values, not increments: with noCount at 4, a "no" gives 5. The caller
  // must therefore write them in the transaction that read `counts`, or a concurrent answer would
  // be lost.
  if (const char* counter = yes_no_counter(answer)) {
    return {{{counter}, number(counts, counter) + 1}};
  }
  // A mark of 4 on a ratingCount of 9 and a ratingSum of 31 gives 10 and 35, from which a reader
  // gets the mean, 3.5.
  const auto mark = static_cast<std::int64_t>(answer.as_double());
  return {{{"ratingCount"}, number(counts, "ratingCount") + 1},
          {{"ratingSum"}, number(counts, "ratingSum") + mark}};
}

// A default Counted, with an empty question and `now` false, is how count_once reports that the
// answer or the poll is gone.
struct Counted {
  bool now = false;  // false when an earlier run had counted it
  std::string question;
  std::int64_t responded_at = 0;
};

// An answer older than this earns its coins without an announcement (imported or demo answers).
constexpr std::int64_t kAnnouncedWithinSeconds = 86400;

// A missing or differently typed time reads as 0, which is old enough to keep the coins from being
// announced.
std::int64_t seconds_at(const store::Map* data, const char* name) {
  const auto* value = store::field_of(data, name);
  return value != nullptr && value->is_timestamp() ? value->as_timestamp().seconds : 0;
}

// Moves the counters for one answer and marks that answer with countedAt in the same transaction,
// so neither can be stored without the other. The mark is what a later run looks for.
Result<Counted> count_once(store::Store& store, const std::string& org_id,
                           const std::string& poll_id, const std::string& uid) {
  ASSIGN_OR_RETURN(const auto poll_at, path_of(poll_path(org_id, poll_id)));
  ASSIGN_OR_RETURN(const auto answer_at, path_of(poll_at.text + "/responses/" + uid));
  ASSIGN_OR_RETURN(const auto tally_at, path_of(poll_at.text + "/tally/counts"));
  return store::run_transaction<Counted>(
      store, [&](store::TransactionRound& round) -> Result<Counted> {
        ASSIGN_OR_RETURN(const auto answer, round.get(answer_at.text));
        ASSIGN_OR_RETURN(const auto poll, round.get(poll_at.text));
        if (!answer.exists || !poll.exists) return Counted{};
        const auto* value = store::field_of(answer.data.get(), "answer");
        const bool valid = value != nullptr && (value->is_string() || value->is_number());
        const std::int64_t responded_at = seconds_at(answer.data.get(), "respondedAt");
        // An answer that already has countedAt moves no counter, but its question and time still
        // go back, so that the caller can go on to the coins if an earlier run stopped before
        // crediting them.
        if (!valid || store::field_of(answer.data.get(), "countedAt") != nullptr) {
          return Counted{false, store::text_or_empty(poll.data.get(), "question"), responded_at};
        }
        // Only a boolean true hides the counters; an absent field or another type leaves them on
        // the poll.
        const bool hidden = store::field_of(poll.data.get(), "isAnonymized") != nullptr &&
                            store::field_of(poll.data.get(), "isAnonymized")->is_bool() &&
                            store::field_of(poll.data.get(), "isAnonymized")->as_bool();
        // responseCount moves on the poll in both cases, so the number of answers stays visible
        // even when their split is hidden.
        std::vector<std::pair<store::FieldPath, store::Value>> poll_fields{
            {{"responseCount"}, number(poll.data.get(), "responseCount") + 1},
            {{"updatedAt"}, store::server_timestamp()}};
        if (hidden) {
          // The tally is read only when it is needed, and still ahead of the round's first write.
          ASSIGN_OR_RETURN(const auto tally, round.get(tally_at.text));
          // Starts from the stored tally so that the counters this answer does not move are
          // written back with it.
          store::Map counts = tally.exists ? *tally.data : store::Map{};
          for (auto& [field, count] :
               counters_after(tally.exists ? tally.data.get() : nullptr, *value))
            counts[field.front()] = std::move(count);
          round.write(store::set_write(tally_at, std::move(counts)));
        } else {
          // The counters join the update that carries responseCount, so the poll gets a single
          // write with totals that agree.
          for (auto& entry : counters_after(poll.data.get(), *value))
            poll_fields.push_back(std::move(entry));
        }
        round.write(store::update_write(poll_at, std::move(poll_fields)));
        round.write(store::update_write(answer_at, {{{"countedAt"}, store::server_timestamp()}}));
        return Counted{true, store::text_or_empty(poll.data.get(), "question"), responded_at};
      });
}

}  // namespace

std::string flash_reward_key(const std::string& poll_id) { return "zerezuzor_" + poll_id; }

Status count_flash_answer(store::Store& store, const std::string& org_id,
                          const std::string& poll_id, const std::string& uid) {
  // Counting and crediting are two separate steps, in this order. If the credit fails, the next
  // run finds countedAt, skips the counters and tries the coins again; the idempotency key keeps a
  // credit that did go through from being repeated.
  ASSIGN_OR_RETURN(const auto counted, count_once(store, org_id, poll_id, uid));
  if (counted.question.empty() && !counted.now) return Status::Ok();  // no such answer or poll
  // The celebration depends on the answer's age: 86399 seconds is still announced, 86400 is not.
  // The coins are the same in both cases.
  const rewards::CoinMovement movement{
      .org_id = org_id,
      .uid = uid,
      .type = rewards::LedgerType::kEarn,
      .amount = kFlashAnswerReward,
      .source = "zerezuzor",
      .description = "Récompense ZerezUzor",
      .idempotency_key = flash_reward_key(poll_id),
      .celebration =
          epoch_seconds() - counted.responded_at < kAnnouncedWithinSeconds
              ? std::optional(rewards::Celebration{.source = "zerezuzor", .details = std::nullopt})
              : std::nullopt,
  };
  auto receipt = rewards::move_coins(store, movement);
  return receipt.ok() ? Status::Ok() : receipt.status();
}

// Works the list out from the current members and services at each call, so a reminder can see a
// different audience from the one counted at creation. The poll must exist, since its data is
// dereferenced at once.
Result<std::vector<std::string>> flash_poll_targets(store::Store& store, const std::string& org_id,
                                                    const store::Document& poll) {
  const auto audience = audience_of(*poll.data);
  const std::string creator = store::text_or_empty(poll.data.get(), "createdBy");
  ASSIGN_OR_RETURN(const auto users_at, path_of("orgs/" + org_id + "/users"));
  ASSIGN_OR_RETURN(const auto members, store.query(store::Query{.collection = users_at}));
  std::set<std::string> expanded;
  // Services are read only for a restricted audience. Inactive ones are passed on with their flag,
  // as expand_audience needs them to know where a branch stops.
  if (!audience.organisation) {
    ASSIGN_OR_RETURN(const auto services_at, path_of("orgs/" + org_id + "/services"));
    ASSIGN_OR_RETURN(const auto services, store.query(store::Query{.collection = services_at}));
    std::vector<ServiceNode> nodes;
    nodes.reserve(services.size());
    for (const auto& service : services) {
      nodes.push_back({std::string(service.id()),
                       store::text_or_empty(service.data.get(), "parentId"),
                       store::is_active(service.data.get())});
    }
    expanded = expand_audience(nodes, audience.service_ids);
  }
  std::vector<std::string> targets;
  for (const auto& member : members) {
    if (!store::is_active(member.data.get()) || member.id() == creator) continue;
    bool asked = audience.organisation;
    if (const auto* ids = store::field_of(member.data.get(), "serviceIds");
        !asked && ids && ids->is_array()) {
      // One matching id is enough: if the expanded set is {tech, web}, a member with ["sales",
      // "web"] is asked. Entries that are not strings are passed over.
      for (const auto& id : ids->as_array())
        asked = asked || (id.is_string() && expanded.contains(id.as_string()));
    }
    if (asked) targets.emplace_back(member.id());
  }
  return targets;
}

Status prepare_flash_poll(store::Store& store, const std::string& org_id,
                          const std::string& poll_id) {
  ASSIGN_OR_RETURN(const auto poll, store.get(poll_path(org_id, poll_id)));
  // A poll deleted before its trigger ran leaves nothing to prepare, which is not an error.
  if (!poll.exists) return Status::Ok();
  ASSIGN_OR_RETURN(const auto organisation, store.get("orgs/" + org_id));
  ASSIGN_OR_RETURN(const auto targets, flash_poll_targets(store, org_id, poll));
  const auto target_count = static_cast<std::int64_t>(targets.size());
  // With a floor of 5, a poll asking 4 members is hidden and one asking 5 is not.
  const bool hidden =
      target_count < anonymity_floor(organisation.exists ? organisation.data.get() : nullptr);
  ASSIGN_OR_RETURN(const auto poll_at, path_of(poll.path));
  // Only while the answers have not started moving the counters: a rerun must not put answer
  // counters back on a poll whose audience is below the floor.
  std::vector<std::pair<store::FieldPath, store::Value>> fields{
      {{"targetCount"}, target_count},
      {{"isAnonymized"}, hidden},
      {{"updatedAt"}, store::server_timestamp()}};
  // A hidden poll gets null instead of 0, so the document shows that it holds no split rather than
  // a split of zeros.
  for (const char* counter : {"yesCount", "noCount", "noOpinionCount", "ratingCount", "ratingSum"})
    fields.emplace_back(store::FieldPath{counter}, hidden ? store::Value(nullptr) : 0);
  if (number(poll.data.get(), "targetCount") == 0 &&
      number(poll.data.get(), "responseCount") == 0) {
    store::CommitRequest request;
    request.writes.push_back(store::update_write(poll_at, std::move(fields)));
    // The version read above goes with the commit, so a poll changed in the meantime is not
    // overwritten. The kAborted this gives is let through, and the run goes on to the
    // notifications.
    request.reads.push_back({poll.path, poll.version});
    auto done = store.commit_and_wait(std::move(request));
    if (!done.ok() && done.status().code() != Code::kAborted) return done.status();
  }
  // A poll already over when the backend first sees it (an import, demo content) tells nobody.
  const auto* expires = store::field_of(poll.data.get(), "expiresAt");
  if (store::text_or_empty(poll.data.get(), "status") != "active" || expires == nullptr ||
      !expires->is_timestamp() || expires->as_timestamp().seconds <= epoch_seconds()) {
    return Status::Ok();
  }
  const std::string name = store::text_or_empty(poll.data.get(), "createdByName");
  // A failed notification ends the run with its status. A rerun starts again from the first
  // target, with the poll id as the same key for each member.
  for (const auto& uid : targets) {
    auto sent = domains::notifications::notify(
        store, {.org_id = org_id,
                .uid = uid,
                .type = "zerezuzor_created",
                .key = poll_id,
                .data = {{"zerezuzorId", poll_id}},
                .values = {{"name", name.empty() ? "Ton manager" : name}}});
    if (!sent.ok()) return sent.status();
  }
  return Status::Ok();
}

// The task, the sweep and end_flash_poll all close through here. Status and time are checked
// inside the transaction, so a late or repeated call returns false and writes nothing.
Result<bool> close_flash_poll(store::Store& store, const std::string& org_id,
                              const std::string& poll_id, std::int64_t now) {
  ASSIGN_OR_RETURN(const auto poll_at, path_of(poll_path(org_id, poll_id)));
  return store::run_transaction<bool>(store, [&](store::TransactionRound& round) -> Result<bool> {
    ASSIGN_OR_RETURN(const auto poll, round.get(poll_at.text));
    if (!poll.exists || store::text_or_empty(poll.data.get(), "status") != "active") return false;
    const auto* expires = store::field_of(poll.data.get(), "expiresAt");
    // An end equal to `now` counts as reached: with expiresAt at 1000, a call at 999 leaves the
    // poll open and a call at 1000 closes it.
    if (expires != nullptr && expires->is_timestamp() && expires->as_timestamp().seconds > now)
      return false;
    round.write(store::update_write(
        poll_at, {{{"status"}, "closed"}, {{"updatedAt"}, store::server_timestamp()}}));
    return true;
  });
}

bool schedule_flash_close(jobs::Scheduler& scheduler, const std::string& org_id,
                          const std::string& poll_id, std::int64_t expires_at) {
  // The end time is part of the key, so the same end is booked once while a moved end gets a task
  // of its own. If a poll due at 1000 is brought forward to 700, both tasks exist; the one at 1000
  // then finds the poll closed and does nothing.
  return scheduler.schedule(
      kCloseTask, expires_at, {{"orgId", org_id}, {"pollId", poll_id}},
      "flash-close/" + org_id + "/" + poll_id + "/" + std::to_string(expires_at));
}

Result<int> sweep_flash_polls(store::Store& store, jobs::Scheduler* scheduler, std::int64_t now) {
  ASSIGN_OR_RETURN(const auto orgs_at, path_of("orgs"));
  ASSIGN_OR_RETURN(const auto organisations, store.query(store::Query{.collection = orgs_at}));
  int closed = 0;
  for (const auto& organisation : organisations) {
    const std::string org_id(organisation.id());
    ASSIGN_OR_RETURN(const auto polls_at, path_of("orgs/" + org_id + "/zerezuzors"));
    store::Query active{.collection = polls_at};
    active.filters.push_back({{"status"}, store::Filter::Op::kEqual, "active"});
    ASSIGN_OR_RETURN(const auto polls, store.query(active));
    for (const auto& poll : polls) {
      const std::string poll_id(poll.id());
      const auto* expires = store::field_of(poll.data.get(), "expiresAt");
      // Without a scheduler, polls still running fall through to close_flash_poll, which leaves
      // them open because their time has not come.
      if (scheduler != nullptr && expires != nullptr && expires->is_timestamp() &&
          expires->as_timestamp().seconds > now) {
        // A poll written while no trigger saw it (an import, demo content) gets its closing task.
        schedule_flash_close(*scheduler, org_id, poll_id, expires->as_timestamp().seconds);
        // Later sweeps come here again for the same poll; the unchanged key keeps them from adding
        // a second task.
        continue;
      }
      // The query result may be out of date by now, so the decision is left to the transaction,
      // and only a poll closed by this call is counted. An error stops the sweep, but the polls
      // closed before it stay closed.
      ASSIGN_OR_RETURN(const bool now_closed, close_flash_poll(store, org_id, poll_id, now));
      closed += now_closed ? 1 : 0;
    }
  }
  return closed;
}

Result<bool> end_flash_poll(store::Store& store, jobs::Scheduler& scheduler,
                            const std::string& org_id, const std::string& poll_id,
                            std::int64_t in_seconds) {
  // A negative delay is treated as 0, so the end is never set in the past.
  const std::int64_t ends_at = epoch_seconds() + std::max<std::int64_t>(in_seconds, 0);
  ASSIGN_OR_RETURN(const auto poll_at, path_of(poll_path(org_id, poll_id)));
  ASSIGN_OR_RETURN(
      const bool moved,
      store::run_transaction<bool>(store, [&](store::TransactionRound& round) -> Result<bool> {
        ASSIGN_OR_RETURN(const auto poll, round.get(poll_at.text));
        if (!poll.exists) return Status{Code::kNotFound, "Sondage introuvable."};
        if (store::text_or_empty(poll.data.get(), "status") != "active") return false;
        const auto* expires = store::field_of(poll.data.get(), "expiresAt");
        // The end can only move forward in time towards now: with 600 seconds left, asking for 900
        // changes nothing and returns false.
        if (expires != nullptr && expires->is_timestamp() &&
            expires->as_timestamp().seconds <= ends_at)
          return false;  // ends sooner already
        // expiresAt has to move even for an immediate close, because close_flash_poll refuses a
        // poll whose end is still ahead.
        round.write(store::update_write(poll_at, {{{"expiresAt"}, store::Timestamp{ends_at, 0}},
                                                  {{"updatedAt"}, store::server_timestamp()}}));
        return true;
      }));
  if (!moved) return false;
  // ends_at is passed as the current time so that it equals the stored expiresAt, which
  // close_flash_poll accepts as reached.
  if (in_seconds <= 0) return close_flash_poll(store, org_id, poll_id, ends_at);
  schedule_flash_close(scheduler, org_id, poll_id, ends_at);
  return true;
}

// The handlers keep references to the store and the scheduler, so both must outlive the
// registrations.
void register_flash_lifecycle(store::Store& store, store::TriggerRegistry& triggers,
                              jobs::Scheduler& scheduler) {
  triggers.on("mood.flash-created", "orgs/{orgId}/zerezuzors/{pollId}", store::kOnCreate,
              [&store, &scheduler](const store::OutboxEvent& event) -> Status {
                const auto& org_id = event.params.at("orgId");
                const auto& poll_id = event.params.at("pollId");
                // Nothing is scheduled until the preparation has succeeded; its error becomes the
                // trigger's result.
                if (auto prepared = prepare_flash_poll(store, org_id, poll_id); !prepared.ok())
                  return prepared;
                // Read again because the poll may have been changed or deleted while its targets
                // were being notified; the tasks must follow the current expiresAt.
                ASSIGN_OR_RETURN(const auto poll, store.get(poll_path(org_id, poll_id)));
                const auto* expires =
                    store::field_of(poll.exists ? poll.data.get() : nullptr, "expiresAt");
                if (expires == nullptr || !expires->is_timestamp()) return Status::Ok();
                schedule_flash_close(scheduler, org_id, poll_id, expires->as_timestamp().seconds);
                // The reminder's half-way point is measured from this moment, not from createdAt:
                // a trigger run at 10:00 for a poll ending at 14:00 aims at 12:00.
                schedule_flash_reminder(scheduler, org_id, poll_id, epoch_seconds(),
                                        expires->as_timestamp().seconds);
                return Status::Ok();
              });
  triggers.on("mood.flash-answer", "orgs/{orgId}/zerezuzors/{pollId}/responses/{uid}",
              store::kOnCreate, [&store](const store::OutboxEvent& event) {
                return count_flash_answer(store, event.params.at("orgId"),
                                          event.params.at("pollId"), event.params.at("uid"));
              });
  scheduler.on(kCloseTask, [&store](const nlohmann::json& payload) -> Status {
    const auto org_id = payload.value("orgId", std::string());
    const auto poll_id = payload.value("pollId", std::string());
    // A payload without its ids cannot name a poll, so the task ends as done instead of failing.
    if (org_id.empty() || poll_id.empty()) return Status::Ok();
    auto closed = close_flash_poll(store, org_id, poll_id, epoch_seconds());
    // A poll that was closed already also counts as success; only an error from the store makes
    // the task fail.
    return closed.ok() ? Status::Ok() : closed.status();
  });
  register_flash_reminders(store, scheduler);
  // The scheduler is passed along so that the sweep also books the closing of running polls, not
  // just the closing of overdue ones.
  scheduler.every("mood.flash-sweep", kFlashSweepIntervalSeconds,
                  [&store, &scheduler](const nlohmann::json&) -> Status {
                    auto closed = sweep_flash_polls(store, &scheduler, epoch_seconds());
                    if (!closed.ok()) return closed.status();
                    if (closed.value() > 0) spdlog::info("flash polls closed: {}", closed.value());
                    return Status::Ok();
                  });
}

}  // namespace quorvel::functions::mood
