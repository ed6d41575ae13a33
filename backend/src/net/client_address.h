// The address of the client behind a request, for per-client limits such as the sign-in
// throttle. Behind a reverse proxy every connection comes from the proxy; when the operator
// names it as trusted (--trusted-proxies, off by default) the client's address is taken from
// the X-Forwarded-For header the proxy appends to.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel::net {

class TrustedProxies {
 public:
  TrustedProxies() = default;
  // "10.0.0.5, 172.16.0.0/12, ::1": addresses and networks. Nothing on a bad entry.
  static std::optional<TrustedProxies> parse(std::string_view list);

  [[nodiscard]] bool empty() const { return entries_.empty(); }
  [[nodiscard]] bool contains(const boost::asio::ip::address& address) const;

  // The client's address: the peer itself unless it is a trusted proxy; then, walking
  // X-Forwarded-For (`forwarded`, all its headers joined by ",") from the right, the first
  // address that is not a trusted proxy. A malformed entry stops the walk at the last address
  // vouched for, so a client cannot pick its own bucket by writing the header itself.
  [[nodiscard]] std::string client_address(std::string_view peer, std::string_view forwarded) const;

 private:
  using Entry = std::variant<boost::asio::ip::address, boost::asio::ip::network_v4,
                             boost::asio::ip::network_v6>;
  std::vector<Entry> entries_;
};

}  // namespace quorvel::net
