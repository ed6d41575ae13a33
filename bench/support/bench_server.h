// The server a benchmark measures: a real quorvel-server process over a fresh data folder, with
// real members created as an administrator creates them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Runs a shell command and returns what it printed, without the last newlines.
std::string run_command(const std::string& command);

// A port that was free a moment ago.
std::uint16_t free_port();

// An empty data folder under the temporary directory: `name`, then this process's id.
std::filesystem::path fresh_data_dir(const std::string& name);

// `binary admin <args> --data-dir <data_dir>`, quoted for the shell.
std::string admin_command(const std::string& binary, const std::filesystem::path& data_dir,
                          const std::string& args);

// Organisation o1, named Bench, created with the admin command.
void create_bench_org(const std::string& binary, const std::filesystem::path& data_dir);

// An ID token of member `uid` of organisation o1, minted with the admin command.
std::string mint_token(const std::string& binary, const std::filesystem::path& data_dir,
                       const std::string& uid);

// Organisation o1 with members u0, u1, … (accounts, profiles, wallets), created eight at a time
// with the admin commands; returns their ID tokens, which then go through the same checks
// (signature, expiry, revocation) as any client's.
std::vector<std::string> seed_members(const std::string& binary,
                                      const std::filesystem::path& data_dir, int members);

struct Server {
  pid_t pid = -1;
  std::uint16_t port = 0;
};

// Starts `binary serve` on a free port, with `extra_args` after the others, and waits until it
// accepts connections.
Server start_server(const std::string& binary, const std::filesystem::path& data_dir,
                    const std::vector<std::string>& extra_args = {});
// Stops it (SIGTERM) and waits for it.
void stop_server(Server& server);

// The process's peak resident memory, in KiB.
long peak_rss_kib(pid_t pid);
