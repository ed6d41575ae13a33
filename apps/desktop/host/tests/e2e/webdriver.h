#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "xvfb.h"

namespace quorvel::host::e2e {

// What a WebDriver command answered: the HTTP status and the "value" member.
struct Response {
  long status = 0;  // 0: no answer (connection failed or timed out)
  nlohmann::json value;
  bool ok() const { return status == 200; }
};

// A WebKitWebDriver process and the W3C WebDriver commands the tests need.
class WebDriver {
 public:
  // Starts WebKitWebDriver on a free port and waits until it answers; false on failure.
  bool Start();

  // Starts `binary` with `args` in a new session; returns false on failure.
  bool NewSession(const std::string& binary, const std::vector<std::string>& args);
  void EndSession();
  ~WebDriver() { EndSession(); }

  Response Navigate(const std::string& url);
  Response CurrentUrl();
  // Runs `script` (a function body) and returns its result; a returned promise is awaited.
  Response Execute(const std::string& script, const nlohmann::json& args = nlohmann::json::array());
  // The reference of the element matching `css`, or "" when absent.
  std::string FindElement(const std::string& css);
  Response Click(const std::string& element);
  // A mouse click on `element` while `key` (a WebDriver key code, "" for none) is held.
  Response ClickHolding(const std::string& element, const std::string& key);
  Response SetWindowSize(int width, int height);

  const std::string& last_error() const { return last_error_; }

 private:
  Response Request(const std::string& method, const std::string& path,
                   const nlohmann::json& body = nullptr, long timeout_s = 60);

  ChildProcess process_;
  std::string base_url_;
  std::string session_;
  std::string last_error_;
};

}  // namespace quorvel::host::e2e
