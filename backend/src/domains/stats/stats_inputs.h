// What the weekly statistics are computed from, read once from the organisation's documents
// (stats_loader.h) so that the computation itself is a pure function (stats_engine.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::functions::stats {

// The mood dimensions of a check-in, in the order the client lists them.
inline constexpr std::array<const char*, 5> kCategoryKeys = {
    "charge", "collaboration", "management", "engagement", "clarteAutonomie"};
inline constexpr std::array<const char*, 5> kCategoryLabels = {
    "Charge de travail", "Collaboration", "Management", "Engagement", "Clarte & Autonomie"};

inline constexpr std::int64_t kDefaultAnonymityThreshold = 5;

struct StatsService {
  std::string id;
  std::string name;
  std::string parent_id;  // empty for a top service
  bool active = true;
};

struct StatsMember {
  std::string uid;
  std::string primary_service_id;
  bool active = true;
};

enum class CheckinStatus : std::uint8_t { kWorking, kOnLeave, kSick };

struct StatsCheckin {
  std::string uid;
  std::string week_key;
  std::string service_id;  // the service stored on the check-in when it was given
  CheckinStatus status = CheckinStatus::kWorking;
  std::array<double, 5> answers{};  // 1–5, in kCategoryKeys order; working check-ins only
};

// An event, game or challenge of a week and the members who took part in it.
struct StatsActivity {
  enum class Kind : std::uint8_t { kEvent, kGame, kChallenge };
  Kind kind = Kind::kEvent;
  std::string week_key;
  std::vector<std::string> participant_uids;
  // Events only: the services they were for (empty: the whole organisation).
  std::vector<std::string> audience_service_ids;
  double rating = 0;  // events only: the mean feedback rating, 0 when none
};

// A completed peer gift.
struct StatsGift {
  std::string week_key;
  std::string sender_uid;
  std::string receiver_uid;
  std::int64_t amount = 0;
};

struct StatsInputs {
  std::vector<StatsService> services;
  std::vector<StatsMember> members;
  std::vector<StatsCheckin> checkins;
  std::vector<StatsActivity> activities;
  std::vector<StatsGift> gifts;
  std::int64_t anonymity_threshold = kDefaultAnonymityThreshold;
};

}  // namespace quorvel::functions::stats
