// File storage through a real server: uploads, tokenised download addresses that need no header,
// ranges, refusals, hostile names, and objects surviving a crash of the server.
#include "admin/platform.h"
#include "support/server_process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvel::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Drives a running server over HTTP, as a browser or app would, and checks status, headers, body
// and error code. gtest builds a new fixture for each test, so each test has its own ServerProcess
// and data folder, and no files carry over. The usual path is upload, then download_target, which
// asks for the object's address through ask_url, then get, which sends that address with no
// identity. SetUp mints the tokens from the server's data folder, so they belong to that server
// alone.
constexpr std::size_t kTenMiB = std::size_t{10} * 1024 * 1024;
// The organisation and member in this path match the claims lea_ is minted with, so lea_ may write
// here, while tom_ and eve_ serve as the colleague and the outsider.
const std::string kLeaAvatar = "orgs/acme/users/lea/avatar/avatar_1739750400000.png";

// Bytes with a NUL and high bytes, so nothing is treated as text on the way.
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n\0\x01\xff", 11) + "pixel-data";

// Finds a header whatever its case, but returns the value with its case kept: the search runs on
// lowered copies and the result is cut from the original. Offsets agree between the two because
// lowering changes no lengths.
std::string header_value(const HttpResult& answer, std::string name) {
  std::string headers = answer.headers;
  std::transform(headers.begin(), headers.end(), headers.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The line break before the name and the colon after it keep a name from matching inside a
  // longer header name.
  const auto at = headers.find("\r\n" + name + ":");
  // An absent header reads as an empty string, which the range test relies on when it expects no
  // Content-Range.
  if (at == std::string::npos) return {};
  // The 3 skips CR, LF and the colon. With "ETag" found at 0, the search starts at 7, passes one
  // space, and the value begins at 8.
  const auto start = answer.headers.find_first_not_of(' ', at + name.size() + 3);
  return answer.headers.substr(start, answer.headers.find("\r\n", start) - start);
}

// Escapes everything but unreserved characters, slashes included, so a whole object name travels
// as one query value or one path segment.
std::string percent_encode(const std::string& text) {
  std::string out;
  // Read as unsigned: a negative char would be undefined for isalnum and would give a negative
  // index into kHex below.
  for (const unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      // High half first, then low half: a slash is 0x2F, so indexes 2 and 15 give "%2F".
      out += {'%', kHex[c >> 4], kHex[c & 0x0F]};
    }
  }
  return out;
}

// Parses without exceptions, so a body that is not JSON gives "" and shows up as a plain mismatch
// in the test. A body that does parse must hold an "error" object.
std::string error_code(const HttpResult& answer) {
  const auto body = json::parse(answer.body, nullptr, false);
  return body.is_discarded() ? "" : body["error"].value("code", "");
}

class StorageHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lea_ = mint_token(server_.data_dir(), "lea", "acme");
    tom_ = mint_token(server_.data_dir(), "tom", "acme");
    eve_ = mint_token(server_.data_dir(), "eve", "globex");
  }

  // The name goes into the query exactly as given, so callers encode it themselves and can also
  // send odd escapes on purpose. An empty token or content type leaves that header out altogether,
  // which is how the signed-out and untyped cases are made.
  HttpResult upload(const std::string& token, const std::string& encoded_name,
                    const std::string& bytes, const std::string& content_type = "image/png",
                    std::vector<std::string> headers = {}) {
    if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
    if (!content_type.empty()) headers.push_back("Content-Type: " + content_type);
    return http_request(server_.port(), "POST", "/v1/storage/upload?name=" + encoded_name, bytes,
                        headers);
  }

  // Returns the raw answer, so that refusals can be examined too. The name travels in JSON here
  // and must not be percent-encoded.
  HttpResult ask_url(const std::string& token, const std::string& name) {
    return http_request(server_.port(), "POST", "/v1/storage/downloadUrl",
                        json{{"name", name}}.dump(),
                        {"Authorization: Bearer " + token, "Content-Type: application/json"});
  }

  // The path and query of the object's download address, asked for by `token`'s member.
  std::string download_target(const std::string& token, const std::string& name) {
    const auto answer = ask_url(token, name);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_EQ(answer.status, 200) << answer.body;
    const auto url = json::parse(answer.body)["downloadURL"].get<std::string>();
    EXPECT_TRUE(url.starts_with("http://127.0.0.1/v1/storage/o/")) << url;
    // Drops the scheme and host, since get connects to the test server's own port.
    return url.substr(url.find("/v1/"));
  }

  // Adds no Authorization of its own: whatever it fetches is granted by the address alone.
  HttpResult get(const std::string& target, const std::vector<std::string>& headers = {}) {
    return http_request(server_.port(), "GET", target, "", headers);
  }

  ServerProcess server_;
  std::string lea_, tom_, eve_;
};

TEST_F(StorageHttpTest, UploadsAndServesTheBytesWithoutAnyHeader) {
  const auto uploaded = upload(lea_, percent_encode(kLeaAvatar), kPicture, "image/png",
                               {"X-Cache-Control: public, max-age=31536000"});
  ASSERT_EQ(uploaded.status, 200) << uploaded.body;
  const auto answer = json::parse(uploaded.body);
  EXPECT_EQ(answer["name"], kLeaAvatar);
  EXPECT_EQ(answer["size"], kPicture.size());
  EXPECT_EQ(answer["contentType"], "image/png");
  EXPECT_EQ(answer["cacheControl"], "public, max-age=31536000");
  EXPECT_GT(answer["updated"]["$timestamp"]["seconds"].get<std::int64_t>(), 1'700'000'000);

  // A colleague of the same organisation gets the same address; it needs no Authorization.
  const auto target = download_target(tom_, kLeaAvatar);
  EXPECT_EQ(answer["downloadURL"].get<std::string>().substr(16), target);
  // Takes everything after "token=", so the token has to be the last parameter of the address.
  const auto token = target.substr(target.find("token=") + 6);
  // At six bits a character, 22 characters carry 132 bits, while 21 would carry only 126.
  EXPECT_GE(token.size(), 22U);  // at least 128 random bits

  const auto download = get(target);
  ASSERT_EQ(download.status, 200) << download.body;
  EXPECT_EQ(download.body, kPicture);
  EXPECT_EQ(header_value(download, "Content-Type"), "image/png");
  EXPECT_EQ(header_value(download, "Cache-Control"), "public, max-age=31536000");
  EXPECT_EQ(header_value(download, "Accept-Ranges"), "bytes");
  EXPECT_EQ(header_value(download, "X-Content-Type-Options"), "nosniff");
  EXPECT_FALSE(header_value(download, "Last-Modified").empty());
  const auto etag = header_value(download, "ETag");
  // Stops here when there is no tag, since the If-None-Match request at the end would then prove
  // nothing.
  ASSERT_FALSE(etag.empty());

  const auto head = http_request(server_.port(), "HEAD", target);
  EXPECT_EQ(head.status, 200);
  // HEAD announces the length a GET would send, although its own body is empty.
  EXPECT_EQ(header_value(head, "Content-Length"), std::to_string(kPicture.size()));
  EXPECT_TRUE(head.body.empty());

  EXPECT_EQ(get(target, {"If-None-Match: " + etag}).status, 304);
}

TEST_F(StorageHttpTest, ServesSingleByteRanges) {
  ASSERT_EQ(upload(lea_, percent_encode(kLeaAvatar), kPicture).status, 200);
  const auto target = download_target(lea_, kLeaAvatar);
  // 21 bytes: 11 of signature and 10 of text, so the last valid position is 20.
  const auto size = std::to_string(kPicture.size());
  struct Case {
    std::string range;
    int status;
    std::string body;
    std::string content_range;
  };
  // The last five bytes start at 21 - 5 = 16, and an end of 1000 is cut back to 20. Position 21 is
  // just past the end, so it gets 416 with only the total size. Two ranges in one request are not
  // split up: the whole object comes back with 200 and no Content-Range.
  const std::vector<Case> cases = {
      {"bytes=0-3", 206, kPicture.substr(0, 4), "bytes 0-3/" + size},
      {"bytes=8-", 206, kPicture.substr(8), "bytes 8-20/" + size},
      {"bytes=-5", 206, kPicture.substr(16), "bytes 16-20/" + size},
      {"bytes=5-1000", 206, kPicture.substr(5), "bytes 5-20/" + size},
      {"bytes=21-", 416, "", "bytes */" + size},
      {"bytes=0-1,4-5", 200, kPicture, ""},
  };
  for (const auto& c : cases) {
    const auto answer = get(target, {"Range: " + c.range});
    EXPECT_EQ(answer.status, c.status) << c.range;
    EXPECT_EQ(answer.body, c.body) << c.range;
    EXPECT_EQ(header_value(answer, "Content-Range"), c.content_range) << c.range;
  }
  // A range for an older version is ignored: the whole new content comes back.
  const auto stale = get(target, {"Range: bytes=0-3", "If-Range: \"old\""});
  EXPECT_EQ(stale.status, 200);
  EXPECT_EQ(stale.body, kPicture);
}

// Each probe gets the same status and code, so the answer does not tell a wrong token from an
// object that does not exist.
TEST_F(StorageHttpTest, WrongTokenMissingTokenAndMissingObjectAllAnswerNotFound) {
  ASSERT_EQ(upload(lea_, percent_encode(kLeaAvatar), kPicture).status, 200);
  const auto target = download_target(lea_, kLeaAvatar);
  const auto path = target.substr(0, target.find('?'));
  const auto token = target.substr(target.find("token=") + 6);
  const auto with_token = [](std::string address, const std::string& value) {
    address += "?token=";
    address += value;
    return address;
  };
  // The probes are no token, an empty one, a wrong one of the right length, a real one short of
  // its first character, and the real token on two other names. The equal length matters: a check
  // of size alone would let that one through.
  const std::vector<std::string> probes = {
      path,
      with_token(path, ""),
      with_token(path, std::string(token.size(), 'A')),
      with_token(path, token.substr(1)),
      with_token(path + "x", token),
      with_token("/v1/storage/o/" + percent_encode("orgs/acme/users/lea/avatar/../avatar/x.png"),
                 token),
  };
  for (const auto& probe : probes) {
    const auto answer = get(probe);
    EXPECT_EQ(answer.status, 404) << probe;
    EXPECT_EQ(error_code(answer), "not-found") << probe;
  }
}

// The address has to be asked for again after a replacement: the one handed out earlier stops
// working, even though the object's name is unchanged.
TEST_F(StorageHttpTest, ReplacingAnObjectRetiresItsOldAddress) {
  ASSERT_EQ(upload(lea_, percent_encode(kLeaAvatar), kPicture).status, 200);
  const auto old_target = download_target(lea_, kLeaAvatar);
  ASSERT_EQ(upload(lea_, percent_encode(kLeaAvatar), "new", "image/gif").status, 200);
  const auto new_target = download_target(lea_, kLeaAvatar);
  EXPECT_NE(old_target, new_target);
  EXPECT_EQ(get(old_target).status, 404);
  const auto fresh = get(new_target);
  EXPECT_EQ(fresh.body, "new");
  EXPECT_EQ(header_value(fresh, "Content-Type"), "image/gif");
}

TEST_F(StorageHttpTest, RefusesUploadsOutsideTheRules) {
  struct Case {
    std::string what;
    std::string token;
    std::string name;
    std::string content_type;
    int status;
    std::string code;
  };
  // In the "another organisation" row the path names eve herself but under acme, so the member
  // part matches and only the organisation can cause the refusal.
  const std::vector<Case> cases = {
      {"signed out", "", kLeaAvatar, "image/png", 401, "unauthenticated"},
      {"forged token", "abc.def.ghi", kLeaAvatar, "image/png", 401, "unauthenticated"},
      {"colleague's avatar", tom_, kLeaAvatar, "image/png", 403, "permission-denied"},
      {"another organisation", eve_, "orgs/acme/users/eve/avatar/a.png", "image/png", 403,
       "permission-denied"},
      {"outside the avatar folder", lea_, "orgs/acme/users/lea/a.png", "image/png", 403,
       "permission-denied"},
      {"not an image", lea_, "orgs/acme/users/lea/avatar/a.txt", "text/plain", 400,
       "invalid-argument"},
      {"html", lea_, "orgs/acme/users/lea/avatar/a.html", "text/html", 400, "invalid-argument"},
      {"no content type", lea_, kLeaAvatar, "", 400, "invalid-argument"},
  };
  for (const auto& c : cases) {
    const auto answer = upload(c.token, percent_encode(c.name), kPicture, c.content_type);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
    EXPECT_EQ(error_code(answer), c.code) << c.what;
  }
  // Four of the refused rows aimed at this very name, so a 404 shows that none of them left an
  // object there.
  EXPECT_EQ(ask_url(lea_, kLeaAvatar).status, 404);  // nothing was stored
}

TEST_F(StorageHttpTest, RefusesHostileNamesAndWritesNothing) {
  // Some names are written already escaped because percent_encode leaves dots alone and could not
  // produce %2E%2E. The byte FF never occurs in valid UTF-8, and the long name comes to 27 + 1000
  // + 4 = 1031 bytes.
  const std::vector<std::string> encoded_names = {
      percent_encode("orgs/acme/users/lea/avatar/../../../../../../tmp/escaped.png"),
      "orgs%2Facme%2Fusers%2Flea%2Favatar%2F%2E%2E%2F%2E%2E%2Ftom%2Favatar%2Fa.png",
      percent_encode("orgs/acme/users/lea/avatar/.."),
      percent_encode("orgs/acme/users/lea/avatar//a.png"),
      percent_encode("/orgs/acme/users/lea/avatar/a.png"),
      percent_encode("orgs/acme/users/lea/avatar/"),
      percent_encode("orgs/acme/users/lea/avatar/..\\..\\a.png"),
      "orgs%2Facme%2Fusers%2Flea%2Favatar%2Fa%00.png",
      "orgs%2Facme%2Fusers%2Flea%2Favatar%2Fa%0D%0A.png",
      "orgs%2Facme%2Fusers%2Flea%2Favatar%2F%FF.png",
      percent_encode("orgs/acme/users/lea/avatar/" + std::string(1000, 'a') + ".png"),
      "",
  };
  for (const auto& name : encoded_names) {
    const auto answer = upload(lea_, name, kPicture);
    // 400 and not 403: the name is refused for its form, before the question of who may write
    // there decides the answer.
    EXPECT_EQ(answer.status, 400) << name;
    EXPECT_EQ(error_code(answer), "invalid-argument") << name;
  }
  // Here the parameter is missing altogether, while the last name in the list above is present but
  // empty.
  const auto no_name = http_request(server_.port(), "POST", "/v1/storage/upload", kPicture,
                                    {"Authorization: Bearer " + lea_, "Content-Type: image/png"});
  EXPECT_EQ(error_code(no_name), "invalid-argument");
  EXPECT_EQ(ask_url(lea_, "orgs/acme/users/lea/avatar/../x.png").status, 400);
  EXPECT_FALSE(fs::exists("/tmp/escaped.png"));
  const auto blobs = server_.data_dir() / "storage" / "blobs";
  // is_empty throws when the folder does not exist, so this also needs the server to have created
  // it without any successful upload.
  EXPECT_TRUE(fs::is_empty(blobs));
}

TEST_F(StorageHttpTest, TakesWhatThePathAllowsAndRefusesOneByteMore) {
  const std::string largest(kTenMiB, 'x');
  const auto accepted = upload(lea_, percent_encode(kLeaAvatar), largest, "image/jpeg");
  ASSERT_EQ(accepted.status, 200) << accepted.body;
  EXPECT_EQ(json::parse(accepted.body)["size"], kTenMiB);
  // Asking for the final byte alone shows that the end of the file was stored, without sending ten
  // mebibytes back.
  EXPECT_EQ(get(download_target(lea_, kLeaAvatar), {"Range: bytes=-1"}).body, "x");

  // Refused from the announced length, before the body is read.
  const auto refused = upload(lea_, percent_encode("orgs/acme/users/lea/avatar/big.jpg"), "",
                              "image/jpeg", {"Content-Length: " + std::to_string(kTenMiB + 1)});
  // The body passed is empty, so the announced length is the only sign of the size. The status is
  // 413, yet the error code is still invalid-argument.
  EXPECT_EQ(refused.status, 413);
  EXPECT_EQ(error_code(refused), "invalid-argument");

  // A path that takes larger files (a cagnotte's video) takes them past the usual limit, up to
  // its own, and refuses more from the announced length too.
  const std::string clip = "orgs/acme/teamGifts/t1/contributions/lea/clip.mp4";
  // Twelve mebibytes lie between the avatar limit of ten and this path's limit of fifty, so
  // success shows that the limit depends on the path.
  const std::string twelve_mib(kTenMiB + std::size_t{2} * 1024 * 1024, 'v');
  const auto video = upload(lea_, percent_encode(clip), twelve_mib, "video/mp4");
  EXPECT_EQ(video.status, 200) << video.body;
  const auto too_long =
      upload(lea_, percent_encode(clip), "", "video/mp4",
             {"Content-Length: " + std::to_string(std::size_t{50} * 1024 * 1024 + 1)});
  EXPECT_EQ(too_long.status, 413);
}

TEST_F(StorageHttpTest, EachMemberKeepsAtMostFiftyMebibytes) {
  const std::string folder = "orgs/acme/users/lea/avatar/";
  // Just under the limit for one file, so that five fit the quota with a little room left: 5 *
  // 10,484,736 = 52,423,680 of 52,428,800 bytes, leaving 5,120. The 8,192 bytes of the small file
  // no longer fit.
  const std::string large(kTenMiB - 1024, 'x');
  const std::string small(std::size_t{8} * 1024, 'y');
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(upload(lea_, percent_encode(folder + "a" + std::to_string(i) + ".png"), large).status,
              200)
        << i;
  }
  // Past the quota: refused clearly, and nothing stored.
  const auto refused = upload(lea_, percent_encode(folder + "a6.png"), small);
  EXPECT_EQ(refused.status, 429);
  const auto error = json::parse(refused.body)["error"];
  EXPECT_EQ(error["code"], "resource-exhausted");
  EXPECT_EQ(error["details"]["quotaBytes"], 50 * 1024 * 1024);
  EXPECT_EQ(error["details"]["usedBytes"], 5 * large.size());
  EXPECT_EQ(error_code(ask_url(lea_, folder + "a6.png")), "not-found");

  // Replacing a file counts only its new bytes; another member has a quota of their own.
  EXPECT_EQ(upload(lea_, percent_encode(folder + "a1.png"), small).status, 200);
  // The same upload that was refused now fits: with a1 shrunk, usage is 4 * 10,484,736 + 8,192 =
  // 41,947,136 bytes.
  EXPECT_EQ(upload(lea_, percent_encode(folder + "a6.png"), small).status, 200);
  EXPECT_EQ(upload(tom_, percent_encode("orgs/acme/users/tom/avatar/t.png"), large).status, 200);
}

TEST_F(StorageHttpTest, DownloadAddressesAreForMembersOfTheOrganisation) {
  ASSERT_EQ(upload(lea_, percent_encode(kLeaAvatar), kPicture).status, 200);
  // The object exists at this point, so the refusal comes from eve's organisation and not from a
  // missing file.
  EXPECT_EQ(error_code(ask_url(eve_, kLeaAvatar)), "permission-denied");
  EXPECT_EQ(error_code(ask_url(lea_, "orgs/acme/users/lea/avatar/none.png")), "not-found");
  // Sent directly because ask_url always adds an Authorization header.
  const auto anonymous = http_request(server_.port(), "POST", "/v1/storage/downloadUrl",
                                      json{{"name", kLeaAvatar}}.dump());
  EXPECT_EQ(anonymous.status, 401);
  EXPECT_EQ(error_code(anonymous), "unauthenticated");
}

TEST_F(StorageHttpTest, AcknowledgedUploadsSurviveAKilledServer) {
  ASSERT_EQ(upload(lea_, percent_encode(kLeaAvatar), kPicture).status, 200);
  const auto target = download_target(lea_, kLeaAvatar);
  // SIGKILL cannot be caught, so no shutdown code gets to write anything out. The address was
  // issued before the kill, so its token must survive as well as the bytes.
  server_.stop(SIGKILL);
  server_.restart();
  const auto download = get(target);
  EXPECT_EQ(download.status, 200);
  EXPECT_EQ(download.body, kPicture);
}

TEST_F(StorageHttpTest, DeletingAnAccountRemovesItsFilesOnly) {
  {
    // Opened on the running server's data folder, in a block of its own so that the handle is gone
    // before the requests begin.
    auto platform = admin::Platform::open({server_.data_dir(), std::nullopt});
    ASSERT_TRUE(platform.ok()) << platform.status().message();
    // The account is given the id "lea", the same one lea_ was minted for, so the deletion request
    // below refers to this account.
    auto created = platform.value()->accounts().create(
        {"lea@exemple.fr", "bon-mot-de-passe", {{"orgId", "acme"}}, std::string("lea")});
    ASSERT_TRUE(created.ok()) << created.status().message();
  }
  const std::string tom_avatar = "orgs/acme/users/tom/avatar/a.png";
  ASSERT_EQ(upload(lea_, percent_encode(kLeaAvatar), kPicture).status, 200);
  ASSERT_EQ(upload(tom_, percent_encode(tom_avatar), kPicture).status, 200);
  // Both addresses are taken while both files exist, so the 404 for one and the 200 for the other
  // afterwards show the effect of the deletion alone.
  const auto lea_target = download_target(lea_, kLeaAvatar);
  const auto tom_target = download_target(tom_, tom_avatar);

  const auto deleted =
      http_request(server_.port(), "POST", "/functions/deleteMyAccount", R"({"data":{}})",
                   {"Authorization: Bearer " + lea_, "Content-Type: application/json"});
  ASSERT_EQ(deleted.status, 200) << deleted.body;

  EXPECT_EQ(get(lea_target).status, 404);
  EXPECT_EQ(get(tom_target).status, 200);
}

}  // namespace
}  // namespace quorvel::testing
