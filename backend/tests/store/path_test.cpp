// Resource paths and generated ids.
#include "store/path.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvel::store {
namespace {

// Checks how resource paths are parsed, which byte sequences count as UTF-8, and what generated
// ids look like. Paths alternate between collection and document, so an even number of segments
// names a document and an odd number a collection.
TEST(Path, AcceptsDocumentsAndCollections) {
  auto document = parse_document_path("orgs/o1/users/u1");
  ASSERT_TRUE(document.ok());
  EXPECT_EQ(document->collection(), "orgs/o1/users");
  EXPECT_EQ(document->id(), "u1");
  EXPECT_TRUE(parse_collection_path("orgs/o1/checkins").ok());
  EXPECT_TRUE(parse_document_path("orgs/o1/checkins/u1_2025-W07").ok());
  EXPECT_TRUE(parse_document_path("a/😀 é").ok());
}

TEST(Path, RefusesBadPaths) {
  // The explicit length of 5 keeps the NUL and what follows it; a plain literal would end at
  // "a/b". The lone C3 byte starts a two-byte character that never finishes.
  const std::vector<std::string> bad{"",
                                     "/orgs",
                                     "orgs/",
                                     "orgs//o1",
                                     "orgs/./x",
                                     "orgs/../x",
                                     "orgs/__x__",
                                     std::string("a/b\0c", 5),
                                     "a/\x01",
                                     "a/\xc3",
                                     "a/" + std::string(300, 'x'),
                                     std::string(1100, 'a')};
  for (const auto& text : bad) EXPECT_FALSE(parse_path(text).ok()) << text;
  // One segment is a collection and two are a document, so each parser refuses the other's kind.
  EXPECT_FALSE(parse_document_path("orgs").ok());
  EXPECT_FALSE(parse_collection_path("orgs/o1").ok());
}

TEST(Path, Utf8Validation) {
  EXPECT_TRUE(is_valid_utf8("héllo 😀"));
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));  // beyond U+10FFFF
}

TEST(Path, GeneratedIdsAreTwentyLettersAndDigits) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto id = generate_id();
    ASSERT_EQ(id.size(), 20U);
    for (const char c : id) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so a full count means that no id came up twice.
  EXPECT_EQ(seen.size(), 1000U);
}

}  // namespace
}  // namespace quorvel::store
