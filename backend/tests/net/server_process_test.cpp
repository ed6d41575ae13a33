// The real server process: health check, web export, clean stop on signals.
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using quorvel::testing::http_request;
using quorvel::testing::ServerProcess;

TEST(ServerProcess, AnswersHealthCheck) {
  ServerProcess server;
  const auto answer = http_request(server.port(), "GET", "/healthz");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, R"({"status":"ok"})");
}

TEST(ServerProcess, ServesTheWebExportWithItsNotFoundPage) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path root = fs::temp_directory_path() / ("quorvel-web-" + std::to_string(::getpid()));
  fs::create_directories(root);
  std::ofstream(root / "index.html") << "<title>entry</title>";
  std::ofstream(root / "404.html") << "missing";
  ServerProcess server({"--web-root", root.string()});

  const auto entry = http_request(server.port(), "GET", "/");
  EXPECT_EQ(entry.status, 200);
  EXPECT_EQ(entry.body, "<title>entry</title>");
  EXPECT_NE(entry.headers.find("text/html"), std::string::npos);

  const auto missing = http_request(server.port(), "GET", "/nowhere");
  // Both checks are needed: the page must be the export's own 404.html, and it must not go out
  // with status 200.
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "missing");
  fs::remove_all(root);
}

TEST(ServerProcess, StopsCleanlyOnSigintAndSigterm) {
  // Stopping ends the process, so each signal gets a server of its own.
  for (const int signal_number : {SIGINT, SIGTERM}) {
    ServerProcess server;
    const int status = server.stop(signal_number);
    // The exit code on the next line means something only after a normal exit. A server killed by
    // the signal itself, without handling it, fails here.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal_number;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST(ServerProcess, RejectsOversizedBodies) {
  ServerProcess server;
  // Only the announced length matters: the server refuses before reading the body.
  const auto answer = http_request(server.port(), "POST", "/healthz", "",
                                   {"Content-Length: " + std::to_string(11 * 1024 * 1024)});
  // The announced 11 * 1024 * 1024 = 11534336 bytes bring 413 even on the health check's path, so
  // the size is judged before the route gives its usual answer.
  EXPECT_EQ(answer.status, 413);
}
