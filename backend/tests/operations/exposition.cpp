/*
 * Turns the text of a metrics scrape into samples and a list of format problems, in one pass over
 * the lines and a second over the histograms. Each line is taken as a type declaration or split
 * into a sample, which is then tied to a family declared above it, so a declaration that comes
 * after its samples does not help them. The histogram pass has to wait until the text is read,
 * because it compares the buckets, count and sum of a series with one another. Problems are
 * collected in the result rather than thrown, so one call can report several.
 */
#include "operations/exposition.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>

namespace quorvel::testing {

namespace {

// A digit is allowed anywhere but first: a1 is a name, 1a is not.
bool is_name_char(char c, bool first) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         (!first && c >= '0' && c <= '9');
}

std::optional<double> parse_value(std::string_view text) {
  if (text == "+Inf") return std::numeric_limits<double>::infinity();
  if (text == "-Inf") return -std::numeric_limits<double>::infinity();
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: 1.5x stops at the x and is refused, and an empty text
  // fails as no number at all.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// `name{a="x",b="y"} value [timestamp]`; nothing when malformed.
std::optional<Sample> parse_sample(std::string_view line) {
  Sample sample;
  // Index of the first character not yet read. Each step below moves it on and checks it against
  // the line's length before reading there.
  std::size_t at = 0;
  while (at < line.size() && is_name_char(line[at], at == 0)) ++at;
  if (at == 0) return std::nullopt;
  sample.name = std::string(line.substr(0, at));
  if (at < line.size() && line[at] == '{') {
    ++at;
    while (at < line.size() && line[at] != '}') {
      const std::size_t start = at;
      while (at < line.size() && is_name_char(line[at], at == start) && line[at] != ':') ++at;
      // Label names share the character rule of metric names except for the colon, which the loop
      // above stops at. The name must then be followed directly by an equals sign and an opening
      // quote.
      if (at == start || line.substr(at, 2) != "=\"") return std::nullopt;
      const std::string label(line.substr(start, at - start));
      at += 2;
      std::string value;
      // Undoes the escapes while copying, up to the first quote that has no backslash before it.
      // The text a\"b" gives a"b, and the last quote ends the value.
      for (; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] != '\\') {
          value += line[at];
          continue;
        }
        // A backslash as the last character of the line has nothing to escape.
        if (++at == line.size()) return std::nullopt;
        const char escaped = line[at];
        if (escaped == 'n') {
          value += '\n';
        } else if (escaped == '\\' || escaped == '"') {
          value += escaped;
        } else {
          return std::nullopt;
        }
      }
      // The line ended before the closing quote.
      if (at == line.size()) return std::nullopt;
      ++at;  // closing quote
      // emplace() does not insert a name that is already there, so a label given twice makes the
      // line malformed.
      if (!sample.labels.emplace(label, value).second) return std::nullopt;
      // A comma may also stand after the last label, just before the closing brace.
      if (at < line.size() && line[at] == ',') ++at;
    }
    if (at == line.size()) return std::nullopt;
    ++at;  // closing brace
  }
  if (at >= line.size() || line[at] != ' ') return std::nullopt;
  std::string_view rest = line.substr(at + 1);
  const auto space = rest.find(' ');
  // A second space means that a timestamp follows: in "5 1700" the value is 5 and the stamp 1700.
  // The stamp only has to be a whole number and is then dropped, since Sample has no place for it.
  if (space != std::string_view::npos) {
    std::int64_t timestamp = 0;
    const auto stamp = rest.substr(space + 1);
    const auto [end, error] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), timestamp);
    if (error != std::errc() || end != stamp.data() + stamp.size()) return std::nullopt;
    rest = rest.substr(0, space);
  }
  const auto value = parse_value(rest);
  if (!value) return std::nullopt;
  sample.value = *value;
  return sample;
}

// Labels come out in the map's sorted order, so two lines that list the same labels in a different
// order give the same text. parse_exposition() relies on this to spot repeated series.
std::string describe(const Sample& sample) {
  std::ostringstream out;
  out << sample.name << '{';
  for (const auto& [name, value] : sample.labels) out << name << "=\"" << value << "\",";
  out << '}';
  return out.str();
}

// The family a sample belongs to: its own name, or a histogram's for _bucket, _sum and _count.
std::optional<std::string> family_of(const Exposition& exposition, const std::string& name) {
  // The full name is tried first, so a counter declared as jobs_count is its own family and is not
  // taken for part of a histogram called jobs.
  if (exposition.types.contains(name)) return name;
  for (const std::string_view suffix : {"_bucket", "_sum", "_count"}) {
    if (!name.ends_with(suffix)) continue;
    std::string base = name.substr(0, name.size() - suffix.size());
    const auto type = exposition.types.find(base);
    // Cutting the suffix counts only when a histogram was declared under the rest:
    // work_seconds_bucket belongs to work_seconds, while a gauge level does not take in level_sum.
    if (type != exposition.types.end() && type->second == "histogram") return base;
  }
  return std::nullopt;
}

// First groups the histogram samples by series, then checks each series as a whole.
void check_histograms(Exposition& exposition) {
  struct Series {
    std::vector<std::pair<double, double>> buckets;  // le, cumulative count, in text order
    std::optional<double> count;
    bool has_sum = false;
  };
  // The key is the family with the labels other than le, so all buckets of one series meet its
  // count and sum under the same entry.
  std::map<std::pair<std::string, SampleLabels>, Series> series;
  for (const auto& sample : exposition.samples) {
    const auto family = family_of(exposition, sample.name);
    if (!family || exposition.types[*family] != "histogram") continue;
    SampleLabels labels = sample.labels;
    if (sample.name == *family + "_bucket") {
      const auto le = labels.find("le");
      const auto bound = le == labels.end() ? std::nullopt : parse_value(le->second);
      if (!bound) {
        exposition.problems.push_back(describe(sample) + ": bucket without a valid le");
        continue;
      }
      // Without this each bucket would land in a series of its own, apart from its count and sum.
      labels.erase(le);
      series[{*family, labels}].buckets.emplace_back(*bound, sample.value);
    } else if (sample.name == *family + "_count") {
      series[{*family, labels}].count = sample.value;
    } else if (sample.name == *family + "_sum") {
      series[{*family, labels}].has_sum = true;
    } else {
      // Reached by a sample that carries the bare name of the histogram.
      exposition.problems.push_back(describe(sample) + ": not a histogram sample");
    }
  }
  for (const auto& [key, one] : series) {
    // An empty name makes describe() print only the labels, giving for instance
    // work_seconds{kind="sample",}.
    const std::string name = key.first + describe({"", key.second, 0});
    if (one.buckets.empty() || !std::isinf(one.buckets.back().first)) {
      exposition.problems.push_back(name + ": buckets do not end with le=\"+Inf\"");
      // The remaining checks compare against the closing bucket, so they are skipped when it is
      // not there.
      continue;
    }
    // Each bucket is compared with the one before it, in text order. Bounds 0.1, 1, +Inf with
    // counts 1, 3, 4 pass; counts 1, 3, 2 are reported, as a wider bucket also holds what the
    // narrower ones do.
    for (std::size_t i = 1; i < one.buckets.size(); ++i) {
      if (one.buckets[i].first <= one.buckets[i - 1].first) {
        exposition.problems.push_back(name + ": bucket bounds not ascending");
      }
      if (one.buckets[i].second < one.buckets[i - 1].second) {
        exposition.problems.push_back(name + ": buckets not cumulative");
      }
    }
    if (!one.count || *one.count != one.buckets.back().second) {
      exposition.problems.push_back(name + ": +Inf bucket differs from _count");
    }
    if (!one.has_sum) exposition.problems.push_back(name + ": no _sum");
  }
}

}  // namespace

// The labels must match as a whole: asking with none finds only a sample without labels. An absent
// sample gives nothing, which differs from one whose value is 0.
std::optional<double> Exposition::value(const std::string& name, const SampleLabels& labels) const {
  for (const auto& sample : samples) {
    if (sample.name == name && sample.labels == labels) return sample.value;
  }
  return std::nullopt;
}

Exposition parse_exposition(std::string_view text) {
  Exposition exposition;
  std::set<std::string> with_samples;  // families whose samples have started
  std::set<std::string> seen_series;
  if (!text.empty() && !text.ends_with('\n'))
    exposition.problems.emplace_back("no final line feed");
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    // A last line without a line feed is still read. start then moves past the end and the loop
    // stops.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    if (line.starts_with("# TYPE ")) {
      // 7 is the length of the prefix just matched. A missing word leaves its string empty, and an
      // empty type is reported as unknown.
      std::istringstream words{std::string(line.substr(7))};
      std::string name;
      std::string type;
      words >> name >> type;
      static const std::set<std::string> kTypes = {"counter", "gauge", "histogram", "summary",
                                                   "untyped"};
      if (!kTypes.contains(type))
        exposition.problems.push_back("unknown type: " + std::string(line));
      // The first declaration of a name stands, as emplace() does not replace it. A family of
      // unknown type is recorded too, so its samples are not reported again as undeclared.
      if (!exposition.types.emplace(name, type).second || with_samples.contains(name)) {
        exposition.problems.push_back("TYPE repeated or after samples: " + name);
      }
      continue;
    }
    if (line.starts_with('#')) continue;  // HELP and comments
    auto sample = parse_sample(line);
    if (!sample) {
      exposition.problems.push_back("malformed line: " + std::string(line));
      continue;
    }
    const auto family = family_of(exposition, sample->name);
    if (!family) {
      exposition.problems.push_back("sample outside any declared family: " + describe(*sample));
      continue;
    }
    with_samples.insert(*family);
    // A repeated series is reported but its sample is still kept; value() returns the first one.
    if (!seen_series.insert(describe(*sample)).second) {
      exposition.problems.push_back("series repeated: " + describe(*sample));
    }
    exposition.samples.push_back(std::move(*sample));
  }
  check_histograms(exposition);
  return exposition;
}

}  // namespace quorvel::testing
