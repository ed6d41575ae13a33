// Manager statistics at organisation scale.
//
// 1. The computation (in this process, from inputs already read): 10,000 members in 200 services
//    of a 4-level tree, 52 weeks of check-ins (about 95 % answer each week, so ≈ 500,000). Times
//    the weekly close (every scope, twelve weeks of history, as the job runs it) and the whole
//    52-week history, and prints this process's peak memory.
// 2. The live view's data: the weekly document of a scope, read by a manager through the real
//    server (the read rule looks up the profile and the service tree each time), 300 reads from
//    one keep-alive connection; prints p50, p95, p99.
#include "bench_server.h"
#include "blocking_client.h"
#include "domains/stats/stats_engine.h"
#include "elapsed.h"
#include "percentiles.h"
#include "rules/iso_week.h"
#include "store/store.h"
#include "store/write_batch.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

using quorvel::functions::stats::CheckinStatus;
using quorvel::functions::stats::StatsInputs;
namespace stats = quorvel::functions::stats;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWeeks = 52;
constexpr const char* kLastWeek = "2025-W52";

// 5 top services, then 3 children each, three more levels deep: 5 + 15 + 45 + 135 = 200.
std::vector<stats::StatsService> service_tree() {
  std::vector<stats::StatsService> services;
  std::vector<std::string> level;
  for (int i = 0; i < 5; ++i) {
    services.push_back({.id = "s" + std::to_string(i), .name = "Service " + std::to_string(i)});
    level.push_back(services.back().id);
  }
  for (int depth = 1; depth < 4; ++depth) {
    std::vector<std::string> next;
    for (const auto& parent : level) {
      for (int c = 0; c < 3; ++c) {
        services.push_back(
            {.id = parent + "-" + std::to_string(c), .name = parent, .parent_id = parent});
        next.push_back(services.back().id);
      }
    }
    level = std::move(next);
  }
  return services;
}

std::uint32_t draw(std::uint32_t a, std::uint32_t b) {
  std::uint32_t x = a * 2654435761U ^ (b + 0x9e3779b9U + (a << 6) + (a >> 2));
  x ^= x >> 15;
  x *= 2246822519U;
  x ^= x >> 13;
  return x;
}

StatsInputs organisation(int members) {
  StatsInputs in;
  in.services = service_tree();
  const auto last =
      quorvel::rules::parse_week_key(kLastWeek).value_or(quorvel::rules::IsoWeek{2025, 52});
  std::vector<std::string> weeks;
  for (int back = kWeeks - 1; back >= 0; --back) {
    weeks.push_back(
        quorvel::rules::iso_week_of_day(quorvel::rules::monday_of(last) - std::int64_t{7} * back)
            .key());
  }
  for (int m = 0; m < members; ++m) {
    const auto& service = in.services[draw(m, 1) % in.services.size()].id;
    const std::string uid = "u" + std::to_string(m);
    in.members.push_back({.uid = uid, .primary_service_id = service});
    for (int w = 0; w < kWeeks; ++w) {
      const std::uint32_t roll = draw(m, w + 7);
      if (roll % 20 == 0) continue;  // one week in twenty without a check-in
      stats::StatsCheckin checkin{.uid = uid, .week_key = weeks[w], .service_id = service};
      if (roll % 17 == 0) checkin.status = CheckinStatus::kSick;
      for (std::size_t k = 0; k < 5; ++k) checkin.answers[k] = 1 + draw(roll, k) % 5;
      in.checkins.push_back(std::move(checkin));
    }
  }
  return in;
}

long own_peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void live_view_reads(const std::string& binary, const StatsInputs& in) {
  const auto dir = fresh_data_dir("stats-bench");
  const auto tokens = seed_members(binary, dir, 1);
  {
    auto store = quorvel::store::open_sqlite_store({dir});
    if (!store.ok()) throw std::runtime_error(store.status().message());
    quorvel::store::WriteBatch batch;
    for (const auto& s : in.services) {
      quorvel::store::Map data{{"name", s.name}};
      data["parentId"] = s.parent_id.empty() ? quorvel::store::Value() : s.parent_id;
      batch.set("orgs/o1/services/" + s.id, std::move(data));
    }
    // u0 manages the first top service and everything below it (the rule walks the tree).
    batch.set("orgs/o1/users/u0", {{"role", "manager"}, {"primaryServiceId", "s0"}}, true);
    auto docs = stats::compute_statistics(in, kLastWeek, 1);
    for (auto& d : *docs) batch.set("orgs/o1/managerStats/" + d.id, std::move(d.data));
    if (auto s = std::move(batch).commit_in_slices(**store, 400); !s.ok())
      throw std::runtime_error(s.message());
    (*store)->close();
  }
  Server server = start_server(binary, dir);
  BlockingClient client(server.port);
  std::vector<double> samples;
  const std::string path = std::string("orgs/o1/managerStats/weekly_s0-1-2_") + kLastWeek;
  for (int i = 0; i < 300; ++i) {
    const auto start = Clock::now();
    const auto answer = client.post("/v1/get", {{"path", path}}, tokens[0]);
    samples.push_back(millis_since(start));
    if (answer.status != 200) throw std::runtime_error("read refused: " + answer.body.dump());
  }
  std::sort(samples.begin(), samples.end());
  const auto p = percentiles_of(samples);
  std::printf(
      "live view read (manager, rule with the 200-service tree): p50 %.1f ms, p95 %.1f ms, p99 "
      "%.1f ms\n",
      p.p50_ms, samples[samples.size() * 95 / 100], p.p99_ms);
  stop_server(server);
  std::filesystem::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: stats_bench <quorvel-server> [members]\n";
    return 2;
  }
  const int members = argc > 2 ? std::stoi(argv[2]) : 10'000;
  auto start = Clock::now();
  const auto in = organisation(members);
  std::printf("inputs: %d members, %zu services, %zu check-ins (built in %.0f ms)\n", members,
              in.services.size(), in.checkins.size(), millis_since(start));
  start = Clock::now();
  auto weekly = stats::compute_statistics(in, kLastWeek, stats::kHistoryWeeks);
  std::printf(
      "weekly close, every scope (%d weeks of history): %.0f ms, %zu documents (target 10,000 "
      "ms)\n",
      stats::kHistoryWeeks, millis_since(start), weekly->size());
  start = Clock::now();
  auto history = stats::compute_statistics(in, kLastWeek, kWeeks);
  std::printf("full %d-week history, every scope: %.0f ms, %zu documents (target 60,000 ms)\n",
              kWeeks, millis_since(start), history->size());
  std::printf("peak memory of the computation's process: %.0f MB (target 500 MB)\n",
              static_cast<double>(own_peak_kib()) / 1024.0);
  live_view_reads(argv[1], in);
  return 0;
}
