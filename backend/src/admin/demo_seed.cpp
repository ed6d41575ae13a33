#include "admin/demo_seed.h"
#include "admin/admin_session.h"
#include "admin/org_commands.h"
#include "auth/password.h"
#include "common/base64url.h"
#include "common/clock.h"
#include "domains/notifications/notify.h"
#include "domains/rewards/coins.h"
#include "rules/iso_week.h"

#include <cstdlib>
#include <iostream>
#include <map>

namespace quorvel::admin {

namespace {

constexpr int kHistoryWeeks = 6;
constexpr std::int64_t kDay = std::int64_t{24} * 3600;

std::string org_path() { return std::string("orgs/") + kDemoOrgId; }

// A stable pseudo-random number for a member and a week, so that a re-run writes the same data.
std::uint32_t mix(std::string_view text, int salt) {
  std::uint32_t hash = 2166136261U ^ static_cast<std::uint32_t>(salt);
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
  return hash;
}

// Seeds in two steps that each happen entirely or not at all: the missing accounts in one
// transaction of the platform database, then every missing document in one commit (the accounts
// are taken back if it fails). The welcome credits follow, one idempotent coin movement per
// member, so that an interrupted run is completed by the next one.
class DemoSeeder {
 public:
  DemoSeeder(AdminSession& session, std::string password)
      : session_(session),
        documents_(session.organisations().documents()),
        password_(std::move(password)) {}

  Status run() {
    for (auto step : {&DemoSeeder::organisation, &DemoSeeder::services, &DemoSeeder::scopes,
                      &DemoSeeder::invitations, &DemoSeeder::history, &DemoSeeder::notifications}) {
      if (auto done = (this->*step)(); !done.ok()) return done;
    }
    if (auto done = people(); !done.ok()) return done;
    if (auto done = documents_.commit(writes_); !done.ok()) {
      for (const auto& uid : created_uids_) {
        static_cast<void>(session_.platform().accounts().remove(uid));
      }
      return done;
    }
    return welcome_credits();
  }

  [[nodiscard]] int created_accounts() const { return static_cast<int>(created_uids_.size()); }

 private:
  Result<bool> exists(const std::string& path) {
    auto document = documents_.get(path);
    if (!document.ok()) return document.status();
    return document.value().has_value();
  }

  Status organisation() {
    auto found = exists(org_path());
    if (!found.ok() || found.value()) return found.ok() ? Status::Ok() : Status(found.status());
    functions::OrganisationSpec spec;
    spec.id = kDemoOrgId;
    spec.name = kDemoOrgName;
    spec.dovovodi_rettings = {
        {"weeklyReward", 80}, {"giftMin", 5}, {"giftMax", 100}, {"maxGiftsPerDay", 3}};
    writes_.push_back(functions::organisation_write(spec, true));
    return Status::Ok();
  }

  Status services() {
    for (const auto& service : demo_services()) {
      auto found = exists(org_path() + "/services/" + service.id);
      if (!found.ok()) return found.status();
      if (found.value()) continue;
      functions::ServiceSpec spec{service.id, service.name, std::nullopt, true};
      if (service.parent != nullptr) spec.parent_id = service.parent;
      writes_.push_back(functions::service_write(kDemoOrgId, spec));
    }
    return Status::Ok();
  }

  // The accounts of the people who have none yet, created together, with their documents.
  Status people() {
    std::vector<auth::NewAccount> accounts;
    std::vector<const DemoPerson*> people;
    for (const auto& person : demo_people()) {
      if (session_.platform().accounts().find_by_email(person.email)) continue;
      accounts.push_back({person.email, password_, {{"orgId", kDemoOrgId}}, person.uid});
      people.push_back(&person);
    }
    if (accounts.empty()) return Status::Ok();
    auto created = session_.platform().accounts().create_all(accounts);
    if (!created.ok()) return created.status();
    for (std::size_t i = 0; i < people.size(); ++i) {
      const auto& account = created.value()[i];
      created_uids_.push_back(account.uid);
      functions::MemberSpec spec;
      spec.first_name = people[i]->first_name;
      spec.last_name = people[i]->last_name;
      spec.role = people[i]->role;
      spec.primary_service_id = people[i]->service;
      for (auto& write : functions::member_writes(kDemoOrgId, account.uid, account.email, spec)) {
        if (write.value("path", "") == org_path() + "/users/" + account.uid) dress(write);
        writes_.push_back(std::move(write));
      }
    }
    return Status::Ok();
  }

  // The member's pseudonym and picture, when the roster gives them.
  static void dress(nlohmann::json& profile_write) {
    const std::string path = profile_write.value("path", "");
    const std::string uid = path.substr(path.rfind('/') + 1);
    for (const auto& look : demo_looks()) {
      if (uid != look.uid) continue;
      auto& data = profile_write["data"];
      data["pseudo"] = look.pseudo;
      if (look.photo_url != nullptr) data["photoURL"] = look.photo_url;
    }
  }

  // A notification of every type for the members who show the product, most of them read.
  Status notifications() {
    const std::int64_t now = epoch_seconds();
    for (const char* uid : kDemoNotified) {
      for (const auto& notice : demo_notifications()) {
        const std::string path = org_path() + "/users/" + uid + "/notifications/" +
                                 domains::notifications::notification_id(notice.type, "demo");
        auto found = exists(path);
        if (!found.ok()) return found.status();
        if (found.value()) continue;
        std::map<std::string, std::string> values = {{"amount", "20"}, {"when", "demain"}};
        if (notice.from != nullptr) values["from"] = notice.from;
        if (notice.name != nullptr) values["name"] = notice.name;
        const auto text = domains::notifications::notice_text(notice.type, values);
        const std::int64_t created = now - std::int64_t{notice.hours_ago} * 3600;
        nlohmann::json data = nlohmann::json::object();
        if (notice.data_key != nullptr) data[notice.data_key] = notice.data_value;
        writes_.push_back(functions::create_write(
            path, {{"type", notice.type},
                   {"title", text.title},
                   {"body", text.body},
                   {"isRead", notice.read},
                   {"readAt", notice.read ? functions::timestamp_value(created + 1800)
                                          : nlohmann::json(nullptr)},
                   {"createdAt", functions::timestamp_value(created)},
                   {"data", data}}));
      }
    }
    return Status::Ok();
  }

  Status scopes() {
    const std::map<std::string, std::vector<std::string>> scopes = {
        {"demo-manager", {"tech"}},
        {"demo-sophie-thomas", {"commercial", "marketing"}},
        {"demo-nicolas-robert", {"rh", "finance"}}};
    std::vector<functions::StoredDocument> tree;
    for (const auto& service : demo_services()) {
      tree.push_back({"",
                      service.id,
                      {{"parentId", service.parent != nullptr ? nlohmann::json(service.parent)
                                                              : nlohmann::json(nullptr)}},
                      nullptr});
    }
    for (const auto& [uid, services] : scopes) {
      auto found = exists(org_path() + "/managerScopes/" + uid);
      if (!found.ok()) return found.status();
      if (found.value()) continue;
      writes_.push_back(functions::scope_write(kDemoOrgId, uid, services,
                                               functions::with_descendants(tree, services)));
    }
    return Status::Ok();
  }

  Status invitations() {
    const std::int64_t now = epoch_seconds();
    for (const auto& invitation : demo_invitations()) {
      const std::string path = org_path() + "/invitations/" + invitation.id;
      auto found = exists(path);
      if (!found.ok()) return found.status();
      if (found.value()) continue;
      const std::int64_t created = now - invitation.age_days * kDay;
      nlohmann::json reminders = nlohmann::json::array();
      for (int i = 0; i < invitation.reminders; ++i) {
        reminders.push_back(functions::timestamp_value(created + (2 + 3 * i) * kDay));
      }
      nlohmann::json data = {
          {"email", invitation.email},
          {"firstName", invitation.first_name},
          {"lastName", invitation.last_name},
          {"status", invitation.status},
          {"createdAt", functions::timestamp_value(created)},
          {"expiresAt", functions::timestamp_value(created + functions::kInvitationLifetime)},
          {"remindersSent", reminders},
          {"manualRemindersSent", nlohmann::json::array()},
          {"renewCount", 0},
          {"role", "member"},
          {"isManager", false}};
      writes_.push_back(functions::create_write(path, data));
    }
    return Status::Ok();
  }

  // Past weeks' check-ins (their rewards are credited by the check-in trigger), so that
  // statistics, histories and wallets have something to show. The current week is left open.
  Status history() {
    const std::int64_t today = epoch_seconds() / kDay;
    const auto this_week = rules::iso_week_of_day(today);
    const std::int64_t this_monday = rules::monday_of(this_week);
    for (const auto& person : demo_people()) {
      for (int back = 1; back <= kHistoryWeeks; ++back) {
        const std::int64_t monday = this_monday - std::int64_t{7} * back;
        const auto week = rules::iso_week_of_day(monday);
        const std::string id = std::string(person.uid) + "_" + week.key();
        const std::string path = org_path() + "/checkins/" + id;
        auto found = exists(path);
        if (!found.ok()) return found.status();
        const std::uint32_t draw = mix(id, 0);
        if (found.value() || draw % 10 == 0) continue;  // some weeks were skipped
        writes_.push_back(functions::create_write(path, checkin(person, id, week, monday, draw)));
      }
    }
    return Status::Ok();
  }

  // A welcome credit per member; each movement happens once whatever the number of runs.
  Status welcome_credits() {
    for (const auto& person : demo_people()) {
      functions::rewards::CoinMovement welcome;
      welcome.org_id = kDemoOrgId;
      welcome.uid = person.uid;
      welcome.amount = 100;
      welcome.source = "activation";
      welcome.description = "Bienvenue sur Quorvel";
      welcome.idempotency_key = "activation";
      auto moved = functions::rewards::move_coins(session_.store(), welcome);
      if (!moved.ok()) return moved.status();
    }
    return Status::Ok();
  }

  static nlohmann::json checkin(const DemoPerson& person, const std::string& id,
                                const rules::IsoWeek& week, std::int64_t monday,
                                std::uint32_t draw) {
    nlohmann::json data = {
        {"id", id},
        {"orgId", kDemoOrgId},
        {"userId", person.uid},
        {"weekKey", week.key()},
        {"year", week.year},
        {"week", week.week},
        {"weekStart", functions::timestamp_value(monday * kDay)},
        {"submittedAt", functions::timestamp_value(monday * kDay + 2 * kDay +
                                                   static_cast<std::int64_t>(9 + draw % 8) * 3600)},
        {"serviceId", person.service},
        {"version", 1}};
    const std::uint32_t status_draw = (draw / 10) % 20;
    if (status_draw == 0) {
      data["status"] = "sick";
      return data;
    }
    if (status_draw == 1) {
      data["status"] = "on_leave";
      return data;
    }
    data["status"] = "working";
    nlohmann::json answers = nlohmann::json::object();
    int sum = 0;
    int salt = 1;
    for (const char* key :
         {"charge", "collaboration", "management", "engagement", "clarteAutonomie"}) {
      // Mostly 3 to 5, sometimes lower: a team in reasonable shape with a few concerns.
      const std::uint32_t roll = mix(id, salt++) % 10;
      const int answer = roll == 0 ? 2 : roll < 3 ? 3 : roll < 7 ? 4 : 5;
      answers[key] = answer;
      sum += answer;
    }
    data["answers"] = answers;
    data["score"] = sum / 5.0;
    return data;
  }

  AdminSession& session_;
  functions::Documents& documents_;
  std::string password_;
  nlohmann::json writes_ = nlohmann::json::array();
  std::vector<std::string> created_uids_;
};

}  // namespace

int seed_demo(const std::string& data_dir) {
  const char* configured = std::getenv("QUORVEL_DEMO_PASSWORD");  // NOLINT(concurrency-mt-unsafe)
  const bool generated = configured == nullptr || *configured == '\0';
  const std::string password = generated ? "Demo-" + random_token(9) : configured;

  // Checked before the data folder is touched: a refused password leaves it as it was.
  if (auto rule = auth::check_new_password(password); !rule.ok()) {
    return fail({rule.code(), "QUORVEL_DEMO_PASSWORD : " + rule.message()});
  }
  auto session = AdminSession::open(data_dir);
  if (!session.ok()) return fail(session.status());
  DemoSeeder seeder(*session.value(), password);
  if (auto done = seeder.run(); !done.ok()) return fail(done);

  std::cout << "Organisation de démonstration « " << kDemoOrgName << " » prête ("
            << demo_people().size() << " membres).\n"
            << "  Administratrice : admin@demo.quorvel.fr\n"
            << "  Manager :         manager@demo.quorvel.fr\n"
            << "  Membre :          membre@demo.quorvel.fr\n";
  if (seeder.created_accounts() > 0 && generated) {
    std::cout << "  Mot de passe des comptes de démonstration (affiché une seule fois) : "
              << password << "\n";
  }
  return 0;
}

}  // namespace quorvel::admin
