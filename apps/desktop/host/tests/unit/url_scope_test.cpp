/*
 * Checks which URLs IsOpenableUrl lets through to the system, from a table of accepted and refused
 * addresses.
 */
#include "core/url_scope.h"

#include <gtest/gtest.h>

namespace quorvel::host {
namespace {

TEST(UrlScopeTest, OpensOnlyMailTelephoneAndWebAddresses) {
  struct Case {
    const char* url;
    bool openable;
  };
  const Case cases[] = {
      {"https://example.com/page?x=1", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM", true},
      {"mailto:someone@example.com", true},
      {"tel:+33123456789", true},
      {"https://", false},
      {"mailto:", false},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"quorvel://dashboard", false},
      {"quorvel-app://localhost/", false},
      {"smb://server/share", false},
      {"https:/example.com", false},
      {" https://example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOpenableUrl(c.url), c.openable) << c.url;
}

}  // namespace
}  // namespace quorvel::host
