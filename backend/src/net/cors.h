// Which browser origins may call the server, and the CORS headers that say so.
#pragma once

#include <boost/beast/http.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace quorvel::net {

class OriginPolicy {
 public:
  explicit OriginPolicy(std::vector<std::string> allowed) : allowed_(std::move(allowed)) {}

  // The default origins: the desktop program's pages.
  static std::vector<std::string> default_origins();
  // Added in development mode (--dev): the web client's development server.
  static std::vector<std::string> development_origins();
  // Splits "a,b , c" into origins.
  static std::vector<std::string> parse_list(std::string_view text);

  // True for a configured origin, or the server's own origin (same host as the request).
  [[nodiscard]] bool allows(std::string_view origin, std::string_view host) const;

 private:
  std::vector<std::string> allowed_;
};

}  // namespace quorvel::net
