// A JSON POST to the test server, optionally signed in; answers the parsed body (discarded JSON
// when the body is not JSON).
#pragma once

#include "support/server_process.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::testing {

inline nlohmann::json post_json(std::uint16_t port, const std::string& target,
                                const nlohmann::json& body, const std::string& token = {}) {
  std::vector<std::string> headers = {"Content-Type: application/json"};
  if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
  return nlohmann::json::parse(http_request(port, "POST", target, body.dump(), headers).body,
                               nullptr, false);
}

}  // namespace quorvel::testing
