// A real server started with QUORVEL_DATABASE_URL keeps its documents in that PostgreSQL database:
// what it commits is there (and no SQLite store appears in its data folder), what another
// process commits there is what it reads, and `admin check` scans that database.
#include "store/open_store.h"
#include "store/store.h"
#include "store/store_engines.h"
#include "store/value_codec.h"
#include "support/server_binary.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quorvel::store {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Sets the database variable for the processes started meanwhile, and cleans up after the test
// however it ends.
class DatabaseUrlAndDataDir {
 public:
  DatabaseUrlAndDataDir(const std::string& url, fs::path data_dir)
      : data_dir_(std::move(data_dir)) {
    fs::remove_all(data_dir_);
    ::setenv(kDatabaseUrlVariable, url.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  }
  ~DatabaseUrlAndDataDir() {
    ::unsetenv(kDatabaseUrlVariable);  // NOLINT(concurrency-mt-unsafe)
    fs::remove_all(data_dir_);
  }
  DatabaseUrlAndDataDir(const DatabaseUrlAndDataDir&) = delete;
  DatabaseUrlAndDataDir& operator=(const DatabaseUrlAndDataDir&) = delete;

 private:
  fs::path data_dir_;
};

// The output of `quorvel-server admin check` on the data folder.
std::string admin_check(const fs::path& data_dir) {
  const std::string command =
      std::string(QUORVEL_SERVER_BINARY) + " admin check --data-dir '" + data_dir.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run admin check";
  std::string output;
  std::array<char, 4096> chunk{};
  for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
    output.append(chunk.data(), n);
  }
  ::pclose(pipe);
  return output;
}

TEST(ServeOnPostgres, TheServerKeepsItsDocumentsInTheDatabase) {
  const engines::EngineStorage storage(engines::Engine::kPostgres);
  const auto data_dir =
      fs::temp_directory_path() / ("quorvel-serve-pg-" + std::to_string(::getpid()));
  {
    auto store = storage.open();
    ASSERT_TRUE(store.ok()) << store.status().message();
    CommitRequest request;
    for (const auto& write :
         {R"({"op":"set","path":"orgs/o1","data":{"name":"Acme","isActive":true}})",
          R"({"op":"set","path":"orgs/o1/users/u1","data":{"pseudo":"Marie","role":"member"}})"}) {
      request.writes.push_back(*decode_write(*parse_json(write)));
    }
    ASSERT_TRUE((*store)->commit_and_wait(std::move(request)).ok());
  }
  // The server and the administration command it runs inherit the variable.
  const DatabaseUrlAndDataDir settings(storage.connection(), data_dir);
  {
    const auto token = quorvel::testing::mint_token(data_dir, "u1", "o1");
    const quorvel::testing::ServerProcess server({"--data-dir", data_dir.string()});
    const std::vector<std::string> headers{"Content-Type: application/json",
                                           "Authorization: Bearer " + token};
    const auto call = [&](const std::string& name, const json& body) {
      const auto answer = quorvel::testing::http_request(server.port(), "POST", "/v1/" + name,
                                                         body.dump(), headers);
      EXPECT_EQ(answer.status, 200) << answer.body;
      return json::parse(answer.body, nullptr, false);
    };
    call("commit", {{"writes",
                     {{{"op", "update"},
                       {"path", "orgs/o1/users/u1"},
                       {"fields", {{{"path", "pseudo"}, {"value", "Marie B"}}}}}}}});
    auto store = storage.open();
    ASSERT_TRUE(store.ok()) << store.status().message();
    EXPECT_EQ(encode_map(*(*store)->get("orgs/o1/users/u1")->data),
              R"({"pseudo":"Marie B","role":"member"})");
    EXPECT_FALSE(fs::exists(sqlite_store_file(data_dir)));

    CommitRequest request;
    request.writes.push_back(*decode_write(*parse_json(
        R"({"op":"update","path":"orgs/o1/users/u1","fields":[{"path":"role","value":"manager"}]})")));
    ASSERT_TRUE((*store)->commit_and_wait(std::move(request)).ok());
    EXPECT_EQ(call("get", {{"path", "orgs/o1/users/u1"}})["document"]["data"]["role"], "manager");
  }
  // The check read PostgreSQL: it counts the test's documents, where the data folder holds none.
  const auto checked = admin_check(data_dir);
  EXPECT_NE(checked.find(" documents vérifiés, 0 illisible(s)."), std::string::npos) << checked;
  EXPECT_NE(checked.rfind("0 documents", 0), 0U) << checked;
}

}  // namespace
}  // namespace quorvel::store
