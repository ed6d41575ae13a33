// Questions of the live games, behind one interface: the shipped content (a French quiz bank and
// a catalogue of synthesised blind-test tracks, under backend/content/) or, in a deployment, a
// licensed catalogue or a question generator that implements the same calls.
#pragma once

#include "common/status.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quorvel::domains::games {

struct QuizItem {
  std::string id;  // stable across releases: used to avoid repeating a question
  std::string prompt;
  std::array<std::string, 4> choices;
  int correct_index = 0;
  std::string explanation;
};

struct TrackItem {
  std::string id;  // stable: the audio is synthesised from it
  std::string title;
  std::string artist;
  std::array<std::string, 4> options;  // four titles of the same theme, the track's among them
  int correct_index = 0;
  std::string artwork_url;  // an image address (the shipped content draws an SVG data address)
};

struct ThemeLabel {
  std::string key;
  std::string label;
};

class GameContent {
 public:
  virtual ~GameContent() = default;

  // The quiz themes and the music themes, as the scheduling form offers them.
  [[nodiscard]] virtual std::vector<ThemeLabel> quiz_themes() const = 0;
  [[nodiscard]] virtual std::vector<ThemeLabel> music_themes() const = 0;

  // `count` distinct questions of the theme (a key, or its label; "mixed" takes every theme),
  // chosen by `seed`, leaving out the ids of `avoid` while enough others remain. not-found for an
  // unknown theme, resource-exhausted when the theme has fewer than `count` questions.
  [[nodiscard]] virtual Result<std::vector<QuizItem>> quiz(
      const std::string& theme, int count, std::uint64_t seed,
      const std::set<std::string>& avoid) const = 0;
  // The same for blind-test tracks of a music theme key.
  [[nodiscard]] virtual Result<std::vector<TrackItem>> tracks(
      const std::string& theme, int count, std::uint64_t seed,
      const std::set<std::string>& avoid) const = 0;
  // The track's audio extract: a WAV file of about `seconds` seconds.
  [[nodiscard]] virtual std::string audio(const TrackItem& track, int seconds) const = 0;
};

// The content shipped with the product.
std::shared_ptr<const GameContent> shipped_content();

// The shipped quiz bank and catalogue as JSON texts (one per theme file, and the catalogue).
const std::vector<const char*>& shipped_quiz_files();
const char* shipped_track_catalogue();

}  // namespace quorvel::domains::games
