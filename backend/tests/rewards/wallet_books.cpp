/*
 * Sends one coin request whose answer may never come, and reads one member's books back out of a
 * store while checking that its three copies of the balance agree.
 */
#include "rewards/wallet_books.h"

#include "support/server_process.h"

#include <gtest/gtest.h>

namespace quorvel::testing {

std::optional<nlohmann::json> send_once(std::uint16_t port, const std::string& target,
                                        const nlohmann::json& body, const std::string& token) {
  try {
    const auto answer =
        http_request(port, "POST", target, body.dump(),
                     {"Content-Type: application/json", "Authorization: Bearer " + token});
    // A 503 counts as no answer, like a cut connection: the caller can't tell from it whether
    // coins moved.
    if (answer.status == 503) return std::nullopt;
    // With exceptions off, a malformed body gives a discarded JSON value, not an empty optional.
    return nlohmann::json::parse(answer.body, nullptr, false);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

MemberBooks expect_wallet_invariant(functions::Documents& documents, const std::string& org_id,
                                    const std::string& uid) {
  const std::string org = "orgs/" + org_id;
  const auto profile = documents.get(org + "/users/" + uid);
  const auto wallet = documents.get(org + "/wallets/" + uid);
  const auto ledger = documents.list(org + "/users/" + uid + "/ledger");
  MemberBooks books;
  EXPECT_TRUE(profile.ok() && wallet.ok() && ledger.ok()) << uid;
  // Empty books are returned here, since the reads below dereference all three results.
  if (!profile.ok() || !wallet.ok() || !ledger.ok() || !*profile || !*wallet) return books;
  std::int64_t sum = 0;
  for (const auto& entry : *ledger) {
    const auto type = entry.data["type"].get<std::string>();
    const auto amount = entry.data["amount"].get<std::int64_t>();
    // Amounts carry no sign of their own: an earn of 30 and a 10 of another type sum to 20.
    const bool credit = type == "earn" || type == "transfer_in";
    sum += credit ? amount : -amount;
    books.entries[entry.id] = credit ? amount : -amount;
  }
  books.balance = (**profile)["dovoVodir"].get<std::int64_t>();
  EXPECT_EQ((**wallet)["balance"].get<std::int64_t>(), books.balance) << uid;
  EXPECT_EQ(books.balance, sum) << uid;
  EXPECT_GE(books.balance, 0) << uid;
  return books;
}

}  // namespace quorvel::testing
