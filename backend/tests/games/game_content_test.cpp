// The shipped game content: every theme the scheduling form offers has enough questions for the
// longest game and its sudden-death spares, answers are where the items say, seeds repeat, recent
// questions are avoided, and the synthesised audio is a playable WAV of the asked length.
#include "domains/games/game_content.h"
#include "domains/games/track_audio.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvel::domains::games {
namespace {

// Each test asks shipped_content() for the content afresh, draws from it by theme, count, seed and
// a set of ids to avoid, and judges the returned items, so no state passes from one test to the
// next. Quiz questions and music tracks share one shape: four options and an index that must still
// point at the right one. The audio test feeds drawn tracks back into the content and reads the
// bytes it gets.
constexpr int kLongestGame = 20 + 3;  // 20 questions and 3 sudden-death spares

TEST(GameContent, EveryQuizThemeFillsTheLongestGameWithDistinctWellFormedQuestions) {
  const auto content = shipped_content();
  const std::vector<std::string> labels = {"Culture générale",
                                           "Sciences",
                                           "Géographie",
                                           "Économie",
                                           "Sport",
                                           "Cinéma",
                                           "Histoire",
                                           "Musique",
                                           "Nature",
                                           "Littérature",
                                           "Art",
                                           "Gastronomie",
                                           "Tech",
                                           "Jeux vidéo",
                                           "Animaux"};
  // The count makes the list complete: a sixteenth theme fails here until its label is added, so
  // the loop below cannot pass over it.
  ASSERT_EQ(content->quiz_themes().size(), labels.size());
  for (const auto& label : labels) {
    SCOPED_TRACE(label);
    const auto items = content->quiz(label, kLongestGame, 42, {});
    ASSERT_TRUE(items.ok()) << items.status().message();
    std::set<std::string> ids;
    for (const auto& item : *items) {
      ids.insert(item.id);
      EXPECT_FALSE(item.prompt.empty());
      EXPECT_GE(item.correct_index, 0);
      EXPECT_LT(item.correct_index, 4);
      // The set folds equal choices together, so a repeated one would leave fewer than four.
      EXPECT_EQ(std::set<std::string>(item.choices.begin(), item.choices.end()).size(), 4U);
    }
    // A question drawn twice adds no id, so 23 ids mean 23 different questions.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kLongestGame));
  }
  // An unknown theme and a known one with too few questions give different codes. The lower-case
  // key finds its theme just as the label does above.
  EXPECT_EQ(content->quiz("Astrologie", 5, 1, {}).status().code(), Code::kNotFound);
  EXPECT_EQ(content->quiz("sciences", 500, 1, {}).status().code(), Code::kResourceExhausted);
}

TEST(GameContent, TheAnswerFollowsItsChoiceWhenTheChoicesAreShuffled) {
  // The bank's first sciences question: the symbol of gold.
  const auto content = shipped_content();
  int found = 0;
  for (std::uint64_t seed = 0; seed < 40; ++seed) {
    const auto items = content->quiz("sciences", 24, seed, {});
    for (const auto& item : *items) {
      if (item.id != "sciences-1") continue;
      ++found;
      EXPECT_EQ(item.choices[static_cast<std::size_t>(item.correct_index)], "Au");
    }
  }
  // The total keeps the loop from passing without a check: each of the 40 draws must hold the gold
  // question exactly once.
  EXPECT_EQ(found, 40);
}

TEST(GameContent, SeedsRepeatAndRecentQuestionsWaitTheirTurn) {
  const auto content = shipped_content();
  const auto first = *content->quiz("Histoire", 10, 7, {});
  const auto again = *content->quiz("Histoire", 10, 7, {});
  std::set<std::string> used;
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].id, again[i].id);
    used.insert(first[i].id);
  }
  // The first test shows at least 23 questions in this theme, so with 10 used at least 13 fresh
  // ones remain for the 10 asked.
  const auto fresh = content->quiz("Histoire", 10, 8, used);
  for (const auto& item : *fresh) {
    EXPECT_FALSE(used.contains(item.id)) << item.id;
  }
  // Fewer fresh questions than asked: the recent ones fill the rest.
  EXPECT_EQ(content->quiz("Histoire", 22, 9, used)->size(), 22U);
}

TEST(GameContent, EveryMusicThemeHasTracksWithFourTitleOptions) {
  const auto content = shipped_content();
  // The loop walks the content's own list, so without this count an empty list would pass.
  ASSERT_EQ(content->music_themes().size(), 13U);
  for (const auto& theme : content->music_themes()) {
    SCOPED_TRACE(theme.key);
    const auto tracks = content->tracks(theme.key, kLongestGame, 3, {});
    ASSERT_TRUE(tracks.ok()) << tracks.status().message();
    for (const auto& track : *tracks) {
      EXPECT_EQ(track.options[static_cast<std::size_t>(track.correct_index)], track.title);
      EXPECT_EQ(std::set<std::string>(track.options.begin(), track.options.end()).size(), 4U);
      EXPECT_TRUE(track.artwork_url.starts_with("data:image/svg+xml,"));
      EXPECT_FALSE(track.artist.empty());
    }
  }
}

TEST(GameContent, AudioIsAWavOfTheAskedLengthAndDiffersBetweenTracks) {
  const auto content = shipped_content();
  const auto tracks = *content->tracks("80s", 2, 1, {});
  const auto first = content->audio(tracks[0], 12);
  const auto second = content->audio(tracks[1], 12);
  ASSERT_EQ(first.substr(0, 4), "RIFF");
  EXPECT_EQ(first.substr(8, 8), "WAVEfmt ");
  // A 44-byte header, then one byte per sample, so 12 seconds take 12 times the sample rate.
  EXPECT_EQ(first.size(), 44U + (12U * kAudioSampleRate));
  EXPECT_NE(first, second);
  EXPECT_EQ(first, content->audio(tracks[0], 12));
  // Not silence: the samples keep well away from the middle on average.
  double power = 0;
  for (std::size_t i = 44; i < first.size(); ++i) {
    // Samples are unsigned bytes centred between 0 and 255. Without the cast, bytes above 127
    // would read as negative where char is signed.
    const double sample = static_cast<unsigned char>(first[i]) - 127.5;
    power += sample * sample;
  }
  // Mean square against 20 squared asks for a root mean square above 20 without taking the root. A
  // flat run of 128 would give only 0.25.
  EXPECT_GT(power / static_cast<double>(first.size() - 44), 20.0 * 20.0);
}

}  // namespace
}  // namespace quorvel::domains::games
