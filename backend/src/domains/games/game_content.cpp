/*
 * Loads the shipped questions and music catalogue once and draws a game's items from them by seed.
 * quiz() and tracks() gather a theme's candidates, check that there are enough, let pick() choose,
 * then place the right answer with a second Shuffler, so the same theme, count, seed and avoided
 * ids give the same items in the same order. Tracks are not listed in the catalogue but built from
 * title halves and artists, and audio() finds a track's style from its id. Nothing changes after
 * construction.
 */
#include "domains/games/game_content.h"

#include "domains/games/track_audio.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace quorvel::domains::games {

namespace {

// Fisher–Yates over splitmix64, so that a seed picks the same questions on every platform.
class Shuffler {
 public:
  explicit Shuffler(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
  }
  template <typename T>
  void shuffle(std::vector<T>& items) {
    // Goes from the last place down and swaps it with one at or before it: four items take three
    // draws, modulo 4, 3 and 2. An empty or single list draws nothing.
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[next() % i]);
  }

 private:
  std::uint64_t state_;
};

// Shuffled by `seed`, with the items used lately (ids in `avoid`) moved behind the others; the
// first `count` of them.
template <typename T>
std::vector<T> pick(std::vector<T> all, int count, std::uint64_t seed,
                    const std::set<std::string>& avoid) {
  Shuffler shuffler(seed);
  shuffler.shuffle(all);
  // Stable, so that both groups keep their shuffled order and the result follows from the seed.
  std::stable_partition(all.begin(), all.end(),
                        [&](const T& item) { return !avoid.contains(item.id); });
  // Callers must have checked that `count` lies between 0 and the list's size, as a longer
  // resize() would add blank items. With 20 questions, 15 of them avoided, a count of 8 gives the
  // 5 fresh ones, then 3 used ones.
  all.resize(static_cast<std::size_t>(count));
  return all;
}

struct Bank {
  std::vector<ThemeLabel> themes;
  std::map<std::string, std::vector<QuizItem>> questions;  // by theme key
};

// Rows are read by position: the prompt, four choices with the right one first, the explanation.
// JSON of another shape throws.
Bank load_bank() {
  Bank bank;
  for (const char* text : shipped_quiz_files()) {
    const auto file = nlohmann::json::parse(text);
    const std::string key = file.at("theme");
    bank.themes.push_back({key, file.at("label")});
    auto& items = bank.questions[key];
    int number = 0;
    for (const auto& row : file.at("questions")) {
      QuizItem item;
      // Numbered from 1 by place in the file, as in "sport-3". A row inserted in the middle would
      // shift the ids after it, and with them what a stored list of used ids refers to.
      item.id = key + "-" + std::to_string(++number);
      item.prompt = row.at(0);
      for (std::size_t i = 0; i < 4; ++i) item.choices[i] = row.at(i + 1);
      item.correct_index = 0;
      item.explanation = row.at(5);
      items.push_back(std::move(item));
    }
  }
  // "Culture générale" draws from every theme.
  bank.themes.insert(bank.themes.begin(), ThemeLabel{"mixed", "Culture générale"});
  // "mixed" is offered as a theme but has no entry in `questions`; quiz() handles that key apart.
  return bank;
}

// A title is one of `starts` followed by one of `ends`: 10 and 8 of them make 80 tracks. `artists`
// must not be empty, as tracks() takes a remainder by its size.
struct MusicTheme {
  ThemeLabel label;
  TrackStyle style;
  std::vector<std::string> starts, ends, artists;
};

std::vector<MusicTheme> load_catalogue() {
  std::vector<MusicTheme> themes;
  const auto catalogue = nlohmann::json::parse(shipped_track_catalogue());
  for (const auto& entry : catalogue.at("themes")) {
    MusicTheme theme;
    theme.label = {entry.at("key"), entry.at("label")};
    theme.style.tempo_min = entry.at("tempo").at(0);
    theme.style.tempo_max = entry.at("tempo").at(1);
    theme.style.minor = entry.at("scale") == "minor";
    const std::string wave = entry.at("wave");
    // Any other wave name gives the square wave.
    theme.style.wave = wave == "saw"        ? Waveform::kSaw
                       : wave == "triangle" ? Waveform::kTriangle
                                            : Waveform::kSquare;
    theme.starts = entry.at("titleStart").get<std::vector<std::string>>();
    theme.ends = entry.at("titleEnd").get<std::vector<std::string>>();
    theme.artists = entry.at("artists").get<std::vector<std::string>>();
    themes.push_back(std::move(theme));
  }
  return themes;
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned first, as std::isalnum() is undefined for the negative values a plain char may hold
    // in accented text.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == ' ' || c == '=' || c == ':' || c == '/' || c == '.' ||
        c == '-' || c == ',' || c == '(' || c == ')') {
      out.push_back(c);
    } else {
      // "#" becomes %23, since a bare one would start a fragment and cut the data address short;
      // "é" becomes its two UTF-8 bytes, %C3%A9.
      out.push_back('%');
      out.push_back(kHex[byte >> 4U]);
      out.push_back(kHex[byte & 0xFU]);
    }
  }
  return out;
}

std::string escape_xml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else if (c == '\'')
      out += "&apos;";
    else
      out.push_back(c);
  }
  return out;
}

// A record sleeve: two colours drawn from the id, a disc and the title.
std::string artwork(const std::string& id, const std::string& title, const std::string& artist) {
  const auto hash = stable_hash(id);
  const int hue = static_cast<int>(hash % 360);
  // The second hue lies 40 to 159 degrees further round the colour wheel, so the two stay
  // distinct: hue 300 with a draw of 100 gives 440, that is 80.
  const int second = (hue + 40 + static_cast<int>((hash >> 16U) % 120)) % 360;
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='300' viewBox='0 0 300 300'>"
      "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='1'>"
      "<stop offset='0' stop-color='hsl(" +
      std::to_string(hue) +
      ",70%,45%)'/>"
      "<stop offset='1' stop-color='hsl(" +
      std::to_string(second) +
      ",75%,30%)'/>"
      "</linearGradient></defs><rect width='300' height='300' fill='url(#g)'/>"
      "<circle cx='150' cy='130' r='80' fill='#111' opacity='0.85'/>"
      "<circle cx='150' cy='130' r='26' fill='hsl(" +
      std::to_string(second) +
      ",80%,60%)'/>"
      "<circle cx='150' cy='130' r='4' fill='#111'/>"
      "<text x='150' y='245' font-family='sans-serif' font-size='20' font-weight='700' "
      "fill='#fff' text-anchor='middle'>" +
      escape_xml(title) +
      "</text>"
      "<text x='150' y='272' font-family='sans-serif' font-size='15' fill='#fff' "
      "opacity='0.85' text-anchor='middle'>" +
      escape_xml(artist) + "</text></svg>";
  return "data:image/svg+xml," + percent_encode(svg);
}

class ShippedContent final : public GameContent {
 public:
  ShippedContent() : bank_(load_bank()), music_(load_catalogue()) {}

  [[nodiscard]] std::vector<ThemeLabel> quiz_themes() const override { return bank_.themes; }

  [[nodiscard]] std::vector<ThemeLabel> music_themes() const override {
    std::vector<ThemeLabel> labels;
    labels.reserve(music_.size());
    for (const auto& theme : music_) labels.push_back(theme.label);
    return labels;
  }

  [[nodiscard]] Result<std::vector<QuizItem>> quiz(
      const std::string& theme, int count, std::uint64_t seed,
      const std::set<std::string>& avoid) const override {
    std::string key;
    for (const auto& known : bank_.themes) {
      if (known.key == theme || known.label == theme) key = known.key;
    }
    if (key.empty()) return Status{Code::kNotFound, "Thème de quiz inconnu : " + theme};
    std::vector<QuizItem> all;
    for (const auto& [theme_key, items] : bank_.questions) {
      if (key == "mixed" || theme_key == key) all.insert(all.end(), items.begin(), items.end());
    }
    // Checked before pick(), which relies on it. Avoided questions count as available here, since
    // pick() falls back on them.
    if (count < 0 || static_cast<std::size_t>(count) > all.size()) {
      return Status{Code::kResourceExhausted, "Pas assez de questions pour ce thème."};
    }
    auto chosen = pick(std::move(all), count, seed, avoid);
    // The choices in an order of their own for each game (the bank lists the answer first).
    Shuffler shuffler(seed ^ 0x51A7E5ULL);
    for (auto& item : chosen) {
      std::vector<int> order{0, 1, 2, 3};
      shuffler.shuffle(order);
      std::array<std::string, 4> choices;
      for (std::size_t i = 0; i < 4; ++i)
        choices[i] = item.choices[static_cast<std::size_t>(order[i])];
      // `order` holds old positions, so the answer is now where its old index stands: with {2, 0,
      // 3, 1}, old choice 0 is shown second and correct_index becomes 1.
      item.correct_index = static_cast<int>(
          std::find(order.begin(), order.end(), item.correct_index) - order.begin());
      item.choices = std::move(choices);
    }
    return chosen;
  }

  [[nodiscard]] Result<std::vector<TrackItem>> tracks(
      const std::string& theme, int count, std::uint64_t seed,
      const std::set<std::string>& avoid) const override {
    const auto* found = find_theme(theme);
    if (found == nullptr) return Status{Code::kNotFound, "Thème musical inconnu : " + theme};
    std::vector<TrackItem> all;
    for (std::size_t s = 0; s < found->starts.size(); ++s) {
      for (std::size_t e = 0; e < found->ends.size(); ++e) {
        TrackItem track;
        // The id carries the theme key and both halves' positions; reordering the catalogue's
        // lists would attach an id to another title.
        track.id = found->label.key + "-" + std::to_string(s) + "-" + std::to_string(e);
        track.title = found->starts[s] + " " + found->ends[e];
        // Spreads the artists over the titles: with 5 artists, s = 1 and e = 4 give 7 % 5, artist
        // 2.
        track.artist = found->artists[(s * 3 + e) % found->artists.size()];
        all.push_back(std::move(track));
      }
    }
    if (count < 0 || static_cast<std::size_t>(count) > all.size()) {
      return Status{Code::kResourceExhausted, "Pas assez de titres pour ce thème."};
    }
    // A copy of the whole theme, since pick() consumes `all` and keeps just the chosen tracks,
    // while decoys may come from any title.
    const auto catalogue = all;
    auto chosen = pick(std::move(all), count, seed, avoid);
    Shuffler shuffler(seed ^ 0xD15CULL);
    for (auto& track : chosen) {
      // Three decoys of the same theme, none sharing the track's title.
      std::vector<std::string> decoys;
      // Draws until three different titles are found, so a theme needs at least four distinct
      // titles.
      while (decoys.size() < 3) {
        const auto& other = catalogue[shuffler.next() % catalogue.size()].title;
        if (other != track.title &&
            std::find(decoys.begin(), decoys.end(), other) == decoys.end()) {
          decoys.push_back(other);
        }
      }
      track.correct_index = static_cast<int>(shuffler.next() % 4);
      // `d` moves on only when a decoy is placed: a correct_index of 2 gives decoy, decoy, title,
      // decoy.
      for (std::size_t i = 0, d = 0; i < 4; ++i) {
        track.options[i] = static_cast<int>(i) == track.correct_index ? track.title : decoys[d++];
      }
      track.artwork_url = artwork(track.id, track.title, track.artist);
    }
    return chosen;
  }

  [[nodiscard]] std::string audio(const TrackItem& track, int seconds) const override {
    // The key is what stands before the first hyphen, so theme keys must hold none; an unknown key
    // gets the default style.
    const auto theme_key = track.id.substr(0, track.id.find('-'));
    const auto* theme = find_theme(theme_key);
    return synthesise_track(track.id, theme != nullptr ? theme->style : TrackStyle{}, seconds);
  }

 private:
  [[nodiscard]] const MusicTheme* find_theme(const std::string& key) const {
    for (const auto& theme : music_) {
      if (theme.label.key == key) return &theme;
    }
    return nullptr;
  }

  Bank bank_;
  std::vector<MusicTheme> music_;
};

}  // namespace

std::shared_ptr<const GameContent> shipped_content() {
  // Built on the first call, which C++ makes thread-safe, then shared read-only by the callers.
  static const auto content = std::make_shared<const ShippedContent>();
  return content;
}

}  // namespace quorvel::domains::games
