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

inline constexpr const char* kDemoOrgId = "demo";
inline constexpr const char* kDemoOrgName = "Éclat Conseil";

const std::vector<DemoService>& demo_services();
const std::vector<DemoPerson>& demo_people();
const std::vector<DemoInvitation>& demo_invitations();

// `quorvel-server seed-demo`: returns the exit code.
int seed_demo(const std::string& data_dir);

}  // namespace quorvel::admin
