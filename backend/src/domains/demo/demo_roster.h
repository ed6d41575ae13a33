// The demo organisation's roster: a French company with a three-level service tree and about
// forty members (one administrator, several managers). Every domain's demo content is built
// around these people.
#pragma once

#include <vector>

namespace quorvel::domains::demo {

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

// How a demo member shows to colleagues: a pseudonym, and a picture served with the web client.
struct DemoLook {
  const char* uid;
  const char* pseudo;
  const char* photo_url;  // nullptr: initials
};

inline constexpr const char* kDemoOrgId = "demo";
inline constexpr const char* kDemoOrgName = "Éclat Conseil";
inline constexpr const char* kDemoOrgPath = "orgs/demo";

const std::vector<DemoService>& demo_services();
const std::vector<DemoPerson>& demo_people();
const std::vector<DemoLook>& demo_looks();

}  // namespace quorvel::domains::demo
