/*
 * Holds named counters, gauges and histograms and renders them in the Prometheus text format. Code
 * declares a series once through counter, gauge or histogram and updates the instrument through
 * the reference it gets; render later walks the families in order of declaration and reads the
 * current values. The mutex guards the lists of families and series, not the values: a histogram
 * is updated with atomics and takes no lock. A declaration that breaks the rules throws
 * std::logic_error.
 */
#include "metrics/registry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorvel::metrics {

namespace {

// The first character cannot be a digit: http_2xx passes, 2xx does not. The ranges are plain ASCII
// and do not depend on the locale. declare allows the colon in metric names but not in label
// names.
bool is_name(std::string_view name, bool colon_allowed) {
  if (name.empty()) return false;
  const auto allowed = [colon_allowed](char c, bool first) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           (colon_allowed && c == ':') || (!first && c >= '0' && c <= '9');
  };
  if (!allowed(name.front(), true)) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) { return allowed(c, false); });
}

// Help text escapes backslashes and line feeds; label values also escape double quotes.
void append_escaped(std::string& out, std::string_view text, bool quotes) {
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (quotes && c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
}

void append_number(std::string& out, double value) {
  if (std::isinf(value)) {
    out += value > 0 ? "+Inf" : "-Inf";
    return;
  }
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  // Plain decimals (0.0005, not 5e-04), still the shortest text that reads back the same value.
  char buffer[400];
  // Fixed notation can get long: the largest double has 309 digits before the point, and the
  // smallest ones need over 300 after it. The 400 characters hold either.
  const auto [end, error] =
      std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed);
  out.append(buffer, error == std::errc() ? end : buffer);
}

// `{a="1",b="2"}`, with `extra` (a histogram's `le`) last; nothing for no labels at all.
void append_labels(std::string& out, const Labels& labels,
                   const std::pair<std::string_view, std::string_view>* extra = nullptr) {
  if (labels.empty() && extra == nullptr) return;
  out += '{';
  bool first = true;
  const auto append_one = [&](std::string_view name, std::string_view value) {
    if (!first) out += ',';
    first = false;
    out += name;
    out += "=\"";
    append_escaped(out, value, true);
    out += '"';
  };
  for (const auto& [name, value] : labels) append_one(name, value);
  if (extra != nullptr) append_one(extra->first, extra->second);
  out += '}';
}

// Counts and gauges are whole numbers: written as such, exactly.
void append_number(std::string& out, std::uint64_t value) { out += std::to_string(value); }
void append_number(std::string& out, std::int64_t value) { out += std::to_string(value); }

// The type of value picks the append_number overload, so 64-bit integers are written without
// passing through double.
template <typename Number>
void append_sample(std::string& out, std::string_view name, const Labels& labels, Number value,
                   const std::pair<std::string_view, std::string_view>* extra = nullptr) {
  out += name;
  append_labels(out, labels, extra);
  out += ' ';
  append_number(out, value);
  out += '\n';
}

}  // namespace

// There is one slot more than there are bounds; the last counts the values above the highest
// bound. Ascending order is what lets observe use a binary search, and the ban on repeats gives
// each bucket its own le.
Histogram::Histogram(std::vector<double> upper_bounds)
    : bounds_(std::move(upper_bounds)),
      counts_(std::make_unique<std::atomic<std::uint64_t>[]>(bounds_.size() + 1)) {
  if (!std::is_sorted(bounds_.begin(), bounds_.end()) ||
      std::adjacent_find(bounds_.begin(), bounds_.end()) != bounds_.end()) {
    throw std::logic_error("histogram bounds must be strictly ascending");
  }
}

void Histogram::observe(double value) noexcept {
  // NaN compares false with every bound, so it would land in the first bucket and turn the sum
  // into NaN for good.
  if (std::isnan(value)) return;
  // lower_bound finds the first bound that is not below the value, so a bucket includes its own
  // bound. With bounds 1, 2.5 and 5, the value 2.5 goes to slot 1, 3 to slot 2 and 9 to slot 3,
  // the one above all bounds.
  const auto bucket = static_cast<std::size_t>(
      std::lower_bound(bounds_.begin(), bounds_.end(), value) - bounds_.begin());
  counts_[bucket].fetch_add(1, std::memory_order_relaxed);
  sum_.fetch_add(value, std::memory_order_relaxed);
}

Histogram::Snapshot Histogram::snapshot() const {
  Snapshot snapshot;
  snapshot.cumulative.reserve(bounds_.size() + 1);
  std::uint64_t running = 0;
  for (std::size_t i = 0; i <= bounds_.size(); ++i) {
    // observe adds to a single slot, and the running total makes the buckets cumulative here:
    // slots 4, 0, 2 become 4, 4, 6. An observation made meanwhile may show in the buckets and not
    // in the sum, or the reverse.
    running += counts_[i].load(std::memory_order_relaxed);
    snapshot.cumulative.push_back(running);
  }
  snapshot.sum = sum_.load(std::memory_order_relaxed);
  return snapshot;
}

std::vector<double> request_seconds_buckets() {
  return {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
}

std::vector<double> commit_seconds_buckets() {
  return {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5};
}

Counter& Registry::counter(const std::string& name, const std::string& help, Labels labels) {
  // The variant holds a unique_ptr, so the counter itself stays in place when the registry grows
  // and moves the pointer; callers can keep the reference.
  return *std::get<std::unique_ptr<Counter>>(
      declare(name, help, "counter", std::move(labels), std::make_unique<Counter>()));
}

Gauge& Registry::gauge(const std::string& name, const std::string& help, Labels labels) {
  return *std::get<std::unique_ptr<Gauge>>(
      declare(name, help, "gauge", std::move(labels), std::make_unique<Gauge>()));
}

Histogram& Registry::histogram(const std::string& name, const std::string& help,
                               std::vector<double> upper_bounds, Labels labels) {
  for (const auto& label : labels) {
    // render adds le to each bucket line itself, so a caller's own le would appear there twice.
    if (label.first == "le") throw std::logic_error("a histogram's labels cannot include le");
  }
  return *std::get<std::unique_ptr<Histogram>>(
      declare(name, help, "histogram", std::move(labels),
              std::make_unique<Histogram>(std::move(upper_bounds))));
}

Registry::Instrument& Registry::declare(const std::string& name, const std::string& help,
                                        const std::string& type, Labels labels,
                                        Instrument instrument) {
  if (!is_name(name, true)) throw std::logic_error("bad metric name: " + name);
  for (const auto& label : labels) {
    // Prometheus reserves label names that start with two underscores for its own use.
    if (!is_name(label.first, false) || label.first.starts_with("__")) {
      throw std::logic_error("bad label name for " + name + ": " + label.first);
    }
  }
  const std::lock_guard lock(mutex_);
  auto family = std::find_if(families_.begin(), families_.end(),
                             [&](const Family& f) { return f.name == name; });
  // A known name gains one more series, provided help and type agree, since render writes a single
  // HELP and TYPE line per family.
  if (family == families_.end()) {
    family = families_.insert(families_.end(), Family{name, help, type, {}});
  } else if (family->help != help || family->type != type) {
    throw std::logic_error("metric " + name + " declared twice with another help or type");
  }
  for (const auto& series : family->series) {
    if (series.labels == labels) throw std::logic_error("series declared twice in " + name);
  }
  family->series.push_back({std::move(labels), std::move(instrument)});
  return family->series.back().instrument;
}

std::string Registry::render() const {
  const std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& family : families_) {
    out += "# HELP " + family.name + ' ';
    append_escaped(out, family.help, false);
    out += "\n# TYPE " + family.name + ' ' + family.type + '\n';
    for (const auto& series : family.series) {
      if (const auto* counter = std::get_if<std::unique_ptr<Counter>>(&series.instrument)) {
        append_sample(out, family.name, series.labels, (*counter)->value());
      } else if (const auto* gauge = std::get_if<std::unique_ptr<Gauge>>(&series.instrument)) {
        append_sample(out, family.name, series.labels, (*gauge)->value());
      } else {
        const auto& histogram = *std::get<std::unique_ptr<Histogram>>(series.instrument);
        // Buckets, sum and count are all written from this one reading, so the lines of a series
        // do not come from different moments of rendering.
        const auto snapshot = histogram.snapshot();
        const std::string bucket_name = family.name + "_bucket";
        for (std::size_t i = 0; i < snapshot.cumulative.size(); ++i) {
          std::string bound;
          // The slot after the last bound has no bound of its own and is written as +Inf. Bounds 1
          // and 5 give three lines, with le 1, 5 and +Inf.
          append_number(bound, i < histogram.upper_bounds().size()
                                   ? histogram.upper_bounds()[i]
                                   : std::numeric_limits<double>::infinity());
          // le only points at the text in bound, which must live until append_sample has copied
          // it.
          const std::pair<std::string_view, std::string_view> le{"le", bound};
          append_sample(out, bucket_name, series.labels, snapshot.cumulative[i], &le);
        }
        append_sample(out, family.name + "_sum", series.labels, snapshot.sum);
        // The last running total covers all slots, so _count equals the +Inf bucket.
        append_sample(out, family.name + "_count", series.labels, snapshot.cumulative.back());
      }
    }
  }
  return out;
}

}  // namespace quorvel::metrics
