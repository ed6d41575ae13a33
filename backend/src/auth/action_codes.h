// Single-use codes carried by links in e-mails (password reset, invitation). Only the SHA-256 of a
// code is stored; a code is valid until it is used or expires.
#pragma once

#include "common/sqlite.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::auth {

class ActionCodes {
 public:
  explicit ActionCodes(std::shared_ptr<sqlite::Database> db);

  // Returns a fresh code of `kind` ("reset-password", "invitation") holding `payload`.
  std::string issue(std::string_view kind, const nlohmann::json& payload, std::int64_t now,
                    std::int64_t lifetime_seconds);
  // The payload of a valid code, without using it.
  [[nodiscard]] std::optional<nlohmann::json> peek(std::string_view kind, std::string_view code,
                                                   std::int64_t now) const;
  // Uses the code: returns its payload once; later calls return nothing.
  std::optional<nlohmann::json> consume(std::string_view kind, std::string_view code,
                                        std::int64_t now);
  // Makes every unused code of `kind` whose payload has `field` == `value` unusable.
  void revoke_matching(std::string_view kind, std::string_view field, std::string_view value);

 private:
  std::shared_ptr<sqlite::Database> db_;
};

}  // namespace quorvel::auth
