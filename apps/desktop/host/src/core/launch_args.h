#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvel::host {

struct LaunchOptions {
  bool dev = false;         // --dev: load the web client from the development server
  bool automation = false;  // --automation: let WebKitWebDriver drive the window
  // The link the program was started with, when it is exactly one argument (besides the
  // flags above) that parses as an absolute URL with the scheme "quorvel".
  std::optional<std::string> deep_link;
};

// Reads the command-line arguments after the program name.
LaunchOptions ParseLaunchArgs(const std::vector<std::string>& args);

// Whether `text` is an absolute URL (RFC 3986 scheme, ":", no spaces or control characters)
// whose scheme is `scheme`, compared without regard to case.
bool IsUrlWithScheme(const std::string& text, const std::string& scheme);

}  // namespace quorvel::host
