// Mention tokens as the composer writes them, and the length rule of wall texts.
#include "domains/wall/wall_text.h"

#include <gtest/gtest.h>

namespace quorvel::domains::wall {
namespace {

using Names = std::vector<std::string>;

TEST(WallText, FindsMentionTokens) {
  struct Case {
    const char* text;
    Names people;
    Names services;
  };
  // Underscores in a token become spaces in the name, a comma or exclamation mark ends it, and
  // `service_` sends the rest to the services list. An @ inside an e-mail address gives no
  // mention, and a repeated mention is listed once.
  const std::vector<Case> cases = {
      {"@Léa_Dubois", {"Léa Dubois"}, {}},
      {"Bravo @Léa_Dubois, et @Marc!", {"Léa Dubois", "Marc"}, {}},
      {"@service_Ventes_France go", {}, {"Ventes France"}},
      {"écrire à lea@example.fr", {}, {}},
      {"@Léa_Dubois @Léa_Dubois", {"Léa Dubois"}, {}},
      {"ligne\n@Marc_Petit", {"Marc Petit"}, {}},
      {"seul @ ici", {}, {}},
      {"#game_abc123_Quiz @Nora", {"Nora"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto found = mentions_in(c.text);
    EXPECT_EQ(found.people, c.people);
    EXPECT_EQ(found.services, c.services);
  }
}

TEST(WallText, CountsCharactersNotBytes) {
  std::string emoji;
  // "é" takes two bytes in UTF-8, so this text is 140 characters but 280 bytes; it passes only if
  // characters are counted.
  for (int i = 0; i < 140; ++i) emoji += "é";
  EXPECT_TRUE(is_valid_content(emoji));
  // One more character makes 141, which is over the limit.
  EXPECT_FALSE(is_valid_content(emoji + "x"));
  EXPECT_FALSE(is_valid_content(" padded"));
  EXPECT_FALSE(is_valid_content(std::string("bell\x07")));
  EXPECT_TRUE(is_valid_content("deux\nlignes"));
  EXPECT_TRUE(is_valid_content(""));
}

}  // namespace
}  // namespace quorvel::domains::wall
