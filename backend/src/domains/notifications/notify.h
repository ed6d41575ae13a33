// notify(): how every feature tells a member something. One notification per (member, type, key):
// a trigger or job that runs again for the same event finds it already there and sends nothing.
#pragma once

#include "common/status.h"
#include "store/store.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace quorvel::domains::notifications {

struct Notice {
  std::string org_id;
  std::string uid;   // who is told
  std::string type;  // "gift_received", "event_created", ... (the client's type table)
  // What makes the notification unique for this member and type: the gift id, the event id and
  // the reminder's time, ... A second notify() with the same key sends nothing.
  std::string key;
  // Context the client opens: gameId, challengeId, eventId, parentId.
  store::Map data;
  // Fills the {placeholders} of the type's French texts: from, amount, name, when.
  std::map<std::string, std::string> values;
};

// The French title and body of a notice. A text whose placeholders are not all given falls back
// to the type's general wording; an unknown type gets a neutral one.
struct NoticeText {
  std::string title;
  std::string body;
};
NoticeText notice_text(const std::string& type, const std::map<std::string, std::string>& values);

// The notification's document id: the same for the same type and key.
std::string notification_id(const std::string& type, const std::string& key);

// Writes the notification unless it was already sent; true when it was written now. Unread,
// `createdAt` the commit time.
Result<bool> notify(store::Store& store, const Notice& notice);

}  // namespace quorvel::domains::notifications
