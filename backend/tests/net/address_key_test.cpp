// Which connections count as coming from the same address for the per-address connection cap.
#include "net/connection_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::net {
namespace {

TEST(AddressKey, IPv4AsItIsAndIPv6ByNetwork) {
  struct Case {
    std::string address;
    std::string key;
  };
  const std::vector<Case> cases{
      {"192.0.2.7", "192.0.2.7"},
      {"::ffff:192.0.2.7", "192.0.2.7"},  // an IPv4 client reached over IPv6
      // One subscriber's /64: every address in it counts together.
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff:ffff:ffff:fffe", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
      {"not an address", "not an address"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(address_key(std::string_view(c.address)), c.key) << c.address;
}

}  // namespace
}  // namespace quorvel::net
