/*
 * Checks how a requested path is mapped to a file of the web export and how percent sequences are
 * decoded. ResolveAssetPath gets the path and a function that tells whether a file exists, so the
 * tests can use small invented exports.
 */
#include "core/asset_lookup.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quorvel::host {
namespace {

// The transparent comparator lets count take a string_view without building a string. The set
// holds both manager/live.html and files below manager/live/, so a page and a folder share a name.
const std::set<std::string, std::less<>> kExport = {
    "index.html",        "dashboard.html",   "history.html",
    "manager/live.html", "manager/live.txt", "manager/live/a.txt",
    "docs/index.html",   "assets/app-1.js",  "sounds/celebration.mp3",
    "été.html",          "a b.html",         "404.html",
};

bool InExport(std::string_view path) { return kExport.count(path) > 0; }

struct LookupCase {
  const char* url_path;
  const char* served;
};

TEST(AssetLookupTest, ServesTheExpectedFile) {
  // One trailing slash is ignored, but "/history//" matches nothing. Decoding comes before the
  // lookup: "%2F" acts as a slash, and "%C3%A9" is the UTF-8 form of é. "/404" finds its file
  // because it is asked for by name.
  const LookupCase cases[] = {{"/", "index.html"},
                              {"", "index.html"},
                              {"/index.html", "index.html"},
                              {"/history", "history.html"},
                              {"/history/", "history.html"},
                              {"/dashboard", "dashboard.html"},
                              {"/manager/live", "manager/live.html"},
                              {"/manager/live.txt", "manager/live.txt"},
                              {"/manager/live/a.txt", "manager/live/a.txt"},
                              {"/docs", "docs/index.html"},
                              {"/docs/", "docs/index.html"},
                              {"/assets/app-1.js", "assets/app-1.js"},
                              {"/sounds/celebration.mp3", "sounds/celebration.mp3"},
                              {"/%C3%A9t%C3%A9", "été.html"},
                              {"/a%20b", "a b.html"},
                              {"/manager%2Flive", "manager/live.html"},
                              // No match: the entry page, never 404.html.
                              {"/no-such-page", "index.html"},
                              {"/manager/nothing", "index.html"},
                              {"/history//", "index.html"},
                              {"/%zz", "index.html"},
                              {"/404", "404.html"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveAssetPath(c.url_path, InExport), c.served) << c.url_path;
  }
}

TEST(AssetLookupMissingEntryTest, FailsOnlyWithoutIndexHtml) {
  // A page that exists is found without index.html; only the fallback needs it, and without it the
  // result is empty.
  auto only_history = [](std::string_view p) { return p == "history.html"; };
  EXPECT_EQ(ResolveAssetPath("/history", only_history), "history.html");
  EXPECT_FALSE(ResolveAssetPath("/", only_history).has_value());
  EXPECT_FALSE(ResolveAssetPath("/no-such-page", only_history).has_value());
}

// Hex digits may be in either case. Incomplete or invalid sequences stay as written, and a decoded
// percent sign is kept as plain text.
TEST(PercentDecodeTest, DecodesValidSequencesAndKeepsTheRest) {
  EXPECT_EQ(PercentDecode("a%20b%2fc"), "a b/c");
  EXPECT_EQ(PercentDecode("%"), "%");
  EXPECT_EQ(PercentDecode("%4"), "%4");
  EXPECT_EQ(PercentDecode("%G1x"), "%G1x");
  EXPECT_EQ(PercentDecode("100%25"), "100%");
}

}  // namespace
}  // namespace quorvel::host
