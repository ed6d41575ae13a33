/*
 * Checks how request targets are turned into files of a web export, and what a running server
 * answers for them. A fixture builds a small export in a temporary folder, each file holding its
 * own relative name, so a response body tells which file was served. One table of targets goes
 * straight to the resolver; a shorter one goes over HTTP to a server process started on the same
 * folder. The other tests cover an export without a not-found page, content types and percent
 * decoding.
 */
#include "net/static_files.h"

#include "support/server_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using quorvel::net::content_type_for;
using quorvel::net::percent_decode;
using quorvel::net::resolve_static_file;

namespace {

class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("quorvel-static-" + std::to_string(::getpid()));
    // The name holds only the process id, so tests run in one process share this path; each starts
    // by emptying it.
    fs::remove_all(root_);
    for (const char* name : {"index.html", "404.html", "history.html", "manager/live.html",
                             "assets/app.js", "docs/index.html"}) {
      // For a top-level name the parent is root_ itself, so the first round creates the root and
      // later ones add folders such as manager.
      fs::create_directories((root_ / name).parent_path());
      std::ofstream(root_ / name) << name;
    }
    // This file sits beside the root, where "/../secret.txt" would lead. Without it, a target that
    // escaped the root would find nothing and the escape could go unnoticed.
    std::ofstream(root_.parent_path() / "secret.txt") << "secret";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(StaticFilesTest, ResolvesTargetsToExportFiles) {
  struct Case {
    const char* target;
    const char* expected;  // relative to the root
    bool not_found;
  };
  // Example: "/history?tab=1#x" loses its query and fragment, and "/history" then finds
  // history.html. "/assets/..%2f..%2fsecret.txt" decodes to "/assets/../../secret.txt", one level
  // above the root, so it gets the not-found page. So do malformed escapes, backslashes and
  // targets without a leading slash.
  const Case cases[] = {
      {"/", "index.html", false},
      {"/history", "history.html", false},
      {"/history/", "history.html", false},
      {"/history?tab=1#x", "history.html", false},
      {"/manager/live", "manager/live.html", false},
      {"/assets/app.js", "assets/app.js", false},
      {"/docs", "docs/index.html", false},
      {"/%68istory", "history.html", false},
      {"/no-such-page", "404.html", true},
      {"/../secret.txt", "404.html", true},
      {"/assets/..%2f..%2fsecret.txt", "404.html", true},
      {"/%2e%2e/secret.txt", "404.html", true},
      {"/bad%zzescape", "404.html", true},
      {"/trailing%", "404.html", true},
      {"/a\\..\\secret.txt", "404.html", true},
      {"relative", "404.html", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto file = resolve_static_file(root_, c.target);
    // Refused targets yield a file too, because this export has a 404.html; is_not_found_page sets
    // them apart.
    ASSERT_TRUE(file.has_value());
    // Paths compare by their text, not by the file they reach, so a result with ".." left in it
    // would fail.
    EXPECT_EQ(file->path, root_ / c.expected);
    EXPECT_EQ(file->is_not_found_page, c.not_found);
  }
}

// The real server, with the export as its web root: files are read on a worker pool and answered
// as before, the API keeps its own answers.
TEST_F(StaticFilesTest, TheServerAnswersWithTheExportsFiles) {
  quorvel::testing::ServerProcess server({"--web-root", root_.string()});
  struct Case {
    std::string method;
    std::string target;
    int status;
    std::string body;
    std::string content_type;
  };
  // HEAD must carry the type GET would give, with an empty body. POST on an existing file gets the
  // API's JSON 404, not the export's page, and /healthz still answers with the web root set.
  const std::vector<Case> cases{
      {"GET", "/", 200, "index.html", "text/html; charset=utf-8"},
      {"GET", "/assets/app.js", 200, "assets/app.js", "text/javascript; charset=utf-8"},
      {"GET", "/history?tab=1", 200, "history.html", "text/html; charset=utf-8"},
      {"HEAD", "/assets/app.js", 200, "", "text/javascript; charset=utf-8"},
      {"GET", "/nowhere", 404, "404.html", "text/html; charset=utf-8"},
      {"GET", "/../secret.txt", 404, "404.html", "text/html; charset=utf-8"},
      {"POST", "/index.html", 404,
       R"({"error":{"code":"not-found","message":"Adresse inconnue.","details":{}}})",
       "application/json"},
      {"GET", "/healthz", 200, R"({"status":"ok"})", "application/json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target);
    const auto answer = quorvel::testing::http_request(server.port(), c.method, c.target);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, c.body);
    EXPECT_NE(answer.headers.find("Content-Type: " + c.content_type), std::string::npos)
        << answer.headers;
  }
}

TEST_F(StaticFilesTest, NothingWhenTheExportHasNoNotFoundPage) {
  // With nothing left to fall back on, the resolver returns an empty optional rather than a path
  // to a missing file.
  fs::remove(root_ / "404.html");
  EXPECT_FALSE(resolve_static_file(root_, "/no-such-page").has_value());
}

TEST(ContentTypes, FollowTheExtension) {
  EXPECT_EQ(content_type_for("a/b.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("x.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("f.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("noext"), "application/octet-stream");
}

TEST(PercentDecode, DecodesAndRejectsMalformedEscapes) {
  // %C3%A9 becomes two bytes, the UTF-8 form of é: decoding works byte by byte.
  EXPECT_EQ(percent_decode("a%20b%C3%A9"), "a b\xC3\xA9");
  // An escape needs two hexadecimal digits: "%4" has one, and "g" is not one. The whole text is
  // then rejected rather than partly decoded.
  EXPECT_FALSE(percent_decode("%4").has_value());
  EXPECT_FALSE(percent_decode("%g0").has_value());
}

}  // namespace
