/*
 * Tells whether a string names a stored file below a given folder, directly or through a download
 * address. is_download_address_in takes the address apart from the left (base, object path, name,
 * token) and hands the decoded name to is_file_in, so both forms meet the same folder and name
 * checks. Any failure is a plain false.
 */
#include "rules/stored_file_address.h"

#include "common/plain_id.h"
#include "net/static_files.h"
#include "storage/object_name.h"

#include <algorithm>
#include <cctype>

namespace quorvel::rules {

namespace {

constexpr std::string_view kObjectPath = "/v1/storage/o/";
constexpr std::string_view kTokenParameter = "?token=";
constexpr std::size_t kMaxAddressBytes = 2048;
constexpr std::size_t kMaxTokenBytes = 128;

bool is_plain_host(std::string_view host) {
  return !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](char c) {
    // The cast matters: isalnum is undefined for negative values, which a char above 127 can have.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == ':' ||
           c == '[' || c == ']';
  });
}

bool is_token(std::string_view token) { return is_plain_id(token, kMaxTokenBytes); }

// What follows the address's base: "/v1/storage/o/…", or nothing when the base is not this
// server's.
std::optional<std::string_view> after_base(std::string_view url,
                                           const std::optional<std::string>& public_url) {
  if (public_url) {
    // This prefix test alone would take a longer host that starts the same way; the caller's
    // demand that the rest begin with kObjectPath rules that out.
    if (!url.starts_with(*public_url)) return std::nullopt;
    return url.substr(public_url->size());
  }
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (!url.starts_with(scheme)) continue;
    const auto rest = url.substr(scheme.size());
    const auto slash = rest.find('/');
    // The host ends at the first slash. Characters such as @ and ? are not plain, so user info
    // before the host is refused.
    if (slash == std::string_view::npos || !is_plain_host(rest.substr(0, slash))) {
      return std::nullopt;
    }
    return rest.substr(slash);
  }
  return std::nullopt;
}

}  // namespace

bool is_file_in(std::string_view name, std::string_view folder) {
  // The folder must end in a slash, or users/u1 would also take in users/u12/a. The folder's own
  // name is not a file in it.
  return name.size() > folder.size() && name.starts_with(folder) &&
         storage::check_object_name(name).ok();
}

bool is_download_address_in(std::string_view url, std::string_view folder,
                            const std::optional<std::string>& public_url) {
  if (url.size() > kMaxAddressBytes) return false;
  const auto path = after_base(url, public_url);
  if (!path || !path->starts_with(kObjectPath)) return false;
  const auto rest = path->substr(kObjectPath.size());
  const auto query = rest.find(kTokenParameter);
  if (query == std::string_view::npos || !is_token(rest.substr(query + kTokenParameter.size()))) {
    return false;
  }
  // Decoded only after the split, so an encoded question mark stays part of the name, and the
  // folder is compared with the decoded slashes.
  const auto name = net::percent_decode(rest.substr(0, query));
  return name && is_file_in(*name, folder);
}

}  // namespace quorvel::rules
