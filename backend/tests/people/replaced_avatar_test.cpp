// A new picture removes the member's previous picture file; removing the picture keeps it.
#include "domains/people/replaced_avatar.h"

#include "people/admin_cli.h"
#include "support/server_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

using nlohmann::json;
using quorvel::testing::http_request;
using quorvel::testing::HttpResult;
using quorvel::testing::mint_token;
using quorvel::testing::run_admin;
using quorvel::testing::ServerProcess;

namespace {

// Checks which picture file is removed when a profile changes, first by calling replaced_avatar on
// events made by hand, then through a running server. There a picture is uploaded, its address and
// path are saved in the profile, and its download target is fetched to see whether the file is
// still served. The removal follows the commit instead of being part of it, so the test polls for
// it.
const std::string kFolder = "orgs/acme/users/lea/avatar/";

TEST(ReplacedAvatar, OnlyTheMembersOwnPreviousFile) {
  struct Case {
    json before;
    json after;
    // The path of the file to remove, or nothing when the event calls for no removal.
    std::optional<std::string> removed;
  };
  // Only the first row removes a file: a.png gives way to b.png in Léa's folder. The others keep
  // it because the picture was cleared, is the same, did not exist before, lies in Tom's folder,
  // or names the folder without a file.
  const std::vector<Case> cases = {
      {{{"photoPath", kFolder + "a.png"}}, {{"photoPath", kFolder + "b.png"}}, kFolder + "a.png"},
      {{{"photoPath", kFolder + "a.png"}}, {{"photoPath", nullptr}}, std::nullopt},
      {{{"photoPath", kFolder + "a.png"}}, {{"photoPath", kFolder + "a.png"}}, std::nullopt},
      {{{"pseudo", "Léa"}}, {{"photoPath", kFolder + "b.png"}}, std::nullopt},
      {{{"photoPath", "orgs/acme/users/tom/avatar/a.png"}},
       {{"photoPath", kFolder + "b.png"}},
       std::nullopt},
      {{{"photoPath", kFolder}}, {{"photoPath", kFolder + "b.png"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The two states travel as JSON text, hence dump(). The parameters name the organisation and
    // the member, from which the folder allowed for removal follows.
    quorvel::store::OutboxEvent event;
    event.before = c.before.dump();
    event.after = c.after.dump();
    event.params = {{"orgId", "acme"}, {"uid", "lea"}};
    EXPECT_EQ(quorvel::domains::replaced_avatar(event), c.removed) << c.before << " → " << c.after;
  }
}

class ReplacedAvatarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto dir = server_.data_dir();
    ASSERT_EQ(run_admin(dir, {"org", "create", "--id", "acme", "--name", "Acme"}).exit_code, 0);
    ASSERT_EQ(
        run_admin(dir, {"member", "add", "--org", "acme", "--uid", "lea", "--email", "lea@acme.fr"})
            .exit_code,
        0);
    token_ = mint_token(dir, "lea", "acme");
  }

  // Uploads a picture and makes it the profile's; returns its download target.
  std::string set_picture(const std::string& name) {
    const std::string path = kFolder + name;
    std::string encoded;
    // Encodes only slashes, which is enough for these names of letters, digits, underscores and
    // dots: lea/avatar becomes lea%2Favatar.
    for (const char c : path) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
    const auto uploaded =
        http_request(server_.port(), "POST", "/v1/storage/upload?name=" + encoded, "pixels",
                     {"Authorization: Bearer " + token_, "Content-Type: image/png"});
    EXPECT_EQ(uploaded.status, 200) << uploaded.body;
    const auto url = json::parse(post("/v1/storage/downloadUrl", {{"name", path}}).body)
                         .value("downloadURL", "");
    // Address and path are saved in one commit, so the server sees a single change of picture.
    save({{"photoURL", url}, {"photoPath", path}});
    // Drops the scheme and host, because http_request takes a target on the given port.
    return url.substr(url.find("/v1/"));
  }

  // Sends the fields as one update of Léa's profile; null is a value like another here and clears
  // the field.
  void save(const json& fields) {
    json entries = json::array();
    for (const auto& [name, value] : fields.items()) {
      entries.push_back({{"path", json::array({name})}, {"value", value}});
    }
    const auto done = post("/v1/commit", {{"writes", json::array({{{"op", "update"},
                                                                   {"path", "orgs/acme/users/lea"},
                                                                   {"fields", entries}}})}});
    ASSERT_EQ(done.status, 200) << done.body;
  }

  HttpResult post(const std::string& target, const json& body) {
    return http_request(server_.port(), "POST", target, body.dump(),
                        {"Authorization: Bearer " + token_, "Content-Type: application/json"});
  }

  // Sends no Authorization header, so the download target has to be sufficient by itself.
  int status_of(const std::string& target) {
    return http_request(server_.port(), "GET", target).status;
  }

  // Waits until the address answers `status` (triggers run after the commit), up to 10 s.
  bool becomes(const std::string& target, int status) {
    // 200 tries 50 ms apart make the 10 seconds, plus the time of the requests; it returns as soon
    // as the status matches.
    for (int i = 0; i < 200; ++i) {
      if (status_of(target) == status) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  ServerProcess server_;
  std::string token_;
};

TEST_F(ReplacedAvatarTest, ANewPictureRemovesThePreviousFileAndRemovalKeepsIt) {
  const auto first = set_picture("avatar_1.png");
  EXPECT_EQ(status_of(first), 200);
  const auto second = set_picture("avatar_2.jpg");
  EXPECT_TRUE(becomes(first, 404)) << "the replaced picture is still served";
  // Checked after the first file has gone, when the removal has surely run, so it shows that the
  // new picture was spared.
  EXPECT_EQ(status_of(second), 200);

  // "Supprimer l'avatar": both null; the file stays (a later change of pseudo neither).
  save({{"photoURL", nullptr}, {"photoPath", nullptr}});
  // At this point the previous photoPath is null, so this change has no file to remove either.
  save({{"pseudo", "Léa"}});
  // Nothing signals that a file was kept, so a fixed half second gives a wrong removal time to
  // show.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(status_of(second), 200);
}

}  // namespace
