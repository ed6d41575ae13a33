/*
 * Checks the packing of files into one blob and reading them back. PackAssets builds the blob,
 * AssetPack::Open validates its structure and Read returns a file's contents, so damage can show
 * up at either of the last two steps.
 */
#include "core/asset_pack.h"

#include <gtest/gtest.h>

namespace quorvel::host {
namespace {

TEST(AssetPackTest, RoundTripsEveryFileWhateverTheOrder) {
  std::string big(100000, 'x');
  // The length is given because the text starts with a null byte, which would otherwise end it at
  // once.
  std::string binary("\0\x01\xff\x7f", 4);
  std::string blob = PackAssets({{"manager/live.html", "<p>live</p>"},
                                 {"index.html", "<p>entrée</p>"},
                                 {"assets/app.js", big},
                                 {"sounds/empty.mp3", ""},
                                 {"img.png", binary}},
                                3);
  auto pack = AssetPack::Open(blob);
  ASSERT_TRUE(pack.has_value());
  EXPECT_EQ(pack->size(), 5u);
  EXPECT_EQ(pack->Read("index.html"), "<p>entrée</p>");
  EXPECT_EQ(pack->Read("manager/live.html"), "<p>live</p>");
  EXPECT_EQ(pack->Read("assets/app.js"), big);
  EXPECT_EQ(pack->Read("sounds/empty.mp3"), "");
  EXPECT_EQ(pack->Read("img.png"), binary);
  // "manager" is only the start of a stored path, not an entry.
  EXPECT_FALSE(pack->Contains("manager"));
  EXPECT_FALSE(pack->Read("missing.html").has_value());
  EXPECT_LT(blob.size(), big.size() / 10) << "files are stored compressed";
}

TEST(AssetPackTest, RefusesBlobsThatAreNotPacks) {
  std::string blob = PackAssets({{"index.html", "<p>hello</p>"}}, 3);
  EXPECT_FALSE(AssetPack::Open("").has_value());
  EXPECT_FALSE(AssetPack::Open("QVPK").has_value());
  EXPECT_FALSE(AssetPack::Open("XXXX" + blob.substr(4)).has_value());
  for (size_t cut : {8u, 12u, 20u}) {
    EXPECT_FALSE(AssetPack::Open(blob.substr(0, cut)).has_value()) << "cut at " << cut;
  }
  // Data cut short: the index points past the end.
  EXPECT_FALSE(AssetPack::Open(blob.substr(0, blob.size() - 1)).has_value());
}

TEST(AssetPackTest, CorruptDataReadsAsAbsent) {
  std::string blob = PackAssets({{"index.html", std::string(1000, 'a')}}, 3);
  // XOR with a nonzero value is certain to change the byte. The blob keeps its length, so Open
  // still accepts it and the damage shows only in Read.
  blob[blob.size() - 3] ^= 0x5a;
  auto pack = AssetPack::Open(blob);
  ASSERT_TRUE(pack.has_value());
  EXPECT_FALSE(pack->Read("index.html").has_value());
}

}  // namespace
}  // namespace quorvel::host
