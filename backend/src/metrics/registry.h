// A small Prometheus registry: counters, gauges and histograms, rendered in the text exposition
// format (version 0.0.4).
//
// Every series is declared up front with its labels, so the number of series is fixed when the
// server starts and no request can add one. Recording is a relaxed atomic operation (no lock, no
// allocation): the instruments sit on the request and commit paths.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel::metrics {

// Label names and values of one series, in the order they are rendered.
using Labels = std::vector<std::pair<std::string, std::string>>;

class Counter {
 public:
  void add(std::uint64_t amount = 1) noexcept {
    value_.fetch_add(amount, std::memory_order_relaxed);
  }
  [[nodiscard]] std::uint64_t value() const noexcept {
    return value_.load(std::memory_order_relaxed);
  }

 private:
  std::atomic<std::uint64_t> value_{0};
};

class Gauge {
 public:
  void set(std::int64_t value) noexcept { value_.store(value, std::memory_order_relaxed); }
  void add(std::int64_t amount) noexcept { value_.fetch_add(amount, std::memory_order_relaxed); }
  [[nodiscard]] std::int64_t value() const noexcept {
    return value_.load(std::memory_order_relaxed);
  }

 private:
  std::atomic<std::int64_t> value_{0};
};

class Histogram {
 public:
  // `upper_bounds` ascending; the +Inf bucket is implicit.
  explicit Histogram(std::vector<double> upper_bounds);

  // Counts `value` in the first bucket whose bound is at least `value` (bounds are inclusive).
  void observe(double value) noexcept;

  struct Snapshot {
    std::vector<std::uint64_t> cumulative;  // one per bound, then +Inf (the count)
    double sum = 0;
  };
  // The buckets are read one by one while others may record: the snapshot is cumulative and its
  // +Inf bucket is its count, though the sum may include an observation its buckets do not yet.
  [[nodiscard]] Snapshot snapshot() const;
  [[nodiscard]] const std::vector<double>& upper_bounds() const { return bounds_; }

 private:
  std::vector<double> bounds_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> counts_;  // per bucket, the last above every bound
  std::atomic<double> sum_{0};
};

// Latency buckets, in seconds.
std::vector<double> request_seconds_buckets();
std::vector<double> commit_seconds_buckets();

class Registry {
 public:
  // Declare one series each. Series of one name form a family: same help and type, distinct
  // label sets. A name or label that breaks these rules is a programming error (std::logic_error).
  // The references stay valid as long as the registry.
  Counter& counter(const std::string& name, const std::string& help, Labels labels = {});
  Gauge& gauge(const std::string& name, const std::string& help, Labels labels = {});
  Histogram& histogram(const std::string& name, const std::string& help,
                       std::vector<double> upper_bounds, Labels labels = {});

  // Every family with its HELP and TYPE lines, in the order of declaration.
  [[nodiscard]] std::string render() const;

 private:
  using Instrument =
      std::variant<std::unique_ptr<Counter>, std::unique_ptr<Gauge>, std::unique_ptr<Histogram>>;
  struct Series {
    Labels labels;
    Instrument instrument;
  };
  struct Family {
    std::string name;
    std::string help;
    std::string type;
    std::vector<Series> series;
  };

  Instrument& declare(const std::string& name, const std::string& help, const std::string& type,
                      Labels labels, Instrument instrument);

  mutable std::mutex mutex_;
  std::deque<Family> families_;
};

}  // namespace quorvel::metrics
