// Whether a value names one of a member's own stored files: the object name itself (a profile's
// `photoPath`) or this server's download address of it (its `photoURL`). Anything else — another
// site, a `javascript:` address, someone else's file — is refused by the rules that use these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::rules {

// True when `name` is a valid object name inside `folder` ("orgs/acme/users/u1/").
bool is_file_in(std::string_view name, std::string_view folder);

// True when `url` is `<base>/v1/storage/o/<percent-encoded name>?token=<token>` for a file inside
// `folder`. `<base>` is `public_url` when the server has one (QUORVEL_PUBLIC_URL); otherwise
// addresses are built on whatever Host the client reached the server at, so any http(s) origin
// of a plain host name or address is taken.
bool is_download_address_in(std::string_view url, std::string_view folder,
                            const std::optional<std::string>& public_url);

}  // namespace quorvel::rules
