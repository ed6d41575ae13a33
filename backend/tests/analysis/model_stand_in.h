// A local stand-in for an OpenAI-compatible chat-completions endpoint, for tests: it answers each
// request as its current mode says (a valid analysis, an HTTP 500, a late answer, text that is not
// JSON, JSON of another shape, or 10 MB) and keeps the last request body it received.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace quorvel::testing {

class ModelStandIn {
 public:
  enum class Mode : std::uint8_t {
    kValid,
    kServerError,
    kLate,
    kNotJson,
    kWrongShape,
    kHuge,
    kScript
  };

  ModelStandIn();
  ~ModelStandIn();
  ModelStandIn(const ModelStandIn&) = delete;
  ModelStandIn& operator=(const ModelStandIn&) = delete;

  [[nodiscard]] std::string endpoint() const;
  void set_mode(Mode mode) { mode_ = mode; }
  [[nodiscard]] std::string last_request();
  [[nodiscard]] int requests() const { return requests_; }

 private:
  void serve();
  void answer(int client);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<Mode> mode_{Mode::kValid};
  std::atomic<int> requests_{0};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::string last_request_;
  std::thread thread_;
};

}  // namespace quorvel::testing
