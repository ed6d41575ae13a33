// The worst inputs known to hurt the server, each sent in a loop from a thread and an address of
// its own, with a tally of the answers they got.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AttackSettings {
  std::uint16_t port = 0;
  std::string member_token;     // the attacker's own account, for the attacks that need one
  std::size_t connections = 0;  // idle connections the connection flood tries to hold
};

class Attacks {
 public:
  // names: deep, union, fields, transactions, connections, bodies.
  Attacks(AttackSettings settings, const std::vector<std::string>& names);
  ~Attacks();
  Attacks(const Attacks&) = delete;
  Attacks& operator=(const Attacks&) = delete;

  void start();
  void stop();
  // One line per attack: what it sent and the statuses it got (0: no answer, connection failed).
  void print() const;

 private:
  struct Tally {
    std::string name;
    std::string source;  // the address the attack comes from
    mutable std::mutex mutex;
    std::map<int, long> statuses;
    void count(int status);
  };
  Tally& tally(const std::string& name);
  void run_deep();
  void run_union();
  void run_fields();
  void run_transactions();
  void run_connections();
  void run_bodies();

  AttackSettings settings_;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<Tally>> tallies_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

// Every attack's name.
const std::vector<std::string>& all_attacks();
// The address an attack comes from: each has one of its own (127.0.1.x), so that the per-address
// connection cap does not stop one attack with the connections another holds.
std::string source_of(const std::string& attack);
