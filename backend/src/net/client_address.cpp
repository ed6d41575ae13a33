/*
 * Parses the operator's list of proxies into single addresses and networks, then uses it to decide
 * how far back through the forwarded header a request's origin can be followed. Both the list and
 * the request's addresses pass through address_of, so they compare in the same form.
 */
#include "net/client_address.h"

namespace quorvel::net {

namespace ip = boost::asio::ip;

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<ip::address> address_of(std::string_view text) {
  boost::system::error_code error;
  auto address = ip::make_address(std::string(trim(text)), error);
  if (error) return std::nullopt;
  // An IPv4 client reached over IPv6 shows as ::ffff:a.b.c.d; compare it as IPv4.
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return ip::make_address_v4(ip::v4_mapped, address.to_v6());
  }
  return address;
}

}  // namespace

std::optional<TrustedProxies> TrustedProxies::parse(std::string_view list) {
  TrustedProxies proxies;
  while (!list.empty()) {
    const auto comma = list.find(',');
    const auto item = trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    // Blank items are skipped, so a trailing comma is accepted and a list of blanks gives an empty
    // set.
    if (item.empty()) continue;
    boost::system::error_code error;
    if (item.find('/') != std::string_view::npos) {
      const std::string text(item);
      // A colon occurs only in IPv6 text, so it picks the parser.
      if (text.find(':') != std::string::npos) {
        auto network = ip::make_network_v6(text, error);
        if (error) return std::nullopt;
        proxies.entries_.emplace_back(network);
      } else {
        auto network = ip::make_network_v4(text, error);
        if (error) return std::nullopt;
        proxies.entries_.emplace_back(network);
      }
    } else {
      const auto address = address_of(item);
      if (!address) return std::nullopt;
      proxies.entries_.emplace_back(*address);
    }
  }
  return proxies;
}

bool TrustedProxies::contains(const ip::address& address) const {
  // Single entries are stored as IPv4 when mapped, so a mapped argument must be reduced too or it
  // would match none of them. The inner call gets an IPv4 address and recurses no further.
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return contains(ip::make_address_v4(ip::v4_mapped, address.to_v6()));
  }
  for (const auto& entry : entries_) {
    if (const auto* exact = std::get_if<ip::address>(&entry)) {
      if (*exact == address) return true;
    } else if (const auto* v4 = std::get_if<ip::network_v4>(&entry)) {
      // Gives the address the entry's prefix length and compares the networks: for a /12 entry
      // only the first 12 bits count. canonical() clears the host bits on both sides, so an entry
      // written with some still matches.
      if (address.is_v4() &&
          ip::network_v4(address.to_v4(), v4->prefix_length()).canonical() == v4->canonical()) {
        return true;
      }
    } else if (const auto* v6 = std::get_if<ip::network_v6>(&entry)) {
      if (address.is_v6() &&
          ip::network_v6(address.to_v6(), v6->prefix_length()).canonical() == v6->canonical()) {
        return true;
      }
    }
  }
  return false;
}

std::string TrustedProxies::client_address(std::string_view peer,
                                           std::string_view forwarded) const {
  auto current = address_of(peer);
  // An unreadable or untrusted peer is returned exactly as given, and the header is ignored.
  if (!current || !contains(*current)) return std::string(peer);
  std::string client = current->to_string();
  while (!forwarded.empty()) {
    // Takes the last item, the one added most recently. With the peer and Q trusted, "A, B, Q"
    // passes over Q and stops at B; A is not looked at.
    const auto comma = forwarded.rfind(',');
    const auto item = comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1);
    forwarded = comma == std::string_view::npos ? std::string_view() : forwarded.substr(0, comma);
    const auto address = address_of(item);
    if (!address) break;
    // Assigned before the trust test, so when every item is a trusted proxy the leftmost one is
    // the answer.
    client = address->to_string();
    if (!contains(*address)) break;
  }
  return client;
}

}  // namespace quorvel::net
