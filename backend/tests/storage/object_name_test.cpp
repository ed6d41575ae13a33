// Object names that could leave their folder, or are not text, are refused.
#include "storage/object_name.h"

#include "storage/printable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace quorvel::storage {
namespace {

// A name of `bytes` bytes made of 200-byte segments.
std::string name_of_length(std::size_t bytes) {
  std::string name;
  // For 1024 bytes this gives five full segments with their four slashes, 1004 bytes, then a slash
  // and 19 more. A multiple of 201 would end in a slash, so avoid those lengths when a valid name
  // is wanted.
  while (name.size() < bytes) {
    if (!name.empty()) name += '/';
    name += std::string(std::min<std::size_t>(200, bytes - name.size()), 'a');
  }
  return name;
}

struct NameCase {
  std::string name;
  bool valid;
};

// Only the first 40 bytes are shown, so the length is what tells the 1024-byte and 1025-byte names
// apart.
void PrintTo(const NameCase& c, std::ostream* out) {
  *out << c.name.size() << "-byte name " << (c.valid ? "accepted" : "refused") << " "
       << printable(c.name.substr(0, 40));
}

class ObjectNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ObjectNameTest, AcceptsPlainNamesOnly) {
  const auto& [name, valid] = GetParam();
  const auto status = check_object_name(name);
  EXPECT_EQ(status.ok(), valid) << name;
  if (!status.ok()) EXPECT_EQ(code_name(status.code()), "invalid-argument");
}

// The limits are tested from both sides: 1024 bytes pass and 1025 do not, while the 256-byte
// segment is refused although its whole name is only 258 bytes. Dots are refused only when they
// form a whole segment, so "a..b" and ".hidden" pass. The name with a NUL needs its explicit
// length of 13, since a plain literal would stop at the NUL and become the valid "orgs/acme/a".
INSTANTIATE_TEST_SUITE_P(
    Names, ObjectNameTest,
    ::testing::Values(NameCase{"orgs/acme/users/u1/avatar/avatar_1739750400000.png", true},
                      NameCase{"orgs/acme/users/u1/avatar/photo de Léa 😀.JPG", true},
                      NameCase{"a..b/.hidden/x.", true}, NameCase{name_of_length(1024), true},
                      NameCase{"", false}, NameCase{name_of_length(1025), false},
                      NameCase{std::string(256, 'a') + "/x", false}, NameCase{"/orgs/acme", false},
                      NameCase{"orgs/acme/", false}, NameCase{"orgs//acme", false},
                      NameCase{"orgs/acme/users/u1/avatar/../../u2/avatar/x.png", false},
                      NameCase{"orgs/./acme", false}, NameCase{"..", false},
                      NameCase{"orgs/acme/..\\..\\etc\\passwd", false},
                      NameCase{std::string("orgs/acme/a\0b", 13), false},
                      NameCase{"orgs/acme/a\r\nb", false}, NameCase{"orgs/acme/\x7f", false},
                      NameCase{"orgs/acme/\xff.png", false},
                      NameCase{"orgs/acme/\xc0\xaf.png", false},        // overlong "/"
                      NameCase{"orgs/acme/\xed\xa0\x80.png", false}));  // UTF-16 surrogate

// A prefix must end in a slash, the opposite of an object name, which is refused with one.
TEST(ObjectPrefixTest, NeedsAFolderOfValidSegments) {
  EXPECT_TRUE(check_object_prefix("orgs/acme/users/u1/").ok());
  EXPECT_FALSE(check_object_prefix("").ok());
  EXPECT_FALSE(check_object_prefix("/").ok());
  EXPECT_FALSE(check_object_prefix("orgs/acme").ok());
  EXPECT_FALSE(check_object_prefix("orgs/../").ok());
}

}  // namespace
}  // namespace quorvel::storage
