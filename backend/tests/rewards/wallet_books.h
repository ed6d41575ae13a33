// What the crash tests of coin movements share: a request that may get no answer (the server is
// being killed), and each member's books read from the stopped server's store with the wallet
// invariant checked: wallet balance = profile dovoVodir = sum of the ledger entries, never below 0.
#pragma once

#include "support/documents.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quorvel::testing {

// One POST; nothing when no answer came back (connection refused or cut, 503).
std::optional<nlohmann::json> send_once(std::uint16_t port, const std::string& target,
                                        const nlohmann::json& body, const std::string& token);

struct MemberBooks {
  std::int64_t balance = 0;
  std::map<std::string, std::int64_t> entries;  // ledger entry id → signed amount
};

// The member's books, with the invariant above expected (gtest failures name the member).
MemberBooks expect_wallet_invariant(functions::Documents& documents, const std::string& org_id,
                                    const std::string& uid);

}  // namespace quorvel::testing
