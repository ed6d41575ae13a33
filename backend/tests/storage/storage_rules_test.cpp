// Who may write which file: own avatar folder only, images only, within the size limit.
#include "storage/storage_rules.h"

#include "storage/printable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace quorvel::storage {
namespace {

// Calls the storage rules directly, with no server and no stored files. Each UploadCase row goes
// through check_upload, and its outcome is compared as text, with "" for allowed. The tests after
// the table cover who may ask for a download address and how a content type is normalised. Callers
// come from this helper: no organisation means signed in without one, while an absent caller means
// signed out.
auth::Caller member(std::string uid, std::optional<std::string> org = "acme") {
  return auth::Caller{std::move(uid), std::move(org)};
}

struct UploadCase {
  std::string what;
  std::optional<auth::Caller> caller;
  std::string name;
  std::string content_type;
  std::uint64_t size;
  std::string expected;  // "" when allowed
};

// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as
// UploadCase.
void PrintTo(const UploadCase& c, std::ostream* out) { *out << printable(c.what); }

class UploadRuleTest : public ::testing::TestWithParam<UploadCase> {};

TEST_P(UploadRuleTest, Decides) {
  const auto& c = GetParam();
  const auto status = check_upload(c.caller, c.name, c.content_type, c.size);
  EXPECT_EQ(status.ok() ? "" : code_name(status.code()), c.expected) << c.what;
}

const std::string kAvatar = "orgs/acme/users/lea/avatar/avatar_1.png";

// Most refusals change one thing from the accepted first row, so the expected code points at that
// one rule. The size limit is inclusive: kMaxAvatarBytes passes and one more byte fails. SVG is
// refused although its type starts with "image/", so a prefix check would not be enough.
INSTANTIATE_TEST_SUITE_P(
    Uploads, UploadRuleTest,
    ::testing::Values(
        UploadCase{"own avatar", member("lea"), kAvatar, "image/png", 100, ""},
        UploadCase{"every image type", member("lea"), kAvatar, "image/webp", 1, ""},
        UploadCase{"deeper below avatar", member("lea"), "orgs/acme/users/lea/avatar/a/b.gif",
                   "image/gif", 1, ""},
        UploadCase{"exactly the limit", member("lea"), kAvatar, "image/jpeg", kMaxAvatarBytes, ""},
        UploadCase{"one byte over", member("lea"), kAvatar, "image/jpeg", kMaxAvatarBytes + 1,
                   "invalid-argument"},
        UploadCase{"not an image", member("lea"), kAvatar, "text/html", 1, "invalid-argument"},
        UploadCase{"svg can carry scripts", member("lea"), kAvatar, "image/svg+xml", 1,
                   "invalid-argument"},
        UploadCase{"signed out", std::nullopt, kAvatar, "image/png", 1, "unauthenticated"},
        UploadCase{"colleague's folder", member("tom"), kAvatar, "image/png", 1,
                   "permission-denied"},
        UploadCase{"other organisation", member("lea", "globex"), kAvatar, "image/png", 1,
                   "permission-denied"},
        UploadCase{"no organisation", member("lea", std::nullopt), kAvatar, "image/png", 1,
                   "permission-denied"},
        UploadCase{"folder itself", member("lea"), "orgs/acme/users/lea/avatar", "image/png", 1,
                   "permission-denied"},
        UploadCase{"outside avatar", member("lea"), "orgs/acme/users/lea/notes/a.png", "image/png",
                   1, "permission-denied"},
        UploadCase{"unknown root", member("lea"), "public/a.png", "image/png", 1,
                   "permission-denied"}));

// Reading is wider than writing: tom gets an address for lea's avatar here, while the table above
// refuses his upload to it.
TEST(DownloadUrlRuleTest, MembersOfTheOrganisationOnly) {
  EXPECT_TRUE(check_download_url(member("tom"), kAvatar).ok());
  EXPECT_EQ(code_name(check_download_url(member("eve", "globex"), kAvatar).code()),
            "permission-denied");
  EXPECT_EQ(code_name(check_download_url(member("tom", std::nullopt), kAvatar).code()),
            "permission-denied");
  EXPECT_EQ(code_name(check_download_url(std::nullopt, kAvatar).code()), "unauthenticated");
  // A path outside any organisation is refused even to a signed-in member.
  EXPECT_EQ(code_name(check_download_url(member("lea"), "public/a.png").code()),
            "permission-denied");
}

TEST(ContentTypeTest, IgnoresCaseParametersAndSpaces) {
  // The result is lower case, without the outer spaces, the space before the semicolon, or the
  // parameter after it.
  EXPECT_EQ(normalise_content_type(" Image/PNG ; charset=x"), "image/png");
  EXPECT_EQ(normalise_content_type(""), "");
}

}  // namespace
}  // namespace quorvel::storage
