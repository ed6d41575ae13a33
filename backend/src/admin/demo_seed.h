// The demo organisation: a French company with a three-level service tree, about forty members
// (one administrator, several managers), invitations in every state, and a few weeks of check-ins
// and coins. Idempotent: what exists is left as it is.
#pragma once

#include <string>
#include <vector>

namespace quorvel::admin {

struct DemoPerson {
  const char* uid;
  const char* first_name;
  const char* last_name;
  const char* email;
  const char* service;
  const char* role;  // "admin", "manager" or "member"
};

struct DemoService {
  const char* id;
  const char* name;
  const char* parent;  // nullptr: root
};

struct DemoInvitation {
  const char* id;
  const char* first_name;
  const char* last_name;
  const char* email;
  const char* status;  // "pending", "accepted", "rejected", "expired"
  int age_days;        // how long ago it was sent
  int reminders;       // automatic reminders already sent
};

// How a demo member shows to colleagues: a pseudonym, and a picture served with the web client.
struct DemoLook {
  const char* uid;
  const char* pseudo;
  const char* photo_url;  // nullptr: initials
};

// A notification the demo members find waiting, `hours_ago` old, read when `read`.
struct DemoNotification {
  const char* type;
  int hours_ago;
  bool read;
  const char* data_key;  // "eventId", "gameId", "challengeId", "parentId" or nullptr
  const char* data_value;
  const char* from;  // the {from} of the text, or nullptr
  const char* name;  // the {name} of the text, or nullptr
};

inline constexpr const char* kDemoOrgId = "demo";
inline constexpr const char* kDemoOrgName = "Éclat Conseil";

const std::vector<DemoService>& demo_services();
const std::vector<DemoPerson>& demo_people();
const std::vector<DemoInvitation>& demo_invitations();
const std::vector<DemoLook>& demo_looks();
// One of every type; the members of kDemoNotified find them all.
const std::vector<DemoNotification>& demo_notifications();
inline constexpr const char* kDemoNotified[] = {"demo-admin", "demo-manager", "demo-membre"};

// `quorvel-server seed-demo`: returns the exit code.
int seed_demo(const std::string& data_dir);

}  // namespace quorvel::admin
