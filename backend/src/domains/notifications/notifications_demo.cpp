/*
 * Fills the inboxes of a few demo members with one sample notification per type.
 * add_notifications_demo() walks every member and every row of demo_notifications(), has
 * notice_text() word the row as for a real notice, and hands the finished document to the seed. It
 * builds the document itself instead of calling notify(), because notify() writes an unread notice
 * dated at the commit, while these need a past date and may already be read. Ages are counted back
 * from seed.now().
 */
#include "domains/notifications/notifications_demo.h"

#include "domains/notifications/notify.h"
#include "store/map_fields.h"

#include <map>

namespace quorvel::domains {

namespace {

// A notification the demo members find waiting, `hours_ago` old, read when `read`.
struct DemoNotification {
  const char* type;
  int hours_ago;
  bool read;
  // Goes together with data_value: when this is set, data_value is put into the map under it and
  // must be set too.
  const char* data_key;  // "eventId", "gameId", "challengeId", "parentId" or nullptr
  const char* data_value;
  const char* from;  // the {from} of the text, or nullptr
  const char* name;  // the {name} of the text, or nullptr
};

// One of every type.
const std::vector<DemoNotification>& demo_notifications() {
  // A type may appear only once: the document id is built from the type and the fixed key "demo",
  // so a second row of the same type would get the same path. A type added to wordings() in
  // notify.cpp needs a row here to keep the set complete. A read row must be at least an hour old,
  // or its readAt would lie in the future.
  static const std::vector<DemoNotification> notifications = {
      {"gift_received", 1, false, nullptr, nullptr, "Sophie", nullptr},
      {"mention_wall", 2, false, "parentId", "demo-post-1", "Nico", nullptr},
      {"blindtest_lobby_open", 3, false, "gameId", "demo-game-annees-80", nullptr,
       "Blind test années 80"},
      {"challenge_invitation", 5, false, "challengeId", "demo-challenge-1", "Sam", nullptr},
      {"event_created", 8, false, "eventId", "demo-event-afterwork", nullptr, "Afterwork de Noël"},
      {"zerezuzor_created", 20, false, nullptr, nullptr, nullptr, "Le télétravail du vendredi"},
      {"teamgift_created", 26, false, nullptr, nullptr, "Mila", "Départ de Léo"},
      {"checkin_reminder", 30, true, nullptr, nullptr, nullptr, nullptr},
      {"mention_comment", 34, true, "parentId", "demo-post-2", "Eva", nullptr},
      {"gift_thanked", 40, true, nullptr, nullptr, "Noah", nullptr},
      {"weekly_reward", 50, true, nullptr, nullptr, nullptr, nullptr},
      {"event_reminder", 60, true, "eventId", "demo-event-afterwork", nullptr, "Afterwork de Noël"},
      {"event_confirmed", 70, true, "eventId", "demo-event-afterwork", nullptr,
       "Afterwork de Noël"},
      {"event_cancelled", 80, true, "eventId", "demo-event-escape", nullptr, "Escape game"},
      {"event_poll", 90, true, "eventId", "demo-event-seminaire", nullptr, "Séminaire d'équipe"},
      {"event_date_changed", 100, true, "eventId", "demo-event-seminaire", nullptr,
       "Séminaire d'équipe"},
      {"event_rsvp", 110, true, "eventId", "demo-event-afterwork", "Lou", "Afterwork de Noël"},
      {"event_reward", 120, true, "eventId", "demo-event-escape", nullptr, "Escape game"},
      {"event_participant_joined", 130, true, "eventId", "demo-event-afterwork", "Nina",
       "Afterwork de Noël"},
      {"zerezuzor_reminder", 140, true, nullptr, nullptr, nullptr, "Le télétravail du vendredi"},
      {"teamgift_sent", 150, true, nullptr, nullptr, nullptr, "Anniversaire de Jade"},
      {"challenge_reminder", 160, true, "challengeId", "demo-challenge-1", "Sam", nullptr},
      {"challenge_result", 170, true, "challengeId", "demo-challenge-0", "Mila", nullptr},
      {"blindtest_scheduled", 180, true, "gameId", "demo-game-annees-80", nullptr,
       "Blind test années 80"},
      {"blindtest_game_won", 190, true, "gameId", "demo-game-quiz-culture", nullptr,
       "Quiz culture générale"},
      {"blindtest_one_hour_before", 200, true, "gameId", "demo-game-quiz-culture", nullptr,
       "Quiz culture générale"},
      {"blindtest_fifteen_min_before", 210, true, "gameId", "demo-game-quiz-culture", nullptr,
       "Quiz culture générale"},
      {"blindtest_one_min_before", 220, true, "gameId", "demo-game-quiz-culture", nullptr,
       "Quiz culture générale"},
      {"blindtest_lobby_reminder", 230, true, "gameId", "demo-game-quiz-culture", nullptr,
       "Quiz culture générale"},
      {"blindtest_game_starting", 240, true, "gameId", "demo-game-quiz-culture", nullptr,
       "Quiz culture générale"},
  };
  return notifications;
}

// The members who show the product find them all.
constexpr const char* kDemoNotified[] = {"demo-admin", "demo-manager", "demo-membre"};

}  // namespace

Status add_notifications_demo(demo::DemoSeed& seed) {
  for (const char* uid : kDemoNotified) {
    for (const auto& notice : demo_notifications()) {
      // Every row gets the same amount and when; a text without those placeholders ignores them. A
      // body that needs a from or name the row lacks would fall back to the type's general
      // wording.
      std::map<std::string, std::string> values = {{"amount", "20"}, {"when", "demain"}};
      if (notice.from != nullptr) values["from"] = notice.from;
      if (notice.name != nullptr) values["name"] = notice.name;
      const auto text = notifications::notice_text(notice.type, values);
      // Widened to 64 bits before the multiplication. The oldest row, at 240 hours, is ten days
      // back, well inside the 90 days that read notifications are kept.
      const std::int64_t created = seed.now() - std::int64_t{notice.hours_ago} * 3600;
      store::Map data;
      if (notice.data_key != nullptr) data[notice.data_key] = notice.data_value;
      const std::string path = std::string(demo::kDemoOrgPath) + "/users/" + uid +
                               "/notifications/" +
                               notifications::notification_id(notice.type, "demo");
      // A read row gets a readAt half an hour after its creation, an unread one an empty value.
      auto done = seed.create_missing(
          path, {{"type", notice.type},
                 {"title", text.title},
                 {"body", text.body},
                 {"isRead", notice.read},
                 {"readAt", notice.read ? store::time_value(created + 1800) : store::Value()},
                 {"createdAt", store::time_value(created)},
                 {"data", std::move(data)}});
      // The first failure ends the seeding; later rows and members are not tried.
      if (!done.ok()) return done;
    }
  }
  return Status::Ok();
}

}  // namespace quorvel::domains
