/*
 * Builds the lists of browser origins and compares a request's Origin with them as exact text.
 */
#include "net/cors.h"

namespace quorvel::net {

std::vector<std::string> OriginPolicy::default_origins() { return {"quorvel-app://localhost"}; }

std::vector<std::string> OriginPolicy::development_origins() {
  return {"http://localhost:3000", "http://127.0.0.1:3000"};
}

std::vector<std::string> OriginPolicy::parse_list(std::string_view text) {
  std::vector<std::string> origins;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    auto item = text.substr(start, comma - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '/')) item.remove_suffix(1);
    if (!item.empty()) origins.emplace_back(item);
    start = comma + 1;
  }
  return origins;
}

bool OriginPolicy::allows(std::string_view origin, std::string_view host) const {
  for (const auto& allowed : allowed_) {
    if (origin == allowed) return true;
  }
  // Same origin: a web deployment whose pages come from this server.
  if (!host.empty() &&
      (origin == "http://" + std::string(host) || origin == "https://" + std::string(host))) {
    return true;
  }
  return false;
}

}  // namespace quorvel::net
